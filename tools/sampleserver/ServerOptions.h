// Command-line options of sampleserver, including the fault-injection
// switches used by reliability tests. Plain value type.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rowspill::sampleserver {

struct TServerOptions {
  std::string Host = "127.0.0.1";
  uint16_t Port = 1433;
  std::string DataDir;
  std::vector<std::pair<std::string, std::string>> Logins;  // user, password
  // Fault injection.
  int64_t DropAfterRows = 0;  // close the connection after this many rows of a result (0: never)
  int64_t StallAfterRows = 0;  // stop answering after this many rows of a result (0: never)
  int DelayPerPacketMs = 0;   // sleep before sending each packet
  bool RefuseLogins = false;  // every login fails with error 18456
  bool Verbose = false;       // log each batch to standard error
  std::string StatsFile;      // request totals rewritten here after each request (empty: none)
};

// Parses argv. On --help prints usage and exits 0; on a bad argument prints
// the problem and usage to standard error and exits 2.
TServerOptions ParseServerOptions(int argc, char** argv);

}  // namespace rowspill::sampleserver
