/*
 * Builds the query window: an SQL editor over a tab area with one grid per result and a Messages
 * memo, plus a status line. Run turns the editor text into a job queued to a TQueryWorker on the
 * window's own thread. The worker's signals come back tagged with a run number, and each handler
 * drops those from an earlier run. OnResultStarted adds a grid and model per result, OnRowsArrived
 * feeds them rows, and OnMessage and OnAffected fill the memo. Settle ends a run by writing the
 * timing and choosing the tab.
 */
#include "ui/query/SqlForm.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>

#include "base/Errors.h"
#include "model/RecentFileList.h"
#include "services/Log.h"
#include "source/DBConnection.h"
#include "source/DBObjectFactory.h"
#include "ui/UiTools.h"
#include "ui/query/DefinedValues.h"
#include "ui/query/ResultGrid.h"

namespace rowspill {

namespace {

const char* const kSqlFilter = "Sql file (*.sql)|*.sql";

// Words SQL Server reserves; a name spelled like one needs its brackets.
const std::array<const char*, 72> kReserved = {
    "add", "all", "alter", "and", "any", "as", "asc", "authorization", "backup", "begin", "between", "break",
    "browse", "bulk", "by", "cascade", "case", "check", "close", "column", "commit", "constraint", "create",
    "cross", "current", "cursor", "database", "declare", "default", "delete", "desc", "distinct", "drop", "else",
    "end", "exec", "execute", "exists", "external", "fetch", "file", "for", "foreign", "from", "full", "function",
    "grant", "group", "having", "in", "index", "insert", "into", "is", "join", "key", "left", "like", "not",
    "null", "of", "on", "or", "order", "primary", "procedure", "public", "right", "select", "table", "user",
    "where"};

// True when the name can stand without brackets. It must have 1 to 128 characters and start with a
// letter, _, @ or #. The rest may be letters, digits, _, @, # or $, and the name may not be in
// kReserved in any case. Example: "Orders" passes, "Order Lines" fails on the space, and "ORDER"
// fails as reserved.
bool IsRegularIdentifier(const QString& name) {
  if (name.isEmpty() || name.size() > 128) return false;
  const QChar first = name[0];
  if (!(first.isLetter() || first == '_' || first == '@' || first == '#')) return false;
  for (QChar c : name)
    if (!(c.isLetterOrNumber() || c == '_' || c == '@' || c == '#' || c == '$')) return false;
  const std::string lower = S(name.toLower());
  for (const char* w : kReserved)
    if (lower == w) return false;
  return true;
}

// Formats milliseconds as seconds in the shortest form std::to_chars gives, independent of the
// locale: 1500 becomes "1.5" and 2000 becomes "2".
QString Seconds(qint64 ms) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(ms) / 1000.0);
  return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

QString MessageHeader(const odbc::TServerMessage& m) {
  QString h = QString("Msg %1, Level %2").arg(m.Number).arg(m.Severity);
  if (m.State >= 0) h += QString(", State %1").arg(m.State);
  if (!m.Procedure.empty()) h += ", Procedure " + Q(m.Procedure);
  if (m.Line > 0) h += QString(", Line %1").arg(m.Line);
  return h;
}

}  // namespace

// Example: "select * from [Orders] where 1=1" becomes "select * from Orders where 1=1". The
// lower-case prefix must start the text exactly. Any other text, an Access database, a missing "]"
// or a name that needs brackets leaves the text untouched.
std::string StripViewDataBrackets(const std::string& sql, const std::string& dbType) {
  static const std::string prefix = "select * from [";
  if (dbType == "Access" || sql.rfind(prefix, 0) != 0) return sql;
  const size_t close = sql.find(']', prefix.size());
  if (close == std::string::npos) return sql;
  // "]]" inside the brackets is an escaped bracket: not a regular name.
  if (close + 1 < sql.size() && sql[close + 1] == ']') return sql;
  const QString name = Q(sql.substr(prefix.size(), close - prefix.size()));
  if (!IsRegularIdentifier(name)) return sql;
  return sql.substr(0, prefix.size() - 1) + sql.substr(prefix.size(), close - prefix.size()) + sql.substr(close + 1);
}

std::vector<std::string> TSqlMruList::Files() {
  return TRecentFileList(TRecentFileList::KeyPathOf("SqlFileList")).Files();
}

