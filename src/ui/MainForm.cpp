/*
 * Builds the main window: a schema box and a table/view tree on the left, tabbed MDI children on
 * the right, and menus and a toolbar made from one set of named actions. Each action added through
 * AddCommand carries a TWhen rule. UpdateCommands re-enables the actions from the connection state
 * and the child count after logon, logoff, catalogue reads and changes in the pager. Export and
 * session commands go through launchers that can be set or cleared from outside; without one they
 * say the wizard is coming. The catalogue is read on a worker, and catalogueBusy_ locks Logon and
 * Logoff until the read ends.
 */
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Application.h"
#include "app/RowspillApp.h"
#include "base/Errors.h"
#include "batch/BatchFileCreator.h"
#include "model/ConvertGlobalStore.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionObjectFactory.h"
#include "services/Log.h"
#include "services/Paths.h"
#include "source/DBDictionary.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "ui/HelpPages.h"
#include "ui/InfoDialogs.h"
#include "ui/LogonForm.h"
#include "ui/MdiPager.h"
#include "ui/SelectDestFileTypeDlg.h"
#include "ui/StartTaskDlg.h"
#include "ui/UiTools.h"
#include "ui/query/SqlForm.h"
#include "ui/scheduler/TaskListForm.h"

namespace rowspill {

namespace {

// These are function-local statics, so the setters work before any main window exists; an empty
// function means no launcher is installed.
TWizardLauncher& Launcher() {
  static TWizardLauncher launcher;
  return launcher;
}

TQueryExportLauncher& QueryLauncher() {
  static TQueryExportLauncher launcher;
  return launcher;
}

// One row per session kind: the Open Session caption, the export caption, the session file
// extension without the dot, and a "desc|pattern" filter.
struct TSessionCommand {
  TSessionKind kind;
  const char* caption;  // the session command
  const char* exportCaption;
  const char* ext;
  const char* filter;
};

const TSessionCommand kSessionCommands[] = {
    {TSessionKind::Table, "Export Table To File Session", "Export Table To File", "uld",
     "Export Table Session File (*.uld)|*.uld"},
    {TSessionKind::Query, "Export Query To File Session", "Export Query To File", "ulq",
     "Export Qeury Session File (*.ulq)|*.ulq"},
    {TSessionKind::AllTables, "Export Tables To Files Session", "Export Tables To Files", "ula",
     "Export All Tables Session File (*.ula)|*.ula"},
    {TSessionKind::SimilarTables, "Export Similar Tables To File Session", "Export Similar Tables To File", "uls",
     "Export Similar Tables Session File (*.uls)|*.uls"},
};

const char* const kSqlFileFilter = "Sql File (*.sql)|*.sql";

// The catalogue of one schema, read off the main thread.
struct TCatalogue {
  QStringList Schemas;
  QString Schema;
  QStringList Tables;
  QStringList Views;
};

QStringList ToQ(const TStringList& list) {
  QStringList out;
  for (int i = 0; i < list.Count(); ++i) out << Q(list[i]);
  return out;
}

// Strips the mnemonic ampersands, so "Export &Table To File" becomes "Export Table To File"; this
// plain form is the key that Command() looks up.
QString PlainCaption(QString caption) { return caption.remove('&'); }

}  // namespace

void SetWizardLauncher(TWizardLauncher launcher) { Launcher() = std::move(launcher); }
void SetQueryExportLauncher(TQueryExportLauncher launcher) { QueryLauncher() = std::move(launcher); }

bool TDBFacade::Logon() {
  TDBLogon& logon = factory_.GetLogon();
  // Any current connection is dropped before the logon dialog runs.
  logon.Logoff();
  return logon.ShowLogon();
}

bool TDBFacade::Logoff() {
  factory_.GetLogon().Logoff();
  // Success here means no connection remains open.
  return !factory_.GetLogon().IsConnected();
}

bool TDBFacade::IsConnected() const { return factory_.GetLogon().IsConnected(); }

// The database name, which DoLogon puts into the window title.
std::string TDBFacade::ConnectionDescription() const { return factory_.GetDictionary().GetDBName(); }

TMainForm::TMainForm(TDBObjectFactory& factory, TBatchFileCreator* batchFileCreator, QWidget* parent)
    : QMainWindow(parent), factory_(factory), facade_(factory), batchFileCreator_(batchFileCreator) {
  setObjectName("MainForm");
  setWindowTitle("Rowspill");
  // The logon service's dialog hook opens logon dialogs with this window as their parent; the
  // destructor clears the hook.
  factory_.GetLogon().LogonDialog = [this](TDBLogon& logon) { TDBLogonForm::ShowFor(logon, this); };
  // Panels are built before menus because BuildMenus connects to tree_, and UpdateCommands reads
  // pager_.
  BuildPanels();
  BuildMenus();
  formatDialog_ = new TSelectDestFileTypeDlg(this);
  UpdateCommands();
  const int em = fontMetrics().horizontalAdvance('x');
  resize(em * 150, fontMetrics().height() * 45);
}

TMainForm::~TMainForm() {
  // Waits for pool workers, such as catalogue reads, whose result handlers capture this window.
  QThreadPool::globalInstance()->waitForDone();
  // Children go before the pager would hear of them.
  pager_->disconnect(this);
  factory_.GetLogon().LogonDialog = nullptr;
}

QAction* TMainForm::AddCommand(const QString& caption, TWhen when, std::function<void()> run) {
  auto* action = new QAction(caption, this);
  const QString plain = PlainCaption(caption);
  // The object name is "act" plus the plain caption without spaces, so "Log&off" gives
  // "actLogoff".
  action->setObjectName("act" + QString(plain).remove(' '));
  // A second command with the same plain caption would replace the first in this map, while both
  // stay in rules_.
  commands_.insert(plain, action);
  rules_.insert(action, when);
  connect(action, &QAction::triggered, this, [run] { run(); });
  return action;
}

QAction* TMainForm::Command(const QString& caption) const {
  QAction* a = commands_.value(caption, nullptr);
  // An unknown caption raises an error instead of returning null.
  if (!a) throw EConvertError("Can not find '" + S(caption) + "' in 'MainForm'");
  return a;
}

void TMainForm::BuildPanels() {
  auto* splitter = new QSplitter(this);
  splitter->setObjectName("splitter");
  auto* left = new QWidget(splitter);
  left->setObjectName("pnlLeft");
  auto* schemaLabel = new QLabel("&Schema", left);
  schema_ = new QComboBox(left);
  schema_->setObjectName("cbbSchema");
  schemaLabel->setBuddy(schema_);
  tree_ = new QTreeWidget(left);
  tree_->setObjectName("tvDBObjects");
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The two fixed top-level nodes. Catalogue entries are their children, and a double-click or
  // View Table Data acts only on items that have a parent.
  tablesNode_ = new QTreeWidgetItem(tree_, {"Tables"});
  viewsNode_ = new QTreeWidgetItem(tree_, {"Views"});
  tablesNode_->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  viewsNode_->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(4, 4, 0, 4);
  auto* schemaRow = new QHBoxLayout;
  schemaRow->addWidget(schemaLabel);
  schemaRow->addWidget(schema_, 1);
  leftLayout->addLayout(schemaRow);
  leftLayout->addWidget(tree_, 1);

  auto* right = new QWidget(splitter);
  tabBar_ = new QTabBar(right);
  tabBar_->setObjectName("tabChildren");
  area_ = new QMdiArea(right);
  area_->setObjectName("mdiArea");
  area_->setViewMode(QMdiArea::SubWindowView);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 4, 4, 4);
  rightLayout->setSpacing(0);
  rightLayout->addWidget(tabBar_);
  rightLayout->addWidget(area_, 1);
  // The pager keeps tabBar_ in step with the MDI area, and each change to its children refreshes
  // the HasChildren commands.
  pager_ = new TMDIPager(area_, tabBar_, this);
  connect(pager_, &TMDIPager::ChildrenChanged, this, [this] { UpdateCommands(); });

  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  // The panes start at about 40 and 110 character widths, and the right pane takes any extra
  // width.
  splitter->setSizes({fontMetrics().horizontalAdvance('x') * 40, fontMetrics().horizontalAdvance('x') * 110});
  setCentralWidget(splitter);

