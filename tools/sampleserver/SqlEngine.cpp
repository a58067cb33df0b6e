/*
 * Wraps one in-memory SQLite connection so it can answer T-SQL in place of a SQL Server database
 * engine. The constructor attaches in-memory sys and INFORMATION_SCHEMA databases and registers
 * T-SQL built-ins as SQLite functions. UseDatabase treats each folder under the data directory as
 * a database and attaches every .sqlite file in it as a schema, with dbo first. Batch variables
 * live in an owned map of sqlite3_value pointers that Prepare binds by name into each statement.
 * RefreshCatalog refills the catalogue only when schema versions change, reusing page images that
 * a process-wide cache shares between connections, and MapError turns SQLite failures into SQL
 * Server error numbers and messages.
 */
#include "SqlEngine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <random>

#include "Catalog.h"
#include "SqlType.h"

namespace rowspill::sampleserver {
namespace fs = std::filesystem;
namespace {

// Databases every SQL Server has; they exist here even without a folder.
const char* const kSystemDatabases[] = {"master", "tempdb", "model", "msdb"};

// Casting through unsigned char keeps std::tolower defined for bytes above 127; the change is byte
// by byte, so only single-byte letters are folded.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Doubles each embedded double quote to make a SQLite identifier, e.g. a"b becomes "a""b".
std::string Quote(const std::string& name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// Doubles each embedded single quote to make a SQL string literal, e.g. O'Brien becomes
// 'O''Brien'.
std::string SqlString(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

// Gives "yyyy-mm-dd hh:mm:ss" plus `digits` fractional digits. The clock is read to microseconds,
// so digits past 6 are padded with zeros: with 045123 µs, 3 digits give ".045" and 7 give
// ".0451230".
std::string NowText(bool utc, int digits) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto frac = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm tm{};
  // The _r variants fill the caller's tm instead of a shared static, which matters because each
  // session runs on its own thread.
  if (utc) gmtime_r(&secs, &tm); else localtime_r(&secs, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  std::string r = buf;
  if (digits > 0) {
    char f[16];
    std::snprintf(f, sizeof f, "%06lld", static_cast<long long>(frac));
    r += '.';
    r += std::string(f).substr(0, static_cast<size_t>(std::min(digits, 6)));
    for (int i = 6; i < digits; ++i) r += '0';
  }
  return r;
}

// Three fractional digits here and seven in SYSDATETIME follow the precision of datetime and
// datetime2(7).
void FnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string t = NowText(false, 3);
  sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}
void FnGetUtcDate(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string t = NowText(true, 3);
  sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}
void FnSysDateTime(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string t = NowText(false, 7);
  sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}
void FnSysUtcDateTime(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string t = NowText(true, 7);
  sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}
// Makes a random version-4 UUID text. The generator is thread_local, seeded once per thread, and
// two 64-bit draws fill the 16 bytes low byte first.
void FnNewId(sqlite3_context* ctx, int, sqlite3_value**) {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  uint8_t b[16];
  for (int i = 0; i < 16; i += 8) {
    const uint64_t r = rng();
    for (int k = 0; k < 8; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  // Sets version nibble 4 and variant bits 10, as RFC 4122 requires for random UUIDs; the result
  // is 36 upper-case characters.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  sqlite3_result_text(ctx, out, 36, SQLITE_TRANSIENT);
}
// LEN ignores trailing blanks.
void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
  int n = sqlite3_value_bytes(argv[0]);
  while (n > 0 && p[n - 1] == ' ') --n;
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "héllo  " is 8 bytes, the
  // trim leaves 6, and one continuation byte leaves 5.
  int chars = 0;
  for (int i = 0; i < n; ++i) chars += (p[i] & 0xC0) != 0x80 ? 1 : 0;
  sqlite3_result_int(ctx, chars);
}
// Returns SQLite's byte count. For text this is its UTF-8 length, and numbers are measured by
// their text form.
void FnDataLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
}
// The user data is the engine registered in the constructor, read at call time, so a USE shows in
// the next DB_NAME().
void FnDbName(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* engine = static_cast<const TSqlEngine*>(sqlite3_user_data(ctx));
  const std::string& name = engine->CurrentDatabase();
  sqlite3_result_text(ctx, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}
void FnLogin(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string& name = static_cast<const TSqlEngine*>(sqlite3_user_data(ctx))->Login();
  sqlite3_result_text(ctx, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}
void FnApp(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string& name = static_cast<const TSqlEngine*>(sqlite3_user_data(ctx))->App();
  sqlite3_result_text(ctx, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}
// The user data is a static char array that outlives the connection, so SQLITE_STATIC lets SQLite
// use it without copying.
void FnConstText(sqlite3_context* ctx, int, sqlite3_value**) {
  const char* text = static_cast<const char*>(sqlite3_user_data(ctx));
  sqlite3_result_text(ctx, text, -1, SQLITE_STATIC);
}

}  // namespace

// NOMUTEX because one session thread uses the connection. A failed open surfaces as error 17.
TSqlEngine::TSqlEngine(std::string dataDir) : dataDir_(std::move(dataDir)) {
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    throw TSqlError{17, "SQL Server does not exist or access denied."};
  }
  // Waits up to 10 s on a locked attached file before SQLITE_BUSY, which MapError reports as 1222.
  sqlite3_busy_timeout(db_, 10000);
  // Each schema file, each external alias, and sys and INFORMATION_SCHEMA each take one attachment
  // slot. 125 is SQLite's highest compile-time allowance.
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 125);
  // Attached under these names, so sys.tables or INFORMATION_SCHEMA.COLUMNS resolve as ordinary
  // schema-qualified tables.
  Exec("ATTACH DATABASE ':memory:' AS sys");
  Exec("ATTACH DATABASE ':memory:' AS INFORMATION_SCHEMA");
  CreateCatalogTables(db_);
  // Only LEN and DATALENGTH are marked deterministic. The clock and NEWID functions must be called
  // anew each time instead of being factored out by the planner.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db_, "getdate", 0, SQLITE_UTF8, nullptr, FnGetDate, nullptr, nullptr);
  sqlite3_create_function(db_, "getutcdate", 0, SQLITE_UTF8, nullptr, FnGetUtcDate, nullptr, nullptr);
  sqlite3_create_function(db_, "sysdatetime", 0, SQLITE_UTF8, nullptr, FnSysDateTime, nullptr, nullptr);
  sqlite3_create_function(db_, "sysutcdatetime", 0, SQLITE_UTF8, nullptr, FnSysUtcDateTime, nullptr, nullptr);
  sqlite3_create_function(db_, "newid", 0, SQLITE_UTF8, nullptr, FnNewId, nullptr, nullptr);
  sqlite3_create_function(db_, "len", 1, flags, nullptr, FnLen, nullptr, nullptr);
  sqlite3_create_function(db_, "datalength", 1, flags, nullptr, FnDataLength, nullptr, nullptr);
  // Passing `this` lets these functions read engine state; the destructor closes db_, so the
  // engine outlives every call.
  sqlite3_create_function(db_, "db_name", 0, SQLITE_UTF8, this, FnDbName, nullptr, nullptr);
  sqlite3_create_function(db_, "suser_sname", 0, SQLITE_UTF8, this, FnLogin, nullptr, nullptr);
  sqlite3_create_function(db_, "suser_name", 0, SQLITE_UTF8, this, FnLogin, nullptr, nullptr);
  sqlite3_create_function(db_, "app_name", 0, SQLITE_UTF8, this, FnApp, nullptr, nullptr);
  static const char kDbo[] = "dbo";
  sqlite3_create_function(db_, "schema_name", 0, SQLITE_UTF8, const_cast<char*>(kDbo), FnConstText, nullptr, nullptr);
  sqlite3_create_function(db_, "user_name", 0, SQLITE_UTF8, const_cast<char*>(kDbo), FnConstText, nullptr, nullptr);
  static const char kHost[] = "localhost";
  sqlite3_create_function(db_, "host_name", 0, SQLITE_UTF8, const_cast<char*>(kHost), FnConstText, nullptr, nullptr);
}

// Frees the owned variable values before the connection closes. close_v2 defers the close while
// any statement is still unfinalized.
TSqlEngine::~TSqlEngine() {
  ClearVariables();
  sqlite3_close_v2(db_);
}

// Runs every statement in `sql`, frees SQLite's message, and then throws it mapped to a TSqlError.
void TSqlEngine::Exec(const std::string& sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw MapError(rc, msg);
  }
}

// The four system names come first in fixed order, then folder names in byte order, skipping
// folders that match a system name in any case: folders Sales, tempdb and archive give master,
// tempdb, model, msdb, Sales, archive. A missing data directory only sets `ec`, so just the system
// names come back.
std::vector<std::string> TSqlEngine::Databases() const {
  std::vector<std::string> names(std::begin(kSystemDatabases), std::end(kSystemDatabases));
  std::vector<std::string> user;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dataDir_, ec)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    bool system = false;
    for (const auto& s : names) system = system || Lower(s) == Lower(name);
    if (!system) user.push_back(name);
  }
  std::sort(user.begin(), user.end());
  names.insert(names.end(), user.begin(), user.end());
  return names;
}

