/*
 * Parses sampleserver's command line into a TServerOptions. It starts from the struct's defaults
 * and applies each option in order, so a repeated option overwrites the earlier value, except
 * --login, which adds to the list. Any bad or unknown argument goes to Fail, which prints the
 * problem and the usage text and exits with status 2. --help prints the usage and exits 0. The
 * data folder is required and must exist when parsing ends.
 */
#include "ServerOptions.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace rowspill::sampleserver {
namespace {

const char* const kUsage =
    R"(Usage: sampleserver --listen HOST:PORT --data DIR [--login USER:PASSWORD]... [options]

A SQL Server (TDS 7.1-7.4) endpoint whose storage and query engine is SQLite.

  --listen HOST:PORT      address to listen on (default 127.0.0.1:1433); PORT 0
                          picks a free port. When ready, one line
                          "listening on HOST:PORT" is printed to standard output.
  --data DIR              data folder: one sub-folder per database, one SQLite
                          file per schema in it (DIR/Sales/dbo.sqlite is schema
                          dbo of database Sales). Columns are declared with SQL
                          Server type names (int, nvarchar(50), decimal(18,2),
                          varchar(max) written as varchar(-1) or 'varchar(max)').
  --login USER:PASSWORD   accept this SQL Server login (repeatable). Without
                          any, every login is refused.
  --verbose               log every batch and RPC to standard error.
  --stats FILE            keep the server's totals of logins, SQL batches and
                          RPC requests in FILE ("logins N", "batches N",
                          "rpcs N", "requests N"), rewritten after each one.
  --help                  show this text.

Fault injection (for reliability tests):
  --drop-after-rows N     close the connection, without a word, after sending N
                          rows of any result set.
  --stall-after-rows N    stop answering, without closing the connection, after
                          sending N rows of any result set (a frozen server).
  --delay-per-packet MS   wait MS milliseconds before sending each packet.
  --refuse-logins         refuse every login with error 18456, even valid ones.

The server runs until SIGTERM or SIGINT, then exits with status 0.
)";

// Never returns: writes to standard error, then exits the process with status 2.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "sampleserver: " << message << "\n\n" << kUsage;
  std::exit(2);
}

// Accepts only a whole decimal number that fits T and is not negative. For a uint16_t port, both
// '12ab' (trailing characters) and '70000' (out of range) fail.
template <typename T>
T Number(const std::string& option, const std::string& text) {
  T v{};
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v < 0) {
    Fail("bad number for " + option + ": " + text);
  }
  return v;
}

}  // namespace

TServerOptions ParseServerOptions(int argc, char** argv) {
  TServerOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and advances i past it. A missing value
    // fails.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("missing value for " + arg);
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--listen") {
      const std::string v = value();
      // The last colon splits host from port, so an IPv6 literal such as [::1]:1433 keeps its
      // inner colons; the brackets are then stripped, leaving ::1. An empty host fails.
      const size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0) Fail("--listen needs HOST:PORT");
      o.Host = v.substr(0, colon);
      if (o.Host.size() > 2 && o.Host.front() == '[' && o.Host.back() == ']') o.Host = o.Host.substr(1, o.Host.size() - 2);
      o.Port = Number<uint16_t>("--listen", v.substr(colon + 1));
    } else if (arg == "--data") {
      o.DataDir = value();
    } else if (arg == "--login") {
      const std::string v = value();
      // The first colon splits user from password, so the password may contain colons: sa:a:b
      // gives user sa and password a:b. An empty user fails; an empty password is allowed.
      const size_t colon = v.find(':');
      if (colon == std::string::npos || colon == 0) Fail("--login needs USER:PASSWORD");
      o.Logins.emplace_back(v.substr(0, colon), v.substr(colon + 1));
    } else if (arg == "--drop-after-rows") {
      o.DropAfterRows = Number<int64_t>(arg, value());
    } else if (arg == "--stall-after-rows") {
      o.StallAfterRows = Number<int64_t>(arg, value());
    } else if (arg == "--delay-per-packet") {
      o.DelayPerPacketMs = Number<int>(arg, value());
    } else if (arg == "--refuse-logins") {
      o.RefuseLogins = true;
    } else if (arg == "--verbose") {
      o.Verbose = true;
    } else if (arg == "--stats") {
      o.StatsFile = value();
    } else {
      Fail("unknown option " + arg);
    }
  }
  if (o.DataDir.empty()) Fail("--data DIR is required");
  std::error_code ec;
  // A folder that is missing and a check that fails are both reported as a folder that does not
  // exist.
  if (!std::filesystem::is_directory(o.DataDir, ec)) Fail("data folder does not exist: " + o.DataDir);
  return o;
}

}  // namespace rowspill::sampleserver