  // Choosing a schema reads the tree again for that schema.
  connect(schema_, &QComboBox::activated, this, [this] { LoadCatalogue(schema_->currentText()); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->parent()) ViewTableData();
  });
}

void TMainForm::BuildMenus() {
  using W = TWhen;
  // coming builds a handler that shows a "not yet available" message for the named feature.
  auto coming = [this](const QString& feature) { return [this, feature] { ComingSoonMessage(this, feature); }; };
  // The argument is the convert type; StartNewExport takes the part before "To" as the source
  // type.
  QAction* exportTable = AddCommand("Export &Table To File", W::LoggedOn, [this] { StartNewExport("TableToSelectFile"); });
  QAction* exportQuery = AddCommand("Export &Query To File", W::LoggedOn, [this] { StartNewExport("QueryToSelectFile"); });
  QAction* exportAll =
      AddCommand("Export Tables To &Files", W::LoggedOn, [this] { StartNewExport("TableSetToSelectFileSet"); });
  QAction* exportSimilar =
      AddCommand("Export &Similar Tables To File", W::LoggedOn, [this] { StartNewExport("TableSetToSelectFile"); });
  QAction* sqlQuery = AddCommand("S&ql Query", W::LoggedOn, [this] { OpenSqlForm(" Query"); });
  QAction* openSql = AddCommand("&Open Sql File", W::LoggedOn, [this] {
    const QString file = QFileDialog::getOpenFileName(this, "Open Sql File", QString(),
                                                      QtFileFilter(kSqlFileFilter) + ";;All files (*)");
    if (!file.isEmpty()) OpenSqlFile(S(WithDefaultExt(file, "sql")));
  });
  QList<QAction*> sessionActions;
  for (const TSessionCommand& c : kSessionCommands) {
    const TSessionKind kind = c.kind;
    // kind is copied by value, so each lambda holds its own kind.
    sessionActions << AddCommand(c.caption, W::LoggedOn, [this, kind] { OpenSessionCommand(kind); });
  }
  QAction* exit = AddCommand("E&xit", W::Always, [this] { close(); });
  QAction* logon = AddCommand("&Logon", W::LoggedOff, [this] { DoLogon(); });
  QAction* logoff = AddCommand("Log&off", W::LoggedOn, [this] { DoLogoff(); });
  QAction* dbInfo = AddCommand("Database &Information", W::Always, [this] {
    QString source;
    // Source information comes only from a running TDBConvertApp; otherwise the dialog gets empty
    // text.
    if (TApp::Exists())
      if (auto* app = dynamic_cast<TDBConvertApp*>(&TApp::Instance())) source = Q(app->GetSourceDBInfo());
    ShowDBInfoDialog(this, source, QString());
  });
  QAction* batch = AddCommand("Create &Batch File", W::LoggedOn, [this] { CreateBatchFile(); });
  QAction* tasks = AddCommand("Scheduled &Tasks", W::Always, [this] { ShowTaskList(this); });
  QAction* arrange = AddCommand("&Arrange", W::HasChildren, [this] { area_->tileSubWindows(); });
  QAction* cascade = AddCommand("&Cascade", W::HasChildren, [this] { area_->cascadeSubWindows(); });
  QAction* closeChild = AddCommand("C&lose", W::HasChildren, [this] { area_->closeActiveSubWindow(); });
  QAction* minimize = AddCommand("&Minimize All", W::HasChildren, [this] {
    for (QMdiSubWindow* w : area_->subWindowList()) w->showMinimized();
  });
  QAction* tileH = AddCommand("Tile &Horizontally", W::HasChildren, [this] { TileWindows(true); });
  QAction* tileV = AddCommand("&Tile Vertically", W::HasChildren, [this] { TileWindows(false); });
  QAction* content = AddCommand("&Content", W::Always, [] { OpenHelpPage("index.html"); });
  QAction* showLog = AddCommand("Show &Log", W::Always, [this] { ShowLogDialog(this); });
  QAction* exceptionFile = AddCommand("Open &Exception File", W::Always, [this] { OpenExceptionFile(); });
  QAction* homepage =
      AddCommand("&Homepage", W::Always, [] { QDesktopServices::openUrl(QUrl(HomepageAddress)); });
  QAction* mail = AddCommand("Support E&mail", W::Always,
                             [] { QDesktopServices::openUrl(QUrl(QString("mailto:") + SupportAddress)); });
  QAction* update = AddCommand("Check &Update", W::Always, coming("The update check"));
  QAction* about = AddCommand("&About", W::Always, [this] { ShowAboutBox(this); });
  // Registered as "About" but shown as "About Rowspill", so Command("About") still finds it.
  about->setText("&About Rowspill");
  QAction* task = AddCommand("Select Task", W::LoggedOn, [this] { ShowStartDialog(); });
  task->setToolTip("Select Task");
  // Always enabled; ViewTableData asks for a selection itself.
  QAction* viewData = AddCommand("&View Table Data", W::Always, [this] { ViewTableData(); });

  logon->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  logoff->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  task->setIcon(style()->standardIcon(QStyle::SP_FileDialogStart));
  sqlQuery->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  exit->setShortcut(QKeySequence::Quit);

  QMenu* file = menuBar()->addMenu("&File");
  file->addActions({exportTable, exportQuery, exportAll, exportSimilar});
  file->addSeparator();
  file->addActions({sqlQuery, openSql});
  QMenu* openSession = file->addMenu("Open Sess&ion");
  // Named so that UpdateCommands can find the submenu and enable it only while logged on.
  openSession->setObjectName("mnuOpenSession");
  openSession->addActions(sessionActions);
  file->addSeparator();
  file->addAction(exit);
  QMenu* database = menuBar()->addMenu("&Database");
  database->addActions({logon, logoff});
  database->addSeparator();
  database->addAction(dbInfo);
  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->addActions({batch, tasks});
  QMenu* window = menuBar()->addMenu("&Window");
  window->addActions({arrange, cascade, closeChild, minimize, tileH, tileV});
  QMenu* help = menuBar()->addMenu("&Help");
  help->addActions({content, showLog, exceptionFile});
  help->addSeparator();
  help->addActions({homepage, mail, update});
  help->addSeparator();
  help->addAction(about);

  QToolBar* bar = addToolBar("Main");
  bar->setObjectName("tbMain");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addActions({logon, logoff});
  bar->addSeparator();
  bar->addAction(task);
  // Builds a toolbar button that drops down a menu of existing actions instead of acting itself.
  auto dropDown = [this, bar](const QString& caption, const QString& name, QStyle::StandardPixmap icon,
                              const QList<QAction*>& entries) {
    auto* menu = new QMenu(this);
    menu->addActions(entries);
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    bar->addWidget(button);
    return button;
  };
  QToolButton* exportButton =
      dropDown("Export", "btnExport", QStyle::SP_ArrowRight, {exportTable, exportQuery, exportAll, exportSimilar});
  QToolButton* sessionsButton = dropDown("Sessions", "btnSessions", QStyle::SP_DialogOpenButton, sessionActions);
  bar->addAction(sqlQuery);
  // The drop-down buttons follow the export commands' state.
  connect(exportTable, &QAction::changed, exportButton, [exportButton, exportTable, sessionsButton] {
    exportButton->setEnabled(exportTable->isEnabled());
    sessionsButton->setEnabled(exportTable->isEnabled());
  });

  auto* treeMenu = new QMenu(this);
  treeMenu->addActions({exportTable, exportQuery, exportAll, exportSimilar});
  treeMenu->addSeparator();
  treeMenu->addAction(viewData);
  // The click position comes in viewport coordinates and is mapped to global coordinates for exec.
  connect(tree_, &QWidget::customContextMenuRequested, this,
          [this, treeMenu](const QPoint& at) { treeMenu->exec(tree_->viewport()->mapToGlobal(at)); });
}

