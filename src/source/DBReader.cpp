#include "source/DBReader.h"

#include <algorithm>
#include <utility>

#include "base/Errors.h"
#include "base/FileNameSanitizer.h"
#include "base/StrUtils.h"
#include "dialects/DBHelper.h"
#include "odbc/OdbcQuery.h"
#include "odbc/OdbcScript.h"
#include "odbc/SqlText.h"
#include "services/Log.h"
#include "services/Paths.h"
#include "source/DBConnection.h"
#include "source/Prefetch.h"
#include "source/RowPipe.h"

namespace rowspill {

namespace {

// Results at least this long (or of unknown length) are read ahead by a
// thread of their own; below it the thread would cost more than it saves.
constexpr int kPipeMinRows = 10000;

TScriptErrorHandler& ScriptErrorHandler() {
  static TScriptErrorHandler handler;
  return handler;
}

}  // namespace

void SetScriptErrorHandler(TScriptErrorHandler handler) { ScriptErrorHandler() = std::move(handler); }

// ---- TDBReader ----

std::string TDBReader::GetDesc() {
  if (SourceType != "Table") return "From Query: " + SQL;
  if (Schema.empty()) return "From Table: " + Table;
  return "From Table: " + Schema + "." + Table;
}

std::string TDBReader::GetBadFileName() {
  std::string folder = GetDocumentsFolder() + "Rowspill/";
  ForceDirectories(folder);
  // A query has no table name: its file is "_bad.csv".
  const std::string table = Table.empty() ? std::string() : SanitizeFileNamePart(LowerCase(Table));
  return folder + table + "_bad.csv";
}

// ---- TUniDBReader ----

TUniDBReader::TUniDBReader() {
  query_ = std::make_unique<odbc::TOdbcQuery>();
  query_->SetFetchRows(fetchRows_);
  script_ = std::make_unique<odbc::TOdbcScript>(query_.get());
  script_->OnError = [](const std::string& statement, const std::string& error) {
    GlobalLog().Debug("Script Error: " + statement + "\r\n" + error);
    TLog::GetLogger("cmdline").Error("Run sql error: " + statement + "\r\n" + error);
    if (ScriptErrorHandler()) ScriptErrorHandler()(error);
    return odbc::TErrorAction::Continue;
  };
  script_->OnFinished = [](const std::vector<int>& skipped, int kept) {
    if (skipped.empty()) return;
    std::string numbers;
    for (int n : skipped) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    const std::string text = kept > 0 ? "The query returned " + std::to_string(skipped.size() + 1) +
                                            " result sets; result set " + std::to_string(kept) +
                                            " was exported, result sets not exported: " + numbers
                                      : "Result sets not exported: " + numbers;
    GlobalLog().Warn(text);
    TLog::GetLogger("cmdline").Warn(text);
  };
}

TUniDBReader::~TUniDBReader() {
  // The reading thread uses the query, which goes first.
  if (pipe_) pipe_->Stop(false);
}

void TUniDBReader::SetFetchRows(int n) {
  fetchRows_ = std::clamp(n, 1, 65535);
  query_->SetFetchRows(fetchRows_);
}

void TUniDBReader::SetConnection(TDBConnection* connection) {
  tableSample_.reset();
  connection_ = connection;
  query_->SetConnection(connection != nullptr ? &connection->Odbc() : nullptr);
  helper_ = NewDBHelper(connection != nullptr ? connection->ProviderName : std::string("SQL Server"));
}

void TUniDBReader::NewQuery() {
  // A fresh query per run: nothing of an earlier result (its buffers, its
  // connection choice) carries over.
  query_->Close();
  auto fresh = std::make_unique<odbc::TOdbcQuery>(connection_ != nullptr ? &connection_->Odbc() : nullptr);
  fresh->SetFetchRows(fetchRows_);
  query_ = std::move(fresh);
  script_->SetDataSet(query_.get());
}

void TUniDBReader::FillFieldNames() {
  if (!FieldNames.Empty() || !query_->Active()) return;
  for (int i = 0; i < query_->FieldCount(); ++i) FieldNames.Add(query_->Field(i).Name);
}

bool TUniDBReader::TakeSpool() {
  TPrefetchBoard* board = SourceType == "Table" ? TPrefetchBoard::ForThisThread() : nullptr;
  if (!board) return false;
  std::unique_ptr<TRowSpool> spool = board->Take(SQL);
  if (!spool) return false;
  GlobalLog().Debug("TUniDBReader.Open: the rows read ahead");
  spool_ = std::move(spool);
  TotalRowsValue = spool_->TotalRows;
  FieldNames.Clear();
  for (const auto& column : spool_->Columns) FieldNames.Add(column.first);
  IndexValue = 1;
  spoolRow_ = spool_->ReadRow();
  return true;
}

void TUniDBReader::Execute() {
  NewQuery();
  if (TakeSpool()) return;
  // Counted before the rows are asked for: while a result streams its
  // connection is busy, and a count then would need a second logon.
  countLinkError_.clear();
  CountRows();
  if (!countLinkError_.empty()) throw EDatabaseError(std::exchange(countLinkError_, std::string()));
  query_->SetRowHint(TotalRowsValue);
  // Our layer reads every result forward-only; a script that declares
  // variables needs no scrollable cursor since its batch runs whole.
  script_->SQL = SQL;
  script_->Execute();
  if (!query_->Active() && script_->ErrorCount() > 0) {
    // The statement meant to return rows failed: the item must fail rather
    // than report an empty success.
    throw EDatabaseError(script_->LastError());
  }
  FillFieldNames();
  IndexValue = 1;
}

void TUniDBReader::Open() {
  if (pipe_) {
    pipe_->Stop(false);
    pipe_.reset();
  }
  GlobalLog().Debug("TUniDBReader.Open");
  GlobalLog().Debug(SQL);
  replayPos_ = 0;
  spool_.reset();
  spoolRow_ = false;
  if (held_ && heldSql_ == SQL) {
    // The run the sample was read from: its rows are handed out again from
    // the first one.
    held_ = false;
    sampleOpen_ = false;
    TotalRowsValue = heldTotal_;
    FillFieldNames();
    IndexValue = 1;
    GlobalLog().Debug("TUniDBReader.Open: the result read for the sample");
    pipeWanted_ = TotalRowsValue < 0 || TotalRowsValue >= kPipeMinRows;
    StartPipeIfWanted();
    return;
  }
  DiscardHeldResult();
  tableSample_.reset();
  Execute();
  pipeWanted_ = !spool_ && (TotalRowsValue < 0 || TotalRowsValue >= kPipeMinRows);
  StartPipeIfWanted();
}

void TUniDBReader::StartPipeIfWanted() {
  if (!pipeWanted_ || pipe_ || Replaying() || spool_ || !query_->Active() || query_->Eof() || query_->CountOnly)
    return;
  pipeWanted_ = false;
  query_->DeferResultEnd = true;
  pipe_ = std::make_unique<TRowPipe>(*query_);
  if (!pipe_->HasRow()) EndPipe();
}

void TUniDBReader::EndPipe() {
  pipe_.reset();
  query_->CompleteResultEnd();
}

void TUniDBReader::DiscardHeldResult() {
  held_ = false;
  sampleOpen_ = false;
  heldSql_.clear();
  replay_.clear();
  replayPos_ = 0;
}

void TUniDBReader::CountRows() {
  TScalarQuery scalar = [this](const std::string& sql) {
    odbc::TOdbcQuery q(&connection_->Odbc());
    q.SQL = sql;
    q.Open();
    return (q.Active() && !q.Eof()) ? std::string(q.AsText(0)) : std::string();
  };
  auto clampCount = [](int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, -1, INT32_MAX)); };
  if (connection_ != nullptr && helper_ && helper_->CanCountRecords(scalar, SQL)) {
    try {
      TotalRowsValue = clampCount(query_->RecordCount(SQL));
      return;
    } catch (const EDatabaseError& e) {
      if (!connection_->Odbc().Connected()) {
        // The link is gone (a time-out, a dropped connection): nothing else
        // can run, and the open reports this error rather than a later one.
        countLinkError_ = e.what();
        TotalRowsValue = -1;
        return;
      }
      // fall through to the count statement
    }
  }
  std::string countSql = "select count(1) from (" + SQL + ") a";
  try {
    if (connection_ == nullptr) throw EDatabaseError("Connection is not open");
    // Text that changes data is never sent again, not even inside a count
    // statement: the total stays unknown and the export reads to the end.
    if (!odbc::IsSafeToRepeat(SQL)) throw EDatabaseError("the statement changes data and is not run twice");
    odbc::TOdbcQuery q(&connection_->Odbc());
    q.SQL = countSql;
    q.Open();
    auto n = (q.Active() && !q.Eof()) ? TryStrToInt64(q.AsText(0)) : std::nullopt;
    if (!n) throw EDatabaseError("The count statement gave no number");
    TotalRowsValue = clampCount(*n);
  } catch (const std::exception& e) {
    GlobalLog().Debug("count query error: " + countSql + "\r\n" + e.what());
    TotalRowsValue = -1;
  }
}

