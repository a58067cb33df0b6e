// Reading T-SQL text the way the layer needs it: splitting scripts into
// batches at GO lines, and deciding how a result's rows can be counted.
// Strings, quoted names and comments are skipped, so words inside them never
// count. Pure functions; no database access.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rowspill::odbc {

// Batches of a script, split only at lines that hold GO alone (any case,
// blanks around). Statements of one batch stay together, so variables
// declared in a batch live through it. Blank batches are dropped.
std::vector<std::string> SplitBatches(std::string_view script);

// "select count(*) from (<statement>) rowspill_count" when `sql` is a single
// SELECT that a derived table can hold; a top-level ORDER BY without TOP or
// OFFSET is cut off first (it does not change the count). Empty when the
// text cannot be wrapped (several statements, DECLARE, SELECT INTO, FOR XML,
// OPTION hints, CTEs, ...).
std::string WrapCountStatement(std::string_view sql);

// False when the text holds a statement that changes data, schema or state
// (INSERT, UPDATE, DELETE, MERGE, CREATE, DROP, ALTER, TRUNCATE, EXEC, SELECT
// INTO, GRANT, ...): such text must not be run a second time to count rows.
bool IsSafeToRepeat(std::string_view sql);

}  // namespace rowspill::odbc
