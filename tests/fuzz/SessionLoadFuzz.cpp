// libFuzzer target for loading session files the way a headless run does:
// arbitrary bytes as a session file of each kind (the first byte picks the
// extension), made and loaded by the session object factory with every
// class registered and a logon to the sample server, then saved and loaded
// again. Errors with a message are the expected answer to broken input;
// crashes, sanitizer reports and hangs are what this looks for.
// Built and run by scripts/fuzz-session.sh, which starts the sample server
// and passes its port in ROWSPILL_FUZZ_PORT.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/OutfeedSessionObjectFactory.h"
#include "base/StringList.h"
#include "model/ClassRegistry.h"
#include "model/ConvertSession.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"

namespace {

using namespace rowspill;

struct TFuzzWorld {
  TDBObjectFactory db{"MsSql"};
  TDBConvertObjectFactory convert;
  TOutfeedSessionObjectFactory factory;
  std::string folder;

  TFuzzWorld() {
    RegisterClasses();
    convert.SetConnection(&db.GetConnection());
    UDBGlobalStore::SourceDBObjectFactory = &db;
    UDBConvertGlobalStore::SourceDBConvertObjectFactory = &convert;
    const char* port = std::getenv("ROWSPILL_FUZZ_PORT");
    if (port && *port) {
      db.GetLogon().LogonByCmdLine(TStringList{"server=127.0.0.1", std::string("port=") + port, "database=Demo",
                                               "username=demo", "password=demo", "auth=server"});
    }
    folder = "/tmp/rowspill-session-fuzz-" + std::to_string(getpid()) + "/";
    std::string cmd = "mkdir -p " + folder;
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzWorld world;
  static const char* const exts[] = {".uld", ".ulq", ".uls", ".ula"};
  if (size == 0) return 0;
  const std::string path = world.folder + "s" + exts[data[0] % 4];
  WriteFile(path, data + 1, size - 1);
  try {
    std::unique_ptr<TConvertSession> session = world.factory.NewSession(path);
    (void)session->ItemCount();
    const std::string again = world.folder + "again" + exts[data[0] % 4];
    session->SaveModels(again);
    std::unique_ptr<TConvertSession> reloaded = world.factory.NewSession(again);
    (void)reloaded->ItemCount();
  } catch (const std::exception&) {
    // A broken session is refused with a message: the expected outcome.
  }
  return 0;
}