// Matches without regard to case and returns the stored spelling, or empty when absent. Each call
// rescans the directory.
std::string TSqlEngine::FindDatabase(const std::string& name) const {
  for (const auto& d : Databases()) {
    if (Lower(d) == Lower(name)) return d;
  }
  return "";
}

void TSqlEngine::DetachAll() {
  for (const auto& s : schemas_) Exec("DETACH DATABASE " + Quote(s));
  for (const auto& s : external_) Exec("DETACH DATABASE " + Quote(s));
  schemas_.clear();
  external_.clear();
}

// The 911 check comes before DetachAll, so a failed USE leaves the current database attached. A
// system database without a folder attaches no schemas, because the iterator error is only
// recorded in `ec`.
std::string TSqlEngine::UseDatabase(const std::string& name) {
  const std::string stored = FindDatabase(name);
  if (stored.empty()) {
    throw TSqlError{911, "Database '" + name + "' does not exist. Make sure that the name is entered correctly."};
  }
  DetachAll();
  ForgetSchema();
  current_ = stored;
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(dataDir_) / stored, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".sqlite") {
      files.push_back(entry.path().stem().string());
    }
  }
  // dbo first: unqualified names resolve in attachment order, as they
  // resolve to the default schema on SQL Server.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    // dbo sorts ahead of everything in any case; the rest go in byte order.
    // {"sales","DBO","audit"} gives DBO, audit, sales.
    if (Lower(a) == "dbo" || Lower(b) == "dbo") return Lower(a) == "dbo" && Lower(b) != "dbo";
    return a < b;
  });
  for (const auto& schema : files) {
    const std::string path = (fs::path(dataDir_) / stored / (schema + ".sqlite")).string();
    // The path goes in as a string literal and the schema as a quoted identifier, so the schema
    // name becomes its attachment name.
    Exec("ATTACH DATABASE " + SqlString(path) + " AS " + Quote(schema));
    schemas_.push_back(schema);
  }
  return stored;
}