void TUniDBReader::OpenFirst(int n) {
  if (pipe_) {
    pipe_->Stop(false);
    pipe_.reset();
  }
  pipeWanted_ = false;
  if (SourceType == "Query") {
    GlobalLog().Debug("TUniDBReader.Open");
    GlobalLog().Debug(SQL);
    if (held_ && heldSql_ == SQL) {
      // Sampled again before the export (the session's load and its
      // preparation both sample): the same run serves.
      held_ = false;
      TotalRowsValue = heldTotal_;
      FillFieldNames();
      IndexValue = 1;
    } else {
      DiscardHeldResult();
      Execute();
    }
    // Read the sample ahead and keep it for the export of the same run.
    const int limit = std::max(n, 0);
    for (int k = static_cast<int>(replay_.size()); k < limit && query_->Active() && !query_->Eof(); ++k) {
      std::vector<std::string> row;
      row.reserve(static_cast<size_t>(query_->FieldCount()));
      for (int i = 0; i < query_->FieldCount(); ++i) row.emplace_back(query_->AsText(i));
      replay_.push_back(std::move(row));
      query_->Next();
    }
    replayPos_ = 0;
    sampleOpen_ = true;
    return;
  }
  DiscardHeldResult();
  const std::string selectSql = SQL;
  SQL = helper_ ? helper_->GetTopNSql(SQL, n) : SQL;
  GlobalLog().Debug("TUniDBReader.OpenFirst");
  GlobalLog().Debug(SQL);
  query_->Close();
  if (tableSample_ && tableSample_->Sql == SQL && tableSample_->SelectSql == selectSql) {
    GlobalLog().Debug("TUniDBReader.OpenFirst: the sample read before");
    for (const auto& column : tableSample_->Columns) FieldNames.Add(column.first);
    replay_ = tableSample_->Rows;
    replayPos_ = 0;
    TotalRowsValue = static_cast<int>(replay_.size());
    return;
  }
  tableSample_.reset();
  query_->SQL = SQL;
  query_->SetRowHint(n);
  try {
    query_->Open();
  } catch (const EDatabaseError& e) {
    if (Trim(e.what()) == "Invalid expression") {
      query_->Open();
    } else {
      // A failed sample leaves the reader without rows; the export itself
      // reports the error when it runs the statement.
      GlobalLog().Debug(std::string("TUniDBReader.OpenFirst error: ") + e.what());
    }
  }
  FillFieldNames();
  if (!query_->Active()) {
    CountRows();
    return;
  }
  // The limited statement returns at most n rows: reading them all counts
  // them, without a count statement.
  auto sample = std::make_unique<TTableSample>();
  sample->SelectSql = selectSql;
  sample->Sql = SQL;
  sample->Columns = ResultColumns();
  while (!query_->Eof()) {
    std::vector<std::string> row;
    row.reserve(static_cast<size_t>(query_->FieldCount()));
    for (int i = 0; i < query_->FieldCount(); ++i) row.emplace_back(query_->AsText(i));
    sample->Rows.push_back(std::move(row));
    if (static_cast<int>(sample->Rows.size()) < n) {
      query_->Next();
      continue;
    }
    // All n rows are in; reading on only meets the end of the result. A
    // failure there (a dropped link) leaves the sample whole and is met by
    // the next statement.
    try {
      query_->Next();
    } catch (const EDatabaseError& e) {
      GlobalLog().Debug(std::string("TUniDBReader.OpenFirst, after the sample: ") + e.what());
      query_->Close();
    }
    break;
  }
  replay_ = sample->Rows;
  replayPos_ = 0;
  TotalRowsValue = static_cast<int>(replay_.size());
  tableSample_ = std::move(sample);
}

