#include "odbc/OdbcQuery.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "odbc/OdbcConnection.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcFormat.h"
#include "odbc/OdbcRecordCount.h"
#include "odbc/StallGuard.h"

namespace rowspill::odbc {

namespace {

// SQL Server's own type codes, as both FreeTDS and Microsoft's driver report
// them; defined here so no driver-specific header is needed.
constexpr SQLSMALLINT kSsVariant = -150;
constexpr SQLSMALLINT kSsXml = -152;
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsTimestampOffset = -155;

// Bound buffers of one block stay under this; long rows get smaller blocks.
// A block that outgrows the processor's cache costs more to fill and read
// than the fetch calls it saves: 1,000 rows of 100 columns (4 MiB) were
// slower than 50.
constexpr size_t kMaxBlockBytes = 256u << 10;
// Character columns above this size are read in pieces instead of bound.
constexpr int64_t kMaxBoundChars = 8000;

enum class TKind { Int, Bit, Real, Double, DecimalText, Date, Timestamp, TemporalText, Guid, Text, Binary };

static_assert(sizeof(SQLULEN) == sizeof(uint64_t), "fetched-rows counter is an SQLULEN");
static_assert(sizeof(SQLUSMALLINT) == sizeof(uint16_t), "row status is an SQLUSMALLINT");

SQLHSTMT H(void* p) { return static_cast<SQLHSTMT>(p); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

struct TMapping {
  TFieldType FieldType;
  TKind Kind;
  bool Long;
};

TMapping MapType(SQLSMALLINT sqlType, const std::string& typeName, int64_t size) {
  bool isMax = size <= 0 || size > kMaxBoundChars;
  switch (sqlType) {
    case SQL_TINYINT: return {ftWord, TKind::Int, false};
    case SQL_SMALLINT: return {ftSmallint, TKind::Int, false};
    case SQL_INTEGER: return {ftInteger, TKind::Int, false};
    case SQL_BIGINT: return {ftLargeint, TKind::Int, false};
    case SQL_BIT: return {ftBoolean, TKind::Bit, false};
    case SQL_REAL: return {ftFloat, TKind::Real, false};
    case SQL_FLOAT:
    case SQL_DOUBLE: return {ftFloat, TKind::Double, false};
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return {typeName.find("money") != std::string::npos ? ftCurrency : ftBCD, TKind::DecimalText, false};
    case SQL_TYPE_DATE: return {ftDate, TKind::Date, false};
    case SQL_TYPE_TIME:
    case kSsTime2: return {ftTime, TKind::TemporalText, false};
    case SQL_TYPE_TIMESTAMP: return {ftDateTime, TKind::Timestamp, false};
    case kSsTimestampOffset: return {ftTimeStampOffset, TKind::TemporalText, false};
    case SQL_CHAR:
    case SQL_VARCHAR: return isMax ? TMapping{ftMemo, TKind::Text, true} : TMapping{ftString, TKind::Text, false};
    case SQL_LONGVARCHAR: return {ftMemo, TKind::Text, true};
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      return isMax ? TMapping{ftWideMemo, TKind::Text, true} : TMapping{ftWideString, TKind::Text, false};
    case SQL_WLONGVARCHAR:
    case kSsXml: return {ftWideMemo, TKind::Text, true};
    case SQL_BINARY:
      if (typeName == "timestamp" || typeName == "rowversion") return {ftVarBytes, TKind::Binary, false};
      return isMax ? TMapping{ftBlob, TKind::Binary, true} : TMapping{ftBytes, TKind::Binary, false};
    case SQL_VARBINARY: return isMax ? TMapping{ftBlob, TKind::Binary, true} : TMapping{ftVarBytes, TKind::Binary, false};
    case SQL_LONGVARBINARY: return {ftBlob, TKind::Binary, true};
    case SQL_GUID: return {ftGuid, TKind::Guid, false};
    case kSsVariant: return {ftVariant, TKind::Text, true};
    default: return {ftUnknown, TKind::Text, true};
  }
}

}  // namespace

TFieldType FieldTypeOf(int sqlType, const std::string& typeName, int64_t size) {
  return MapType(static_cast<SQLSMALLINT>(sqlType), typeName, size).FieldType;
}

struct TOdbcQuery::TColumn {
  TKind Kind = TKind::Text;
  SQLSMALLINT CType = SQL_C_CHAR;
  SQLLEN ElemSize = 0;
  bool Bound = false;
  bool Long = false;
  // Text fetched as UTF-16 and made UTF-8 here: one tight loop instead of
  // the driver's conversion call per value.
  bool Wide = false;
  int Scale = 0;
  // blockRows_ * ElemSize (bound) or ElemSize (read per row). Left
  // uninitialised: the driver fills what a fetch returns, and only fetched
  // rows are read, so a big block costs no zeroing and no page faults for
  // rows a short result never reaches.
  std::unique_ptr<char[]> Data;
  std::vector<SQLLEN> Ind;  // blockRows_ (bound) or 1
  // A long value's pieces; uninitialised like Data, since a short value
  // touches only the pages it fills.
  std::unique_ptr<char[]> LongData;
  size_t LongCapacity = 0;
  size_t LongLen = 0;
  bool LongNull = true;
  std::vector<char> Work;  // AsText's text of the value
};

TOdbcQuery::TOdbcQuery(TOdbcConnection* connection) : connection_(connection) {}

TOdbcQuery::~TOdbcQuery() { Close(); }

void TOdbcQuery::SetConnection(TOdbcConnection* connection) {
  Close();
  connection_ = connection;
}

void TOdbcQuery::SetFetchRows(int rows) { fetchRows_ = std::clamp(rows, 1, 65535); }

void TOdbcQuery::Open() {
  StartBatch(SQL, [](const std::string&) { return TErrorAction::Abort; }, true);
}

bool TOdbcQuery::ExecuteBatch(const std::string& batch,
                              const std::function<TErrorAction(const std::string& error)>& onError,
                              bool keepResult) {
  return StartBatch(batch, onError, keepResult);
}

bool TOdbcQuery::StartBatch(const std::string& batch,
                            const std::function<TErrorAction(const std::string& error)>& onError,
                            bool keepResult) {
  Close();
  if (connection_ == nullptr) throw EDatabaseError("Query has no connection");
  if (!connection_->Connected()) throw EDatabaseError("Connection is not open");
  onError_ = onError;
  execConnection_ = &connection_->FreeConnection();
  {
    void* stmt = execConnection_->NewStatementHandle();
    std::lock_guard<std::mutex> guard(stmtLock_);
    stmt_ = stmt;
  }
  SQLRETURN rc = SQLExecDirect(H(stmt_), reinterpret_cast<SQLCHAR*>(const_cast<char*>(batch.data())),
                               static_cast<SQLINTEGER>(batch.size()));
  for (;;) {
    if (rc == SQL_NO_DATA) break;
    if (rc == SQL_ERROR) {
      TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
      execConnection_->CheckLink();
      if (IsConnectionLost(d.SqlState) || !execConnection_->Connected()) {
        execConnection_->MarkLost();
        ReleaseStatement();
        throw EDatabaseError(d.Text.empty() ? "Communication link failure" : d.Text);
      }
      // The driver refusing to go on ("function sequence error") ends the batch.
      bool driverState = d.SqlState.rfind("HY", 0) == 0 && d.SqlState != "HYT00";
      std::string text = d.Text.empty() ? "Statement failed" : d.Text;
      if (onError(text) == TErrorAction::Abort) {
        ReleaseStatement();
        throw EDatabaseError(text);
      }
      if (driverState) break;
      rc = SQLMoreResults(H(stmt_));
      continue;
    }
    if (!Succeeded(rc)) {
      ReleaseStatement();
      throw EDatabaseError("Unexpected ODBC return code " + std::to_string(rc));
    }
    if (rc == SQL_SUCCESS_WITH_INFO) {
      // A statement of the batch may have failed while the batch went on.
      TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
      if (d.HasError() && onError(d.ErrorText) == TErrorAction::Abort) {
        ReleaseStatement();
        throw EDatabaseError(d.ErrorText);
      }
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(H(stmt_), &columns);
    if (columns > 0 && keepResult) {
      holdsResult_ = true;
      execConnection_->BeginResult();
      try {
        DescribeAndBind();
        eof_ = false;
        recNo_ = 0;
        FetchBlock();
        if (!eof_) recNo_ = 1;
      } catch (...) {
        Close();
        throw;
      }
      return true;
    }
    if (columns > 0 && OnSkippedResult) OnSkippedResult();
    rc = SQLMoreResults(H(stmt_));
  }
  ReleaseStatement();
  return false;
}

void TOdbcQuery::DescribeAndBind() {
  SQLSMALLINT count = 0;
  SQLNumResultCols(H(stmt_), &count);
  fields_.clear();
  columns_.clear();
  hasLong_ = false;
  size_t rowBytes = 0;
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    SQLCHAR name[1024];
    SQLSMALLINT nameLen = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!Succeeded(SQLDescribeCol(H(stmt_), static_cast<SQLUSMALLINT>(i), name, sizeof(name), &nameLen,
                                  &dataType, &size, &digits, &nullable)))
      RaiseStatementError("Cannot describe result column");
    SQLCHAR typeName[128] = {0};
    SQLSMALLINT typeNameLen = 0;
    SQLColAttribute(H(stmt_), static_cast<SQLUSMALLINT>(i), SQL_DESC_TYPE_NAME, typeName, sizeof(typeName),
                    &typeNameLen, nullptr);
    TOdbcField f;
    f.Name.assign(reinterpret_cast<const char*>(name),
                  static_cast<size_t>(std::min<SQLSMALLINT>(nameLen, sizeof(name) - 1)));
    f.TypeName = LowerAscii(reinterpret_cast<const char*>(typeName));
    f.SqlType = dataType;
    f.Size = static_cast<int64_t>(size > static_cast<SQLULEN>(INT64_MAX) ? 0 : size);
    f.Scale = digits;
    TMapping m = MapType(dataType, f.TypeName, f.Size);
    f.FieldType = m.FieldType;

    auto col = std::make_unique<TColumn>();
    col->Kind = m.Kind;
    col->Long = m.Long;
    col->Scale = std::max<int>(0, digits);
    switch (m.Kind) {
      case TKind::Int: col->CType = SQL_C_SBIGINT; col->ElemSize = sizeof(int64_t); break;
      case TKind::Bit: col->CType = SQL_C_BIT; col->ElemSize = 1; break;
      case TKind::Real: col->CType = SQL_C_FLOAT; col->ElemSize = sizeof(float); break;
      case TKind::Double: col->CType = SQL_C_DOUBLE; col->ElemSize = sizeof(double); break;
      case TKind::DecimalText:
        col->CType = SQL_C_CHAR;
        col->ElemSize = static_cast<SQLLEN>(std::clamp<int64_t>(f.Size, 1, 64) + 8);
        col->Work.resize(static_cast<size_t>(col->ElemSize) + static_cast<size_t>(col->Scale) + 8);
        break;
      case TKind::Date: col->CType = SQL_C_TYPE_DATE; col->ElemSize = sizeof(SQL_DATE_STRUCT); break;
      case TKind::Timestamp: col->CType = SQL_C_TYPE_TIMESTAMP; col->ElemSize = sizeof(SQL_TIMESTAMP_STRUCT); break;
      case TKind::TemporalText:
        col->CType = SQL_C_CHAR;
        col->ElemSize = 64;
        col->Work.resize(72);
        break;
      case TKind::Guid: col->CType = SQL_C_GUID; col->ElemSize = sizeof(SQLGUID); break;
      case TKind::Text:
        col->Wide = dataType == SQL_WCHAR || dataType == SQL_WVARCHAR || dataType == SQL_WLONGVARCHAR;
        if (col->Wide) {
          // Size counts UTF-16 units; each becomes at most 3 UTF-8 bytes.
          col->CType = SQL_C_WCHAR;
          col->ElemSize = col->Long ? 0 : static_cast<SQLLEN>(std::max<int64_t>(f.Size, 1) * 2 + 2);
          if (!col->Long) col->Work.resize(static_cast<size_t>(std::max<int64_t>(f.Size, 1)) * 3);
          break;
        }
        col->CType = SQL_C_CHAR;
        // UTF-8 needs up to 4 bytes per character (3 per UTF-16 unit).
        col->ElemSize = col->Long ? 0 : static_cast<SQLLEN>(std::max<int64_t>(f.Size, 1) * 4 + 1);
        break;
      case TKind::Binary:
        col->CType = SQL_C_BINARY;
        col->ElemSize = col->Long ? 0 : static_cast<SQLLEN>(std::max<int64_t>(f.Size, 1));
        if (!col->Long) col->Work.resize(static_cast<size_t>(col->ElemSize) * 2);
        break;
    }
    if (col->Long) {
      hasLong_ = true;
      col->LongCapacity = 64 * 1024;
      col->LongData = std::make_unique_for_overwrite<char[]>(col->LongCapacity);
    }
    rowBytes += static_cast<size_t>(col->ElemSize) + sizeof(SQLLEN);
    fields_.push_back(std::move(f));
    columns_.push_back(std::move(col));
  }
  NameUnnamedColumns();
  if (CountOnly) {
    blockRows_ = 1;
    return;
  }
  // Pieces of long values can only be read one row at a time, and only for
  // columns after the last bound one: bind the columns before the first long
  // column, read the rest row by row.
  // A result known to be short (a sample's row limit, a counted export)
  // gets a block no longer than it, so its buffers are no bigger than its
  // rows; more rows than expected only take more fetches.
  const size_t wanted = rowHint_ > 0 ? std::min<size_t>(static_cast<size_t>(fetchRows_), rowHint_)
                                     : static_cast<size_t>(fetchRows_);
  blockRows_ = hasLong_ ? 1 : std::clamp<size_t>(kMaxBlockBytes / std::max<size_t>(rowBytes, 1), 1, wanted);
  bool binding = true;
  for (size_t i = 0; i < columns_.size(); ++i) {
    TColumn& c = *columns_[i];
    if (c.Long) binding = false;
    c.Bound = binding;
    size_t rows = c.Bound ? blockRows_ : 1;
    if (!c.Long) {
      c.Data = std::make_unique_for_overwrite<char[]>(rows * static_cast<size_t>(c.ElemSize));
      c.Ind.assign(rows, SQL_NULL_DATA);
    }
    if (c.Bound &&
        !Succeeded(SQLBindCol(H(stmt_), static_cast<SQLUSMALLINT>(i + 1), c.CType, c.Data.get(), c.ElemSize,
                              c.Ind.data())))
      RaiseStatementError("Cannot bind result column");
  }
  rowStatus_.assign(blockRows_, 0);
  SQLSetStmtAttr(H(stmt_), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(H(stmt_), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(blockRows_), 0);
  SQLSetStmtAttr(H(stmt_), SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
  SQLSetStmtAttr(H(stmt_), SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0);
}

void TOdbcQuery::NameUnnamedColumns() {
  // A column without a name (an expression without an alias) or with the
  // name of an earlier column could not be found by name: it gets
  // "Column" + its position, made unique, so every column has a name of
  // its own that depends only on the shape of the result.
  auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t c = 0; c < a.size(); ++c)
      if (Lower(a[c]) != Lower(b[c])) return false;
    return true;
  };
  // The first column of a name keeps it; a generated name must not be the
  // name of any other column.
  auto takenBefore = [&](const std::string& name, size_t i) {
    for (size_t k = 0; k < i; ++k)
      if (same(fields_[k].Name, name)) return true;
    return false;
  };
  auto takenElsewhere = [&](const std::string& name, size_t i) {
    for (size_t k = 0; k < fields_.size(); ++k)
      if (k != i && same(fields_[k].Name, name)) return true;
    return false;
  };
  for (size_t i = 0; i < fields_.size(); ++i) {
    std::string& name = fields_[i].Name;
    if (!name.empty() && !takenBefore(name, i)) continue;
    const std::string base = name.empty() ? "Column" + std::to_string(i + 1) : name + "_" + std::to_string(i + 1);
    std::string candidate = base;
    for (int n = 2; takenElsewhere(candidate, i); ++n) candidate = base + "_" + std::to_string(n);
    name = candidate;
  }
}

void TOdbcQuery::FetchBlock() {
  row_ = 0;
  fetched_ = 0;
  if (!pendingError_.empty()) FailResult(pendingError_, pendingState_);
  bool stalled = false;
  SQLRETURN rc;
  {
    // Once rows stream, a wait for the next ones is limited (a frozen
    // server would otherwise hold the run for ever).
    TStallGuard guard(stallArmed_ ? execConnection_->SocketFd() : -1, execConnection_->Params.StallTimeoutSeconds);
    rc = SQLFetch(H(stmt_));
    guard.Disarm();
    stalled = guard.Fired();
  }
  if (stalled) FailStalled();
  if (rc == SQL_NO_DATA) {
    if (DeferResultEnd) {
      eof_ = true;
      endPending_ = true;
      return;
    }
    EndOfResult();
    return;
  }
  if (!Succeeded(rc)) {
    TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
    // After a short block (or before the first row) the driver has already
    // passed the end of this result: the error is one of a later statement
    // of the batch, and the rows read so far are the whole result.
    const bool laterStatement = !lastBlockFull_ && !IsConnectionLost(d.SqlState) &&
                                d.SqlState.rfind("HY", 0) != 0 && execConnection_->Connected();
    if (laterStatement) {
      if (DeferResultEnd) {
        eof_ = true;
        endPending_ = true;
        endError_ = d.Text.empty() ? "Statement failed" : d.Text;
        return;
      }
      StatementError(d.Text.empty() ? "Statement failed" : d.Text);
      EndOfResult();
      return;
    }
    FailResult(d.Text, d.SqlState);
  }
  if (CountOnly) fetched_ = 1;
  if (rc == SQL_SUCCESS_WITH_INFO) {
    // The driver hands out the rows that arrived before an error of the
    // statement (a conversion error, a deadlock, a broken link) with a
    // warning status: those rows are good, the rest of the result is lost.
    TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
    if (d.HasError()) {
      if (fetched_ == 0) FailResult(d.ErrorText, d.ErrorState);
      pendingError_ = d.ErrorText;
      pendingState_ = d.ErrorState;
    }
  }
  lastBlockFull_ = fetched_ >= blockRows_;
  // Rows are streaming: from now on a server that stops sending is a
  // stalled result, not a long query.
  stallArmed_ = true;
  if (CountOnly) return;
  for (size_t r = 0; r < fetched_; ++r) {
    if (rowStatus_[r] != SQL_ROW_ERROR) continue;
    TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
    std::string text = d.ErrorText.empty() ? (d.Text.empty() ? "Fetch failed" : d.Text) : d.ErrorText;
    if (r == 0) FailResult(text, d.ErrorState);
    // The rows before the failing one are delivered first.
    fetched_ = r;
    pendingError_ = text;
    pendingState_ = d.ErrorState;
    break;
  }
  if (hasLong_) ReadLongColumns();
}

void TOdbcQuery::FailStalled() {
  execConnection_->MarkLost();
  FailResult("The server sent no data for " + std::to_string(execConnection_->Params.StallTimeoutSeconds) +
                 " seconds while the result was being read; the result is incomplete (StallTimeout in config.ini)",
             "08S01");
}

void TOdbcQuery::FailResult(const std::string& text, const std::string& sqlState) {
  std::string message = text.empty() ? "Fetch failed" : text;
  pendingError_.clear();
  pendingState_.clear();
  if (execConnection_ != nullptr) {
    if (IsConnectionLost(sqlState)) execConnection_->MarkLost();
    execConnection_->CheckLink();
  }
  // Nothing after the error can be read; the statements after it in the
  // batch are not run either.
  OnBatchEnd = nullptr;
  ReleaseStatement();
  throw EDatabaseError(message);
}

void TOdbcQuery::StatementError(const std::string& text) {
  if (onError_ && onError_(text) == TErrorAction::Continue) return;
  OnBatchEnd = nullptr;
  ReleaseStatement();
  throw EDatabaseError(text);
}

void TOdbcQuery::EndOfResult() {
  eof_ = true;
  // Read what the batch sends after this result, so the connection is free
  // for the next statement, and report every error in it.
  for (;;) {
    SQLRETURN rc = SQLMoreResults(H(stmt_));
    if (rc == SQL_NO_DATA) break;
    if (rc == SQL_ERROR) {
      TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
      execConnection_->CheckLink();
      if (IsConnectionLost(d.SqlState) || !execConnection_->Connected()) {
        execConnection_->MarkLost();
        FailResult(d.Text.empty() ? "Communication link failure" : d.Text, d.SqlState);
      }
      StatementError(d.Text.empty() ? "Statement failed" : d.Text);
      if (d.SqlState.rfind("HY", 0) == 0 && d.SqlState != "HYT00") break;
      continue;
    }
    if (!Succeeded(rc)) break;
    if (rc == SQL_SUCCESS_WITH_INFO) {
      TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
      if (d.HasError()) StatementError(d.ErrorText);
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(H(stmt_), &columns);
    if (columns > 0 && OnSkippedResult) OnSkippedResult();
  }
  execConnection_->CheckLink();
  if (holdsResult_) {
    holdsResult_ = false;
    execConnection_->EndResult();
  }
  if (OnBatchEnd) {
    auto then = std::move(OnBatchEnd);
    OnBatchEnd = nullptr;
    then();
  }
}

void TOdbcQuery::CompleteResultEnd() {
  if (!endPending_) return;
  endPending_ = false;
  const std::string error = std::exchange(endError_, std::string());
  if (!error.empty()) StatementError(error);
  EndOfResult();
}

void TOdbcQuery::FinishBatch() {
  if (endPending_) {
    CompleteResultEnd();
    return;
  }
  if (stmt_ == nullptr || !holdsResult_) return;
  eof_ = true;
  EndOfResult();
}

void TOdbcQuery::ReadLongColumns() {
  for (size_t i = 0; i < columns_.size(); ++i) {
    TColumn& c = *columns_[i];
    if (c.Bound) continue;
    auto colNo = static_cast<SQLUSMALLINT>(i + 1);
    if (!c.Long) {
      if (!Succeeded(SQLGetData(H(stmt_), colNo, c.CType, c.Data.get(), c.ElemSize, c.Ind.data())))
        RaiseStatementError("Cannot read column");
      continue;
    }
    // A value is read by its length, never up to a terminator: text may
    // hold NUL characters. A piece that had to stop early (a character
    // that did not fit whole) is measured by how much the remaining length
    // went down.
    // Wide text comes in whole UTF-16 units: the buffer stays a multiple of 2.
    const size_t nul = c.CType == SQL_C_CHAR ? 1 : c.CType == SQL_C_WCHAR ? 2 : 0;
    size_t len = 0;
    size_t pieceStart = 0;
    SQLLEN pieceRemaining = SQL_NO_TOTAL;  // length left before the last cut piece
    c.LongNull = false;
    for (;;) {
      const SQLLEN avail = static_cast<SQLLEN>(c.LongCapacity - len);
      SQLLEN ind = 0;
      SQLRETURN rc;
      {
        TStallGuard guard(stallArmed_ ? execConnection_->SocketFd() : -1, execConnection_->Params.StallTimeoutSeconds);
        rc = SQLGetData(H(stmt_), colNo, c.CType, c.LongData.get() + len, avail, &ind);
        guard.Disarm();
        if (guard.Fired()) FailStalled();
      }
      if (rc == SQL_NO_DATA) break;
      if (!Succeeded(rc)) RaiseStatementError("Cannot read column");
      if (ind == SQL_NULL_DATA) {
        c.LongNull = true;
        break;
      }
      const bool truncated = ind == SQL_NO_TOTAL || ind > avail - static_cast<SQLLEN>(nul);
      const size_t wrote = truncated ? static_cast<size_t>(avail) - nul : static_cast<size_t>(ind);
      if (pieceRemaining != SQL_NO_TOTAL && ind != SQL_NO_TOTAL && ind < pieceRemaining) {
        const size_t piece = static_cast<size_t>(pieceRemaining - ind);
        if (pieceStart + piece < len) {
          // The cut piece held less than the buffer: close the gap.
          std::memmove(c.LongData.get() + pieceStart + piece, c.LongData.get() + len, wrote);
          len = pieceStart + piece;
        }
      }
      if (!truncated) {
        len += wrote;
        break;
      }
      pieceStart = len;
      pieceRemaining = ind;
      len += wrote;
      size_t need = ind == SQL_NO_TOTAL ? c.LongCapacity * 2 : pieceStart + static_cast<size_t>(ind) + nul + 1;
      if (need < len + 4096) need = len + 4096;
      if (need > c.LongCapacity) {
        need = std::max(need, c.LongCapacity + c.LongCapacity / 2);
        need = (need + 1) & ~static_cast<size_t>(1);
        auto grown = std::make_unique_for_overwrite<char[]>(need);
        std::memcpy(grown.get(), c.LongData.get(), len);
        c.LongData = std::move(grown);
        c.LongCapacity = need;
      }
    }
    c.LongLen = len;
  }
}

void TOdbcQuery::Next() {
  if (eof_) return;
  ++row_;
  if (row_ >= fetched_) FetchBlock();
  if (!eof_) ++recNo_;
}

int TOdbcQuery::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& n = fields_[i].Name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < n.size() && same; ++k) {
      char a = n[k], b = name[k];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
      same = a == b;
    }
    if (same) return static_cast<int>(i);
  }
  return -1;
}

