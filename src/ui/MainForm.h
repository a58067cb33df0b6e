// TMainForm: the desktop program's main window. Menus and tool bar carry
// the commands (found by their captions through Command()); a left panel
// holds the schema selector over the "Tables"/"Views" tree of the logged-on
// database; the right side is the MDI area under the tab bar of its child
// windows (TMDIPager), hidden while there are none.
//
// Logging on, logging off and reading the catalogue for the tree go
// through the source side's database object factory (not owned; it
// outlives the window). The catalogue is read on a worker thread and the
// lists come back to the main thread through a queued signal; meanwhile
// the logon commands are disabled and a wait cursor shows.
//
// Commands whose windows come with later versions (export wizards,
// the update check) say so in a message. A wizard
// launcher installed with SetWizardLauncher takes over the export and
// session commands; query windows (src/ui/query) are tabs of the workspace.
#pragma once

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <memory>
#include <string>

#include "model/SessionFiles.h"

class QAction;
class QComboBox;
class QMdiArea;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace rowspill {

class TBatchFileCreator;
class TConvertTypeOptions;
class TDBDictionary;
class TDBObjectFactory;
class TMDIPager;
class TSelectDestFileTypeDlg;
class TSqlForm;

// Runs an export wizard for the options, from its first page or (with a
// session file) from the file's session; returns when the wizard closed.
using TWizardLauncher = std::function<void(QWidget* owner, std::unique_ptr<TConvertTypeOptions> options,
                                           const std::string& sessionFileName)>;
void SetWizardLauncher(TWizardLauncher launcher);
// Runs a query export wizard whose query is `sql` (from a query window).
using TQueryExportLauncher =
    std::function<void(QWidget* owner, std::unique_ptr<TConvertTypeOptions> options, const std::string& sql)>;
void SetQueryExportLauncher(TQueryExportLauncher launcher);

// The logon service of the source side, as the main window uses it.
class TDBFacade {
 public:
  explicit TDBFacade(TDBObjectFactory& factory) : factory_(factory) {}
  // Logs off first, then the logon dialog; true when connected.
  bool Logon();
  // True when the connection is closed afterwards.
  bool Logoff();
  bool IsConnected() const;
  // The dictionary's description of the connection ("user@server:port:db").
  std::string ConnectionDescription() const;

 private:
  TDBObjectFactory& factory_;
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // The batch-file creator is not owned and may be null (no batch files).
  TMainForm(TDBObjectFactory& factory, TBatchFileCreator* batchFileCreator, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The first show logs on and then offers the start dialog; tests turn
  // that off.
  bool LogonOnFirstShow = true;

  // A command by its caption without mnemonic ("Export Table To File");
  // raises "Can not find '<name>' in 'MainForm'".
  QAction* Command(const QString& caption) const;
  bool LoggedOn() const;
  bool CatalogueBusy() const { return catalogueBusy_ > 0; }

  void DoLogon();
  void DoLogoff();
  void StartNewExport(const std::string& convertType);
  // The open-file dialog of the kind, then OpenSessionOfKind.
  void OpenSessionCommand(TSessionKind kind);
  void OpenSessionOfKind(TSessionKind kind, const std::string& fileName);
  void ShowStartDialog();
  void ShowStartDialogOnce();
  void CreateBatchFile();
  // A new query window in a tab titled `title`; nullptr when it could not
  // be made (the pager has said so).
  TSqlForm* OpenSqlForm(const QString& title);
  TSqlForm* OpenSqlFile(const std::string& fileName);
  // The format dialog, then a query export wizard for the text.
  void StartQueryExport(const std::string& sql);

  TDBObjectFactory& Factory() const { return factory_; }
  TMDIPager& Pager() const { return *pager_; }
  TSelectDestFileTypeDlg& FormatDialog() const { return *formatDialog_; }
  QTreeWidget* ObjectTree() const { return tree_; }
  QComboBox* SchemaSelector() const { return schema_; }
  QTabBar* TabBar() const { return tabBar_; }
  QMdiArea* Workspace() const { return area_; }

 signals:
  // After a catalogue read for the tree has ended (well or not).
  void CatalogueLoaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class TWhen { Always, LoggedOn, LoggedOff, HasChildren };
  QAction* AddCommand(const QString& caption, TWhen when, std::function<void()> run);
  void BuildMenus();
  void BuildPanels();
  void UpdateCommands();
  void ClearTree();
  void LoadCatalogue(const QString& schema);
  void ViewTableData();
  void TileWindows(bool horizontally);
  void OpenExceptionFile();

  TDBObjectFactory& factory_;
  TDBFacade facade_;
  TBatchFileCreator* batchFileCreator_;
  TDBDictionary* dictionary_ = nullptr;
  QMap<QString, QAction*> commands_;
  QMap<QAction*, TWhen> rules_;
  QComboBox* schema_;
  QTreeWidget* tree_;
  QTreeWidgetItem* tablesNode_;
  QTreeWidgetItem* viewsNode_;
  QMdiArea* area_;
  QTabBar* tabBar_;
  TMDIPager* pager_;
  TSelectDestFileTypeDlg* formatDialog_;
  int catalogueBusy_ = 0;
  bool shown_ = false;
  bool startDialogShown_ = false;
};

}  // namespace rowspill