bool TMainForm::LoggedOn() const { return facade_.IsConnected(); }

void TMainForm::UpdateCommands() {
  const bool on = LoggedOn();
  const bool children = pager_->TabCount() > 0;
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    bool enabled = true;
    switch (it.value()) {
      case TWhen::Always:
        enabled = true;
        break;
      case TWhen::LoggedOn:
        enabled = on;
        break;
      case TWhen::LoggedOff:
        enabled = !on;
        break;
      case TWhen::HasChildren:
        enabled = children;
        break;
    }
    it.key()->setEnabled(enabled);
  }
  // The Open Session submenu follows the logon state along with its actions.
  if (QMenu* open = findChild<QMenu*>("mnuOpenSession")) open->setEnabled(on);
  // The connection belongs to the catalogue reader until it is done.
  if (CatalogueBusy()) {
    Command("Logon")->setEnabled(false);
    Command("Logoff")->setEnabled(false);
  }
}

void TMainForm::DoLogon() {
  // Ignored while a catalogue read holds the connection.
  if (CatalogueBusy()) return;
  const bool on = facade_.Logon();
  // The tree is cleared whether or not the logon succeeds.
  ClearTree();
  if (!on) {
    setWindowTitle("Rowspill -- Not Logged On");
    UpdateCommands();
    return;
  }
  // The dictionary pointer is held only while logged on; LoadCatalogue does nothing without it.
  dictionary_ = &factory_.GetDictionary();
  setWindowTitle(Q("Rowspill -- " + facade_.ConnectionDescription()));
  UpdateCommands();
  // An empty schema lets the worker pick the default one.
  LoadCatalogue(QString());
}