bool TOdbcQuery::IsNull(int column) const {
  const TColumn& c = *columns_[static_cast<size_t>(column)];
  if (eof_) return true;
  if (c.Long) return c.LongNull;
  return c.Ind[c.Bound ? row_ : 0] == SQL_NULL_DATA;
}

std::string_view TOdbcQuery::RawValue(int column, bool& null) {
  TColumn& c = *columns_[static_cast<size_t>(column)];
  null = true;
  if (eof_) return {};
  if (c.Long) {
    if (c.LongNull) return {};
    null = false;
    return {c.LongData.get(), c.LongLen};
  }
  size_t r = c.Bound ? row_ : 0;
  SQLLEN ind = c.Ind[r];
  if (ind == SQL_NULL_DATA) return {};
  null = false;
  const char* p = c.Data.get() + r * static_cast<size_t>(c.ElemSize);
  switch (c.Kind) {
    case TKind::DecimalText:
    case TKind::TemporalText:
      return {p, std::min<size_t>(static_cast<size_t>(ind), static_cast<size_t>(c.ElemSize) - 1)};
    case TKind::Text:
      if (ind == SQL_NO_TOTAL || ind > c.ElemSize - (c.Wide ? 2 : 1))
        throw EDatabaseError("String data, right truncation in column " + fields_[static_cast<size_t>(column)].Name);
      return {p, static_cast<size_t>(ind)};
    case TKind::Binary:
      return {p, static_cast<size_t>(std::min<SQLLEN>(ind, c.ElemSize))};
    default:
      return {p, static_cast<size_t>(c.ElemSize)};
  }
}

