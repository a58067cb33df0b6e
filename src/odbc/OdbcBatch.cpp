/*
 * Drives one SQL batch through ODBC on a statement handle taken from the connection, turning every
 * result, row count and diagnostic record into display text and TServerMessage entries. Execute
 * sends the text and keeps its return code; NextResult takes that code first and SQLMoreResults
 * afterwards, passing each through Check. Check moves info and errors into messages, records
 * cancellation, raises on a lost link and flags driver errors that end the batch. Describe records
 * each column's field and fetch type, which FetchRow and ReadValue then use per cell. Close frees
 * the handle under stmtLock_ and releases the pending-result mark that Execute set.
 */
#include "odbc/OdbcBatch.h"

#include <algorithm>
#include <cstring>

#include "odbc/OdbcConnection.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcFormat.h"

namespace rowspill::odbc {

namespace {

// SQL Server's own type codes and diagnostic fields, as both FreeTDS and
// Microsoft's driver define them.
constexpr SQLSMALLINT kSsXml = -152;
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsTimestampOffset = -155;
constexpr SQLSMALLINT kDiagSsMsgState = -1150;
constexpr SQLSMALLINT kDiagSsSeverity = -1151;
constexpr SQLSMALLINT kDiagSsProcName = -1153;
constexpr SQLSMALLINT kDiagSsLine = -1154;

// Casts the opaque void* kept in the header back to an ODBC statement handle.
SQLHSTMT H(void* p) { return static_cast<SQLHSTMT>(p); }


// Reads one integer diagnostic field of record `rec` and returns false when the driver has no such
// field or record, leaving `out` untouched. With asShort only the first two bytes of the buffer
// are taken, as an unsigned short; on a little-endian host that is the low half of the int.
bool DiagInt(SQLHSTMT stmt, SQLSMALLINT rec, SQLSMALLINT field, bool asShort, int& out) {
  // Zeroed, so a driver that writes fewer bytes than an int still reads right.
  SQLINTEGER value = 0;
  SQLSMALLINT len = 0;
  if (!Succeeded(SQLGetDiagField(SQL_HANDLE_STMT, stmt, rec, field, &value, sizeof(value), &len))) return false;
  if (asShort) {
    SQLUSMALLINT s = 0;
    std::memcpy(&s, &value, sizeof s);
    out = s;
  } else {
    out = value;
  }
  return true;
}

// Chooses the C type each column is fetched as. Every integer width widens to a signed 64-bit
// value, binary types stay raw bytes, and any type not listed, XML included, comes as UTF-16 text.
SQLSMALLINT CTypeOf(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_TYPE_DATE: return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    case SQL_GUID: return SQL_C_GUID;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    // Decimal and temporal text is short and brought to the layer's form.
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_TYPE_TIME:
    case kSsTime2:
    case kSsTimestampOffset: return SQL_C_CHAR;
    case kSsXml:
    default: return SQL_C_WCHAR;
  }
}

}  // namespace

TOdbcBatch::TOdbcBatch(TOdbcConnection& connection) : connection_(connection) {}

TOdbcBatch::~TOdbcBatch() { Close(); }

// Every per-batch flag is reset before the connection is checked. If it is not open, the throw
// leaves stmt_ null, and a later NextResult reports Done.
void TOdbcBatch::Execute(const std::string& sql) {
  Close();
  cancelled_ = false;
  started_ = false;
  inResult_ = false;
  ended_ = false;
  fields_.clear();
  messages_.clear();
  if (!connection_.Connected()) throw EDatabaseError("Connection is not open");
  void* stmt = connection_.NewStatementHandle();
  {
    // stmt_ is published under stmtLock_, so a concurrent Cancel sees either no handle or this
    // one.
    std::lock_guard<std::mutex> lock(stmtLock_);
    stmt_ = stmt;
  }
  // Marks the connection as carrying a pending result; holdsResult_ lets Close undo the mark
  // exactly once.
  connection_.BeginResult();
  holdsResult_ = true;
  SQLRETURN rc = SQLExecDirect(H(stmt_), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                               static_cast<SQLINTEGER>(sql.size()));
  // The first result is reported by NextResult; remember how the batch began.
  execRc_ = rc;
}

