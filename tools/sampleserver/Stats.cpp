#include "Stats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace rowspill::sampleserver {

namespace {

std::mutex gStatsMutex;
long long gLogins = 0;
long long gBatches = 0;
long long gRpcs = 0;
int gStatsFd = -1;

}  // namespace

void CountRequest(const std::string& statsFile, TRequestKind kind) {
  if (statsFile.empty()) return;
  std::lock_guard<std::mutex> lock(gStatsMutex);
  switch (kind) {
    case TRequestKind::Login: ++gLogins; break;
    case TRequestKind::Batch: ++gBatches; break;
    case TRequestKind::Rpc: ++gRpcs; break;
  }
  // One open file (a server has one --stats file) rewritten in place with
  // a single write: the totals only grow, so each text covers the one
  // before and a reader never sees a mix. Renaming a new file over it on
  // every request would make each request wait for an ext4 journal commit,
  // a cost the benchmarks would charge to the client sending the most.
  if (gStatsFd < 0) gStatsFd = ::open(statsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (gStatsFd < 0) return;
  char text[160];
  const int n = std::snprintf(text, sizeof text, "logins %lld\nbatches %lld\nrpcs %lld\nrequests %lld\n", gLogins,
                              gBatches, gRpcs, gBatches + gRpcs);
  // Best effort: a failed write leaves the last totals.
  [[maybe_unused]] const ssize_t wrote = n > 0 ? ::pwrite(gStatsFd, text, static_cast<size_t>(n), 0) : 0;
}

}  // namespace rowspill::sampleserver