// An alias already attached (any case) is a no-op, and an unknown database is skipped silently.
void TSqlEngine::AttachExternal(const TExternalSchema& ext) {
  for (const auto& a : external_) {
    if (Lower(a) == Lower(ext.Alias)) return;
  }
  const std::string db = FindDatabase(ext.Database);
  if (db.empty()) return;
  // Only a schema file that exists in that database's folder is attached,
  // so a name from a client can never reach a file elsewhere.
  std::error_code ec;
  // The schema is compared against real file stems in any case, and the attached path is the one
  // found on disk.
  for (const auto& entry : fs::directory_iterator(fs::path(dataDir_) / db, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".sqlite") continue;
    if (Lower(entry.path().stem().string()) != Lower(ext.Schema)) continue;
    Exec("ATTACH DATABASE " + SqlString(entry.path().string()) + " AS " + Quote(ext.Alias));
    external_.push_back(ext.Alias);
    return;
  }
  // Left unattached: the statement then fails with "Invalid object name".
}

// Builds a map from each lower-cased column name to (declared type, is-character) over every table
// and view of every schema. When one name has differing declarations its type becomes empty, and
// it counts as text only if every occurrence is character: nvarchar(50) in one table and
// varchar(20) in another give ("", true).
void TSqlEngine::LearnColumns() {
  columns_.clear();
  for (const auto& schema : schemas_) {
    sqlite3_stmt* tables = nullptr;
    const std::string sql = "SELECT name FROM " + Quote(schema) + ".sqlite_master WHERE type IN ('table','view')";
    // A schema whose sqlite_master can't be read adds no columns.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &tables, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(tables) == SQLITE_ROW) {
      const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
      sqlite3_stmt* cols = nullptr;
      const std::string info = "PRAGMA " + Quote(schema) + ".table_info(" + Quote(table) + ")";
      if (sqlite3_prepare_v2(db_, info.c_str(), -1, &cols, nullptr) != SQLITE_OK) continue;
      while (sqlite3_step(cols) == SQLITE_ROW) {
        const std::string column = Lower(reinterpret_cast<const char*>(sqlite3_column_text(cols, 1)));
        const auto* declared = sqlite3_column_text(cols, 2);
        TSqlType type;
        const bool known = declared != nullptr && ParseSqlType(reinterpret_cast<const char*>(declared), type);
        const std::string text = known ? type.Declaration() : std::string();
        const bool isText = known && type.IsCharacter();
        auto it = columns_.find(column);
        if (it == columns_.end()) {
          columns_[column] = {text, isText};
        } else {
          if (it->second.first != text) it->second.first.clear();
          it->second.second = it->second.second && isText;
        }
      }
      sqlite3_finalize(cols);
    }
    sqlite3_finalize(tables);
  }
  // From here the map stays cached; IsTextColumn and ColumnType only learn on first use.
  columnsKnown_ = true;
}