// Maps a return code to Ok, Error or NoData. SQL_SUCCESS_WITH_INFO and SQL_ERROR have their
// diagnostics moved into messages_ first. Any other failing code reads no diagnostics and is
// handled as state HY000.
TOdbcBatch::TRc TOdbcBatch::Check(short rc) {
  if (rc == SQL_NO_DATA) return TRc::NoData;
  if (rc == SQL_SUCCESS) return TRc::Ok;
  if (rc == SQL_SUCCESS_WITH_INFO) {
    ReadDiagnosticsAsMessages();
    return TRc::Ok;
  }
  const std::string state = rc == SQL_ERROR ? ReadDiagnosticsAsMessages() : std::string("HY000");
  // Cancellation is checked before the link, so a batch stopped by Cancel, or reported as HY008,
  // ends quietly instead of raising.
  if (cancelled_ || state == "HY008") {
    cancelled_ = true;
    return TRc::Error;
  }
  // CheckLink asks the driver whether the connection is dead. That can turn Connected() false even
  // when the state is not a connection-loss one.
  connection_.CheckLink();
  if (IsConnectionLost(state) || !connection_.Connected()) {
    connection_.MarkLost();
    std::string text = "Communication link failure";
    // The newest error message becomes the exception text. For example, messages [info, error A,
    // error B] give B; with no error message the generic text stays.
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
      if (it->Error) {
        text = it->Text;
        break;
      }
    Close();
    throw EDatabaseError(text);
  }
  // The driver refusing to go on ("function sequence error") ends the batch.
  if (state.rfind("HY", 0) == 0 && state != "HYT00") ended_ = true;
  return TRc::Error;
}

// Loops until it finds a result with columns, a non-negative row count, the end, or a stop flag.
// Errors are skipped because Check has already turned them into messages. Whatever ends the loop,
// Close runs before Done.
TOdbcBatch::TStep TOdbcBatch::NextResult() {
  // Leaving a result before its end, the driver reports that result's own
  // row count as the next step: it is not a statement of its own.
  bool skipCount = inResult_;
  inResult_ = false;
  while (stmt_ != nullptr && !ended_ && !cancelled_) {
    // The first pass uses the code saved by Execute instead of calling SQLMoreResults, so the
    // first result is not skipped.
    SQLRETURN rc = started_ ? SQLMoreResults(H(stmt_)) : execRc_;
    started_ = true;
    const TRc r = Check(rc);
    if (r == TRc::NoData) break;
    if (r == TRc::Error) continue;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(H(stmt_), &columns);
    if (columns > 0) {
      Describe();
      inResult_ = true;
      return TStep::Columns;
    }
    SQLLEN count = -1;
    // skipCount covers only the first count after a result left early; later counts, such as those
    // of following statements, are reported.
    const bool skip = skipCount;
    skipCount = false;
    // A count of -1 means the driver has none. It is not reported, and the loop asks for the next
    // result.
    if (Succeeded(SQLRowCount(H(stmt_), &count)) && count >= 0 && !skip) {
      affected_ = count;
      return TStep::RowCount;
    }
  }
  Close();
  return TStep::Done;
}

// Rebuilds fields_ and cTypes_ together, so both stay index-aligned with the result's columns;
// ReadValue indexes both by the zero-based column.
void TOdbcBatch::Describe() {
  SQLSMALLINT count = 0;
  SQLNumResultCols(H(stmt_), &count);
  fields_.clear();
  cTypes_.clear();
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    SQLCHAR name[1024] = {0};
    SQLSMALLINT nameLen = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(H(stmt_), static_cast<SQLUSMALLINT>(i), name, sizeof(name), &nameLen, &dataType, &size, &digits,
                   &nullable);
    SQLCHAR typeName[128] = {0};
    SQLSMALLINT typeNameLen = 0;
    SQLColAttribute(H(stmt_), static_cast<SQLUSMALLINT>(i), SQL_DESC_TYPE_NAME, typeName, sizeof(typeName),
                    &typeNameLen, nullptr);
    TOdbcField f;
    // nameLen can exceed the buffer when the driver truncates, so it is clamped between 0 and
    // 1023.
    f.Name.assign(reinterpret_cast<const char*>(name),
                  static_cast<size_t>(std::max<SQLSMALLINT>(0, std::min<SQLSMALLINT>(nameLen, sizeof(name) - 1))));
    // An unnamed column, such as SELECT 1+1, is named by its 1-based position: Column1, Column2
    // and so on.
    if (f.Name.empty()) f.Name = "Column" + std::to_string(i);
    // The type name is stored with ASCII letters lower-cased, so NVARCHAR becomes nvarchar.
    for (const char* p = reinterpret_cast<const char*>(typeName); *p; ++p)
      f.TypeName += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p + 32) : *p;
    f.SqlType = dataType;
    // A size too large for int64_t is stored as 0.
    f.Size = static_cast<int64_t>(size > static_cast<SQLULEN>(INT64_MAX) ? 0 : size);
    f.Scale = digits;
    f.FieldType = FieldTypeOf(dataType, f.TypeName, f.Size);
    fields_.push_back(std::move(f));
    cTypes_.push_back(CTypeOf(dataType));
  }
}

