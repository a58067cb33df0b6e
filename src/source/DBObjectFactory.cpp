/*
 * Holds the application's source and destination factory pointers, plus a per-thread override that
 * worker threads install through TSourceFactoryScope; the Current* functions pick the override
 * when set, else the global. TDBObjectFactory builds one logon and hands its connection to the
 * dictionary and SQL executor it creates. Readers come from the convert factory when one is given,
 * otherwise they are bound straight to the database factory's connection.
 */
#include "source/DBObjectFactory.h"

#include "base/StrUtils.h"
#include "dialects/DBHelper.h"
#include "model/ClassRegistry.h"
#include "parsing/DateFormatParser.h"
#include "services/AppConfig.h"
#include "source/DBConnection.h"
#include "source/DBDictionary.h"
#include "source/DBLogon.h"
#include "source/DBReader.h"
#include "source/SqlExecutor.h"

namespace rowspill {

TDBObjectFactory* UDBGlobalStore::SourceDBObjectFactory = nullptr;
TDBObjectFactory* UDBGlobalStore::DestDBObjectFactory = nullptr;
TDBConvertObjectFactory* UDBConvertGlobalStore::SourceDBConvertObjectFactory = nullptr;
TDBConvertObjectFactory* UDBConvertGlobalStore::DestDBConvertObjectFactory = nullptr;

namespace {
// Null on every thread until a scope sets it, so lookups fall back to the UDBGlobalStore /
// UDBConvertGlobalStore pointers.
thread_local TDBObjectFactory* scopedFactory = nullptr;
thread_local TDBConvertObjectFactory* scopedConvertFactory = nullptr;
}  // namespace

// The previous values are saved and restored in the destructor, so nested scopes unwind in reverse
// order and the outer scope's factories come back.
TSourceFactoryScope::TSourceFactoryScope(TDBObjectFactory* factory, TDBConvertObjectFactory* convertFactory)
    : savedFactory_(scopedFactory), savedConvertFactory_(scopedConvertFactory) {
  scopedFactory = factory;
  scopedConvertFactory = convertFactory;
}

TSourceFactoryScope::~TSourceFactoryScope() {
  scopedFactory = savedFactory_;
  scopedConvertFactory = savedConvertFactory_;
}

TDBObjectFactory* CurrentSourceDBObjectFactory() {
  return scopedFactory ? scopedFactory : UDBGlobalStore::SourceDBObjectFactory;
}

TDBConvertObjectFactory* CurrentSourceDBConvertObjectFactory() {
  return scopedConvertFactory ? scopedConvertFactory : UDBConvertGlobalStore::SourceDBConvertObjectFactory;
}

std::string GetDBTypePrefix(const std::string& providerOrType) { return DBTypePrefix(providerOrType); }

std::string GetProviderName(const std::string& dbType) {
  if (dbType == "MsSql") return "SQL Server";
  if (dbType == "Mysql") return "MySQL";
  if (dbType == "Postgres") return "PostgreSQL";
  if (dbType == "Sqlite") return "SQLite";
  return dbType;
}

TDBObjectFactory::TDBObjectFactory(std::string dbType) : dbType_(std::move(dbType)) {
  // The logon is made first because the dictionary and the executor are given a pointer to its
  // connection.
  logon_ = std::make_unique<TDBLogon>(dbType_);
  dictionary_ = NewDBDictionary(&logon_->Connection());
  executor_ = std::make_unique<TUniSqlExecutor>(&logon_->Connection());
}

TDBObjectFactory::~TDBObjectFactory() {
  // Reset in reverse of construction: the executor and dictionary point at the logon's connection,
  // so they must go before the logon does.
  executor_.reset();
  dictionary_.reset();
  logon_.reset();
}

TDBConnection& TDBObjectFactory::GetConnection() const { return logon_->Connection(); }

std::unique_ptr<TDBConnection> TDBObjectFactory::NewConnection(const std::string& dbType) {
  auto c = std::make_unique<TDBConnection>();
  // The type is reduced to its prefix before the mapping, e.g. "MsSql" gives "MsSql", which maps
  // to "SQL Server".
  c->ProviderName = GetProviderName(GetDBTypePrefix(dbType));
  c->LoginPrompt = false;
  return c;
}

std::string TDBConvertObjectFactory::GetDBType() const {
  return connection_ ? GetDBTypePrefix(connection_->ProviderName) : std::string();
}

std::unique_ptr<TUniDBReader> TDBConvertObjectFactory::NewReader() const {
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(connection_);
  reader->SetFetchRows(EffectiveReadBuffer(AppConfig().ReadBuffer));
  return reader;
}

std::unique_ptr<TUniDBReader> NewSourceReader(TDBObjectFactory* factory, TDBConvertObjectFactory* convertFactory) {
  // With no convert factory and a null factory, the reader has no connection.
  if (convertFactory != nullptr) return convertFactory->NewReader();
  auto reader = std::make_unique<TUniDBReader>();
  if (factory != nullptr) reader->SetConnection(&factory->GetConnection());
  return reader;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(
    const std::string& dbType) {
  return TRttiUtil::CreateByBaseName<TDateFormatParser>(GetDBTypePrefix(dbType) + "DateFormatParser",
                                                        "TDateFormatParser");
}

}  // namespace rowspill
