/*
 * Turns an ODBC handle's diagnostic records into one TDiagnostics, strips bracketed vendor
 * prefixes from driver messages, tells link-loss SQLSTATEs apart, and throws EDatabaseError built
 * from a handle's diagnostics. RaiseDiagnostics builds on ReadDiagnostics, which walks records
 * from number 1 until SQLGetDiagRec stops succeeding.
 */
#include "odbc/OdbcError.h"

namespace rowspill::odbc {

TDiagnostics ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
  TDiagnostics result;
  // A null handle yields empty diagnostics, so RaiseDiagnostics then uses its fallback text.
  if (handle == SQL_NULL_HANDLE) return result;
  for (SQLSMALLINT rec = 1;; ++rec) {
    SQLCHAR state[6] = {0};
    SQLINTEGER nativeError = 0;
    SQLCHAR message[2048];
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, rec, state, &nativeError, message,
                                 sizeof(message), &length);
    if (!Succeeded(rc)) break;
    // length reports the full message even when it was cut to fit the buffer, so a 3000-byte
    // message keeps only the 2047 bytes written before the terminator.
    if (length > static_cast<SQLSMALLINT>(sizeof(message) - 1)) length = sizeof(message) - 1;
    std::string text(reinterpret_cast<const char*>(message), static_cast<size_t>(length));
    const std::string sqlState = reinterpret_cast<const char*>(state);
    if (rec == 1) result.SqlState = sqlState;
    // The driver manager sometimes repeats the same record; say it once.
    auto add = [&text](std::string& to) {
      if (text.empty() || to.find(text) != std::string::npos) return;
      if (!to.empty()) to += "; ";
      to += text;
    };
    add(result.Text);
    // Class "01" records are warnings and go only to Text; any other record, including one with no
    // state (taken as "HY000"), also counts as an error.
    if (sqlState.rfind("01", 0) != 0) {
      if (result.ErrorState.empty()) result.ErrorState = sqlState.empty() ? "HY000" : sqlState;
      add(result.ErrorText);
    }
  }
  return result;
}

std::string WithoutVendorPrefix(std::string text) {
  size_t at = 0;
  // Skips each leading "[...]" group in turn; an unclosed "[" stops the skipping and the text is
  // kept from that bracket on.
  while (at < text.size() && text[at] == '[') {
    size_t close = text.find(']', at);
    if (close == std::string::npos) break;
    at = close + 1;
  }
  return text.substr(at);
}

bool IsConnectionLost(const std::string& sqlState) {
  // Class "08" connection exceptions, plus HYT01, the connection time-out.
  return sqlState.rfind("08", 0) == 0 || sqlState == "HYT01";
}

void RaiseDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& fallback) {
  TDiagnostics d = ReadDiagnostics(handleType, handle);
  // Text includes warning records as well as errors.
  throw EDatabaseError(d.Text.empty() ? fallback : d.Text);
}

}  // namespace rowspill::odbc