bool TOdbcBatch::FetchRow(TResultRow& row) {
  if (stmt_ == nullptr || !inResult_ || cancelled_) return false;
  const TRc r = Check(SQLFetch(H(stmt_)));
  if (r != TRc::Ok) {
    // The end of the result, or an error that ended it (now a message).
    inResult_ = false;
    return false;
  }
  // The vectors are resized, not cleared, so a reused TResultRow keeps its strings' capacity;
  // ReadValue then overwrites every cell.
  row.Values.resize(fields_.size());
  row.Nulls.resize(fields_.size());
  for (size_t c = 0; c < fields_.size(); ++c) ReadValue(c, row.Values[c], row.Nulls[c]);
  return true;
}

// Reads a value through repeated SQLGetData calls into a 16 KiB buffer, appending each chunk;
// returns false for NULL. While the driver answers SQL_SUCCESS_WITH_INFO, a full chunk of `room`
// bytes is taken.
bool TOdbcBatch::ReadPieces(unsigned short column, short cType, std::string& raw) {
  raw.clear();
  char buf[16384];
  // The driver ends character chunks with a terminator that must not be appended. For example, a
  // 40000-byte SQL_C_WCHAR value arrives as 16382 + 16382 + 7236 bytes, while binary data fills
  // all 16384 bytes.
  const size_t nul = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
  const size_t room = sizeof(buf) - nul;
  for (;;) {
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(H(stmt_), column, cType, buf, sizeof(buf), &ind);
    // SQL_NO_DATA after a chunk means the whole value has already been returned.
    if (rc == SQL_NO_DATA) break;
    if (!Succeeded(rc)) {
      // Check stores the diagnostics and may raise on a lost link; otherwise the newest message
      // becomes the error text.
      Check(rc);
      throw EDatabaseError(messages_.empty() ? "Cannot read column " + fields_[column - 1u].Name
                                             : messages_.back().Text);
    }
    if (ind == SQL_NULL_DATA) return false;
    const size_t n = (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(room)) ? room : static_cast<size_t>(ind);
    raw.append(buf, n);
    if (rc == SQL_SUCCESS) break;
  }
  return true;
}

// Fetches zero-based `column` as the C type Describe chose and formats it into `out`. Fixed-size
// types go into a typed local. Variable-length ones go through ReadPieces into raw_, which is
// reused across cells to keep its capacity.
void TOdbcBatch::ReadValue(size_t column, std::string& out, char& isNull) {
  const auto col = static_cast<SQLUSMALLINT>(column + 1);
  const SQLSMALLINT cType = cTypes_[column];
  char text[kFormatBufferSize];
  out.clear();
  isNull = 0;
  // Returns true when a value was read and false with isNull set for NULL. A failed read raises
  // with the newest server message.
  auto fixed = [&](void* target, SQLLEN size) {
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(H(stmt_), col, cType, target, size, &ind);
    if (!Succeeded(rc)) {
      Check(rc);
      throw EDatabaseError(messages_.empty() ? "Cannot read column " + fields_[column].Name : messages_.back().Text);
    }
    if (ind == SQL_NULL_DATA) isNull = 1;
    return !isNull;
  };
  switch (cType) {
    case SQL_C_SBIGINT: {
      int64_t v = 0;
      if (fixed(&v, sizeof v)) out.assign(text, FormatInt64(text, v));
      return;
    }
    case SQL_C_BIT: {
      unsigned char v = 0;
      if (fixed(&v, sizeof v)) out = v ? "True" : "False";
      return;
    }
    case SQL_C_FLOAT: {
      float v = 0;
      if (fixed(&v, sizeof v)) out.assign(text, FormatFloat(text, v));
      return;
    }
    case SQL_C_DOUBLE: {
      double v = 0;
      if (fixed(&v, sizeof v)) out.assign(text, FormatDouble(text, v));
      return;
    }
    case SQL_C_TYPE_DATE: {
      SQL_DATE_STRUCT d{};
      if (fixed(&d, sizeof d)) out.assign(text, FormatDate(text, d.year, d.month, d.day));
      return;
    }
    case SQL_C_TYPE_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT t{};
      if (fixed(&t, sizeof t))
        out.assign(text, FormatDateTime(text, t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction));
      return;
    }
    case SQL_C_GUID: {
      SQLGUID g{};
      if (fixed(&g, sizeof g)) out.assign(text, FormatGuid(text, g.Data1, g.Data2, g.Data3, g.Data4));
      return;
    }
    case SQL_C_CHAR: {
      if (!ReadPieces(col, cType, raw_)) {
        isNull = 1;
        return;
      }
      const TOdbcField& f = fields_[column];
      // Gives the normaliser room for the raw text plus the scale's digits plus three characters,
      // then shrinks to the length it returns. For example, raw 12.5 with scale 2 gets 4+2+3 = 9
      // bytes.
      out.resize(raw_.size() + static_cast<size_t>(std::max(0, f.Scale)) + 3);
      const bool decimal = f.SqlType == SQL_DECIMAL || f.SqlType == SQL_NUMERIC;
      out.resize(decimal ? NormalizeDecimal(out.data(), raw_, f.Scale) : NormalizeTemporalText(out.data(), raw_));
      return;
    }
    case SQL_C_BINARY:
      if (!ReadPieces(col, cType, raw_)) {
        isNull = 1;
        return;
      }
      // Reserves two output characters per raw byte, then shrinks to the length FormatHex returns.
      out.resize(raw_.size() * 2);
      out.resize(FormatHex(out.data(), raw_));
      return;
    default:
      if (!ReadPieces(col, cType, raw_)) {
        isNull = 1;
        return;
      }
      // Each 2-byte UTF-16 unit gets 3 bytes, the most UTF-8 needs for one unit. A 4-byte
      // surrogate pair needs 4 of the 6 bytes reserved for it.
      out.resize(raw_.size() / 2 * 3);
      out.resize(Utf16LeToUtf8(out.data(), raw_));
      return;
  }
}