void TSqlMruList::Add(const std::string& path) { TRecentFileList(TRecentFileList::KeyPathOf("SqlFileList")).Add(path); }

TSqlForm::TSqlForm(TDBObjectFactory& factory, QWidget* parent) : QWidget(parent) {
  setObjectName("SqlForm");
  // Only the provider name, the database type and the ODBC parameters are taken from the factory;
  // the worker is built from the parameters alone.
  TDBConnection& connection = factory.GetConnection();
  provider_ = connection.ProviderName;
  dbType_ = factory.GetDBType();
  BuildUi();

  // The worker has no parent, so it can move to the thread. deleteLater on finished deletes it
  // there once the thread's loop ends.
  thread_ = new QThread(this);
  thread_->setObjectName("QueryWindow");
  worker_ = new TQueryWorker(connection.Odbc().Params);
  worker_->moveToThread(thread_);
  connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(worker_, &TQueryWorker::ResultStarted, this, &TSqlForm::OnResultStarted);
  connect(worker_, &TQueryWorker::RowsArrived, this, &TSqlForm::OnRowsArrived);
  connect(worker_, &TQueryWorker::Message, this, &TSqlForm::OnMessage);
  connect(worker_, &TQueryWorker::Affected, this, &TSqlForm::OnAffected);
  // Only the first result's record count is kept for the status line.
  connect(worker_, &TQueryWorker::RecordCount, this, [this](int runId, int index, qint64 count) {
    if (runId == runId_ && index == 1) recordCount_ = count;
  });
  // A pause (a result with rows still on the server) and an end both settle the run. A pause
  // passes an empty summary and leaves the models fetching.
  connect(worker_, &TQueryWorker::Paused, this, [this](int runId) {
    if (runId == runId_) Settle(false, TRunSummary());
  });
  connect(worker_, &TQueryWorker::Finished, this, [this](int runId, const TRunSummary& summary) {
    if (runId == runId_) Settle(true, summary);
  });
  // An edit's outcome refreshes the cell in every model showing that same result. A refusal is
  // counted as a message and written in red in the memo.
  connect(worker_, &TQueryWorker::CellUpdated, this,
          [this](std::shared_ptr<TQueryResult> result, qint64 row, int column, bool ok, const QString& message) {
            for (TResultModel* m : models_) {
              if (ok && m->SharedResult() == result) m->CellChanged(static_cast<int>(row), column);
            }
            if (!ok) {
              ++messageCount_;
              results_->setTabText(results_->indexOf(memo_), QString("Messages (%1)").arg(messageCount_));
              AddMemoLine(message);
              AddMemoLine(QString());
              SetMemoRed(true);
            }
            emit EditSettled(ok);
          });
  thread_->start();
  UpdateCommands();
}

// Cancel is called directly, not queued, because the worker's thread may be busy inside a
// statement. quit then ends its loop once that work returns, and wait blocks until the thread has
// finished.
TSqlForm::~TSqlForm() {
  worker_->Cancel();
  thread_->quit();
  thread_->wait();
}

// Each command is an action owned by the form and kept in commands_. The tooltip falls back to the
// caption, and the status tip copies the tooltip.
QAction* TSqlForm::AddCommand(const QString& caption, const QString& hint, std::function<void()> run) {
  auto* a = new QAction(caption, this);
  a->setToolTip(hint.isEmpty() ? caption : hint);
  a->setStatusTip(a->toolTip());
  connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  commands_.push_back(a);
  return a;
}

// Matches the caption with "&" mnemonics removed. An unknown caption throws EConvertError, so
// callers must spell captions exactly as AddCommand got them.
QAction* TSqlForm::Command(const QString& caption) const {
  for (QAction* a : commands_)
    if (a->text().remove('&') == caption) return a;
  throw EConvertError("Can not find '" + S(caption) + "' in 'SqlForm'");
}