void TUniDBReader::GotoIndex(int row) {
  GlobalLog().Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(row) +
                    ", self index: " + std::to_string(IndexValue) +
                    ", RecNo: " + std::to_string(query_ && !pipe_ ? query_->RecNo() : 0));
  if (row == 1 && IndexValue != 1 && !spool_ && !pipe_) {
    if (!query_) throw EConvertError("Query is nil");
    if (!query_->Active()) throw EConvertError("Query is not active");
    if (query_->Eof()) throw EConvertError("Query is end");
  }
  while (IndexValue < row && HasNext()) Next();
}

bool TUniDBReader::HasNext() {
  if (spool_) return spoolRow_;
  if (Replaying()) return true;
  if (pipe_) return pipe_->HasRow();
  return query_->Active() && !query_->Eof();
}

void TUniDBReader::Next() {
  ++IndexValue;
  if (Replaying()) {
    ++replayPos_;
    StartPipeIfWanted();
    return;
  }
  if (spool_) {
    spoolRow_ = spoolRow_ && spool_->ReadRow();
    return;
  }
  if (pipe_) {
    pipe_->Next();
    if (!pipe_->HasRow()) EndPipe();
    return;
  }
  query_->Next();
}

std::string TUniDBReader::FieldName(int column) {
  // While the pipe reads, the query belongs to its thread.
  if (pipe_ && column >= 0 && column < FieldNames.Count()) return FieldNames[column];
  if (spool_ && column >= 0 && static_cast<size_t>(column) < spool_->Columns.size())
    return spool_->Columns[static_cast<size_t>(column)].first;
  if (query_->Active() && column >= 0 && column < query_->FieldCount()) return query_->Field(column).Name;
  return FieldNames[column];
}