std::string_view TOdbcQuery::FormatRaw(int column, std::string_view raw, std::vector<char>& scratch) const {
  const TColumn& c = *columns_[static_cast<size_t>(column)];
  const size_t need = 2 * raw.size() + kFormatBufferSize + static_cast<size_t>(c.Scale);
  if (scratch.size() < need) scratch.resize(need);
  char* out = scratch.data();
  const char* p = raw.data();
  switch (c.Kind) {
    case TKind::Int: {
      int64_t v;
      std::memcpy(&v, p, sizeof v);
      return {out, FormatInt64(out, v)};
    }
    case TKind::Bit: return *p ? std::string_view("True") : std::string_view("False");
    case TKind::Real: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return {out, FormatFloat(out, v)};
    }
    case TKind::Double: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return {out, FormatDouble(out, v)};
    }
    case TKind::DecimalText: return {out, NormalizeDecimal(out, raw, c.Scale)};
    case TKind::Date: {
      SQL_DATE_STRUCT d;
      std::memcpy(&d, p, sizeof d);
      return {out, FormatDate(out, d.year, d.month, d.day)};
    }
    case TKind::Timestamp: {
      SQL_TIMESTAMP_STRUCT t;
      std::memcpy(&t, p, sizeof t);
      return {out, FormatDateTime(out, t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction)};
    }
    case TKind::TemporalText: return {out, NormalizeTemporalText(out, raw)};
    case TKind::Guid: {
      SQLGUID g;
      std::memcpy(&g, p, sizeof g);
      return {out, FormatGuid(out, g.Data1, g.Data2, g.Data3, g.Data4)};
    }
    case TKind::Text:
      if (c.Wide) return {out, Utf16LeToUtf8(out, raw)};
      return raw;
    case TKind::Binary: return {out, FormatHex(out, raw)};
  }
  return {};
}