void TSqlForm::BuildUi() {
  QAction* open = AddCommand("Open Sql File", QString(), [this] { OpenSqlFileCommand(); });
  QAction* save = AddCommand("Save Sql", QString(), [this] { SaveSqlCommand(); });
  QAction* clear = AddCommand("Clear", "Clear Text", [this] { editor_->clear(); });
  QAction* run = AddCommand("Run", "Execute", [this] { Run(); });
  // Both F8 and F5 run the text. The widget-with-children context limits the keys to the focused
  // query window when several are open.
  run->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  run->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  QAction* stop = AddCommand("Stop", "Cancel the running statement", [this] { Cancel(); });
  stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Pause));
  stop->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  QAction* wrap = AddCommand("Word Wrap", QString(), [this] {
    editor_->setWrapMode(Command("Word Wrap")->isChecked() ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  });
  wrap->setCheckable(true);
  QAction* exportQuery = AddCommand("Export Query To File", "Export the query's rows to a file", [this] {
    if (ExportQuery) ExportQuery(S(editor_->hasSelectedText() ? editor_->selectedText() : editor_->text()));
  });
  open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  clear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
  run->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  exportQuery->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  addActions({run, stop});

  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(16, 16));
  bar->addAction(open);
  recentMenu_ = new QMenu(this);
  auto* recent = new QToolButton(bar);
  recent->setText("Recent");
  recent->setToolTip("Recently used SQL files");
  recent->setPopupMode(QToolButton::InstantPopup);
  recent->setMenu(recentMenu_);
  recent->setObjectName("RecentSqlFiles");
  connect(recentMenu_, &QMenu::aboutToShow, this, [this] { RefreshRecentMenu(); });
  bar->addWidget(recent);
  bar->addAction(save);
  bar->addSeparator();
  bar->addAction(run);
  bar->addAction(stop);
  bar->addAction(clear);
  bar->addAction(wrap);
  bar->addSeparator();
  bar->addAction(exportQuery);

  editor_ = new QsciScintilla(this);
  editor_->setObjectName("SqlEditor");
  editor_->setUtf8(true);
  editor_->setEolMode(QsciScintilla::EolWindows);
  QFont font;
  font.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
  font.setStyleHint(QFont::Monospace);
  // 13 pixels; the editor component sizes its styles in points only.
  font.setPointSizeF(13.0 * 72.0 / std::max(1, editor_->logicalDpiY()));
  auto* lexer = new QsciLexerSQL(editor_);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  editor_->setLexer(lexer);
  editor_->setFont(font);
  editor_->setMarginsFont(font);
  editor_->setMarginType(0, QsciScintilla::NumberMargin);
  editor_->setMarginWidth(0, "00000");
  editor_->setMarginLineNumbers(0, true);
  editor_->setAutoIndent(true);
  // A horizontal scroll bar only when a line needs it.
  editor_->setScrollWidth(1);
  editor_->setScrollWidthTracking(true);
  editor_->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  auto* editorMenu = new QMenu(editor_);
  editorMenu->addAction("Cut", editor_, &QsciScintilla::cut);
  editorMenu->addAction("Copy", editor_, &QsciScintilla::copy);
  editorMenu->addAction("Paste", editor_, &QsciScintilla::paste);
  editorMenu->addAction("Undo", editor_, &QsciScintilla::undo);
  editorMenu->addAction("Select All", editor_, [this] { editor_->selectAll(); });
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor_, &QWidget::customContextMenuRequested, this,
          [this, editorMenu](const QPoint& at) { editorMenu->popup(editor_->mapToGlobal(at)); });
  connect(editor_, &QsciScintilla::textChanged, this, [this] { UpdateCommands(); });

  results_ = new QTabWidget(this);
  results_->setObjectName("ResultArea");
  results_->setDocumentMode(true);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("InfoMemo");
  memo_->setReadOnly(true);
  memo_->setFont(font);
  results_->addTab(memo_, "Messages");

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(editor_);
  splitter->addWidget(results_);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);

  auto* statusBar = new QStatusBar(this);
  statusBar->setSizeGripEnabled(false);
  status_ = new QLabel(statusBar);
  status_->setObjectName("StatusPanel");
  statusBar->addWidget(status_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(splitter, 1);
  layout->addWidget(statusBar);
}

