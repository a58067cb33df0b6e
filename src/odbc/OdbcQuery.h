// A forward-only query over a TOdbcConnection: runs one batch, reads the
// first result that has columns in blocks of FetchRows rows (ODBC block
// cursor, column-wise bound buffers) and hands out each value of the current
// row as text or bytes without allocating.
//
// Not thread-safe, except Interrupt(). Does not own the connection, which must outlive the query.
// The statement runs on the connection's FreeConnection(): the connection
// itself, or its spare while another result of it is still being read.
// Text and byte views stay valid until Next(), Close() or the next call for
// the same column.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/FieldType.h"

namespace rowspill::odbc {

class TOdbcConnection;

struct TOdbcField {
  std::string Name;
  TFieldType FieldType = ftUnknown;
  std::string TypeName;  // the server's type name, lower case ("nvarchar", "money")
  int SqlType = 0;       // ODBC SQL type code
  int64_t Size = 0;      // column size: characters, bytes or digits
  int Scale = 0;         // fraction digits of decimals and times
};

// The field type the layer gives a result column of that ODBC SQL type,
// server type name (lower case) and column size.
TFieldType FieldTypeOf(int sqlType, const std::string& typeName, int64_t size);

// What the script runner's error callback decides for a failing statement.
enum class TErrorAction { Continue, Abort };

class TOdbcQuery {
 public:
  explicit TOdbcQuery(TOdbcConnection* connection = nullptr);
  ~TOdbcQuery();
  TOdbcQuery(const TOdbcQuery&) = delete;
  TOdbcQuery& operator=(const TOdbcQuery&) = delete;

  void SetConnection(TOdbcConnection* connection);
  TOdbcConnection* Connection() const { return connection_; }

  // Rows per fetch; kept within 1..65535. Results with long columns
  // (nvarchar(max), text, image, xml, ...) are read one row per fetch, and the
  // block is cut so that bound buffers stay within 256 KiB.
  void SetFetchRows(int rows);
  int FetchRows() const { return fetchRows_; }
  // The number of rows the next result is expected to have at most (0:
  // unknown); the fetch block is not made longer than that. Only a size
  // hint: a longer result is still read whole.
  void SetRowHint(int64_t rows) { rowHint_ = rows > 0 ? static_cast<size_t>(rows) : 0; }

  std::string SQL;
  // Read rows without fetching their values (for counting); only Next() and
  // Eof() are meaningful then.
  bool CountOnly = false;
  // With DeferResultEnd, reaching the end of the result only marks it
  // (Eof() is true): what follows the result in its batch (the later
  // statements, their errors, OnSkippedResult, OnBatchEnd) waits for
  // CompleteResultEnd, on the thread that calls it. Lets one thread read
  // the rows while the callbacks stay on the caller's.
  bool DeferResultEnd = false;
  bool ResultEndPending() const { return endPending_; }
  // Runs what reaching the end deferred; raises what Next() would have.
  void CompleteResultEnd();

  // Runs SQL as one batch and stands on the first row of its first result
  // with columns (or at its end). A batch without such a result leaves the
  // query inactive. Raises EDatabaseError with the driver's text.
  void Open();
  // Runs `batch` as one batch. Each failing statement inside it is handed to
  // onError; Abort stops the batch and raises EDatabaseError with the text.
  // With keepResult the first result with columns stays open and the
  // statements after it run as it is read; without, every result is
  // discarded and the whole batch runs now. Returns whether a result is open.
  bool ExecuteBatch(const std::string& batch,
                    const std::function<TErrorAction(const std::string& error)>& onError,
                    bool keepResult = true);
  // Releases the result and the statement. Safe when closed.
  void Close();
  // Cancels a result that is still being read (the server stops sending
  // it), drops what the batch would still run and closes the statement.
  void Cancel();
  // Any thread: the statement under way (running or sending its result)
  // fails soon with the driver's cancel error. Nothing happens when no
  // statement is under way.
  void Interrupt();
  // Reads the rest of the open result's batch (further results are passed
  // over, errors of its later statements go to the batch's onError) and then
  // calls OnBatchEnd; the query ends past its last row. Raises what Next()
  // would raise at the end of the result. Does nothing when inactive.
  void FinishBatch();