std::string_view TOdbcQuery::AsText(int column) {
  bool null = false;
  const std::string_view raw = RawValue(column, null);
  if (null) return {};
  return FormatRaw(column, raw, columns_[static_cast<size_t>(column)]->Work);
}

std::string_view TOdbcQuery::AsBytes(int column) {
  TColumn& c = *columns_[static_cast<size_t>(column)];
  if (c.Kind != TKind::Binary || eof_) return AsText(column);
  if (c.Long) return c.LongNull ? std::string_view() : std::string_view(c.LongData.get(), c.LongLen);
  size_t r = c.Bound ? row_ : 0;
  if (c.Ind[r] == SQL_NULL_DATA) return {};
  return {c.Data.get() + r * static_cast<size_t>(c.ElemSize),
          static_cast<size_t>(std::min<SQLLEN>(c.Ind[r], c.ElemSize))};
}

int64_t TOdbcQuery::RecordCount() { return RecordCount(SQL); }

int64_t TOdbcQuery::RecordCount(const std::string& sql) {
  if (connection_ == nullptr) throw EDatabaseError("Query has no connection");
  return CountResultRows(*connection_, sql);
}

void TOdbcQuery::RaiseStatementError(const std::string& fallback) {
  TDiagnostics d = ReadDiagnostics(SQL_HANDLE_STMT, stmt_);
  if (execConnection_ != nullptr) {
    if (IsConnectionLost(d.SqlState)) execConnection_->MarkLost();
    execConnection_->CheckLink();
  }
  throw EDatabaseError(d.Text.empty() ? fallback : d.Text);
}

