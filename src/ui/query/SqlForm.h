// TSqlForm: the query window, a child window of the main window's
// workspace. An SQL editor above a result area (one grid per result of the
// last run, and the information memo with the server's messages), a
// status bar with the record count and the time a run took.
//
// Runs go to a TQueryWorker on a thread and connection of the window's own
// (opened with the logged-on connection's settings), so the window stays
// responsive, a run can be cancelled, and a result that is being read never
// blocks the main window's connection. The window owns its worker; closing
// the window cancels a run and waits for the thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/query/QueryWorker.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QThread;
class QToolButton;
class QsciScintilla;

namespace rowspill {

class TDBObjectFactory;
class TPanDBGrid;
class TResultModel;

// The query text of a window as "View Table Data" gives it: a leading
// "select * from [" loses its first "[" and "]" when the bracketed name is
// a regular identifier (and the database is not Access); otherwise the text
// stays as it is.
std::string StripViewDataBrackets(const std::string& sql, const std::string& dbType);

// The recently used SQL files (settings key "Software\Brimvale\Rowspill\SqlFileList").
class TSqlMruList {
 public:
  static std::vector<std::string> Files();
  // Moves (or adds) the path to the top.
  static void Add(const std::string& path);
};

class TSqlForm : public QWidget {
  Q_OBJECT
 public:
  // The factory's connection settings are read now; its connection is not
  // used by the window.
  explicit TSqlForm(TDBObjectFactory& factory, QWidget* parent = nullptr);
  ~TSqlForm() override;

  // Opens a file from the recent list or the open dialog in a new window.
  std::function<void(const std::string& path)> OpenInNewWindow;
  // Starts a query export wizard with the text.
  std::function<void(const std::string& sql)> ExportQuery;
  // Rows read ahead of a result before the worker waits for the grid.
  int PrefetchRows = 1000;
  // Rows asked for each time the grid scrolls to its end.
  int FetchRows = 1000;

  // Loads the file into the editor and adds it to the recent list; raises
  // EInOutError when it cannot be read.
  void LoadFile(const std::string& path);
  void SaveFile(const std::string& path);
  // Puts the text in the editor (see StripViewDataBrackets) and runs it.
  void SetSqlAndRun(const std::string& sql);
  // "Run": the selected text, or the whole text.
  void Run();
  // Stops the running statement (the driver's cancel).
  void Cancel();
  bool Running() const { return running_; }

  QsciScintilla* Editor() const { return editor_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QTabWidget* ResultArea() const { return results_; }
  QString StatusText() const;
  int ResultCount() const { return static_cast<int>(grids_.size()); }
  TPanDBGrid* Grid(int index) const;  // 0-based
  QAction* Command(const QString& caption) const;
  // Copies the grid's selection to the clipboard, first reading the rows
  // still on the server when the whole column or grid is wanted.
  void CopyFromGrid(TPanDBGrid* grid);

 signals:
  // The run has settled: it finished, or paused on a result with more rows.
  void RunSettled();
  // An edit of a grid cell reached the table (ok) or was refused.
  void EditSettled(bool ok);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(const QString& caption, const QString& hint, std::function<void()> run);
  void BuildUi();
  void RefreshRecentMenu();
  void OpenSqlFileCommand();
  void SaveSqlCommand();
  void ClearResults();
  void AddMemoLine(const QString& line);
  void SetMemoRed(bool red);
  void Settle(bool finished, const TRunSummary& summary);
  void UpdateCommands();
  void OnResultStarted(int runId, std::shared_ptr<TQueryResult> result);
  void OnRowsArrived(int runId, int index, qint64 rows, bool ended);
  void OnMessage(int runId, const odbc::TServerMessage& m);
  void OnAffected(int runId, qint64 count, qint64 total);

  std::string provider_;
  std::string dbType_;
  QThread* thread_;
  TQueryWorker* worker_;  // lives in thread_; deleted when it ends
  QsciScintilla* editor_;
  QTabWidget* results_;
  QPlainTextEdit* memo_;
  QLabel* status_;
  QMenu* recentMenu_;
  std::vector<QAction*> commands_;
  std::vector<TPanDBGrid*> grids_;
  std::vector<TResultModel*> models_;
  int runId_ = 0;
  bool running_ = false;  // a statement runs (not paused on a result)
  bool queryMode_ = false;
  bool hadError_ = false;
  qint64 recordCount_ = -1;
  int messageCount_ = 0;  // server messages of the current run
  qint64 startMs_ = 0;
};

}  // namespace rowspill
