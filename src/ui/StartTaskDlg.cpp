/*
 * Builds the start dialog from the four entries of kKinds. Each entry gives a new-export link and
 * an open-session link with a recent-files menu, laid out two per row. Every button only stores a
 * closure in Chosen through Pick and closes the dialog. That closure calls NewExport,
 * OpenSessionCommand or OpenRecent, and does nothing if the callback it needs is empty. The
 * checkbox writes the show-on-start setting at once, without waiting for the dialog to close.
 */
#include "ui/StartTaskDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Application.h"
#include "ui/UiTools.h"

namespace rowspill {

namespace {

struct KindText {
  TSessionKind kind;
  const char* caption;
  QStyle::StandardPixmap picture;
};

const KindText kKinds[] = {
    {TSessionKind::Table, "Export From &Table", QStyle::SP_FileDialogDetailedView},
    {TSessionKind::Query, "Export From &Query", QStyle::SP_FileDialogContentsView},
    {TSessionKind::AllTables, "Export &All Tables", QStyle::SP_DirIcon},
    {TSessionKind::SimilarTables, "Export &Similar Tables", QStyle::SP_FileDialogListView},
};

// Used as the index into recentButtons_ and in object names, so the kinds must convert to 0
// through 3.
int Slot(TSessionKind kind) { return static_cast<int>(kind); }

// Menu captions show "&" as itself.
QString MenuText(const std::string& path) { return Q(path).replace("&", "&&"); }

}  // namespace

TStartTaskDlg::TStartTaskDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("StartTaskDlg");
  setWindowTitle("Start a task - Rowspill");

  auto* newGroup = new QGroupBox("New Export Task", this);
  auto* newLayout = new QGridLayout(newGroup);
  auto* openGroup = new QGroupBox("Open Saved Session", this);
  auto* openLayout = new QGridLayout(openGroup);
  int row = 0;
  for (const KindText& k : kKinds) {
    const TSessionKind kind = k.kind;
    const QIcon icon = style()->standardIcon(k.picture);
    auto* link = new QCommandLinkButton(k.caption, newGroup);
    link->setObjectName(QString("lnkNew%1").arg(Slot(kind)));
    link->setIcon(icon);
    // Entry n goes to row n/2, column n%2: Table and Query fill the first row, All and Similar the
    // second.
    newLayout->addWidget(link, row / 2, row % 2);
    connect(link, &QAbstractButton::clicked, this, [this, kind] {
      Pick([this, kind] {
        if (NewExport) NewExport(SessionKindConvertType(kind));
      });
    });

    // The open link reuses the caption without '&', so it carries no keyboard shortcut.
    auto* open = new QCommandLinkButton(QString(k.caption).remove('&'), openGroup);
    open->setObjectName(QString("lnkOpen%1").arg(Slot(kind)));
    open->setIcon(icon);
    connect(open, &QAbstractButton::clicked, this, [this, kind] {
      Pick([this, kind] {
        if (OpenSessionCommand) OpenSessionCommand(kind);
      });
    });
    auto* more = new QToolButton(openGroup);
    more->setObjectName(QString("btnRecent%1").arg(Slot(kind)));
    more->setText("...");
    more->setToolTip("Recent session files");
    more->setPopupMode(QToolButton::MenuButtonPopup);
    // Clicking the button's main part opens a session just as the link does; only the arrow shows
    // the menu.
    connect(more, &QToolButton::clicked, this, [this, kind] {
      Pick([this, kind] {
        if (OpenSessionCommand) OpenSessionCommand(kind);
      });
    });
    auto* menu = new QMenu(more);
    const std::vector<std::string> files = RecentSessionFiles(kind);
    for (const std::string& file : files) {
      QAction* a = menu->addAction(MenuText(file));
      connect(a, &QAction::triggered, this, [this, kind, file] {
        Pick([this, kind, file] {
          if (OpenRecent) OpenRecent(kind, file);
        });
      });
    }
    // An empty list gets a disabled placeholder, so the menu is never blank.
    if (files.empty()) menu->addAction("(no recent sessions)")->setEnabled(false);
    more->setMenu(menu);
    recentButtons_[Slot(kind)] = more;
    auto* cell = new QHBoxLayout;
    cell->addWidget(open, 1);
    cell->addWidget(more);
    openLayout->addLayout(cell, row / 2, row % 2);
    ++row;
  }

  chkNotShow_ = new QCheckBox("&Do not show on start", this);
  chkNotShow_->setObjectName("chkNotShow");
  // The box shows the inverse of the stored show-on-start flag.
  chkNotShow_->setChecked(!GetShowLaunch());
  connect(chkNotShow_, &QCheckBox::clicked, this, [](bool checked) { SetShowLaunch(!checked); });
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkNotShow_);
  bottom->addStretch();
  bottom->addWidget(close);
  auto* top = new QVBoxLayout(this);
  top->addWidget(newGroup);
  top->addWidget(openGroup);
  top->addLayout(bottom);
}

QToolButton* TStartTaskDlg::RecentButton(TSessionKind kind) const { return recentButtons_[Slot(kind)]; }

// Closes with accept; the stored action runs only when the main window calls Chosen afterwards,
// and the Close button leaves Chosen empty.
void TStartTaskDlg::Pick(std::function<void()> action) {
  Chosen = std::move(action);
  accept();
}

}  // namespace rowspill
