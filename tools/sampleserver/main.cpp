// sampleserver: a SQL Server endpoint over SQLite for tests, benchmarks and
// the demo. See ServerOptions.cpp (or --help) for the command line.
#include <signal.h>

#include <cstdio>
#include <iostream>

#include "Server.h"
#include "ServerOptions.h"

namespace {

rowspill::sampleserver::TServer* gServer = nullptr;

void OnSignal(int) {
  if (gServer != nullptr) gServer->Stop();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rowspill::sampleserver;
  const TServerOptions options = ParseServerOptions(argc, argv);
  try {
    TServer server(options);
    const uint16_t port = server.Listen();
    gServer = &server;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    std::cout << "listening on " << options.Host << ":" << port << std::endl;
    server.Run();
    gServer = nullptr;
  } catch (const std::exception& e) {
    std::cerr << "sampleserver: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
