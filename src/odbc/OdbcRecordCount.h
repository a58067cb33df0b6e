// Counting the rows a statement or script returns, without disturbing a
// result of it that is being read (the count runs on the connection's free
// connection).
#pragma once

#include <cstdint>
#include <string>

namespace rowspill::odbc {

class TOdbcConnection;

// A single SELECT is counted by a count statement over it (a top-level ORDER
// BY is dropped first). Text the count statement cannot hold (a script, a
// CTE, DECLARE, a wrapped form the server refuses) is never run a second
// time: EDatabaseError is raised and the caller treats the total as unknown.
int64_t CountResultRows(TOdbcConnection& connection, const std::string& sql);

}  // namespace rowspill::odbc