// Walks the diagnostic records from 1 until SQLGetDiagRec fails, appending one message per record.
// It returns the first error's SQLSTATE, with HY000 when that state is empty.
std::string TOdbcBatch::ReadDiagnosticsAsMessages() {
  std::string firstErrorState;
  if (stmt_ == nullptr) return firstErrorState;
  for (SQLSMALLINT rec = 1;; ++rec) {
    // The driver manager answers driver-specific fields only until the
    // record itself has been read: take them first.
    TServerMessage m;
    int stateOrSeverity = 0;
    const bool hasState = DiagInt(H(stmt_), rec, kDiagSsMsgState, false, stateOrSeverity);
    int severity = 0;
    const bool hasSeverity = DiagInt(H(stmt_), rec, kDiagSsSeverity, false, severity);
    DiagInt(H(stmt_), rec, kDiagSsLine, true, m.Line);
    SQLCHAR proc[256] = {0};
    SQLSMALLINT procLen = 0;
    if (Succeeded(SQLGetDiagField(SQL_HANDLE_STMT, H(stmt_), rec, kDiagSsProcName, proc, sizeof(proc), &procLen)))
      m.Procedure = reinterpret_cast<const char*>(proc);
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[4096];
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetDiagRec(SQL_HANDLE_STMT, H(stmt_), rec, state, &native, message, sizeof(message), &length)))
      break;
    // length is what the whole message would need, so a longer one is cut to what the buffer
    // holds.
    if (length > static_cast<SQLSMALLINT>(sizeof(message) - 1)) length = sizeof(message) - 1;
    const std::string sqlState = reinterpret_cast<const char*>(state);
    // States of class 01 are warnings and become non-error messages; every other state counts as
    // an error.
    m.Error = sqlState.rfind("01", 0) != 0;
    if (m.Error && firstErrorState.empty()) firstErrorState = sqlState.empty() ? "HY000" : sqlState;
    m.Number = native;
    m.Text = WithoutVendorPrefix(std::string(reinterpret_cast<const char*>(message), static_cast<size_t>(length)));
    if (hasSeverity) {
      m.Severity = severity;
      m.State = hasState ? stateOrSeverity : -1;
    } else {
      // FreeTDS has no severity field and answers the message-state field
      // with the severity; the state itself is not available there.
      m.Severity = hasState ? stateOrSeverity : 0;
      m.State = -1;
    }
    // The driver's own complaints (a cancelled operation) carry no server
    // number; a statement that failed on the server always does.
    if (m.Error && m.Severity == 0 && native != 0) m.Severity = 16;
    messages_.push_back(std::move(m));
  }
  return firstErrorState;
}

std::vector<TServerMessage> TOdbcBatch::TakeMessages() {
  std::vector<TServerMessage> out;
  // The swap leaves messages_ empty, so each message is handed out once.
  out.swap(messages_);
  return out;
}

void TOdbcBatch::Cancel() {
  // The lock keeps Close from freeing the handle between the null check and SQLCancel. cancelled_
  // is set first, so the driver thread's Check treats the resulting error as a cancel.
  std::lock_guard<std::mutex> lock(stmtLock_);
  cancelled_ = true;
  if (stmt_ != nullptr) SQLCancel(H(stmt_));
}

// Detaches the handle under the lock but frees it outside, so Cancel waits only for the swap,
// never for the driver.
void TOdbcBatch::Close() {
  void* stmt = nullptr;
  {
    std::lock_guard<std::mutex> lock(stmtLock_);
    stmt = stmt_;
    stmt_ = nullptr;
  }
  inResult_ = false;
  if (stmt != nullptr) {
    SQLFreeStmt(H(stmt), SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, H(stmt));
  }
  if (holdsResult_) {
    holdsResult_ = false;
    connection_.EndResult();
  }
}

}  // namespace rowspill::odbc