void TMainForm::DoLogoff() {
  if (CatalogueBusy()) return;
  facade_.Logoff();
  dictionary_ = nullptr;
  ClearTree();
  setWindowTitle("Rowspill -- Not Logged On");
  // Child windows are closed on logoff.
  pager_->CloseAll();
  UpdateCommands();
}

void TMainForm::ClearTree() {
  schema_->clear();
  // takeChildren detaches the items so that qDeleteAll frees them; the two top nodes remain.
  qDeleteAll(tablesNode_->takeChildren());
  qDeleteAll(viewsNode_->takeChildren());
}

void TMainForm::LoadCatalogue(const QString& schema) {
  if (!dictionary_ || !LoggedOn()) return;
  // A counter that is raised before the worker and lowered in its result handler; the
  // UpdateCommands call after each change locks or frees Logon and Logoff.
  ++catalogueBusy_;
  UpdateCommands();
  // The wait cursor pushed here is popped in the handler, whether the read succeeds or fails.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Captured by value, so the worker sees the dictionary and the schema as they were at the call.
  TDBDictionary* dictionary = dictionary_;
  const QString wanted = schema;
  RunInBackground<TCatalogue>(
      this,
      [dictionary, wanted] {
        TCatalogue c;
        c.Schemas = ToQ(dictionary->GetSchemas());
        c.Schema = wanted;
        if (c.Schema.isEmpty()) {
          const QString preferred = Q(dictionary->GetDefaultSchema());
          // With no schema asked for, the dictionary's default is used if it is listed or if the
          // list is empty; otherwise the first listed schema is used. For example, with schemas
          // {"dbo","sales"}, a default of "sales" gives "sales", and a default of "x" gives "dbo".
          c.Schema = c.Schemas.contains(preferred) || c.Schemas.isEmpty() ? preferred : c.Schemas.first();
        }
        c.Tables = ToQ(dictionary->GetTables(S(c.Schema)));
        c.Views = ToQ(dictionary->GetViews(S(c.Schema)));
        return c;
      },
      [this](TWorkResult<TCatalogue> r) {
        QApplication::restoreOverrideCursor();
        --catalogueBusy_;
        UpdateCommands();
        if (r.Failed) {
          ErrorMessage(this, Q(r.Error));
        } else {
          // The tree is cleared only on success; a failed read leaves the previous catalogue in
          // place.
          ClearTree();
          schema_->addItems(r.Value.Schemas);
          schema_->setCurrentText(r.Value.Schema);
          const QIcon tableIcon = style()->standardIcon(QStyle::SP_FileIcon);
          for (const QString& t : r.Value.Tables) new QTreeWidgetItem(tablesNode_, {t});
          for (const QString& v : r.Value.Views) new QTreeWidgetItem(viewsNode_, {v});
          for (int i = 0; i < tablesNode_->childCount(); ++i) tablesNode_->child(i)->setIcon(0, tableIcon);
          for (int i = 0; i < viewsNode_->childCount(); ++i) viewsNode_->child(i)->setIcon(0, tableIcon);
          tablesNode_->setExpanded(true);
          viewsNode_->setExpanded(true);
        }
        // Emitted after both success and failure.
        emit CatalogueLoaded();
      });
}