bool TSqlEngine::IsTextColumn(const std::string& name) {
  if (!columnsKnown_) LearnColumns();
  const auto it = columns_.find(Lower(name));
  return it != columns_.end() && it->second.second;
}

std::string TSqlEngine::ColumnType(const std::string& name) {
  if (!columnsKnown_) LearnColumns();
  const auto it = columns_.find(Lower(name));
  return it == columns_.end() ? std::string() : it->second.first;
}

namespace {

// The catalogue as SQLite pages, shared by every connection whose current
// database declares exactly the same objects. A real server keeps its
// catalogue; filling ours anew on each connection's first catalogue query
// cost several milliseconds of every such query, which no client of a real
// server pays.
struct TCatalogImage {
  // Serialized page images of the attached sys and INFORMATION_SCHEMA databases.
  std::string Sys;
  std::string InformationSchema;
};

// A least-recently-used list of at most kKept images behind a mutex, since session threads share
// it. shared_ptr keeps an image alive for a caller after eviction.
class TCatalogImages {
 public:
  std::shared_ptr<const TCatalogImage> Find(const std::string& key) {
    std::lock_guard lock(mutex_);
    for (auto it = images_.begin(); it != images_.end(); ++it) {
      if (it->first != key) continue;
      // Most recently used first, so the oldest is the one that goes.
      images_.splice(images_.begin(), images_, it);
      return images_.front().second;
    }
    return nullptr;
  }
  // Doesn't look for an existing key. A second Keep of the same key adds a newer entry in front,
  // which Find reaches first.
  void Keep(const std::string& key, std::shared_ptr<const TCatalogImage> image) {
    std::lock_guard lock(mutex_);
    images_.emplace_front(key, std::move(image));
    if (images_.size() > kKept) images_.pop_back();
  }

