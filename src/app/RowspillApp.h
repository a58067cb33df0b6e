// The application classes above TApp: the conversion services, the
// database sides, the database-to-file direction and the product itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"

namespace rowspill {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;

class TConvertApp : public TApp {
 public:
  ~TConvertApp() override;
  // Raises "TConvertApp not create." when the singleton is not one.
  static TConvertApp& ConvertAppInstance();
  // TApp's run, then the singleton is released by its owner.
  void Run() override;
  virtual bool ReadsDateTimeAsIsoText() const { return false; }

  std::unique_ptr<TConvertSessionObjectFactory> SessionObjectFactory;

 protected:
  TConvertApp(std::string appName, std::vector<std::string> arguments);
  virtual void CreateSessionObjectFactory() = 0;
};

class TDBConvertApp : public TConvertApp {
 public:
  ~TDBConvertApp() override;
  // Raises "TDBConvertApp not create." when the singleton is not one.
  static TDBConvertApp& DBConvertAppInstance();

  bool RunCommandLine() override;
  std::string GetSystemInfo() override;
  virtual void CreateDBObjectFactories();
  virtual void FreeDBObjectFactories();
  virtual void GetSourceDBType();
  virtual void GetDestDBType() = 0;
  virtual bool SourceIsDest() const { return false; }

  std::string SourceDBType;
  std::string DestDBType;
  std::unique_ptr<TDBObjectFactory> SourceDBObjectFactory;
  // Shares the source factory when SourceIsDest; null in this program.
  TDBObjectFactory* DestDBObjectFactory = nullptr;
  std::unique_ptr<TDBConvertObjectFactory> SourceDBConvertObjectFactory;
  std::unique_ptr<TDBConvertObjectFactory> DestDBConvertObjectFactory;
  // "DB Type: " + type + "\r\n" + "Version: " + the server's version when
  // the side's connection is open; otherwise empty.
  std::string GetSourceDBInfo();
  std::string GetDestDBInfo();

 protected:
  TDBConvertApp(std::string appName, std::vector<std::string> arguments);

 private:
  std::unique_ptr<TDBObjectFactory> ownedDestDBObjectFactory_;
};

class TOutfeed : public TDBConvertApp {
 public:
  void RunGUI() override;
  void GetDestDBType() override { DestDBType.clear(); }

 protected:
  TOutfeed(std::string appName, std::vector<std::string> arguments);
  void CreateSessionObjectFactory() override;
};

class TRowspill : public TOutfeed {
 public:
  // Makes the singleton on the first call (arguments without the program
  // name) and returns it; later calls return the same object.
  static TRowspill& Create(const std::string& programPath, std::vector<std::string> arguments);
  // Releases the singleton (end of the run).
  static void Release();

 private:
  TRowspill(std::string appName, std::vector<std::string> arguments);
};

// Maps a short database code to its type word ("Sql" -> "MsSql", ...).
std::string MapShortDBCode(const std::string& code);

}  // namespace rowspill