void TMainForm::ViewTableData() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->parent()) {
    InfoMessage(this, "Please select a table or view.");
    return;
  }
  // The select statement is built from the current schema and the item's text, and a view is
  // queried the same way as a table.
  const std::string sql = factory_.GetDictionary().GetSelectSql(S(schema_->currentText()), S(item->text(0)));
  // When OpenSqlForm gives null, the query is not run.
  if (TSqlForm* form = OpenSqlForm(" " + Q(sql))) form->SetSqlAndRun(sql);
}

TSqlForm* TMainForm::OpenSqlForm(const QString& title) {
  QWidget* child = pager_->OpenChild([this] { return new TSqlForm(factory_); }, title);
  // A child that is not a TSqlForm, or no child at all, gives null and gets no wiring.
  auto* form = qobject_cast<TSqlForm*>(child);
  if (!form) return nullptr;
  // Each SQL form opens files and starts query exports through this window.
  form->OpenInNewWindow = [this](const std::string& file) { OpenSqlFile(file); };
  form->ExportQuery = [this](const std::string& sql) { StartQueryExport(sql); };
  return form;
}

TSqlForm* TMainForm::OpenSqlFile(const std::string& fileName) {
  TSqlForm* form = OpenSqlForm(" " + QFileInfo(Q(fileName)).fileName());
  if (!form) return nullptr;
  // A load failure is shown, but the form stays open and is returned.
  try {
    form->LoadFile(fileName);
  } catch (const std::exception& e) {
    ErrorMessage(this, Q(e.what()));
  }
  return form;
}