 private:
  static constexpr size_t kKept = 16;
  std::mutex mutex_;
  std::list<std::pair<std::string, std::shared_ptr<const TCatalogImage>>> images_;
};

// A function-local static, so the language runs its construction once, even when several threads
// reach it first together.
TCatalogImages& CatalogImages() {
  static TCatalogImages images;
  return images;
}

// With flags 0 SQLite returns its own copy, which is freed after copying into the string. A null
// result gives an empty string, which callers take as failure.
std::string Serialize(sqlite3* db, const char* schema) {
  sqlite3_int64 size = 0;
  unsigned char* data = sqlite3_serialize(db, schema, &size, 0);
  if (data == nullptr) return {};
  std::string image(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  sqlite3_free(data);
  return image;
}

// The copy must come from sqlite3_malloc64, because FREEONCLOSE makes SQLite release it with
// sqlite3_free.
bool Deserialize(sqlite3* db, const char* schema, const std::string& image) {
  if (image.empty()) return false;
  auto* data = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  if (data == nullptr) return false;
  std::memcpy(data, image.data(), image.size());
  // SQLite owns the copy from here on, also when it refuses it; resizeable,
  // since a later fill writes to it.
  const auto size = static_cast<sqlite3_int64>(image.size());
  return sqlite3_deserialize(db, schema, data, size, size,
                             SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK;
}

}  // namespace

// Returns empty when any schema's sqlite_master can't be prepared or read to the end, and the
// caller then skips the shared cache. ORDER BY rowid keeps the text the same for identical
// catalogues; a NULL column (an auto-index has no sql) adds just the field mark.
std::string TSqlEngine::DeclaredObjects(const std::string& place) {
  // Everything the catalogue is made of: the database and its neighbours
  // (`place`), and every declaration of each schema (tables, views,
  // indexes; columns, types and defaults are in their text).
  // Separators no name or declaration holds, so two different catalogues
  // never make the same text.
  constexpr char kSchemaMark = '\x1e', kFieldMark = '\x1f';
  std::string key = place;
  for (const auto& schema : schemas_) {
    key += kSchemaMark + schema;
    sqlite3_stmt* master = nullptr;
    const std::string sql = "SELECT type, name, tbl_name, sql FROM " + Quote(schema) + ".sqlite_master ORDER BY rowid";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &master, nullptr) != SQLITE_OK) return {};
    int rc;
    while ((rc = sqlite3_step(master)) == SQLITE_ROW) {
      for (int i = 0; i < 4; ++i) {
        const auto* text = sqlite3_column_text(master, i);
        key += kFieldMark;
        if (text != nullptr) key += reinterpret_cast<const char*>(text);
      }
    }
    sqlite3_finalize(master);
    if (rc != SQLITE_DONE) return {};
  }
  return key;
}

