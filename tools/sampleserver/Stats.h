// Request counters of the whole server, for benchmarks that count the round
// trips a client makes: with --stats FILE the totals are rewritten to FILE
// after every login and every request, so a script can read them between
// two client runs without stopping the server.
#pragma once

#include <string>

namespace rowspill::sampleserver {

enum class TRequestKind { Login, Batch, Rpc };

// Counts one request and, when `statsFile` is not empty, rewrites the file:
// "logins N", "batches N", "rpcs N", "requests N" (batches + RPCs), one a line.
void CountRequest(const std::string& statsFile, TRequestKind kind);

}  // namespace rowspill::sampleserver