void TOdbcQuery::ReleaseStatement() {
  endPending_ = false;
  endError_.clear();
  stallArmed_ = false;
  lastBlockFull_ = false;
  pendingError_.clear();
  pendingState_.clear();
  if (stmt_ != nullptr) {
    void* stmt = stmt_;
    {
      std::lock_guard<std::mutex> guard(stmtLock_);
      stmt_ = nullptr;
    }
    SQLFreeStmt(H(stmt), SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, H(stmt));
  }
  if (holdsResult_) {
    holdsResult_ = false;
    if (execConnection_ != nullptr) execConnection_->EndResult();
  }
  eof_ = true;
}

void TOdbcQuery::Cancel() {
  OnBatchEnd = nullptr;
  if (stmt_ != nullptr && !eof_) SQLCancel(H(stmt_));
  Close();
}

void TOdbcQuery::Interrupt() {
  std::lock_guard<std::mutex> guard(stmtLock_);
  if (stmt_ != nullptr) SQLCancel(H(stmt_));
}

void TOdbcQuery::Close() {
  OnBatchEnd = nullptr;
  ReleaseStatement();
  execConnection_ = nullptr;
  fields_.clear();
  columns_.clear();
  fetched_ = 0;
  row_ = 0;
  recNo_ = 0;
}

}  // namespace rowspill::odbc
