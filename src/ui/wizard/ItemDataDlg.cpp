/*
 * Shows the rows of one select statement in a read-only grid, fetched in pages by a TQueryWorker
 * that lives on a QThread of the dialog's own. The constructor builds the navigator, count label,
 * grid and Close button, moves the worker to the thread and queues a single run tagged kRunId.
 * Every worker signal is filtered by that id. OnResultStarted creates the model once and wires its
 * requests for more rows to queued Fetch calls of kFetchRows. OnRowsArrived passes row totals to
 * the model, sizes columns on the first non-empty batch, shows the count when the result ends and
 * finishes a pending Last.
 */
#include "ui/wizard/ItemDataDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/UiTools.h"
#include "ui/query/ResultGrid.h"

namespace rowspill {
namespace {

// The dialog makes one run only; handlers drop signals carrying any other id.
constexpr int kRunId = 1;

// parent supplies both the style for the standard icon and ownership of the button.
QToolButton* NavButton(const char* name, QStyle::StandardPixmap icon, const char* hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolTip(hint);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TItemDataDlg::TItemDataDlg(const odbc::TConnectParams& params, const std::string& selectSql, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TItemDataDlg");
  setWindowTitle("View Data");
  setWindowModality(Qt::ApplicationModal);
  resize(720, 460);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  first_ = NavButton("btnFirst", QStyle::SP_MediaSkipBackward, "First record", this);
  prior_ = NavButton("btnPrior", QStyle::SP_MediaSeekBackward, "Prior record", this);
  next_ = NavButton("btnNext", QStyle::SP_MediaSeekForward, "Next record", this);
  last_ = NavButton("btnLast", QStyle::SP_MediaSkipForward, "Last record", this);
  for (QToolButton* b : {first_, prior_, next_, last_}) bar->addWidget(b);
  bar->addSpacing(12);
  count_ = new QLabel(this);
  count_->setObjectName("lblRecordCount");
  bar->addWidget(count_);
  bar->addStretch(1);
  layout->addLayout(bar);
  grid_ = new TPanDBGrid(this);
  grid_->setObjectName("grdData");
  layout->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(first_, &QToolButton::clicked, this, [this] { First(); });
  connect(prior_, &QToolButton::clicked, this, [this] { Prior(); });
  connect(next_, &QToolButton::clicked, this, [this] { Next(); });
  connect(last_, &QToolButton::clicked, this, [this] { Last(); });

  thread_ = new QThread(this);
  thread_->setObjectName("ViewData");
  worker_ = new TQueryWorker(params);
  worker_->moveToThread(thread_);
  // The worker has no parent, since it moves to another thread, so it is deleted after the
  // thread's loop ends.
  connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(worker_, &TQueryWorker::ResultStarted, this, &TItemDataDlg::OnResultStarted);
  connect(worker_, &TQueryWorker::RowsArrived, this, &TItemDataDlg::OnRowsArrived);
  // Only the count for the first result (index 1) reaches the label.
  connect(worker_, &TQueryWorker::RecordCount, this, [this](int runId, int index, qint64 count) {
    if (runId == kRunId && index == 1) ShowCount(count);
  });
  connect(worker_, &TQueryWorker::Message, this, [this](int runId, const odbc::TServerMessage& m) {
    // Keeps the first server error only, so the message shown on failure is the earliest one.
    if (runId == kRunId && m.Error && error_.isEmpty()) error_ = QString::fromStdString(m.Text);
  });
  connect(worker_, &TQueryWorker::Finished, this, [this](int runId, const TRunSummary& summary) {
    if (runId != kRunId) return;
    // A cancelled run shows no error; a failure with no server text gets the generic message.
    if (model_) model_->StopFetching();
    if (summary.Failed && !summary.Cancelled)
      ErrorMessage(this, error_.isEmpty() ? QString("The rows could not be read.") : error_);
  });
  // All connections exist before the thread starts, so no early signal from the run is missed.
  thread_->start();
  const QString sql = QString::fromStdString(selectSql);
  // The count runs on its own statement when the rows do not fit the first
  // read; a text that cannot be counted leaves the count out.
  QMetaObject::invokeMethod(worker_, [w = worker_, sql] { w->Run(kRunId, sql, true, false, kFetchRows); });
}

TItemDataDlg::~TItemDataDlg() {
  // The query is closed with the window: cancel what runs, end the thread
  // (the worker closes its connection when it goes).
  worker_->Cancel();
  // Cancel comes first so a long read does not keep wait() blocked; quit then wait ends the
  // worker's event loop before the dialog's members go.
  thread_->quit();
  thread_->wait();
}

bool TItemDataDlg::Complete() const { return model_ && model_->Ended(); }

void TItemDataDlg::OnResultStarted(int runId, std::shared_ptr<TQueryResult> result) {
  // A later ResultStarted is ignored once a model exists, so the grid keeps the first result.
  if (runId != kRunId || model_) return;
  model_ = new TResultModel(std::move(result), this);
  model_->SetReadOnly(true);
  grid_->SetResultModel(model_);
  // Each request from the model becomes a queued Fetch on the worker's thread, keeping the
  // window's thread free while rows are read.
  connect(model_, &TResultModel::MoreWanted, this, [this] {
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->Fetch(kRunId, kFetchRows); });
  });
}

void TItemDataDlg::OnRowsArrived(int runId, int index, qint64 rows, bool ended) {
  if (runId != kRunId || index != 1 || !model_) return;
  model_->RowsAvailable(rows, ended);
  // Done once, on the first batch with rows: columns fit their content, are capped at
  // kMaxColumnWidth, and the first row becomes current.
  if (!widthsCapped_ && rows > 0) {
    widthsCapped_ = true;
    grid_->resizeColumnsToContents();
    grid_->CapColumnWidths(kMaxColumnWidth);
    MoveTo(0);
  }
  // A result that ended within the reads needs no count statement.
  if (ended && !counted_) ShowCount(rows);
  // Completes a Last pressed before all rows were read.
  if (ended && lastWanted_) {
    lastWanted_ = false;
    MoveTo(model_->rowCount() - 1);
  }
}

void TItemDataDlg::ShowCount(qint64 count) {
  counted_ = true;
  count_->setText(QString::number(count) + " Records");
}

void TItemDataDlg::MoveTo(int row) {
  if (!model_ || model_->rowCount() == 0) return;
  // Out-of-range requests are clamped, so Prior on row 0 stays on row 0; with no current index the
  // column becomes 0.
  row = std::clamp(row, 0, model_->rowCount() - 1);
  const int column = std::max(0, grid_->currentIndex().column());
  grid_->setCurrentIndex(model_->index(row, column));
  grid_->scrollTo(model_->index(row, column));
}

void TItemDataDlg::First() { MoveTo(0); }

void TItemDataDlg::Prior() { MoveTo(grid_->currentIndex().row() - 1); }

void TItemDataDlg::Next() {
  const int row = grid_->currentIndex().row() + 1;
  // The row after the last one read is on the server still.
  if (model_ && row >= model_->rowCount() && model_->canFetchMore(QModelIndex())) model_->fetchMore(QModelIndex());
  MoveTo(row);
}

void TItemDataDlg::Last() {
  if (!model_) return;
  if (model_->Ended()) {
    MoveTo(model_->rowCount() - 1);
    return;
  }
  // The move is deferred: OnRowsArrived jumps to the last row when a batch arrives with ended set.
  lastWanted_ = true;
  QMetaObject::invokeMethod(worker_, [w = worker_] { w->Fetch(kRunId, 0); });
}

}  // namespace rowspill
