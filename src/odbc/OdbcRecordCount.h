// Counting the rows a statement or script returns, without disturbing a
// result of it that is being read (the count runs on the connection's free
// connection).
#pragma once

#include <cstdint>
#include <string>

namespace rowspill::odbc {

class TOdbcConnection;

// A single SELECT is counted by a count statement over it (a top-level ORDER
// BY is dropped first). Text the count statement cannot hold (a script with
// DECLARE, a CTE, or a wrapped form the server refuses) is run once more as a
// script and the rows of its result are counted; text that changes data is
// never run twice, and then EDatabaseError is raised. Other errors of the
// server are raised as EDatabaseError.
int64_t CountResultRows(TOdbcConnection& connection, const std::string& sql);

}  // namespace rowspill::odbc
