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
std::string gStatsName;

}  // namespace

void CountRequest(const std::string& statsFile, TRequestKind kind) {
  if (statsFile.empty()) return;
  std::lock_guard<std::mutex> lock(gStatsMutex);
  switch (kind) {
    case TRequestKind::Login: ++gLogins; break;
    case TRequestKind::Batch: ++gBatches; break;
    case TRequestKind::Rpc: ++gRpcs; break;
  }
  // One open file rewritten in place with a single write: the totals only
  // grow, so each text covers the one before and a reader never sees a
  // mix. (Replacing the file by rename on every request cost the request
  // a journal commit on ext4, which the benchmarks then charged to the
  // client that sent the most requests.)
  if (gStatsFd < 0 || gStatsName != statsFile) {
    if (gStatsFd >= 0) ::close(gStatsFd);
    gStatsFd = ::open(statsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    gStatsName = statsFile;
    if (gStatsFd < 0) return;
  }
  char text[160];
  const int n = std::snprintf(text, sizeof text, "logins %lld\nbatches %lld\nrpcs %lld\nrequests %lld\n", gLogins,
                              gBatches, gRpcs, gBatches + gRpcs);
  // Best effort, as before: a failed write leaves the last totals.
  if (n > 0 && ::pwrite(gStatsFd, text, static_cast<size_t>(n), 0) < 0) return;
}

}  // namespace rowspill::sampleserver