std::string_view TUniDBReader::Value(int column) {
  if (Replaying()) {
    const std::vector<std::string>& row = replay_[replayPos_];
    if (column < 0 || static_cast<size_t>(column) >= row.size())
      throw EConvertError("List index out of bounds (" + std::to_string(column) + ")");
    return row[static_cast<size_t>(column)];
  }
  if (spool_) {
    if (column < 0 || !spoolRow_) throw EConvertError("List index out of bounds (" + std::to_string(column) + ")");
    return spool_->Value(static_cast<size_t>(column));
  }
  if (column < 0 || column >= query_->FieldCount())
    throw EConvertError("List index out of bounds (" + std::to_string(column) + ")");
  if (pipe_) return pipe_->Value(static_cast<size_t>(column));
  return query_->AsText(column);
}

TFieldType TUniDBReader::FieldType(int column) const {
  if (spool_) {
    if (column < 0 || static_cast<size_t>(column) >= spool_->Columns.size()) return ftUnknown;
    return spool_->Columns[static_cast<size_t>(column)].second;
  }
  if (!pipe_ && !query_->Active() && tableSample_ && tableSample_->Sql == SQL) {
    if (column < 0 || static_cast<size_t>(column) >= tableSample_->Columns.size()) return ftUnknown;
    return tableSample_->Columns[static_cast<size_t>(column)].second;
  }
  if (column < 0 || column >= query_->FieldCount()) return ftUnknown;
  return query_->Field(column).FieldType;
}

std::vector<std::pair<std::string, TFieldType>> TUniDBReader::ResultColumns() const {
  std::vector<std::pair<std::string, TFieldType>> columns;
  if (spool_) return spool_->Columns;
  if (!pipe_ && !query_->Active()) return columns;
  for (int i = 0; i < query_->FieldCount(); ++i)
    columns.emplace_back(query_->Field(i).Name, query_->Field(i).FieldType);
  return columns;
}

bool TUniDBReader::SampledColumns(const std::string& selectSql,
                                  std::vector<std::pair<std::string, TFieldType>>& columns) const {
  if (!tableSample_ || tableSample_->SelectSql != selectSql || tableSample_->Columns.empty()) return false;
  columns = tableSample_->Columns;
  return true;
}

void TUniDBReader::Abandon() {
  DiscardHeldResult();
  pipeWanted_ = false;
  if (pipe_) {
    // The reading thread stops after its current fetch (it hands over what
    // it has at least every 50 ms); the statement is then cancelled from
    // this thread, as without the pipe.
    pipe_->Stop(false);
    pipe_.reset();
  }
  query_->Cancel();
}

void TUniDBReader::Interrupt() { query_->Interrupt(); }

void TUniDBReader::Close() {
  // Stopped before the end (a row limit, Stop): the read-ahead ends first,
  // the query is this thread's again.
  pipeWanted_ = false;
  if (pipe_) {
    pipe_->Stop(false);
    pipe_.reset();
  }
  FieldNames.Clear();
  spool_.reset();
  spoolRow_ = false;
  if (sampleOpen_ && !held_) {
    // The end of the sample: the result stays open for the export.
    held_ = true;
    heldSql_ = SQL;
    heldTotal_ = TotalRowsValue;
    replayPos_ = 0;
    TotalRowsValue = 0;
    return;
  }
  DiscardHeldResult();
  if (query_->Active() && query_->OnBatchEnd) {
    // Stopped before the end of the result (a row limit, Stop): the rest of
    // the script still runs, once.
    try {
      query_->FinishBatch();
    } catch (const std::exception& e) {
      GlobalLog().Debug(std::string("TUniDBReader.Close: ") + e.what());
    }
  }
  query_->Close();
  TotalRowsValue = 0;
}

}  // namespace rowspill
