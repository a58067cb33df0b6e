/*
 * Serves one client connection. It reads TDS messages and handles PRELOGIN and LOGIN7, then
 * answers SQL batches, RPC calls, attentions and transaction-manager requests. It does this by
 * translating T-SQL for a per-session SQLite engine and writing result tokens. Each response is
 * assembled in stream_.Out() through Done, SendError and the token writers, then sent by
 * EndResponse or FlushMessage; FlushFull pushes out whole packets during long results. RunSql,
 * RunStatement, RunQuery and RunChange each return a TOutcome, so a cancel, a dropped connection
 * or an error unwinds to the handler that ends the response. The transaction flag, SET options,
 * prepared statements and the engine live in members for the life of the connection.
 */
#include "Session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iostream>
#include <mutex>

#include "CatalogProcedures.h"
#include "RpcRequest.h"
#include "SqlLexer.h"
#include "SqlTranslator.h"
#include "Stats.h"
#include "TextCodec.h"
#include "ValueEncoder.h"

namespace rowspill::sampleserver {

// Passed to the translator as ctx.VersionBanner in RunSql.
const char* const kVersionBanner =
    "Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64) \n\tSep 24 2019 13:48:23 \n\tCopyright "
    "(C) 2019 Microsoft Corporation\n\tDeveloper Edition (64-bit) on Linux (Rowspill "
    "sampleserver over SQLite) <X64>";

namespace {

const char* const kServerName = "SAMPLESERVER";

// CurCmd values of DONE tokens.
constexpr uint16_t kCmdSelect = 0xC1;
constexpr uint16_t kCmdInsert = 0xC3;
constexpr uint16_t kCmdDelete = 0xC4;
constexpr uint16_t kCmdUpdate = 0xC5;

// Serializes verbose log lines from all session threads so they do not interleave on standard
// error.
std::mutex gLogMutex;

void Log(const TServerOptions& options, uint16_t spid, const std::string& what) {
  if (!options.Verbose) return;
  std::lock_guard<std::mutex> lock(gLogMutex);
  std::cerr << "[" << spid << "] " << what << "\n";
}

// Little-endian reads without bounds checks. Each caller first checks the payload size: 94 bytes
// for login fields, 4 or start+2 for headers and request types.
uint16_t ReadU16(const std::vector<uint8_t>& p, size_t at) {
  return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}
uint32_t ReadU32(const std::vector<uint8_t>& p, size_t at) {
  return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
         (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}

// Byte-wise ASCII lower-casing, used for the case-insensitive match of login names.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The type of an expression column whose SQL Server type is not evident,
// judged from its first value.
TSqlType InferType(sqlite3_value* v) {
  TSqlType t;
  switch (v ? sqlite3_value_type(v) : SQLITE_NULL) {
    case SQLITE_INTEGER: {
      const int64_t x = sqlite3_value_int64(v);
      // The range decides the type: 42 gives Int, while 3000000000 exceeds INT32_MAX and gives
      // BigInt.
      t.Id = x >= INT32_MIN && x <= INT32_MAX ? TSqlTypeId::Int : TSqlTypeId::BigInt;
      break;
    }
    case SQLITE_FLOAT:
      t.Id = TSqlTypeId::Float;
      break;
    case SQLITE_TEXT:
      t.Id = TSqlTypeId::NVarChar;
      // The limit counts UTF-8 bytes, not characters. A 4001-byte text becomes the max form
      // (Length -1); anything shorter is nvarchar(4000).
      t.Length = sqlite3_value_bytes(v) > 4000 ? -1 : 4000;
      break;
    case SQLITE_BLOB:
      t.Id = TSqlTypeId::VarBinary;
      t.Length = -1;
      break;
    default:
      // Unknown until a value comes: text can carry whatever follows.
      t.Id = TSqlTypeId::NVarChar;
      t.Length = 4000;
  }
  return t;
}

}  // namespace

// Keeps references to options and stopping, so both must outlive the session; TServer passes its
// own members.
TSession::TSession(int fd, uint16_t spid, const TServerOptions& options,
                   const std::atomic<bool>& stopping)
    : stream_(fd, spid, options.DelayPerPacketMs, stopping),
      options_(options),
      stopping_(stopping),
      spid_(spid) {}

TSession::~TSession() = default;

void TSession::Run() {
  std::vector<uint8_t> payload;
  uint8_t type = 0;
  bool loggedIn = false;
  // ReadMessage fills type and payload with the next whole message. A false return, or the server
  // stopping, ends the session.
  while (!stopping_.load() && stream_.ReadMessage(type, payload)) {
    // Until LOGIN7 succeeds, only PRELOGIN and LOGIN7 are served. A failed handshake step returns
    // and ends the session.
    if (!loggedIn) {
      if (type == kPacketPreLogin) {
        if (!HandlePreLogin(payload)) return;
        continue;
      }
      if (type == kPacketLogin7) {
        if (!HandleLogin(payload)) return;
        // Counted only after a successful login, so refused logins never reach the stats file.
        CountRequest(options_.StatsFile, TRequestKind::Login);
        loggedIn = true;
        continue;
      }
      // Anything else before login (TDS 4.2/5.0 logins, TLS records) ends it.
      Log(options_, spid_, "unexpected packet type " + std::to_string(type) + " before login");
      return;
    }
    try {
      switch (type) {
        case kPacketSqlBatch:
          CountRequest(options_.StatsFile, TRequestKind::Batch);
          HandleBatch(payload);
          break;
        case kPacketRpc:
          CountRequest(options_.StatsFile, TRequestKind::Rpc);
          HandleRpc(payload);
          break;
        case kPacketAttention:
          // The response it meant to cancel was already complete.
          stream_.ClearAttention();
          // The DONE carries the attention bit, which tells the client that its cancel is
          // complete.
          Done(kTokenDone, kDoneAttn, 0, 0);
          stream_.FlushMessage();
          break;
        case kPacketTransactionManager:
          HandleTransactionManager(payload);
          break;
        default:
          Log(options_, spid_, "unsupported packet type " + std::to_string(type));
          return;
      }
    } catch (const TSqlError& e) {
      // Discards any tokens the failed request had already appended, so the error is not mixed
      // into a half-written response.
      stream_.Out().Clear();
      SendError(e);
      Done(kTokenDone, kDoneError, 0, 0);
      stream_.FlushMessage();
    } catch (const std::exception& e) {
      // Never let one request take the server down.
      Log(options_, spid_, std::string("internal error: ") + e.what());
      stream_.Out().Clear();
      SendError(TSqlError{50000, std::string("Internal error in the sample server: ") + e.what()});
      Done(kTokenDone, kDoneError, 0, 0);
      stream_.FlushMessage();
    } catch (...) {
      // Exceptions not derived from std::exception end the session without any answer.
      Log(options_, spid_, "internal error");
      return;
    }
    // A write failure seen anywhere during the request ends the session.
    if (stream_.Broken()) return;
  }
}

bool TSession::HandlePreLogin(const std::vector<uint8_t>& p) {
  // Walk the option table to find the client's encryption wish.
  uint8_t clientEncryption = 2;
  size_t i = 0;
  // Each table entry is five bytes: a token, a big-endian offset and a big-endian length. 0xFF
  // ends the table. An entry, or its data, that runs past the payload fails the handshake.
  while (i < p.size() && p[i] != 0xFF) {
    if (i + 5 > p.size()) return false;
    const uint8_t token = p[i];
    const size_t offset = (static_cast<size_t>(p[i + 1]) << 8) | p[i + 2];
    const size_t length = (static_cast<size_t>(p[i + 3]) << 8) | p[i + 4];
    if (offset + length > p.size()) return false;
    if (token == 1 && length >= 1) clientEncryption = p[offset];
    i += 5;
  }
  TWireBuffer& out = stream_.Out();
  out.Clear();
  // VERSION, ENCRYPTION, INSTOPT, THREADID, MARS, terminator.
  const uint8_t options[][2] = {{0, 6}, {1, 1}, {2, 1}, {3, 4}, {4, 1}};
  // Option data starts after five 5-byte entries and the terminator, at 26. VERSION then takes
  // 26-31, ENCRYPTION 32, INSTOPT 33, THREADID 34-37 and MARS 38, for 39 bytes in all.
  uint16_t offset = 5 * 5 + 1;
  for (const auto& o : options) {
    out.U8(o[0]);
    out.U16BE(offset);
    out.U16BE(o[1]);
    offset = static_cast<uint16_t>(offset + o[1]);
  }
  out.U8(0xFF);
  out.U8(15);  // 15.0.2000, subbuild 0
  out.U8(0);
  out.U16BE(2000);
  out.U16BE(0);
  out.U8(2);  // ENCRYPT_NOT_SUP: this server speaks plain TDS only
  out.U8(0);
  // THREADID carries the session's spid.
  out.U32BE(spid_);
  out.U8(0);
  // The packet of a PRELOGIN answer is a tabular result.
  if (!stream_.FlushMessage()) return false;
  if (clientEncryption == 1 || clientEncryption == 3) {
    // The client insists on TLS, which we do not offer: it will hang up.
    Log(options_, spid_, "client requires encryption; refused");
  }
  return true;
}

// Turns the engine's TSqlError into a return value with ok false, so HandleLogin can report it as
// a failed login instead of letting it reach Run's catch.
TSqlError TSession::UseDatabase(const std::string& name, bool& ok) {
  ok = false;
  try {
    engine_->UseDatabase(name);
    ok = true;
    return TSqlError{0, ""};
  } catch (const TSqlError& e) {
    return e;
  }
}

bool TSession::HandleLogin(const std::vector<uint8_t>& p) {
  // Ensures every fixed-position field read below, the last at bytes 70-71, lies inside the
  // payload.
  if (p.size() < 94) return false;
  // Each variable field is an offset plus a count of UTF-16 characters. A field that points past
  // the payload reads as empty instead of failing the login.
  auto field = [&](size_t at) -> std::string {
    const size_t offset = ReadU16(p, at);
    const size_t chars = ReadU16(p, at + 2);
    if (offset + chars * 2 > p.size()) return std::string();
    return Utf16ToUtf8(p.data() + offset, chars * 2);
  };
  const uint32_t clientVersion = ReadU32(p, 4);
  uint32_t packetSize = ReadU32(p, 8);
  const std::string user = field(40);
  std::string password;
  {
    const size_t offset = ReadU16(p, 44);
    const size_t chars = ReadU16(p, 46);
    if (offset + chars * 2 <= p.size()) {
      std::vector<uint8_t> clear(p.begin() + static_cast<long>(offset),
                                 p.begin() + static_cast<long>(offset + chars * 2));
      // Each byte is XORed with 0xA5 and then has its two nibbles swapped, recovering the UTF-16
      // password the client encoded.
      for (auto& b : clear) {
        b ^= 0xA5;
        b = static_cast<uint8_t>((b << 4) | (b >> 4));
      }
      password = Utf16ToUtf8(clear.data(), clear.size());
    }
  }
  std::string database = field(68);
  const std::string appName = field(48);

  // Versions above 7.4 are answered as 7.4; lower versions are kept as sent.
  tdsVersion_ = clientVersion >= kTds74 ? kTds74 : clientVersion;
  // 7.3 clients send 0x730A0003 or 0x730B0003; answer with what they sent.
  TWireBuffer& out = stream_.Out();
  out.Clear();
  auto refuse = [&](int number, const std::string& text) {
    WriteMessage(out, true, number, 1, 14, text, kServerName, "", 1, tdsVersion_);
    Done(kTokenDone, kDoneError, 0, 0);
    stream_.FlushMessage();
    Log(options_, spid_, "login refused: " + text);
    return false;
  };
  // Refuses clients older than kTds71, except versions whose high byte is 0x71, which pass even
  // when numerically lower. The refusal is written in 7.1 form.
  if (clientVersion < kTds71 && (clientVersion >> 24) != 0x71) {
    tdsVersion_ = kTds71;
    return refuse(18456, "Login failed for user '" + user + "'. The sample server speaks TDS 7.1 to 7.4 only.");
  }
  bool accepted = false;
  // User names match regardless of case; passwords must match exactly. With no --login options
  // nothing is accepted, and --refuse-logins overrides any match.
  for (const auto& [u, pw] : options_.Logins) {
    if (Lower(u) == Lower(user) && pw == password) accepted = true;
  }
  if (!accepted || options_.RefuseLogins) return refuse(18456, "Login failed for user '" + user + "'.");

  // The engine is created only after a login passes, so every handler reached after login can use
  // engine_.
  engine_ = std::make_unique<TSqlEngine>(options_.DataDir);
  // SQLite calls OnProgress about every 200000 virtual machine steps, and OnProgress can interrupt
  // the running statement.
  sqlite3_progress_handler(engine_->Handle(), 200000, &TSession::OnProgress, this);
  if (database.empty()) database = "master";
  bool ok = false;
  TSqlError useError = UseDatabase(database, ok);
  if (!ok) {
    // Error 4060 goes out ahead of the 18456 message that refuse adds, both in the same response.
    WriteMessage(out, true, 4060, 1, 11,
                 "Cannot open database \"" + database + "\" requested by the login. The login failed.",
                 kServerName, "", 1, tdsVersion_);
    return refuse(18456, "Login failed for user '" + user + "'.");
  }
  user_ = user;
  engine_->SetSessionNames(user, appName);
  // A packet size of 0 means 4096. Other sizes are held to 512..32767, so 65536 becomes 32767 and
  // 100 becomes 512.
  if (packetSize == 0) packetSize = 4096;
  packetSize = std::clamp<uint32_t>(packetSize, 512, 32767);

  WriteEnvChange(out, kEnvDatabase, engine_->CurrentDatabase(), "master");
  WriteMessage(out, false, 5701, 2, 0, "Changed database context to '" + engine_->CurrentDatabase() + "'.",
               kServerName, "", 1, tdsVersion_);
  WriteEnvChangeCollation(out);
  WriteEnvChange(out, kEnvLanguage, "us_english", "");
  WriteMessage(out, false, 5703, 1, 0, "Changed language setting to us_english.", kServerName, "", 1,
               tdsVersion_);
  // The LOGINACK version is 7.4 for clients at 7.4 or newer, and otherwise the version the client
  // sent.
  WriteLoginAck(out, tdsVersion_ >= kTds74 ? kTds74 : clientVersion, "Microsoft SQL Server");
  WriteEnvChange(out, kEnvPacketSize, std::to_string(packetSize), "4096");
  Done(kTokenDone, kDoneFinal, 0, 0);
  if (!stream_.FlushMessage()) return false;
  // Switched only after the login response is flushed, so that response still uses the initial
  // packet size.
  stream_.SetPacketSize(packetSize);
  Log(options_, spid_, "login " + user + " app '" + appName + "' db " + engine_->CurrentDatabase() +
                           " tds " + std::to_string(tdsVersion_ >> 24) + " packet " + std::to_string(packetSize));
  return true;
}

// Every DONE written through here carries the in-transaction bit while a transaction is open.
void TSession::Done(TTokenType token, uint16_t status, uint16_t curCmd, uint64_t rows) {
  if (inTransaction_) status |= kDoneInXact;
  WriteDone(stream_.Out(), token, status, curCmd, rows, tdsVersion_);
}

// The error reports statementLine_, the line of the statement RunSql was running.
void TSession::SendError(const TSqlError& e) {
  Log(options_, spid_, "error " + std::to_string(e.Number) + ": " + e.Message);
  WriteMessage(stream_.Out(), true, e.Number, 1, static_cast<uint8_t>(e.Severity), e.Message, kServerName,
               "", statementLine_, tdsVersion_);
}

void TSession::SendInfo(int number, const std::string& text, uint8_t state) {
  WriteMessage(stream_.Out(), false, number, state, 0, text, kServerName, "", 1, tdsVersion_);
}

// A Dropped outcome sends nothing and returns false. Otherwise, an attention that was served or is
// still pending gets an attention DONE before the message is flushed.
bool TSession::EndResponse(TOutcome outcome) {
  if (outcome == TOutcome::Dropped) return false;
  if (outcome == TOutcome::Attention) {
    stream_.ClearAttention();
    WriteDone(stream_.Out(), kTokenDone, kDoneAttn, 0, 0, tdsVersion_);
  } else if (stream_.AttentionPending()) {
    // Cancelled after the last row: acknowledge in the same response.
    stream_.ClearAttention();
    WriteDone(stream_.Out(), kTokenDone, kDoneAttn, 0, 0, tdsVersion_);
  }
  return stream_.FlushMessage();
}

void TSession::HandleBatch(const std::vector<uint8_t>& p) {
  size_t start = 0;
  // From TDS 7.2 the batch begins with ALL_HEADERS, whose first 4 bytes give its total length. A
  // length under 4 or beyond the payload is ignored, and the text is then read from byte 0.
  if (tdsVersion_ >= kTds72 && p.size() >= 4) {
    const uint32_t headers = ReadU32(p, 0);
    if (headers >= 4 && headers <= p.size()) start = headers;
  }
  // An odd trailing byte is dropped so the UTF-16 text has whole code units.
  const std::string sql = Utf16ToUtf8(p.data() + start, (p.size() - start) & ~static_cast<size_t>(1));
  Log(options_, spid_, "batch: " + sql);
  stream_.Out().Clear();
  const TOutcome outcome = RunSql(sql, true, kTokenDone);
  // Variables declared in a batch last only for that batch.
  engine_->ClearVariables();
  EndResponse(outcome);
}

// finalDone is true for a batch, whose last DONE ends the response. It is false inside an RPC
// call, where a DONEPROC follows. doneToken chooses between DONE and DONEINPROC.
TSession::TOutcome TSession::RunSql(const std::string& sql, bool finalDone, TTokenType doneToken) {
  std::vector<TTokenList> statements;
  statementLine_ = 1;
  try {
    statements = SplitStatements(Tokenize(sql));
  } catch (const TSqlSyntaxError& e) {
    // Any tokenizer failure is reported as error 105 with the nearby text, and no statement of the
    // batch runs.
    SendError(TSqlError{105, "Unclosed quotation mark after the character string '" + e.Near + "'."});
    Done(doneToken, static_cast<uint16_t>(kDoneError | (finalDone ? 0 : kDoneMore)), 0, 0);
    return TOutcome::Error;
  }
  if (statements.empty()) {
    // An empty batch still answers with one DONE.
    Done(doneToken, finalDone ? kDoneFinal : kDoneMore, 0, 0);
    return TOutcome::Ok;
  }
  TTranslateContext ctx;
  ctx.CurrentDatabase = engine_->CurrentDatabase();
  // These callbacks let the translator look up databases, variables and columns in the engine
  // while it translates.
  ctx.DatabaseExists = [this](const std::string& name) { return !engine_->FindDatabase(name).empty(); };
  ctx.VariableType = [this](const std::string& name) { return engine_->VariableType(name); };
  ctx.IsTextColumn = [this](const std::string& name) { return engine_->IsTextColumn(name); };
  ctx.ColumnType = [this](const std::string& name) { return engine_->ColumnType(name); };
  ctx.VersionBanner = kVersionBanner;
  ctx.Spid = spid_;
  ctx.PacketSize = static_cast<int>(stream_.PacketSize());
  for (size_t i = 0; i < statements.size(); ++i) {
    const bool last = i + 1 == statements.size();
    // Only the last statement of a batch gets a DONE without the more bit. For a three-statement
    // batch, the first two DONEs carry kDoneMore.
    const uint16_t more = last && finalDone ? 0 : kDoneMore;
    TOutcome outcome;
    statementLine_ = statements[i].front().Line;
    try {
      // Read again for each statement, because a USE earlier in the batch changes the current
      // database.
      ctx.CurrentDatabase = engine_->CurrentDatabase();
      const TStatement st = TranslateStatement(statements[i], ctx);
      outcome = RunStatement(st, more, doneToken);
    } catch (const TSqlError& e) {
      SendError(e);
      // A statement that fails to translate or run ends the batch, and the statements after it are
      // skipped.
      Done(doneToken, static_cast<uint16_t>(kDoneError | (finalDone ? 0 : kDoneMore)), 0, 0);
      return TOutcome::Error;
    }
    // A failed statement that was not the last already wrote a DONE with the more bit, so one more
    // DONE ends the batch response.
    if (outcome == TOutcome::Error && more != 0 && finalDone) {
      // The batch stops here; its response still ends with a final DONE.
      Done(doneToken, kDoneError, 0, 0);
    }
    if (outcome != TOutcome::Ok) return outcome;
    // Between statements, whole packets are sent out. An attention that arrived meanwhile stops
    // the batch before the next statement.
    if (!stream_.FlushFull()) return TOutcome::Dropped;
    if (stream_.AttentionPending()) return TOutcome::Attention;
  }
  return TOutcome::Ok;
}

int TSession::OnProgress(void* self) {
  // Lets an ATTENTION stop a statement that works long before its first
  // row (a big sort, a long update): SQLite then fails with SQLITE_INTERRUPT.
  auto* session = static_cast<TSession*>(self);
  // A nonzero return makes SQLite abandon the statement. A server stop interrupts it the same way.
  return session->stream_.AttentionPending() || session->stopping_.load() ? 1 : 0;
}

TSession::TOutcome TSession::RunStatement(const TStatement& st, uint16_t more, TTokenType doneToken) {
  // External schemas are attached and the catalog refreshed before preparing, because the
  // translated SQL may refer to them.
  for (const auto& ext : st.ExternalSchemas) engine_->AttachExternal(ext);
  if (st.ReferencesCatalog) engine_->RefreshCatalog();
  switch (st.Kind) {
    case TStatementKind::Query: {
      sqlite3_stmt* stmt = engine_->Prepare(st.Sql);
      const TOutcome o = RunQuery(stmt, more, doneToken);
      sqlite3_finalize(stmt);
      return o;
    }
    case TStatementKind::Insert:
    case TStatementKind::Update:
    case TStatementKind::Delete:
    case TStatementKind::Ddl: {
      // Under SET FMTONLY ON, data changes and DDL are not executed; they answer with a DONE only.
      if (fmtOnly_) {
        Done(doneToken, more, 0, 0);
        return TOutcome::Ok;
      }
      sqlite3_stmt* stmt = engine_->Prepare(st.Sql);
      // DDL gets command 0, so RunChange reports no row count for it.
      const uint16_t cmd = st.Kind == TStatementKind::Insert   ? kCmdInsert
                           : st.Kind == TStatementKind::Update ? kCmdUpdate
                           : st.Kind == TStatementKind::Delete ? kCmdDelete
                                                               : 0;
      const TOutcome o = RunChange(stmt, cmd, more, doneToken);
      sqlite3_finalize(stmt);
      if (st.Kind == TStatementKind::Ddl) engine_->ForgetSchema();
      return o;
    }
    case TStatementKind::SetOption: {
      const std::string& name = st.OptionName;
      const bool on = st.OptionValue == "ON";
      if (name == "NOCOUNT") noCount_ = on;
      else if (name == "FMTONLY") fmtOnly_ = on;
      else if (name == "ROWCOUNT") {
        int64_t n = 0;
        const std::string& v = st.OptionValue;
        // SET ROWCOUNT takes a non-negative integer. 0 turns the limit off, because RunQuery
        // checks rowCountLimit_ > 0.
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || p != v.data() + v.size() || n < 0) {
          throw TSqlError{102, "Incorrect syntax near '" + v + "'."};
        }
        rowCountLimit_ = static_cast<uint64_t>(n);
      }
      // Every other option (TEXTSIZE, ANSI_*, QUOTED_IDENTIFIER, DATEFORMAT,
      // LOCK_TIMEOUT, TRANSACTION ISOLATION LEVEL, ...) is accepted and has
      // no effect on SQLite.
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    }
    case TStatementKind::If: {
      sqlite3_value* v = engine_->Evaluate(st.ExprSql);
      // The condition is read as an integer. Nonzero runs Branches[0]; zero runs Branches[1] if
      // there is one, otherwise the IF only answers with a DONE.
      const bool holds = sqlite3_value_int(v) != 0;
      sqlite3_value_free(v);
      const size_t branch = holds ? 0 : 1;
      if (branch < st.Branches.size()) return RunStatement(st.Branches[branch], more, doneToken);
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    }
    case TStatementKind::Declare:
      for (const auto& d : st.Declarations) engine_->Declare(d);
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    case TStatementKind::SetVariable: {
      // Assigning an undeclared variable raises error 137 before the expression is evaluated.
      if (!engine_->HasVariable(st.Variable)) {
        throw TSqlError{137, "Must declare the scalar variable \"" + st.Variable + "\"."};
      }
      engine_->SetVariable(st.Variable, engine_->Evaluate(st.ExprSql));
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    }
    case TStatementKind::Use: {
      const std::string old = engine_->CurrentDatabase();
      engine_->UseDatabase(st.Database);
      // The ENVCHANGE carries the new and old names and is followed by info 5701, the same pair
      // the login response sends.
      WriteEnvChange(stream_.Out(), kEnvDatabase, engine_->CurrentDatabase(), old);
      SendInfo(5701, "Changed database context to '" + engine_->CurrentDatabase() + "'.", 1);
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    }
    case TStatementKind::Begin:
      // A BEGIN inside an open transaction does nothing. Transactions do not nest, so one COMMIT
      // or ROLLBACK ends the whole transaction.
      if (!inTransaction_) {
        engine_->Exec("BEGIN");
        inTransaction_ = true;
        ++transactionId_;
      }
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    case TStatementKind::Commit:
    case TStatementKind::Rollback:
      if (!inTransaction_) {
        if (st.Kind == TStatementKind::Commit) {
          throw TSqlError{3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."};
        }
        throw TSqlError{3903, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."};
      }
      engine_->Exec(st.Kind == TStatementKind::Commit ? "COMMIT" : "ROLLBACK");
      inTransaction_ = false;
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    case TStatementKind::Print: {
      sqlite3_value* v = engine_->Evaluate(st.ExprSql);
      const auto* text = sqlite3_value_text(v);
      // PRINT is sent as an info message numbered 0. A NULL value prints as empty text.
      SendInfo(0, text ? reinterpret_cast<const char*>(text) : "", 1);
      sqlite3_value_free(v);
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
    }
    case TStatementKind::Exec: {
      // A procedure called from a batch runs as if called by RPC.
      TRpcCall call;
      call.ProcName = st.Procedure;
      // Each argument is evaluated now. Integers bind as bigint and floats as float; everything
      // else, NULL included, binds as nvarchar(4000).
      for (const auto& [name, exprSql] : st.Arguments) {
        TRpcParameter p;
        p.Name = name;
        sqlite3_value* v = engine_->Evaluate(exprSql);
        p.IsNull = sqlite3_value_type(v) == SQLITE_NULL;
        const auto* text = sqlite3_value_text(v);
        p.Text = text ? reinterpret_cast<const char*>(text) : "";
        p.TypeName = sqlite3_value_type(v) == SQLITE_INTEGER ? "bigint"
                     : sqlite3_value_type(v) == SQLITE_FLOAT ? "float"
                                                             : "nvarchar(4000)";
        // Ownership of the evaluated value moves into the parameter.
        p.Value.reset(v);
        call.Parameters.push_back(std::move(p));
      }
      // RunRpcCall closes with its own DONEPROC. Its last flag is true only for the final
      // statement of a batch.
      return RunRpcCall(call, more == 0);
    }
    case TStatementKind::Ignored:
      Done(doneToken, more, 0, 0);
      return TOutcome::Ok;
  }
  return TOutcome::Ok;
}

TSession::TOutcome TSession::RunChange(sqlite3_stmt* stmt, uint16_t curCmd, uint16_t more,
                                       TTokenType doneToken) {
  int rc;
  // Any rows the statement yields are stepped past and discarded.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc == SQLITE_INTERRUPT) return TOutcome::Attention;
  if (rc != SQLITE_DONE) throw engine_->LastError();
  const bool counted = curCmd != 0;
  // Only INSERT, UPDATE and DELETE report sqlite3_changes64. SET NOCOUNT ON clears the count bit,
  // but the number is still written.
  const uint64_t changes = counted ? static_cast<uint64_t>(sqlite3_changes64(engine_->Handle())) : 0;
  Done(doneToken, static_cast<uint16_t>(more | (counted && !noCount_ ? kDoneCount : 0)), curCmd, changes);
  return TOutcome::Ok;
}

// Fills four parallel vectors in column order. WriteColMetadata and the row encoder read them by
// the same index.
void TSession::DescribeColumns(sqlite3_stmt* stmt, bool haveRow) {
  const int n = sqlite3_column_count(stmt);
  columns_.clear();
  columnNames_.clear();
  columnTables_.clear();
  columnNullable_.clear();
  for (int i = 0; i < n; ++i) {
    std::string name, hint;
    const char* rawName = sqlite3_column_name(stmt, i);
    SplitColumnAlias(rawName ? rawName : "", name, hint);
    TSqlType type;
    bool known = false;
    // The type comes first from a hint in the column alias, then from the declared column type,
    // and last from the first row's value, or InferType's default when there is no row.
    if (!hint.empty()) known = ParseSqlType(hint, type);
    const char* decl = sqlite3_column_decltype(stmt, i);
    if (!known && decl != nullptr) known = ParseSqlType(decl, type);
    if (!known) type = InferType(haveRow ? sqlite3_column_value(stmt, i) : nullptr);
    bool nullable = true;
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const char* database = sqlite3_column_database_name(stmt, i);
    // Only columns taken straight from a table can be NOT NULL; expression columns stay nullable.
    if (table != nullptr && origin != nullptr) {
      int notNull = 0, primaryKey = 0, autoInc = 0;
      if (sqlite3_table_column_metadata(engine_->Handle(), database, table, origin, nullptr, nullptr,
                                        &notNull, &primaryKey, &autoInc) == SQLITE_OK) {
        nullable = notNull == 0;
      }
    }
    columns_.push_back(MakeWireColumn(type, tdsVersion_));
    columnNames_.push_back(name);
    columnTables_.push_back(table ? table : "");
    columnNullable_.push_back(nullable);
  }
}

void TSession::WriteColMetadata() {
  TWireBuffer& out = stream_.Out();
  out.U8(kTokenColMetadata);
  out.U16(static_cast<uint16_t>(columns_.size()));
  for (size_t i = 0; i < columns_.size(); ++i) {
    // The per-column user type is 4 bytes from TDS 7.2 and 2 bytes before that.
    if (tdsVersion_ >= kTds72) out.U32(0); else out.U16(0);
    uint16_t flags = 0x0008;  // updatable: unknown
    if (columnNullable_[i]) flags |= 0x0001;
    if (columns_[i].Type.Identity) flags |= 0x0010;
    out.U16(flags);
    WriteTypeInfo(out, columns_[i], tdsVersion_, columnTables_[i]);
    WriteBVarchar(out, columnNames_[i]);
  }
}

TSession::TOutcome TSession::RunQuery(sqlite3_stmt* stmt, uint16_t more, TTokenType doneToken) {
  TWireBuffer& out = stream_.Out();
  // FMTONLY describes the columns without stepping, so expression columns get InferType's no-value
  // default.
  if (fmtOnly_) {
    DescribeColumns(stmt, false);
    WriteColMetadata();
    Done(doneToken, more, kCmdSelect, 0);
    return TOutcome::Ok;
  }
  // The first row is fetched before COLMETADATA is written, so InferType can judge expression
  // columns from real values.
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_INTERRUPT) return TOutcome::Attention;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw engine_->LastError();
  DescribeColumns(stmt, rc == SQLITE_ROW);
  WriteColMetadata();
  const size_t n = columns_.size();
  values_.resize(n);
  const bool nbc = tdsVersion_ >= kTds73;
  // The null bitmap has one bit per column, rounded up to whole bytes: 10 columns need 2 bytes.
  const size_t bitmapBytes = (n + 7) / 8;
  const size_t flushAt = stream_.PacketSize();
  uint64_t rows = 0;
  TConversionError conversion;
  while (rc == SQLITE_ROW) {
    const size_t rowStart = out.Size();
    bool anyNull = false;
    for (size_t c = 0; c < n; ++c) {
      values_[c] = sqlite3_column_value(stmt, static_cast<int>(c));
      anyNull = anyNull || sqlite3_value_type(values_[c]) == SQLITE_NULL;
    }
    // NBCROW exists only from TDS 7.3 and is used only for rows with at least one NULL; all other
    // rows use ROW.
    if (nbc && anyNull) {
      out.U8(kTokenNbcRow);
      uint8_t* bitmap = out.Grow(bitmapBytes);
      std::memset(bitmap, 0, bitmapBytes);
      for (size_t c = 0; c < n; ++c) {
        if (sqlite3_value_type(values_[c]) == SQLITE_NULL) {
          // Sets bit c%8 of bitmap byte c/8, counted from rowStart+1 to skip the token byte:
          // column 10 sets bit 2 of the second byte. NULL columns write no value.
          out.Data()[rowStart + 1 + c / 8] |= static_cast<uint8_t>(1u << (c % 8));
          continue;
        }
        // A failed conversion stops encoding this row and leaves its number and message in
        // conversion.
        if (!EncodeValue(out, values_[c], columns_[c], conversion)) break;
      }
    } else {
      out.U8(kTokenRow);
      for (size_t c = 0; c < n; ++c) {
        if (!EncodeValue(out, values_[c], columns_[c], conversion)) break;
      }
    }
    if (conversion.Number != 0) {
      // The half-written row is cut off, so the response ends with the error and a DONE counting
      // only the rows already sent.
      out.Truncate(rowStart);
      SendError(TSqlError{conversion.Number, conversion.Message});
      Done(doneToken, static_cast<uint16_t>(more | kDoneError), kCmdSelect, rows);
      return TOutcome::Error;
    }
    ++rows;
    // With SET ROWCOUNT 5, the loop ends right after the fifth row is encoded, and the normal DONE
    // reports 5 rows.
    if (rowCountLimit_ > 0 && rows >= rowCountLimit_) {
      rc = SQLITE_DONE;
      break;
    }
    // Both fault switches first flush everything encoded so far, so the client receives exactly N
    // rows before the stall or the close.
    if (options_.StallAfterRows > 0 && rows >= static_cast<uint64_t>(options_.StallAfterRows)) {
      stream_.FlushAll();
      Log(options_, spid_, "stalled after " + std::to_string(rows) + " rows");
      stream_.Stall();
      return TOutcome::Dropped;
    }
    if (options_.DropAfterRows > 0 && rows >= static_cast<uint64_t>(options_.DropAfterRows)) {
      stream_.FlushAll();
      stream_.Drop();
      Log(options_, spid_, "dropped the connection after " + std::to_string(rows) + " rows");
      return TOutcome::Dropped;
    }
    // Rows collect until a packet's worth is buffered. Then full packets go out, and a pending
    // attention is honored between rows.
    if (out.Size() >= flushAt) {
      if (!stream_.FlushFull()) return TOutcome::Dropped;
      if (stream_.AttentionPending()) return TOutcome::Attention;
    }
    rc = sqlite3_step(stmt);
  }
  if (rc == SQLITE_INTERRUPT) return TOutcome::Attention;
  if (rc != SQLITE_DONE) {
    // An error from a later sqlite3_step is sent after the rows already written.
    SendError(engine_->LastError());
    Done(doneToken, static_cast<uint16_t>(more | kDoneError), kCmdSelect, rows);
    return TOutcome::Error;
  }
  Done(doneToken, static_cast<uint16_t>(more | (noCount_ ? 0 : kDoneCount)), kCmdSelect, rows);
  return TOutcome::Ok;
}

void TSession::HandleRpc(const std::vector<uint8_t>& payload) {
  stream_.Out().Clear();
  std::vector<TRpcCall> calls;
  try {
    // A malformed RPC message gets error 8009, and none of its calls run.
    calls = ParseRpcMessage(payload, tdsVersion_ >= kTds72);
  } catch (const TRpcError& e) {
    SendError(TSqlError{8009, e.Message});
    Done(kTokenDoneProc, kDoneError, 0, 0);
    EndResponse(TOutcome::Error);
    return;
  }
  TOutcome outcome = TOutcome::Ok;
  for (size_t k = 0; k < calls.size(); ++k) {
    // Each call closes with its own DONEPROC, and only the last one lacks the more bit. A failed
    // call does not stop the calls after it.
    outcome = RunRpcCall(calls[k], k + 1 == calls.size());
    // Parameters bound for one call are cleared before the next call runs.
    engine_->ClearVariables();
    if (outcome == TOutcome::Attention || outcome == TOutcome::Dropped) break;
  }
  EndResponse(outcome);
}

TSession::TOutcome TSession::RunRpcCall(TRpcCall& call, bool last) {
  enum { kExecuteSql = 10, kPrepare = 11, kExecute = 12, kPrepExec = 13, kUnprepare = 15 };
  // Calls by name are mapped onto the same numbers as calls by id, so both reach one switch. Any
  // other name falls through to the catalog procedures.
  int proc = call.ProcId;
  if (proc == 0) {
    static const std::pair<const char*, int> kNames[] = {{"sp_executesql", kExecuteSql}, {"sp_prepare", kPrepare},
                                                        {"sp_execute", kExecute}, {"sp_prepexec", kPrepExec},
                                                        {"sp_unprepare", kUnprepare}};
    for (const auto& [name, id] : kNames) {
      if (call.ProcName == name) proc = id;
    }
  }
  const uint16_t more = last ? 0 : kDoneMore;
  auto& params = call.Parameters;
  Log(options_, spid_, "rpc " + (call.ProcName.empty() ? std::to_string(call.ProcId) : call.ProcName) +
                           " with " + std::to_string(params.size()) + " parameters");
  // A failure answers with the error, return status -6 and an error DONEPROC.
  auto fail = [&](const TSqlError& e) {
    SendError(e);
    WriteReturnStatus(stream_.Out(), -6);
    Done(kTokenDoneProc, static_cast<uint16_t>(more | kDoneError), 0, 0);
    return TOutcome::Error;
  };
  auto need = [&](size_t n) { return params.size() >= n; };
  int32_t handle = 0;
  std::string sql;
  std::string definitions;
  // Index of the first parameter that is a value for the statement: 2 for sp_executesql, 3 for
  // sp_prepare and sp_prepexec, 1 for sp_execute.
  size_t firstValue = 0;
  switch (proc) {
    case kExecuteSql:
      if (!need(1) || params[0].IsNull) return fail(TSqlError{8144, "Procedure or function sp_executesql has too many arguments specified."});
      sql = params[0].Text;
      if (need(2)) definitions = params[1].Text;
      firstValue = 2;
      break;
    case kPrepare:
    case kPrepExec:
      if (!need(3)) return fail(TSqlError{8144, "Procedure or function expects parameter '@stmt', which was not supplied."});
      definitions = params[1].Text;
      sql = params[2].Text;
      // A prepared statement is stored as its definitions, a NUL byte, then its SQL. The handle is
      // its 1-based position, so the first prepare in a session gets handle 1.
      prepared_.push_back(definitions + '\0' + sql);
      handle = static_cast<int32_t>(prepared_.size());
      firstValue = 3;
      break;
    case kExecute:
    case kUnprepare: {
      if (!need(1) || params[0].IsNull) return fail(TSqlError{8144, "Procedure expects parameter '@handle', which was not supplied."});
      handle = static_cast<int32_t>(sqlite3_value_int64(params[0].Value.get()));
      // A handle outside 1..size, or one already unprepared, gives error 8179. Unprepare empties
      // the slot instead of removing it, so a handle is never reused.
      if (handle < 1 || static_cast<size_t>(handle) > prepared_.size() || prepared_[handle - 1].empty()) {
        return fail(TSqlError{8179, "Could not find prepared statement with handle " + std::to_string(handle) + "."});
      }
      if (proc == kUnprepare) {
        prepared_[handle - 1].clear();
        WriteReturnStatus(stream_.Out(), 0);
        Done(kTokenDoneProc, more, 0, 0);
        return TOutcome::Ok;
      }
      const std::string& stored = prepared_[handle - 1];
      // Splits at the NUL byte added when the statement was prepared.
      const size_t zero = stored.find('\0');
      definitions = stored.substr(0, zero);
      sql = stored.substr(zero + 1);
      firstValue = 1;
      break;
    }
    default: {
      TCatalogProcedure catalog;
      if (!call.ProcName.empty() && FindCatalogProcedure(call.ProcName, catalog)) {
        return RunCatalogProcedure(catalog, call, more);
      }
      const std::string name = call.ProcName.empty() ? std::to_string(call.ProcId) : call.ProcName;
      return fail(TSqlError{2812, "Could not find stored procedure '" + name + "'."});
    }
  }
  // Parameter names come with the values, or else from the definitions
  // ("@P1 int,@P2 nvarchar(10)") in order.
  std::vector<std::string> definedNames;
  std::vector<std::string> definedTypes;
  try {
    // The definitions are parsed by translating them as a DECLARE statement. Any syntax or
    // translation error is swallowed and leaves no defined names.
    for (const auto& stmtTokens : SplitStatements(Tokenize("DECLARE " + definitions))) {
      if (definitions.empty()) break;
      const TStatement decl = TranslateStatement(stmtTokens, TTranslateContext{});
      for (const auto& d : decl.Declarations) {
        definedNames.push_back(d.Name);
        definedTypes.push_back(d.Type);
      }
    }
  } catch (const TSqlError&) {
  } catch (const TSqlSyntaxError&) {
  }
  for (size_t k = firstValue; k < params.size(); ++k) {
    std::string name = params[k].Name;
    const size_t ordinal = k - firstValue;
    // An unnamed value takes the definition at the same position. With '@P1 int,@P2 nvarchar(10)',
    // sp_execute 1, 10, 'x' binds @P1 to 10 and @P2 to 'x'. A value with neither a name nor a
    // definition is skipped.
    if (name.empty() && ordinal < definedNames.size()) name = definedNames[ordinal];
    if (name.empty()) continue;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string type = params[k].TypeName;
    // A definition with the same name overrides the type the value arrived with.
    for (size_t d = 0; d < definedNames.size(); ++d) {
      if (definedNames[d] == name) type = definedTypes[d];
    }
    // The engine takes ownership of the released value.
    engine_->DefineParameter(name, type, params[k].Value.release());
  }
  if (proc == kPrepare) {
    // Nothing runs yet; the client only needs the handle.
    WriteReturnStatus(stream_.Out(), 0);
    WriteReturnHandle(handle);
    Done(kTokenDoneProc, more, 0, 0);
    return TOutcome::Ok;
  }
  // The statement runs with DONEINPROC tokens and no final DONE, because the DONEPROC below closes
  // the call.
  const TOutcome outcome = RunSql(sql, false, kTokenDoneInProc);
  if (outcome == TOutcome::Attention || outcome == TOutcome::Dropped) return outcome;
  WriteReturnStatus(stream_.Out(), outcome == TOutcome::Ok ? 0 : -6);
  // sp_prepexec returns the new handle after the statement has run.
  if (proc == kPrepExec) WriteReturnHandle(handle);
  Done(kTokenDoneProc, static_cast<uint16_t>(more | (outcome == TOutcome::Ok ? 0 : kDoneError)), 0, 0);
  return outcome == TOutcome::Ok ? TOutcome::Ok : TOutcome::Error;
}

TSession::TOutcome TSession::RunCatalogProcedure(const TCatalogProcedure& procedure, TRpcCall& call,
                                                uint16_t more) {
  // Parameters come by name or by position; missing ones are NULL.
  for (size_t k = 0; k < procedure.Parameters.size(); ++k) {
    // Every declared parameter first exists as a NULL nvarchar(4000), so the procedure's SQL can
    // refer to the ones the caller leaves out.
    engine_->DefineParameter(procedure.Parameters[k], "nvarchar(4000)", nullptr);
  }
  for (size_t k = 0; k < call.Parameters.size(); ++k) {
    std::string name = call.Parameters[k].Name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Named arguments are upper-cased to match; an unnamed one takes the declared name at its
    // position.
    if (name.empty() && k < procedure.Parameters.size()) name = procedure.Parameters[k];
    if (name.empty()) continue;
    engine_->DefineParameter(name, call.Parameters[k].TypeName, call.Parameters[k].Value.release());
  }
  TOutcome outcome;
  try {
    engine_->RefreshCatalog();
    sqlite3_stmt* stmt = engine_->Prepare(procedure.Sql);
    // The more bit is always set here, because the DONEPROC below ends the call.
    outcome = RunQuery(stmt, kDoneMore, kTokenDoneInProc);
    sqlite3_finalize(stmt);
  } catch (const TSqlError& e) {
    SendError(e);
    Done(kTokenDoneInProc, static_cast<uint16_t>(kDoneMore | kDoneError), 0, 0);
    outcome = TOutcome::Error;
  }
  if (outcome == TOutcome::Attention || outcome == TOutcome::Dropped) return outcome;
  // The return status is 0 on success and 1 on error.
  WriteReturnStatus(stream_.Out(), outcome == TOutcome::Ok ? 0 : 1);
  Done(kTokenDoneProc, static_cast<uint16_t>(more | (outcome == TOutcome::Ok ? 0 : kDoneError)), 0, 0);
  return outcome;
}

void TSession::WriteReturnHandle(int32_t handle) {
  TWireBuffer& out = stream_.Out();
  out.U8(kTokenReturnValue);
  out.U16(0);  // ordinal of @handle
  WriteBVarchar(out, "@handle");
  out.U8(0x01);  // output parameter
  if (tdsVersion_ >= kTds72) out.U32(0); else out.U16(0);
  out.U16(0x0001);  // nullable
  // Declares @handle as a nullable 4-byte integer (type byte 0x26 with maximum length 4), followed
  // by the value's length 4 and the handle itself.
  out.U8(0x26);
  out.U8(4);
  out.U8(4);
  out.U32(static_cast<uint32_t>(handle));
}

void TSession::HandleTransactionManager(const std::vector<uint8_t>& p) {
  size_t start = 0;
  // Skips ALL_HEADERS the same way HandleBatch does, but for every TDS version.
  if (p.size() >= 4) {
    const uint32_t headers = ReadU32(p, 0);
    if (headers >= 4 && headers <= p.size()) start = headers;
  }
  stream_.Out().Clear();
  // Fewer than 2 bytes after the headers leaves no request type to read.
  if (p.size() < start + 2) {
    SendError(TSqlError{50000, "Malformed transaction manager request."});
    Done(kTokenDone, kDoneError, 0, 0);
    EndResponse(TOutcome::Error);
    return;
  }
  const uint16_t request = ReadU16(p, start);
  try {
    switch (request) {
      case 5:  // TM_BEGIN_XACT
        // A begin inside an open transaction reports the existing transaction id again.
        if (!inTransaction_) {
          engine_->Exec("BEGIN");
          inTransaction_ = true;
          ++transactionId_;
        }
        WriteEnvChangeTransaction(stream_.Out(), kEnvBeginTran, transactionId_, 0);
        break;
      case 7:    // TM_COMMIT_XACT
      case 8: {  // TM_ROLLBACK_XACT
        // A commit or rollback with no open transaction still reports success with the last
        // transaction id.
        if (inTransaction_) {
          engine_->Exec(request == 7 ? "COMMIT" : "ROLLBACK");
          inTransaction_ = false;
        }
        WriteEnvChangeTransaction(stream_.Out(), request == 7 ? kEnvCommitTran : kEnvRollbackTran, 0,
                                  transactionId_);
        // A request to begin a new transaction at once follows the name.
        size_t at = start + 2;
        if (at < p.size()) {
          // The name length counts UTF-16 characters, so the name is skipped as 1 + 2*length
          // bytes. An empty name puts the flags byte at start+3, and its low bit begins a new
          // transaction.
          const size_t nameLength = p[at];
          at += 1 + nameLength * 2;
          if (at < p.size() && (p[at] & 0x01) != 0) {
            engine_->Exec("BEGIN");
            inTransaction_ = true;
            ++transactionId_;
            WriteEnvChangeTransaction(stream_.Out(), kEnvBeginTran, transactionId_, 0);
          }
        }
        break;
      }
      default:
        break;
    }
    Done(kTokenDone, kDoneFinal, 0, 0);
  } catch (const TSqlError& e) {
    SendError(e);
    Done(kTokenDone, kDoneError, 0, 0);
  }
  // Any error was already written as tokens above, so the response is ended normally.
  EndResponse(TOutcome::Ok);
}

}  // namespace rowspill::sampleserver
