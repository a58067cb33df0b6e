// Turning ODBC diagnostics into EDatabaseError texts. Internal to the layer:
// includes the ODBC headers, so only the layer's .cpp files include it.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "base/Errors.h"

namespace rowspill::odbc {

struct TDiagnostics {
  std::string Text;      // every record's message, joined by "; "
  std::string SqlState;  // of the first record
  // The records that are errors, not warnings or messages (class "01"):
  // a success-with-info status can carry the error that ended a result.
  std::string ErrorText;
  std::string ErrorState;  // of the first error record
  bool HasError() const { return !ErrorState.empty(); }
};

TDiagnostics ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// "[FreeTDS][SQL Server]Invalid object name 'x'." -> "Invalid object name 'x'."
std::string WithoutVendorPrefix(std::string text);

// SQLSTATE classes that mean the link to the server is gone.
bool IsConnectionLost(const std::string& sqlState);

inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Raises EDatabaseError with the handle's diagnostics (or `fallback` when the
// driver gave none).
[[noreturn]] void RaiseDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& fallback);

}  // namespace rowspill::odbc
