// One client connection from PRELOGIN to close: login, SQL batches, RPC
// requests, attention, and the result streams they produce. Runs on its own
// thread (Run blocks until the connection ends). Owns its socket (through
// the packet stream) and its SQLite engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PacketStream.h"
#include "ServerOptions.h"
#include "SqlEngine.h"
#include "SqlType.h"
#include "TokenWriter.h"

namespace rowspill::sampleserver {

struct TRpcCall;
struct TCatalogProcedure;

class TSession {
 public:
  TSession(int fd, uint16_t spid, const TServerOptions& options, const std::atomic<bool>& stopping);
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  void Run();

 private:
  enum class TOutcome { Ok, Error, Attention, Dropped };

  bool HandlePreLogin(const std::vector<uint8_t>& payload);
  bool HandleLogin(const std::vector<uint8_t>& payload);
  void HandleBatch(const std::vector<uint8_t>& payload);
  void HandleRpc(const std::vector<uint8_t>& payload);
  TOutcome RunRpcCall(TRpcCall& call, bool last);
  void WriteReturnHandle(int32_t handle);
  TOutcome RunCatalogProcedure(const TCatalogProcedure& procedure, TRpcCall& call, uint16_t more);
  void HandleTransactionManager(const std::vector<uint8_t>& payload);
  // Finishes a response; false when the connection is gone.
  bool EndResponse(TOutcome outcome);

  // Runs a batch's text; doneToken is DONE for batches, DONEINPROC inside RPC.
  TOutcome RunSql(const std::string& sql, bool finalDone, TTokenType doneToken);
  TOutcome RunStatement(const struct TStatement& st, uint16_t moreFlag, TTokenType doneToken);
  TOutcome RunQuery(sqlite3_stmt* stmt, uint16_t moreFlag, TTokenType doneToken);
  TOutcome RunChange(sqlite3_stmt* stmt, uint16_t curCmd, uint16_t moreFlag, TTokenType doneToken);
  void DescribeColumns(sqlite3_stmt* stmt, bool haveRow);
  void WriteColMetadata();
  void SendError(const TSqlError& e);
  void SendInfo(int number, const std::string& text, uint8_t state = 1);
  void Done(TTokenType token, uint16_t status, uint16_t curCmd, uint64_t rows);
  TSqlError UseDatabase(const std::string& name, bool& ok);
  static int OnProgress(void* self);

  TPacketStream stream_;
  const TServerOptions& options_;
  const std::atomic<bool>& stopping_;
  uint16_t spid_;
  // Line of the batch where the running statement starts (errors name it).
  int statementLine_ = 1;
  uint32_t tdsVersion_ = kTds74;
  std::string user_;
  std::unique_ptr<TSqlEngine> engine_;
  bool noCount_ = false;
  bool fmtOnly_ = false;
  uint64_t rowCountLimit_ = 0;  // SET ROWCOUNT; 0 = no limit
  bool inTransaction_ = false;
  uint64_t transactionId_ = 0;
  std::vector<TWireColumn> columns_;
  std::vector<std::string> columnNames_;
  std::vector<std::string> columnTables_;
  std::vector<bool> columnNullable_;
  std::vector<sqlite3_value*> values_;  // the current row's values (not owned)
  std::vector<std::string> prepared_;  // sp_prepare handles (1-based) -> SQL
};

// The banner @@version returns.
extern const char* const kVersionBanner;

}  // namespace rowspill::sampleserver
