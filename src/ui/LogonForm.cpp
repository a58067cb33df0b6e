/*
 * Implements the logon dialog. The base class builds the controls and layout and runs connects and
 * database-list reads through RunInBackground under a busy flag; the subclass's ReadOption and
 * ShowOption move values between the widgets and the logon option. Open fills the recent list and
 * loads the last-used entry through LoadFromRegistry. Connect copies the controls into the option,
 * connects on a worker, and on success stores the logon as recent and accepts. The database box is
 * filled lazily: an event filter swallows the first drop-down gesture and reopens the list after
 * the read.
 */
#include "ui/LogonForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "base/Errors.h"
#include "services/Log.h"
#include "services/RunMode.h"
#include "source/DBLogon.h"
#include "source/LogonOption.h"
#include "ui/HelpPages.h"
#include "ui/UiTools.h"

namespace rowspill {

namespace {

const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// The rule's "greyed" look: the button-face colour as the edit's base.
void SetEditable(QWidget* w, bool on) {
  w->setEnabled(on);
  QPalette p = w->palette();
  p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::Base)
                                : QApplication::palette().color(QPalette::Button));
  w->setPalette(p);
}

}  // namespace

TDBLogonForm::TDBLogonForm(TDBLogon& logon, QWidget* parent) : QDialog(parent), logon_(logon) {
  setObjectName("DBLogonForm");
  cbbRecentDatabases = new QComboBox(this);
  cbbRecentDatabases->setObjectName("cbbRecentDatabases");
  // This is only the starting text. Open replaces it with "localhost" when there are no recent
  // logons, or with the loaded entry's server.
  edServer = new QLineEdit("127.0.0.1", this);
  edServer->setObjectName("edServer");
  edtPort = new QSpinBox(this);
  edtPort->setObjectName("edtPort");
  // The spin box is limited to valid TCP ports and starts at 1433, SQL Server's standard port.
  edtPort->setRange(1, 65535);
  edtPort->setValue(1433);
  edtPort->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  cbbAuthentication = new QComboBox(this);
  cbbAuthentication->setObjectName("cbbAuthentication");
  // Index 0 is Windows authentication and index 1 is server authentication.
  // ApplyAuthenticationRule and Connect test these indexes, so the order of the items matters.
  cbbAuthentication->addItems({TMsSqlDBLogonOption::WindowsAuthentication, TMsSqlDBLogonOption::ServerAuthentication});
  edUsername = new QLineEdit(this);
  edUsername->setObjectName("edUsername");
  edPassword = new QLineEdit(this);
  edPassword->setObjectName("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  chkSavePassword = new QCheckBox("&Save Password", this);
  chkSavePassword->setObjectName("chkSavePassword");
  cbbDatabase = new QComboBox(this);
  cbbDatabase->setObjectName("cbbDatabase");
  // The box is editable so a database not yet in the list can be typed; "master" is the starting
  // entry.
  cbbDatabase->setEditable(true);
  cbbDatabase->addItem("master");
  cbbDatabase->setCurrentText("master");
  lblConnect = new QLabel(this);
  lblConnect->setObjectName("lblConnect");
  btnConnect = new QPushButton("&Connect", this);
  btnConnect->setObjectName("btnConnect");
  // Connect is the default button, so Enter connects. Help and Cancel have autoDefault off, so
  // having focus does not let them take Enter.
  btnConnect->setDefault(true);
  btnConnect->setAutoDefault(true);
  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  btnHelp->setAutoDefault(false);
  auto* btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);

  auto* form = new QFormLayout;
  // Each caption becomes a label whose buddy is its field, so the label's & mnemonic moves focus
  // to that field.
  auto add = [&](const QString& caption, QWidget* w) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(w);
    form->addRow(label, w);
  };
  add("&Recent Databases:", cbbRecentDatabases);
  add("Ser&ver:", edServer);
  add("&Port:", edtPort);
  add("&Authentication:", cbbAuthentication);
  add("&Username:", edUsername);
  add("Pass&word:", edPassword);
  form->addRow(QString(), chkSavePassword);
  add("&Database:", cbbDatabase);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch();
  buttons->addWidget(btnConnect);
  buttons->addWidget(btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(lblConnect);
  top->addLayout(buttons);
  // Wide enough for a server name and "SQL Server Authentication".
  setMinimumWidth(fontMetrics().horizontalAdvance('x') * 60);

  // Tab order runs through the form from top to bottom, then to Connect and Cancel, and ends on
  // Help, which sits leftmost on screen.
  setTabOrder(cbbRecentDatabases, edServer);
  setTabOrder(edServer, edtPort);
  setTabOrder(edtPort, cbbAuthentication);
  setTabOrder(cbbAuthentication, edUsername);
  setTabOrder(edUsername, edPassword);
  setTabOrder(edPassword, chkSavePassword);
  setTabOrder(chkSavePassword, cbbDatabase);
  setTabOrder(cbbDatabase, btnConnect);
  setTabOrder(btnConnect, btnCancel);
  setTabOrder(btnCancel, btnHelp);

  connect(cbbAuthentication, &QComboBox::currentIndexChanged, this, [this] { ApplyAuthenticationRule(); });
  // activated fires only on a user's choice, not on setCurrentIndex, and loads the chosen recent
  // logon into the controls.
  connect(cbbRecentDatabases, &QComboBox::activated, this, [this](int index) { ChooseRecent(index); });
  connect(btnConnect, &QPushButton::clicked, this, [this] { Connect(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpPage("logon/mssql_logon.html"); });
  // The list is read when the box drops down (mouse or Alt+Down).
  cbbDatabase->installEventFilter(this);
  cbbDatabase->view()->installEventFilter(this);
  // Sets the user name and password state for the initial Windows authentication choice.
  ApplyAuthenticationRule();
}

QWidget* TDBLogonForm::Control(const QString& name) const {
  auto* w = findChild<QWidget*>(name);
  if (!w) throw EConvertError("Can not find '" + S(name) + "' in '" + S(objectName()) + "'");
  return w;
}

void TDBLogonForm::Open() {
  TDBLogonOption& option = logon_.LogonOption();
  cbbRecentDatabases->clear();
  const std::vector<std::string> recent = option.GetRecentLogons();
  for (const auto& name : recent) cbbRecentDatabases->addItem(Q(name));
  // With no recent logons, only the server text is set and nothing is loaded.
  if (recent.empty()) {
    edServer->setText("localhost");
    return;
  }
  // An unknown or empty last logon (findText gives -1) falls back to the first recent entry.
  int index = cbbRecentDatabases->findText(Q(option.GetLastLogon()));
  ChooseRecent(index < 0 ? 0 : index);
}

void TDBLogonForm::ChooseRecent(int index) {
  // -1 comes from a failed lookup, and nothing is loaded then.
  if (index < 0) return;
  cbbRecentDatabases->setCurrentIndex(index);
  try {
    // On a load failure the message is shown and the controls keep their previous values.
    logon_.LogonOption().LoadFromRegistry(S(cbbRecentDatabases->itemText(index)));
  } catch (const std::exception& e) {
    ErrorMessage(this, Q(e.what()));
    return;
  }
  ShowOption();
}

// The mode argument is ignored; the title, a neutral "Not Connected." status and the button text
// are set the same way in every case.
void TDBLogonForm::SetFormUseMode(TFormUseMode) {
  setWindowTitle("Logon - Rowspill");
  SetStatus("Not Connected.", palette().color(QPalette::WindowText));
  btnConnect->setText("&Connect");
}

void TDBLogonForm::ApplyAuthenticationRule() {
  // Only index 1, server authentication, enables the user name, password and "Save Password".
  const bool server = cbbAuthentication->currentIndex() == 1;
  for (QWidget* w : {static_cast<QWidget*>(edUsername), static_cast<QWidget*>(edPassword)}) SetEditable(w, server);
  chkSavePassword->setEnabled(server);
}

void TDBLogonForm::SetStatus(const QString& text, const QColor& color) {
  lblConnect->setText(text);
  QPalette p = lblConnect->palette();
  p.setColor(QPalette::WindowText, color);
  lblConnect->setPalette(p);
}

void TDBLogonForm::SetBusy(bool busy) {
  busy_ = busy;
  // While busy, Connect is disabled and a wait cursor is pushed. The result handlers call
  // SetBusy(false) first, which pops the cursor again.
  btnConnect->setEnabled(!busy);
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TDBLogonForm::reject() {
  // The worker still holds the logon; the dialog closes once it is done.
  if (busy_) return;
  QDialog::reject();
}

void TDBLogonForm::Connect() {
  // A second attempt while a worker runs is ignored.
  if (busy_) return;
  if (edServer->text().trimmed().isEmpty()) {
    ErrorMessage(this, "Please input Server.", "Logon - Rowspill");
    edServer->setFocus();
    return;
  }
  SetStatus("Connecting ...", palette().color(QPalette::WindowText));
  // The controls are copied into the option before the worker starts, because the worker connects
  // from the option and not from the widgets.
  ReadOption();
  SetBusy(true);
  // Only the logon pointer goes to the worker; the widgets are touched only in the result handler.
  TDBLogon* logon = &logon_;
  RunInBackground<bool>(
      this,
      [logon] {
        logon->ConnectByOption();
        return logon->IsConnected();
      },
      [this](TWorkResult<bool> r) {
        // Busy is cleared first, so the error box or accept happens with the normal cursor and
        // with Connect enabled.
        SetBusy(false);
        // Success needs both a worker that did not fail and a connection that is open.
        if (!r.Failed && r.Value) {
          try {
            TDBLogonOption& option = logon_.LogonOption();
            // The logon is stored under its connection name and marked as the last one, which Open
            // uses later to preselect it.
            const std::string name = option.GetConnectionName(logon_.Connection());
            option.SaveToRegistry(name);
            option.SetLastLogon(name);
            GlobalLog().Info(option.GetDesc());
          } catch (const std::exception& e) {
            // The connection stands; only remembering it failed.
            GlobalLog().Error(std::string("Save recent logon: ") + e.what());
          }
          SetStatus("Connected.", kGreen);
          // WorkFinished is emitted on both paths, before accept or before the error box.
          emit WorkFinished();
          accept();
          return;
        }
        SetStatus("Cannot Connect.", kRed);
        // The text of a worker's exception is used when there is one; a run that ended without an
        // error but left the connection closed gets a generic message.
        std::string text = r.Failed ? r.Error : "The connection did not open.";
        // Failures under Windows authentication get an extra hint appended.
        if (cbbAuthentication->currentIndex() == 0)
          text += "\n\nWindows Authentication signs on with the Kerberos ticket of the current user "
                  "(see kinit); without one, or with a server that does not accept it, choose SQL Server "
                  "Authentication.";
        emit WorkFinished();
        ErrorMessage(this, Q(text), "Logon - Rowspill");
      });
}

bool TDBLogonForm::eventFilter(QObject* watched, QEvent* event) {
  // The drop-down gestures are a mouse press, Alt+Down, Alt+Up or F4 on the combo box itself.
  const bool dropping =
      (watched == cbbDatabase && event->type() == QEvent::MouseButtonPress) ||
      (watched == cbbDatabase && event->type() == QEvent::KeyPress &&
       static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::AltModifier) &&
       (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up)) ||
      (watched == cbbDatabase && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4);
  // The list is read only before the first read or when the database text has changed since the
  // last read. The gesture is swallowed, and FillDatabases opens the popup itself once the read is
  // done.
  if (dropping && (!filled_ || filledFor_ != cbbDatabase->currentText())) {
    FillDatabases();
    return true;  // the list drops down once it is read
  }
  return QDialog::eventFilter(watched, event);
}

void TDBLogonForm::FillDatabases() {
  if (busy_) return;
  // The current controls are copied in, so the listing uses the server and the credentials that
  // are on screen.
  ReadOption();
  SetBusy(true);
  TDBLogon* logon = &logon_;
  RunInBackground<TStringList>(this, [logon] { return logon->ListServerDatabases(); },
                               [this](TWorkResult<TStringList> r) {
                                 SetBusy(false);
                                 if (r.Failed) {
                                   emit WorkFinished();
                                   ErrorMessage(this, Q(r.Error));
                                   return;
                                 }
                                 // The typed name stays selected when the server lists it;
                                 // otherwise the first listed database replaces it. For example,
                                 // "Sales" stays if it is listed, and "xyz" becomes the first
                                 // entry.
                                 const QString text = cbbDatabase->currentText();
                                 cbbDatabase->clear();
                                 for (int i = 0; i < r.Value.Count(); ++i) cbbDatabase->addItem(Q(r.Value[i]));
                                 int index = cbbDatabase->findText(text);
                                 cbbDatabase->setCurrentIndex(index < 0 ? 0 : index);
                                 filled_ = true;
                                 // The text is recorded after the reselection, so the next
                                 // drop-down reads the list again only if the user types another
                                 // name.
                                 filledFor_ = cbbDatabase->currentText();
                                 emit WorkFinished();
                                 // The popup is opened here because the original gesture was
                                 // swallowed; this is skipped if the dialog has been hidden in the
                                 // meantime.
                                 if (isVisible()) cbbDatabase->showPopup();
                               });
}

// Builds the SQL Server form whatever the logon is; Option() raises an error later if the logon's
// option is not SQL Server's.
void TDBLogonForm::ShowFor(TDBLogon& logon, QWidget* parent) {
  TMsSqlLogonForm form(logon, parent);
  form.Open();
  form.SetFormUseMode(TFormUseMode::fumSingleLogon);
  form.exec();
}

TMsSqlLogonForm::TMsSqlLogonForm(TDBLogon& logon, QWidget* parent) : TDBLogonForm(logon, parent) {
  setObjectName("MsSqlLogonForm");
}

TMsSqlDBLogonOption& TMsSqlLogonForm::Option() const {
  // The dynamic_cast ties this form to SQL Server options; any other option type raises the "Can
  // not find" error.
  auto* option = dynamic_cast<TMsSqlDBLogonOption*>(&logon_.LogonOption());
  if (!option) throw EConvertError("Can not find 'TMsSqlDBLogonOption' in '" + S(objectName()) + "'");
  return *option;
}

void TMsSqlLogonForm::ShowOption() {
  TMsSqlDBLogonOption& o = Option();
  edUsername->setText(Q(o.Username));
  edPassword->setText(Q(o.Password));
  chkSavePassword->setChecked(o.SavePassword);
  edServer->setText(Q(o.Server));
  bool ok = false;
  // A stored port that is not a number from 1 to 65535 is shown as 1433. For example, " 1500 "
  // gives 1500, while "abc" or "0" gives 1433.
  int port = Q(o.Port).trimmed().toInt(&ok);
  edtPort->setValue(ok && port > 0 && port <= 65535 ? port : 1433);
  cbbDatabase->setCurrentText(Q(o.Database));
  // An authentication text that matches neither item leaves the current choice in place.
  int auth = cbbAuthentication->findText(Q(o.Authentication));
  if (auth >= 0) cbbAuthentication->setCurrentIndex(auth);
  // Called again here because setCurrentIndex to the same index emits no change signal.
  ApplyAuthenticationRule();
}

void TMsSqlLogonForm::ReadOption() {
  TMsSqlDBLogonOption& o = Option();
  o.Username = S(edUsername->text());
  o.Password = S(edPassword->text());
  o.SavePassword = chkSavePassword->isChecked();
  // Server and database are trimmed; the user name and password are stored exactly as typed.
  o.Server = S(edServer->text().trimmed());
  // The port is stored back as decimal text.
  o.Port = std::to_string(edtPort->value());
  o.Database = S(cbbDatabase->currentText().trimmed());
  // The visible item text is stored, and ShowOption matches it back with findText.
  o.Authentication = S(cbbAuthentication->currentText());
}

}  // namespace rowspill