void TSqlForm::RefreshRecentMenu() {
  recentMenu_->clear();
  const std::vector<std::string> files = TSqlMruList::Files();
  if (files.empty()) recentMenu_->addAction("(no recent files)")->setEnabled(false);
  for (const std::string& f : files) {
    // The caption shows the path; the action keeps it exactly (a "&" in a
    // caption would otherwise turn into a mnemonic).
    QString caption = Q(f);
    caption.replace("&", "&&");
    QAction* a = recentMenu_->addAction(caption);
    // Choosing a file moves it to the top of the recent list and opens it in a new window, not in
    // this one.
    connect(a, &QAction::triggered, this, [this, f] {
      TSqlMruList::Add(f);
      if (OpenInNewWindow) OpenInNewWindow(f);
    });
  }
}

void TSqlForm::UpdateCommands() {
  // Does nothing until BuildUi has created the commands, since Command throws for a caption it
  // cannot find.
  if (commands_.empty()) return;
  Command("Run")->setEnabled(!running_);
  Command("Stop")->setEnabled(running_);
  Command("Save Sql")->setEnabled(editor_ && !editor_->text().isEmpty());
  Command("Export Query To File")->setEnabled(editor_ && !editor_->text().trimmed().isEmpty());
}

void TSqlForm::OpenSqlFileCommand() {
  const QString file =
      QFileDialog::getOpenFileName(this, "Open Sql File", QString(), QtFileFilter(kSqlFilter) + ";;All files (*)");
  if (file.isEmpty()) return;
  try {
    LoadFile(S(WithDefaultExt(file, "sql")));
  } catch (const std::exception& e) {
    ErrorMessage(this, Q(e.what()));
  }
}

void TSqlForm::LoadFile(const std::string& path) {
  QFile f(Q(path));
  if (!f.open(QIODevice::ReadOnly)) throw EInOutError("Cannot open " + path + ": " + S(f.errorString()));
  // The file is read as UTF-8, and its line ends are converted to CRLF to match the editor's
  // end-of-line mode. The file joins the recent list only after it has loaded.
  editor_->setText(QString::fromUtf8(f.readAll()));
  editor_->convertEols(QsciScintilla::EolWindows);
  TSqlMruList::Add(path);
}

void TSqlForm::SaveFile(const std::string& path) {
  QFile f(Q(path));
  // Fails when the file cannot be opened, when the write returns an error or when the flush fails.
  // Only a successful save reaches the recent list.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(editor_->text().toUtf8()) < 0 || !f.flush())
    throw EInOutError("Cannot save " + path + ": " + S(f.errorString()));
  f.close();
  TSqlMruList::Add(path);
}

void TSqlForm::SaveSqlCommand() {
  if (editor_->text().isEmpty()) return;
  QString file = QFileDialog::getSaveFileName(this, "Save Sql", QString(), QtFileFilter(kSqlFilter) + ";;All files (*)");
  if (file.isEmpty()) return;
  file = WithDefaultExt(file, "sql");
  try {
    SaveFile(S(file));
  } catch (const std::exception& e) {
    ErrorMessage(this, Q(e.what()));
    return;
  }
  InfoMessage(this, "Sql File \"" + file + "\" Saved");
}

void TSqlForm::SetSqlAndRun(const std::string& sql) {
  editor_->setText(Q(StripViewDataBrackets(sql, dbType_)));
  show();
  Run();
}

void TSqlForm::ClearResults() {
  // Models stop asking for rows before their grids go. Every tab but the last one (Messages) is
  // removed. Grids and models are deleted later, because their signals may still be queued.
  for (TResultModel* m : models_) m->StopFetching();
  while (results_->count() > 1) {
    QWidget* w = results_->widget(0);
    results_->removeTab(0);
    w->deleteLater();
  }
  for (TResultModel* m : models_) m->deleteLater();
  grids_.clear();
  models_.clear();
}

void TSqlForm::AddMemoLine(const QString& line) { memo_->appendPlainText(line); }

void TSqlForm::SetMemoRed(bool red) {
  QPalette p = memo_->palette();
  p.setColor(QPalette::Text, red ? QColor(0xFF, 0, 0) : QApplication::palette().color(QPalette::Text));
  memo_->setPalette(p);
}

