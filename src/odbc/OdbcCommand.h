// One statement whose values travel as bound parameters ("?" markers), so
// no value ever becomes part of the SQL text. Runs on the connection's
// FreeConnection(), like every other statement of the layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rowspill::odbc {

class TOdbcConnection;

// Runs `sql` with one text parameter per "?" (std::nullopt binds NULL); the
// server converts each text to its target's type. Returns the rows the
// statement affected. Raises EDatabaseError with the server's message
// (without the driver's "[vendor]" prefixes) when any statement fails.
int64_t ExecuteWithParameters(TOdbcConnection& connection, const std::string& sql,
                              const std::vector<std::optional<std::string>>& values);

}  // namespace rowspill::odbc
