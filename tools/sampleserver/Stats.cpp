#include "Stats.h"

#include <cstdio>
#include <mutex>

namespace rowspill::sampleserver {

namespace {

std::mutex gStatsMutex;
long long gLogins = 0;
long long gBatches = 0;
long long gRpcs = 0;

}  // namespace

void CountRequest(const std::string& statsFile, TRequestKind kind) {
  if (statsFile.empty()) return;
  std::lock_guard<std::mutex> lock(gStatsMutex);
  switch (kind) {
    case TRequestKind::Login: ++gLogins; break;
    case TRequestKind::Batch: ++gBatches; break;
    case TRequestKind::Rpc: ++gRpcs; break;
  }
  // Written beside and renamed over, so a reader never sees half a file.
  const std::string temp = statsFile + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "logins %lld\nbatches %lld\nrpcs %lld\nrequests %lld\n", gLogins, gBatches, gRpcs,
               gBatches + gRpcs);
  const bool written = std::fclose(f) == 0;
  if (written) std::rename(temp.c_str(), statsFile.c_str());
}

}  // namespace rowspill::sampleserver