void TMainForm::StartQueryExport(const std::string& sql) {
  auto options = std::make_unique<TConvertTypeOptions>();
  options->ConvertType = "QueryToSelectFile";
  options->SourceType = "Query";
  // The format is chosen first; cancelling returns without launching anything.
  if (formatDialog_->exec() != QDialog::Accepted) return;
  options->DestType = formatDialog_->DestType();
  if (QueryLauncher()) {
    QueryLauncher()(this, std::move(options), sql);
    return;
  }
  ComingSoonMessage(this, "The export wizard");
}

void TMainForm::StartNewExport(const std::string& convertType) {
  auto options = std::make_unique<TConvertTypeOptions>();
  options->ConvertType = convertType;
  // The source type is the text before "To", so "TableSetToSelectFileSet" gives "TableSet"; if
  // "To" is missing, find gives npos and substr keeps the whole string.
  options->SourceType = convertType.substr(0, convertType.find("To"));
  if (formatDialog_->exec() != QDialog::Accepted) return;
  options->DestType = formatDialog_->DestType();
  // The many-files export appends "Set" to the chosen destination type.
  if (convertType == "TableSetToSelectFileSet") options->DestType += "Set";
  if (Launcher()) {
    Launcher()(this, std::move(options), std::string());
    // The window is raised and activated again after the launcher returns.
    raise();
    activateWindow();
    return;
  }
  ComingSoonMessage(this, "The export wizard");
}

void TMainForm::OpenSessionCommand(TSessionKind kind) {
  for (const TSessionCommand& c : kSessionCommands) {
    // Only the row of the requested kind opens a dialog, which starts at GetDocumentsFolder() with
    // "Rowspill" appended.
    if (c.kind != kind) continue;
    QString file = QFileDialog::getOpenFileName(this, PlainCaption(c.caption), Q(GetDocumentsFolder() + "Rowspill"),
                                                QtFileFilter(c.filter) + ";;All files (*)");
    // The chosen name goes through WithDefaultExt with the kind's extension.
    if (!file.isEmpty()) OpenSessionOfKind(kind, S(WithDefaultExt(file, c.ext)));
  }
}

