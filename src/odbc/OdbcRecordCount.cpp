#include "odbc/OdbcRecordCount.h"

#include <charconv>

#include "base/Errors.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcQuery.h"
#include "odbc/OdbcScript.h"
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
  if (!IsSafeToRepeat(sql)) {
    throw EDatabaseError(wrapError.empty()
                             ? "Rows not counted: the statement changes data and is not run twice"
                             : wrapError);
  }
  TOdbcQuery q(&connection);
  q.CountOnly = true;
  TOdbcScript script(&q);
  script.SQL = sql;
  // Statement errors were already reported by the run being counted.
  script.OnError = [](const std::string&, const std::string&) { return TErrorAction::Continue; };
  script.Execute();
  if (!q.Active()) {
    if (script.ErrorCount() > 0) throw EDatabaseError(script.LastError());
    return 0;
  }
  int64_t rows = 0;
  while (!q.Eof()) {
    ++rows;
    q.Next();
  }
  return rows;
}

}  // namespace rowspill::odbc
