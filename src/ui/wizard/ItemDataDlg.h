// The item map's "View Data" window: the rows of one source item (the
// dictionary's select text) on a connection and thread of its own, read 50
// at a time as the grid scrolls, with a record navigator, the record count
// ("<n> Records") and "Close". The query under way is cancelled and the
// thread ended when the window closes. Main thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "odbc/OdbcConnection.h"
#include "ui/query/QueryWorker.h"

class QLabel;
class QThread;
class QToolButton;

namespace rowspill {

class TPanDBGrid;
class TResultModel;

class TItemDataDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kFetchRows = 50;
  static constexpr int kMaxColumnWidth = 200;

  // Starts reading `selectSql` at once over a connection made with `params`.
  TItemDataDlg(const odbc::TConnectParams& params, const std::string& selectSql, QWidget* parent = nullptr);
  ~TItemDataDlg() override;

  TPanDBGrid* Grid() const { return grid_; }
  QLabel* CountText() const { return count_; }
  // Every row has arrived.
  bool Complete() const;

  // The navigator's moves; Last reads the rows still on the server first.
  void First();
  void Prior();
  void Next();
  void Last();

 private:
  void OnResultStarted(int runId, std::shared_ptr<TQueryResult> result);
  void OnRowsArrived(int runId, int index, qint64 rows, bool ended);
  void MoveTo(int row);
  void ShowCount(qint64 count);

  QThread* thread_;
  TQueryWorker* worker_;
  TPanDBGrid* grid_;
  TResultModel* model_ = nullptr;
  QLabel* count_;
  QToolButton* first_;
  QToolButton* prior_;
  QToolButton* next_;
  QToolButton* last_;
  bool counted_ = false;
  bool widthsCapped_ = false;
  bool lastWanted_ = false;
  QString error_;
};

}  // namespace rowspill