// Uses two keys. The cheap `key` (current database, database list and each schema's
// schema_version, e.g. "Sales|master|tempdb|model|msdb|Sales|dbo=3|hr=1") tells whether anything
// changed since the last fill. The costly `declared` text names the catalogue's content and
// indexes the cache shared across connections.
void TSqlEngine::RefreshCatalog() {
  const std::vector<std::string> databases = Databases();
  // The database and its neighbours, the first part of both keys.
  std::string place = current_;
  for (const auto& d : databases) place += "|" + d;
  std::string key = place;
  for (const auto& schema : schemas_) {
    key += "|" + schema + "=";
    sqlite3_stmt* version = nullptr;
    const std::string sql = "PRAGMA " + Quote(schema) + ".schema_version";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &version, nullptr) == SQLITE_OK &&
        sqlite3_step(version) == SQLITE_ROW)
      key += std::to_string(sqlite3_column_int64(version, 0));
    else
      key += "?";  // unknown: fill every time
    sqlite3_finalize(version);
  }
  // Skips work only when nothing changed and every schema version was read; a "?" forces a refill
  // on each call.
  if (key == catalogKey_ && key.find('?') == std::string::npos) return;
  const std::string declared = DeclaredObjects(place);
  if (!declared.empty()) {
    if (auto image = CatalogImages().Find(declared)) {
      // Both images must load. If only sys loads, the fill below overwrites it.
      if (Deserialize(db_, "sys", image->Sys) && Deserialize(db_, "INFORMATION_SCHEMA", image->InformationSchema)) {
        catalogKey_ = key;
        return;
      }
    }
  }
  // Cleared first, so if FillCatalog doesn't return normally the next call refills instead of
  // trusting a partial catalogue.
  catalogKey_.clear();
  FillCatalog(db_, current_, schemas_, databases);
  catalogKey_ = key;
  // Without a declared-objects key, the fill can't be shared.
  if (declared.empty()) return;
  auto image = std::make_shared<TCatalogImage>();
  image->Sys = Serialize(db_, "sys");
  image->InformationSchema = Serialize(db_, "INFORMATION_SCHEMA");
  // Cached only when both images serialized, so a later Find never returns half an image.
  if (!image->Sys.empty() && !image->InformationSchema.empty()) CatalogImages().Keep(declared, std::move(image));
}

TSqlError TSqlEngine::LastError() const { return MapError(sqlite3_errcode(db_), sqlite3_errmsg(db_)); }

// Matches SQLite's English message text in the order below; the first match wins and rc is checked
// last. E.g. "no such column: o.Total" gives 207 "Invalid column name 'Total'." and 'near "FORM":
// syntax error' gives 102 "Incorrect syntax near 'FORM'.".
TSqlError TSqlEngine::MapError(int rc, const std::string& message) const {
  // Text after the first occurrence of `prefix`, or empty when it is absent.
  auto after = [&](const std::string& prefix) -> std::string {
    const size_t at = message.find(prefix);
    return at == std::string::npos ? std::string() : message.substr(at + prefix.size());
  };
  if (message.find("no such table: ") != std::string::npos) {
    std::string name = after("no such table: ");
    // "dbo.Orders" keeps its schema, as SQL Server's message does.
    return TSqlError{208, "Invalid object name '" + name + "'."};
  }
  if (message.find("no such column: ") != std::string::npos) {
    std::string name = after("no such column: ");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    return TSqlError{207, "Invalid column name '" + name + "'."};
  }
  if (message.find("syntax error") != std::string::npos) {
    std::string near = after("near \"");
    const size_t q = near.find('"');
    if (q != std::string::npos) near = near.substr(0, q);
    if (near.empty()) return TSqlError{102, "Incorrect syntax near the end of the statement."};
    return TSqlError{102, "Incorrect syntax near '" + near + "'."};
  }
  if (message.find("incomplete input") != std::string::npos) {
    return TSqlError{102, "Incorrect syntax near the end of the statement."};
  }
  if (message.find("no such function: ") != std::string::npos) {
    return TSqlError{195, "'" + after("no such function: ") + "' is not a recognized built-in function name."};
  }
  if (message.find("already exists") != std::string::npos) {
    // Takes the word after "table ", so "table Orders already exists" names Orders.
    std::string name = after("table ");
    const size_t sp = name.find(' ');
    if (sp != std::string::npos) name = name.substr(0, sp);
    return TSqlError{2714, "There is already an object named '" + name + "' in the database."};
  }
  if (message.find("UNIQUE constraint failed") != std::string::npos) {
    return TSqlError{2627, "Violation of PRIMARY KEY or UNIQUE KEY constraint. Cannot insert duplicate key. (" + message + ")", 14};
  }
  if (message.find("NOT NULL constraint failed: ") != std::string::npos) {
    return TSqlError{515, "Cannot insert the value NULL into column '" + after("NOT NULL constraint failed: ") +
                              "'; column does not allow nulls. INSERT fails."};
  }
  if (message.find("ambiguous column name: ") != std::string::npos) {
    return TSqlError{209, "Ambiguous column name '" + after("ambiguous column name: ") + "'."};
  }
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    return TSqlError{1222, "Lock request time out period exceeded.", 16};
  }
  if (rc == SQLITE_READONLY) {
    return TSqlError{3906, "Failed to update database because the database is read-only."};
  }
  // Anything unrecognised keeps SQLite's message under the user-error number 50000.
  return TSqlError{50000, "SQLite: " + message};
}