void TSqlForm::Run() {
  if (running_) return;
  startMs_ = QDateTime::currentMSecsSinceEpoch();
  recordCount_ = -1;
  hadError_ = false;
  status_->clear();
  ClearResults();
  messageCount_ = 0;
  results_->setTabText(results_->indexOf(memo_), "Messages");
  SetMemoRed(false);
  // This first memo line is rewritten by OnAffected and, in query mode, removed by Settle.
  memo_->setPlainText("Executing...");
  QString sql = editor_->hasSelectedText() ? editor_->selectedText() : editor_->text();
  // SQL Server lets every statement's records be counted.
  bool countRecords = true;
  GlobalLog().Info(S(sql));
  results_->setCurrentWidget(memo_);
  sql = TDefinedValuesParser::WithoutDefinitions(TDefinedValuesParser::Substitute(sql));
  const QString lowered = sql.trimmed().toLower();
  queryMode_ = lowered.startsWith("select") || lowered.startsWith("pragma");
  if (lowered.startsWith("pragma")) countRecords = false;
  running_ = true;
  setCursor(Qt::BusyCursor);
  UpdateCommands();
  // Raising runId_ makes each handler drop signals still queued from earlier runs.
  const int runId = ++runId_;
  const bool reconnect = !queryMode_ && provider_ != "DBF";
  const int prefetch = PrefetchRows;
  const bool countFirst = queryMode_ && countRecords;
  // Queues the call onto the worker's thread. The lambda holds its own copies of every value, so
  // later changes to the form do not reach the run.
  QMetaObject::invokeMethod(worker_, [w = worker_, runId, sql, countFirst, reconnect, prefetch] {
    w->Run(runId, sql, countFirst, reconnect, prefetch);
  });
}

void TSqlForm::Cancel() {
  // Cancel reaches a statement that is blocking the worker's thread. Abandon is queued, so it runs
  // once the worker is free, for the run that is current now.
  worker_->Cancel();
  const int runId = runId_;
  QMetaObject::invokeMethod(worker_, [w = worker_, runId] { w->Abandon(runId); });
}

void TSqlForm::OnResultStarted(int runId, std::shared_ptr<TQueryResult> result) {
  if (runId != runId_) return;
  auto* model = new TResultModel(result, this);
  auto* grid = new TPanDBGrid(results_);
  grid->SetResultModel(model);
  const int index = result->Index;
  // When the grid scrolls to its end, it asks for FetchRows more rows. A model from an old run is
  // told to stop fetching instead.
  connect(model, &TResultModel::MoreWanted, this, [this, runId, model] {
    if (runId != runId_) {
      model->StopFetching();
      return;
    }
    const int rows = FetchRows;
    QMetaObject::invokeMethod(worker_, [w = worker_, runId, rows] { w->Fetch(runId, rows); });
  });
  connect(grid, &TPanDBGrid::CopyWanted, this, [this, grid] { CopyFromGrid(grid); });
  connect(model, &TResultModel::EditWanted, this, [this, model](int row, int column, const QString& text) {
    // The worker takes the update after the statement that runs now.
    QMetaObject::invokeMethod(worker_, [w = worker_, result = model->SharedResult(), row, column, text] {
      w->UpdateCell(result, row, column, text);
    });
  });
  connect(grid, &TPanDBGrid::LongValueClicked, this,
          [this](const QString& text) { (new TTextViewerForm(text, this))->show(); });
  // Inserting at count() - 1 keeps Messages as the last tab.
  results_->insertTab(results_->count() - 1, grid, QString("Result %1").arg(index));
  grids_.push_back(grid);
  models_.push_back(model);
}

void TSqlForm::OnRowsArrived(int runId, int index, qint64 rows, bool ended) {
  // Result index n (counted from 1) maps to models_[n - 1]. Indexes outside the models made for
  // this run are ignored.
  if (runId != runId_ || index < 1 || index > static_cast<int>(models_.size())) return;
  models_[static_cast<size_t>(index - 1)]->RowsAvailable(rows, ended);
}

void TSqlForm::OnMessage(int runId, const odbc::TServerMessage& m) {
  if (runId != runId_) return;
  // The count tells the user there is something to read while a grid shows.
  ++messageCount_;
  results_->setTabText(results_->indexOf(memo_), QString("Messages (%1)").arg(messageCount_));
  if (m.Error) {
    hadError_ = true;
    // An error gets a header line when it carries a number, then its text and a blank line, and it
    // turns the memo red. hadError_ later makes Settle show the memo.
    if (m.Number != 0) AddMemoLine(MessageHeader(m));
    AddMemoLine(Q(m.Text));
    AddMemoLine(QString());
    SetMemoRed(true);
    return;
  }
  AddMemoLine(Q(m.Text));
}