  // Called for every result with columns that the query passes over
  // without keeping it (results of a batch run without keepResult, and the
  // results after the kept one in its batch).
  std::function<void()> OnSkippedResult;
  // Called once when the kept result has been read to its end and the rest
  // of its batch has run (the connection is free again by then). Errors it
  // raises reach the caller of Next().
  std::function<void()> OnBatchEnd;

  bool Active() const { return stmt_ != nullptr; }
  // Past the last row (also true when not active).
  bool Eof() const { return eof_; }
  // 1 on the first row; counts rows read.
  int64_t RecNo() const { return recNo_; }
  // Moves to the next row. REQUIRES: !Eof().
  void Next();

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const TOdbcField& Field(int column) const { return fields_[static_cast<size_t>(column)]; }
  // -1 when no column has that name (case-insensitive).
  int FieldIndex(std::string_view name) const;

  bool IsNull(int column) const;
  // The layer's text of the value; empty for NULL; binary values as
  // upper-case hex.
  std::string_view AsText(int column);
  // Raw bytes of a binary value; for other types the same as AsText.
  std::string_view AsBytes(int column);
  // AsText in two halves, so one thread can fetch while another makes the
  // text: RawValue is the current row's value as the driver left it (null
  // says NULL; raises what AsText raises for a value too long for its
  // buffer), valid until Next(); FormatRaw makes the text of such a value
  // of `column` in `scratch` (or returns the value itself) and may run on
  // another thread than Next() while the result is open.
  std::string_view RawValue(int column, bool& null);
  std::string_view FormatRaw(int column, std::string_view raw, std::vector<char>& scratch) const;

  // Rows of the open result; see CountResultRows. `sql` defaults to SQL.
  int64_t RecordCount();
  int64_t RecordCount(const std::string& sql);

  // The connection the open result came from (nullptr when inactive).
  TOdbcConnection* ExecConnection() const { return execConnection_; }

 private:
  struct TColumn;
  bool StartBatch(const std::string& batch,
                  const std::function<TErrorAction(const std::string& error)>& onError, bool keepResult);
  void DescribeAndBind();
  void FetchBlock();
  void EndOfResult();
  // Statement errors after the kept result: the batch's onError decides.
  void StatementError(const std::string& text);
  [[noreturn]] void FailResult(const std::string& text, const std::string& sqlState);
  [[noreturn]] void FailStalled();
  void ReadLongColumns();
  void NameUnnamedColumns();
  [[noreturn]] void RaiseStatementError(const std::string& fallback);
  void ReleaseStatement();

  TOdbcConnection* connection_ = nullptr;
  TOdbcConnection* execConnection_ = nullptr;
  void* stmt_ = nullptr;
  std::mutex stmtLock_;  // guards stmt_ against Interrupt() while it changes
  bool endPending_ = false;
  std::string endError_;  // a later statement's error met at the deferred end
  bool holdsResult_ = false;
  int fetchRows_ = 50;
  size_t blockRows_ = 1;
  size_t rowHint_ = 0;
  std::vector<TOdbcField> fields_;
  std::vector<std::unique_ptr<TColumn>> columns_;
  std::vector<uint16_t> rowStatus_;
  uint64_t fetched_ = 0;  // SQLULEN rows in the current block
  size_t row_ = 0;        // row within the block
  bool eof_ = true;
  bool hasLong_ = false;
  bool stallArmed_ = false;  // the stall limit applies (rows are streaming)
  bool lastBlockFull_ = false;  // the last fetch filled its block
  // An error that ended the result after the rows of the current block: it
  // is raised once those rows have been read.
  std::string pendingError_;
  std::string pendingState_;
  std::function<TErrorAction(const std::string& error)> onError_;
  int64_t recNo_ = 0;
};

}  // namespace rowspill::odbc
