// TOdbcBatch: runs one batch and walks every result it returns, in order:
// results with columns (read row by row), counts of affected rows, and the
// server's messages (PRINT output, warnings and the errors of failing
// statements, each with its number, severity, state and line). For an
// interactive window: values come as display text, one SQLGetData per cell.
//
// Thread-safety: one thread drives the batch (Execute, NextResult, FetchRow,
// Close); Cancel() may be called from any other thread meanwhile. Does not
// own the connection, which must outlive the batch. While a batch is open
// its connection carries a pending result (statements made from the
// connection meanwhile run on its spare).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "odbc/OdbcQuery.h"

namespace rowspill::odbc {

class TOdbcConnection;

struct TServerMessage {
  bool Error = false;  // an error (severity above 10), not an informational message
  int Number = 0;      // the server's message number (0 for PRINT)
  int Severity = 0;
  int State = -1;     // -1 when the driver does not say
  int Line = 0;        // line within the batch; 0 when the driver does not say
  std::string Procedure;
  std::string Text;    // without the driver's "[vendor][driver]" prefixes
};

// One row of a result: the display text of each value and whether it is NULL.
struct TResultRow {
  std::vector<std::string> Values;
  std::vector<char> Nulls;
};

class TOdbcBatch {
 public:
  enum class TStep {
    Columns,   // a result with columns: Fields() describes it, FetchRow() reads it
    RowCount,  // a statement without columns that reported AffectedRows()
    Done,      // the batch has ended (or was cancelled)
  };

  explicit TOdbcBatch(TOdbcConnection& connection);
  ~TOdbcBatch();
  TOdbcBatch(const TOdbcBatch&) = delete;
  TOdbcBatch& operator=(const TOdbcBatch&) = delete;

  // Sends the batch; the first NextResult() then reports its first result.
  // Statement errors become messages. Raises EDatabaseError when the link
  // is lost. A batch still open is closed first.
  void Execute(const std::string& sql);
  // Moves past the current result (its unread rows are discarded).
  TStep NextResult();
  const std::vector<TOdbcField>& Fields() const { return fields_; }
  int64_t AffectedRows() const { return affected_; }
  // The next row of the current result with columns; false at its end (an
  // error that ends the result is a message then). REQUIRES: the last
  // step was Columns.
  bool FetchRow(TResultRow& row);
  // Messages gathered since the last call, in the order the server sent them.
  std::vector<TServerMessage> TakeMessages();
  // Any thread: asks the server to stop the batch (the driver's cancel).
  // The driver thread then sees the batch end; Cancelled() says why.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }
  bool Open() const { return stmt_ != nullptr; }
  // Discards what is left of the batch. Safe when closed.
  void Close();

 private:
  enum class TRc { Ok, Error, NoData };
  TRc Check(short rc);
  void Describe();
  // Returns the SQLSTATE of the first error record (empty when none).
  std::string ReadDiagnosticsAsMessages();
  void ReadValue(size_t column, std::string& out, char& isNull);
  bool ReadPieces(unsigned short column, short cType, std::string& raw);

  TOdbcConnection& connection_;
  void* stmt_ = nullptr;
  std::mutex stmtLock_;  // guards stmt_ against Cancel() while it is freed
  std::atomic<bool> cancelled_{false};
  short execRc_ = 0;
  bool started_ = false;  // the first result has been reported
  bool inResult_ = false;
  bool ended_ = false;
  bool holdsResult_ = false;
  int64_t affected_ = -1;
  std::vector<TOdbcField> fields_;
  std::vector<short> cTypes_;
  std::vector<TServerMessage> messages_;
  std::string raw_;
};

}  // namespace rowspill::odbc
