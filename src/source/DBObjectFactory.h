// The database sides of the application.
//
// TDBObjectFactory (one per database side; here only the source, "MsSql")
// owns that side's logon (with its connection), dictionary and SQL executor.
// TDBConvertObjectFactory, bound to a side's connection (not owned), makes
// data readers and date-format parsers.
//
// UDBGlobalStore / UDBConvertGlobalStore hold the application's factories
// (not owned) for the length of its run; source options and the interface
// reach them there. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace rowspill {

class TDBLogon;
class TDBConnection;
class TDBDictionary;
class TSqlExecutor;
class TUniDBReader;
class TDateFormatParser;

// "Postgres" for a name containing "postgres", "MsSql" for "sql server",
// "Mysql", "Sqlite", "DBF" likewise (lower-cased comparison); any other
// name unchanged ("MsSql", "Oracle", "Access", "DB2").
std::string GetDBTypePrefix(const std::string& providerOrType);
// "SQL Server" for "MsSql", "MySQL", "PostgreSQL", "SQLite"; any other type
// is its own provider name.
std::string GetProviderName(const std::string& dbType);

class TDBObjectFactory {
 public:
  explicit TDBObjectFactory(std::string dbType);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual const std::string& GetDBType() const { return dbType_; }
  virtual TDBDictionary& GetDictionary() const { return *dictionary_; }
  virtual TDBLogon& GetLogon() const { return *logon_; }
  virtual TSqlExecutor& GetSqlExecutor() const { return *executor_; }
  TDBConnection& GetConnection() const;

  // A new connection with its provider name set from the type (login prompt
  // off).
  static std::unique_ptr<TDBConnection> NewConnection(const std::string& dbType);

 private:
  std::string dbType_;
  std::unique_ptr<TDBLogon> logon_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::unique_ptr<TSqlExecutor> executor_;
};

class TDBConvertObjectFactory {
 public:
  void SetConnection(TDBConnection* connection) { connection_ = connection; }
  TDBConnection* Connection() const { return connection_; }
  // The database type prefix of the connection's provider ("MsSql"); empty
  // without a connection.
  std::string GetDBType() const;
  // A database reader bound to the connection, fetching the configured
  // read buffer of rows per round trip (50 when out of 1..65535).
  std::unique_ptr<TUniDBReader> NewReader() const;
  // The date-format parser class of the type ("MsSql" -> TMsSqlDateFormatParser),
  // by name through the class registry.
  static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& dbType);

 private:
  TDBConnection* connection_ = nullptr;
};

// The database reader a source options object reads through: made by the
// convert factory when there is one (with the configured rows per fetch),
// otherwise bound to the database factory's connection (tests).
std::unique_ptr<TUniDBReader> NewSourceReader(TDBObjectFactory* factory, TDBConvertObjectFactory* convertFactory);

struct UDBGlobalStore {
  static TDBObjectFactory* SourceDBObjectFactory;
  static TDBObjectFactory* DestDBObjectFactory;
};

struct UDBConvertGlobalStore {
  static TDBConvertObjectFactory* SourceDBConvertObjectFactory;
  static TDBConvertObjectFactory* DestDBConvertObjectFactory;
};

// A worker of a parallel run reads through its own connection: while one of
// these lives on a thread, source options made on that thread bind to the
// given factories instead of the application's.
class TSourceFactoryScope {
 public:
  TSourceFactoryScope(TDBObjectFactory* factory, TDBConvertObjectFactory* convertFactory);
  ~TSourceFactoryScope();
  TSourceFactoryScope(const TSourceFactoryScope&) = delete;
  TSourceFactoryScope& operator=(const TSourceFactoryScope&) = delete;

 private:
  TDBObjectFactory* savedFactory_;
  TDBConvertObjectFactory* savedConvertFactory_;
};

// The source factories for the calling thread: its scope's, else the
// application's.
TDBObjectFactory* CurrentSourceDBObjectFactory();
TDBConvertObjectFactory* CurrentSourceDBConvertObjectFactory();

}  // namespace rowspill
