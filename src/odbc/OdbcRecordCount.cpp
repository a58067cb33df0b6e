#include "odbc/OdbcRecordCount.h"

#include <charconv>

#include "base/Errors.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcQuery.h"
#include "odbc/SqlText.h"

namespace rowspill::odbc {

int64_t CountResultRows(TOdbcConnection& connection, const std::string& sql) {
  std::string wrapped = WrapCountStatement(sql);
  std::string wrapError;
  if (!wrapped.empty()) {
    try {
      TOdbcQuery q(&connection);
      q.SQL = wrapped;
      q.Open();
      if (q.Active() && !q.Eof()) {
        std::string_view text = q.AsText(0);
        int64_t n = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && ptr == text.data() + text.size()) return n;
      }
      wrapError = "The count statement gave no number";
    } catch (const EDatabaseError& e) {
      if (!connection.Connected()) throw;
      wrapError = e.what();
    }
  }
  // Anything else would have to run the text a second time: its statements
  // (and their effects) run once per export, so the total stays unknown.
  throw EDatabaseError(wrapError.empty() ? "Rows not counted: the text is not a single SELECT" : wrapError);
}

}  // namespace rowspill::odbc
