/*
 * Builds and drives the delimited-text export controls for TXT, CSV and TSV. BuildTxtControls lays
 * out named widgets, TTxtExportUIPackage::Bind finds them again by those names, and TTxtExportView
 * fills the delimiter and quote lists and starts them from the type's stored defaults.
 * TTxtExportController copies the controls into TTxtExportOptions in SaveOwn and back in LoadOwn.
 * On PageClosed it stores the chosen delimiter and quote in the settings for the next view. The
 * file type is fixed when the view is created, and reaches the options only through CreateView, or
 * through SaveOwn while the options hold none.
 */
#include "ui/formats/text/TxtExportView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>

#include "services/SettingsStore.h"
#include "ui/UiTools.h"
#include "writers/formats/txt/TxtExportChoices.h"
#include "writers/formats/txt/TxtExportOptions.h"

namespace rowspill {

// Each name must match the object name BuildTxtControls gives the widget, because the view's
// constructor uses all six pointers without checking them.
void TTxtExportUIPackage::Bind(QWidget* form) {
  cbbDelimiter = Find<QComboBox>(form, "cbbDelimiter");
  btnCustomDelimiter = Find<QPushButton>(form, "btnCustomDelimiter");
  cbbQuotedBy = Find<QComboBox>(form, "cbbQuotedBy");
  btnCustomQuote = Find<QPushButton>(form, "btnCustomQuote");
  chkHeader = Find<QCheckBox>(form, "chkHeader");
  chkReplaceCRLF = Find<QCheckBox>(form, "chkReplaceCRLF");
}

TTxtExportView::TTxtExportView(TTxtExportUIPackage& package, const std::string& textType) : Package(package) {
  for (const std::string& d : TxtDelimiterChoices()) Package.cbbDelimiter->addItem(Q(d));
  for (const std::string& q : TxtQuoteChoices()) Package.cbbQuotedBy->addItem(Q(q));
  // A stored default may be outside the lists, in which case SelectChoice appends it. fileType_
  // follows only this starting delimiter, so later changes to the list do not alter it.
  TTxtTypeDefaults defaults = LoadTxtViewDefaults(textType, Settings());
  SelectChoice(Package.cbbDelimiter, defaults.Delimiter);
  SelectChoice(Package.cbbQuotedBy, defaults.QuotedBy);
  fileType_ = TxtFileTypeFromDelimiter(defaults.Delimiter);
  Package.chkHeader->setChecked(false);
  Package.chkReplaceCRLF->setChecked(true);
  RegisterEvent(Package.cbbDelimiter, "OnChange", &QComboBox::currentIndexChanged);
  RegisterEvent(Package.cbbQuotedBy, "OnChange", &QComboBox::currentIndexChanged);
  RegisterEvent(Package.chkHeader, "OnClick", &QCheckBox::toggled);
  RegisterEvent(Package.chkReplaceCRLF, "OnClick", &QCheckBox::toggled);
  // The combo box is the connection's context object, so the lambda that captures this is
  // disconnected when the list is destroyed.
  QObject::connect(Package.btnCustomDelimiter, &QPushButton::clicked, Package.cbbDelimiter,
                   [this] { AskCustom(Package.cbbDelimiter, "Custom Delimiter", "Delimiter"); });
  QObject::connect(Package.btnCustomQuote, &QPushButton::clicked, Package.cbbQuotedBy,
                   [this] { AskCustom(Package.cbbQuotedBy, "Custom Quote", "Quote"); });
}

// An empty text leaves the current choice alone. The match is exact and case-sensitive: a custom
// entry not yet in the list is appended as the last item and selected, and a second call finds it,
// so no duplicate is added.
void TTxtExportView::SelectChoice(QComboBox* list, const std::string& text) {
  if (text.empty()) return;
  int i = list->findText(Q(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i < 0) {
    list->addItem(Q(text));
    i = list->count() - 1;
  }
  list->setCurrentIndex(i);
}

// Cancelling the dialog, or confirming an empty entry, changes nothing.
void TTxtExportView::AskCustom(QComboBox* list, const char* title, const char* label) {
  bool ok = false;
  QString text = QInputDialog::getText(list->window(), title, label, QLineEdit::Normal, QString(), &ok);
  if (ok && !text.isEmpty()) SelectChoice(list, S(text));
}

std::string TTxtExportView::Delimiter() const { return S(Package.cbbDelimiter->currentText()); }
std::string TTxtExportView::QuotedBy() const { return S(Package.cbbQuotedBy->currentText()); }

// A dynamic_cast to a reference throws std::bad_cast when Model is another options type.
TTxtExportOptions& TTxtExportController::Options() const { return dynamic_cast<TTxtExportOptions&>(*Model); }

void TTxtExportController::CreateView() {
  auto& p = CastPart<TTxtExportUIPackage>(Package, "TPartUIPackage", "TTxtExportUIPackage");
  View = std::make_unique<TTxtExportView>(p, textType_);
  // A new session takes what the view starts with.
  if (Model) {
    // This is set before SaveOwn, so a new session's options take the file type implied by the
    // view's starting delimiter, replacing any they carried.
    Options().FileType = TxtView().FileType();
    SaveOwn();
  }
}

void TTxtExportController::SaveOwn() {
  TTxtExportOptions& o = Options();
  o.Delimiter = TxtView().Delimiter();
  o.QuotedBy = TxtView().QuotedBy();
  o.Header = TxtView().Package.chkHeader->isChecked();
  o.ReplaceCRLF = TxtView().Package.chkReplaceCRLF->isChecked();
  // A file type already present, such as one loaded from a session, is kept.
  if (o.FileType.empty()) o.FileType = TxtView().FileType();
}

void TTxtExportController::LoadOwn() {
  // The controls are set while off is alive, keeping the view's registered events quiet. An empty
  // delimiter or quote in the options keeps the view's default selection, and the file type is not
  // loaded back.
  TEventsDisabled off(View.get());
  TTxtExportOptions& o = Options();
  TTxtExportView::SelectChoice(TxtView().Package.cbbDelimiter, o.Delimiter);
  TTxtExportView::SelectChoice(TxtView().Package.cbbQuotedBy, o.QuotedBy);
  TxtView().Package.chkHeader->setChecked(o.Header);
  TxtView().Package.chkReplaceCRLF->setChecked(o.ReplaceCRLF);
}

void TTxtExportController::PageClosed() {
  // Nothing is stored if the page closes before a view exists.
  if (View) SaveTxtViewChoices(TxtView().Delimiter(), TxtView().QuotedBy(), Settings());
}

namespace {

// The text type and page kind are ignored, so the one-file page and the folder page get the same
// controls.
void BuildTxtControls(QGroupBox* area, const std::string&, bool) {
  auto* grid = new QGridLayout(area);
  auto add = [area](const char* name, QWidget* w) {
    w->setObjectName(name);
    (void)area;
    return w;
  };
  grid->addWidget(new QLabel("Delimiter", area), 0, 0);
  auto* delimiter = static_cast<QComboBox*>(add("cbbDelimiter", new QComboBox(area)));
  delimiter->setMinimumWidth(140);
  grid->addWidget(delimiter, 0, 1);
  auto* customDelimiter = static_cast<QPushButton*>(add("btnCustomDelimiter", new QPushButton("...", area)));
  customDelimiter->setFixedWidth(32);
  // The "..." buttons are not auto-default, so they do not take over the dialog's default button
  // when they have focus.
  customDelimiter->setAutoDefault(false);
  grid->addWidget(customDelimiter, 0, 2);
  grid->addWidget(new QLabel("Quote", area), 0, 3);
  auto* quote = static_cast<QComboBox*>(add("cbbQuotedBy", new QComboBox(area)));
  quote->setMinimumWidth(100);
  grid->addWidget(quote, 0, 4);
  auto* customQuote = static_cast<QPushButton*>(add("btnCustomQuote", new QPushButton("...", area)));
  customQuote->setFixedWidth(32);
  customQuote->setAutoDefault(false);
  grid->addWidget(customQuote, 0, 5);
  // Row 1 holds the two check boxes, each spanning three columns, beneath the delimiter group and
  // the quote group.
  grid->addWidget(add("chkHeader", new QCheckBox("Field Name In File Header", area)), 1, 0, 1, 3);
  grid->addWidget(add("chkReplaceCRLF", new QCheckBox("Replace CRLF With Space", area)), 1, 3, 1, 3);
  // The empty column 6 takes any spare width, which keeps the controls at the left.
  grid->setColumnStretch(6, 1);
}

}  // namespace

TFormatView TxtFormatView() {
  TFormatView v;
  v.DestTypes = {"Txt", "Csv", "Tsv"};
  v.PageClass = "TSaveTxtDlg";
  v.SetPageClass = "TSaveTxtSetDlg";
  v.FileTypes = {"txt", "csv", "tsv"};
  v.HideIsNumeric = true;
  v.BuildControls = BuildTxtControls;
  v.NewPackage = [] { return std::make_unique<TTxtExportUIPackage>(); };
  // The destination type ("Txt", "Csv" or "Tsv") becomes the view's text type and selects its
  // defaults; the bool is unused.
  v.NewController = [](const std::string& destType, bool) {
    return std::make_unique<TTxtExportController>(destType);
  };
  return v;
}

}  // namespace rowspill