void TSqlForm::OnAffected(int runId, qint64 count, qint64 total) {
  // Only non-query runs with a positive count report progress. The first memo line is rewritten
  // only when the running total is a multiple of 1000, as in "Executing... 3000 Affected", so the
  // memo does not grow with each statement.
  if (runId != runId_ || queryMode_ || count <= 0) return;
  if (total % 1000 == 0) {
    QTextBlock first = memo_->document()->firstBlock();
    QTextCursor c(first);
    c.select(QTextCursor::BlockUnderCursor);
    c.insertText("Executing... " + QString::number(total) + " Affected");
  }
}

void TSqlForm::Settle(bool finished, const TRunSummary& summary) {
  running_ = false;
  unsetCursor();
  const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - startMs_;
  if (finished) {
    // A finished run has sent all its rows, so the models stop asking for more; after a pause they
    // keep fetching.
    for (TResultModel* m : models_) m->StopFetching();
  }
  if (summary.Cancelled) AddMemoLine("Cancelled by the user.");
  if (queryMode_) {
    QTextCursor c(memo_->document()->firstBlock());
    if (c.block().text().startsWith("Executing...")) {
      c.select(QTextCursor::BlockUnderCursor);
      // Extending the selection by one character takes the line break too, so no empty line is
      // left at the top.
      c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    QString status;
    if (recordCount_ >= 0) status = QString::number(recordCount_) + " record(s)  ";
    status += Seconds(elapsed) + " second(s)";
    status_->setText(status);
    // The first grid is shown only when no error came. Columns fit their contents but grow no
    // wider than 200.
    if (!grids_.empty() && !hadError_) {
      results_->setCurrentWidget(grids_.front());
      for (TPanDBGrid* g : grids_) {
        g->resizeColumnsToContents();
        g->CapColumnWidths(200);
      }
    }
  } else if (finished) {
    // A finished non-query run writes the affected total and the elapsed seconds; a paused one
    // writes neither.
    AddMemoLine(QString::number(summary.Affected) + " Affected");
    AddMemoLine(Seconds(elapsed) + " seconds. ");
    for (TPanDBGrid* g : grids_) {
      g->resizeColumnsToContents();
      g->CapColumnWidths(200);
    }
  }
  if (hadError_) results_->setCurrentWidget(memo_);
  UpdateCommands();
  emit RunSettled();
}

QString TSqlForm::StatusText() const { return status_->text(); }

TPanDBGrid* TSqlForm::Grid(int index) const {
  return index >= 0 && index < static_cast<int>(grids_.size()) ? grids_[static_cast<size_t>(index)] : nullptr;
}

void TSqlForm::CopyFromGrid(TPanDBGrid* grid) {
  TResultModel* model = grid->ResultModel();
  if (!model) return;
  const TGridSelectMode mode = grid->Selection().Mode;
  // Only a whole-column or whole-grid copy needs every row. It needs them only while the result
  // still has rows on the server and no statement is running, that is, while the run is paused on
  // this result.
  if ((mode == TGridSelectMode::Column || mode == TGridSelectMode::All) && !model->Ended() && !running_) {
    // Every row of the result is wanted: read the rest from the server.
    TBusyCursor busy;
    QEventLoop loop;
    // A local event loop keeps the window responding while rows come in. It quits when the model
    // reports its end, or when the run settles.
    auto done = connect(model, &QAbstractItemModel::rowsInserted, &loop, [&] {
      if (model->Ended()) loop.quit();
    });
    auto settled = connect(this, &TSqlForm::RunSettled, &loop, &QEventLoop::quit);
    const int runId = runId_;
    QMetaObject::invokeMethod(worker_, [w = worker_, runId] { w->Fetch(runId, 0); });
    // The wait is skipped when the model has already ended. Both connections are removed
    // afterwards, so later rows or runs do not touch the finished loop.
    if (!model->Ended()) loop.exec();
    disconnect(done);
    disconnect(settled);
  }
  const QString text = GridCopyText(*model, grid->Selection());
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  // Closing cancels a running statement right away; the thread itself is stopped in the
  // destructor.
  worker_->Cancel();
  QWidget::closeEvent(event);
}

}  // namespace rowspill