// Compiles only the first statement of `sql`. Empty or comment-only text also leaves `stmt` null
// and is thrown. The caller owns the returned statement and must finalize it.
sqlite3_stmt* TSqlEngine::Prepare(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK || stmt == nullptr) {
    sqlite3_finalize(stmt);
    throw LastError();
  }
  try {
    BindVariables(stmt);
  } catch (...) {
    sqlite3_finalize(stmt);
    throw;
  }
  return stmt;
}

// Binds each named parameter such as @id from variables_. Lookup uses the upper-cased raw name,
// prefix included, so variables must be stored under upper-case keys. Nameless ? parameters and
// variables with a null value stay unbound, which SQLite reads as NULL.
void TSqlEngine::BindVariables(sqlite3_stmt* stmt) {
  const int n = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= n; ++i) {
    const char* raw = sqlite3_bind_parameter_name(stmt, i);
    if (raw == nullptr) continue;
    std::string name = raw;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = variables_.find(name);
    if (it == variables_.end()) {
      throw TSqlError{137, "Must declare the scalar variable \"" + std::string(raw) + "\"."};
    }
    if (it->second.Value != nullptr) sqlite3_bind_value(stmt, i, it->second.Value);
  }
}

// A duplicate name throws 134. InitSql is evaluated with the variables already declared, so
// DECLARE @b int = @a + 1 sees @a; no initializer stores null, meaning SQL NULL.
void TSqlEngine::Declare(const TVariableDecl& decl) {
  if (variables_.count(decl.Name) != 0) {
    throw TSqlError{134, "The variable name '" + decl.Name + "' has already been declared. Variable names must be unique within a query batch or stored procedure."};
  }
  sqlite3_value* init = decl.InitSql.empty() ? nullptr : Evaluate(decl.InitSql);
  variables_[decl.Name] = TVariable{decl.Type, init};
}

// Takes ownership of `value` and frees it even when the name is unknown, so the caller never frees
// it.
void TSqlEngine::SetVariable(const std::string& name, sqlite3_value* value) {
  auto it = variables_.find(name);
  if (it == variables_.end()) {
    sqlite3_value_free(value);
    throw TSqlError{137, "Must declare the scalar variable \"" + name + "\"."};
  }
  sqlite3_value_free(it->second.Value);
  it->second.Value = value;
}

// Unlike Declare, replaces an existing entry without error, freeing the old value first.
void TSqlEngine::DefineParameter(const std::string& name, const std::string& type, sqlite3_value* value) {
  auto it = variables_.find(name);
  if (it != variables_.end()) sqlite3_value_free(it->second.Value);
  variables_[name] = TVariable{type, value};
}

std::string TSqlEngine::VariableType(const std::string& name) const {
  const auto it = variables_.find(name);
  return it == variables_.end() ? std::string() : it->second.Type;
}

void TSqlEngine::ClearVariables() {
  for (auto& [name, v] : variables_) sqlite3_value_free(v.Value);
  variables_.clear();
}

// Wraps the expression in SELECT and returns a duplicate, because the column value dies at
// finalize. The caller owns the result and frees it with sqlite3_value_free.
sqlite3_value* TSqlEngine::Evaluate(const std::string& exprSql) {
  sqlite3_stmt* stmt = Prepare("SELECT " + exprSql);
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) {
    // The error is read before finalize, while the connection still holds the failing step's code
    // and message.
    TSqlError e = LastError();
    sqlite3_finalize(stmt);
    throw e;
  }
  sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(stmt, 0));
  sqlite3_finalize(stmt);
  return v;
}

}  // namespace rowspill::sampleserver