void TMainForm::OpenSessionOfKind(TSessionKind kind, const std::string& fileName) {
  GlobalLog().Debug("Load session file: " + fileName);
  auto options = SessionOpenOptions(kind, fileName);
  if (Launcher()) {
    Launcher()(this, std::move(options), fileName);
  } else {
    // Until the wizards exist the file is still read (so a broken one is
    // reported) and becomes the newest of its recent list.
    std::string title = fileName;
    try {
      // Without a session object factory, the file is not read and the title stays the file name.
      if (TSessionObjectFactory* f = UConvertGlobalStore::SessionObjectFactory) {
        auto session = f->NewConvertSession(std::move(options));
        session->LoadFromFile(fileName);
        title = session->Describe();
      }
    } catch (const std::exception& e) {
      ErrorMessage(this, Q("Can not open session file " + fileName + ": " + e.what()));
      return;
    }
    InfoMessage(this,
                Q("Session file " + fileName + "\n" + title +
                  "\n\nThe export wizard that opens it is coming in a later version of Rowspill."),
                "Open Session");
  }
  raise();
  activateWindow();
}

void TMainForm::ShowStartDialog() {
  TStartTaskDlg dialog(this);
  dialog.NewExport = [this](const std::string& convertType) { StartNewExport(convertType); };
  dialog.OpenSessionCommand = [this](TSessionKind kind) { OpenSessionCommand(kind); };
  dialog.OpenRecent = [this](TSessionKind kind, const std::string& file) { OpenSessionOfKind(kind, file); };
  dialog.exec();
  // The chosen action runs after the dialog has closed, not from inside it.
  if (dialog.Chosen) dialog.Chosen();
}

void TMainForm::ShowStartDialogOnce() {
  // The start dialog is shown at most once per window, and only when GetShowLaunch allows it.
  if (startDialogShown_ || !GetShowLaunch()) return;
  startDialogShown_ = true;
  ShowStartDialog();
}

void TMainForm::CreateBatchFile() {
  // Nothing happens without a batch-file creator.
  if (batchFileCreator_) batchFileCreator_->ShowBatchDialog();
}

void TMainForm::TileWindows(bool horizontally) {
  const QList<QMdiSubWindow*> windows = area_->subWindowList();
  if (windows.isEmpty()) return;
  const QRect r = area_->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = windows[i];
    // Restored from maximized or minimized first, so that setGeometry takes effect.
    w->showNormal();
    // Each window gets an equal strip. Integer division drops any remainder, so a height of 100
    // with 3 windows gives strips of 33 at 0, 33 and 66.
    if (horizontally)
      w->setGeometry(0, r.height() * i / n, r.width(), r.height() / n);
    else
      w->setGeometry(r.width() * i / n, 0, r.width() / n, r.height());
  }
}

void TMainForm::OpenExceptionFile() {
  // The exception log is looked for in the product's application-data folder.
  const QString file = Q(GetAppDataFolder(ProductFolderName) + "exception.log");
  if (!QFileInfo::exists(file)) {
    InfoMessage(this, "No exception has been recorded (" + file + " does not exist).");
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show starts the logon.
  if (shown_) return;
  shown_ = true;
  if (!LogonOnFirstShow) return;
  // Deferred to the event loop so the window is on screen before the logon dialog opens; the start
  // dialog follows only when a logon exists.
  QTimer::singleShot(0, this, [this] {
    if (!LoggedOn()) DoLogon();
    if (LoggedOn()) ShowStartDialogOnce();
  });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A catalogue read still holds the connection; let it end first.
  QThreadPool::globalInstance()->waitForDone();
  // Child forms are closed before the window itself closes.
  pager_->CloseAll();
  QMainWindow::closeEvent(event);
}

}  // namespace rowspill
