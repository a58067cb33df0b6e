/*
 * Builds the SQL text that differs between database dialects: quoted and qualified names, upsert
 * statements, row-limited queries and string-to-date function names, plus whether a query's
 * records may be counted. TDBHelper gives the defaults, and each dialect class overrides QuoteName
 * and whichever of the rest it needs. Every upsert first goes through MakeParts, which quotes the
 * columns and splits the key's value from the other assignments; each dialect then arranges those
 * pieces into its own statement. NewDBHelper maps a provider or type name to a prefix and builds
 * the helper through a registry of factories keyed by qualified class name.
 */
#include "dialects/DBHelper.h"

#include "base/Errors.h"
#include "base/StrUtils.h"

namespace rowspill {

namespace {

// Length of the delimited part that starts at s[i] (which is `open`), or 0
// when it is not properly closed.
size_t DelimitedPartLength(std::string_view s, size_t i, char open, char close) {
  // A doubled close counts as an escaped close and is stepped over: "[a]]b]" gives 6, "[ab" gives
  // 0. Scanning starts after the opener, so the same character can both open and close.
  if (i >= s.size() || s[i] != open) return 0;
  size_t j = i + 1;
  while (j < s.size()) {
    if (s[j] == close) {
      if (j + 1 < s.size() && s[j + 1] == close) {
        j += 2;
        continue;
      }
      return j + 1 - i;
    }
    ++j;
  }
  return 0;
}

// The whole text must be delimited parts joined by single dots: "[dbo].[t]" passes, while
// "[dbo].t", "[a]x", "[a]." and "" fail.
bool IsDelimitedName(std::string_view s, char open, char close) {
  size_t i = 0;
  for (;;) {
    size_t n = DelimitedPartLength(s, i, open, close);
    if (n <= 2) return false;  // no part, or "[]" which names nothing
    i += n;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    ++i;
  }
}

// Filled by MakeParts. T is the qualified table and K the quoted key column. KV is the key's
// value, C the quoted columns and V the values. U holds the assignments except the key's, UA holds
// all assignments, and quoted keeps each quoted column.
struct TUpsertParts {
  std::string T, K, KV, C, V, U, UA;
  std::vector<std::string> quoted;
};

// Values pair with columns by position, and a column without a value gets empty text. Only the
// first column equal to the key, compared unquoted, supplies KV; a repeated key column goes into
// U. Example on SQL Server: columns {id, name}, values {1, 'x'} and key id give C "[id],[name]", V
// "1,'x'", KV "1", U "[name]='x'" and UA "[id]=1,[name]='x'".
TUpsertParts MakeParts(const TDBHelper& h, const std::string& schema, const std::string& table,
                       const std::vector<std::string>& values, const std::vector<std::string>& columns,
                       const std::string& key) {
  TUpsertParts p;
  p.T = h.QualifiedName(schema, table);
  p.K = h.QuoteName(key);
  bool found = false;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string ci = h.QuoteName(columns[i]);
    std::string vi = i < values.size() ? values[i] : std::string();
    p.quoted.push_back(ci);
    if (i > 0) {
      p.C += ",";
      p.V += ",";
      p.UA += ",";
    }
    p.C += ci;
    p.V += vi;
    p.UA += ci + "=" + vi;
    if (columns[i] == key && !found) {
      found = true;
      p.KV = vi;
    } else {
      if (!p.U.empty()) p.U += ",";
      p.U += ci + "=" + vi;
    }
  }
  // Throws before any SQL is built, so the caller gets no statement.
  if (!found) throw EConvertError("The update key Must in selected Destination Columns");
  return p;
}

std::string BracketQuote(const std::string& name) { return QuoteIdentifier(name, '[', ']'); }

// "select top n" + the text after the first lower-case "select".
std::string TopAfterSelect(const std::string& query, int n) {
  // The search is case-sensitive and uses only the first match: "select a from t" with 5 gives
  // "select top 5 a from t", while "SELECT a" is returned unchanged.
  size_t pos = query.find("select");
  if (pos == std::string::npos) return query;
  return "select top " + std::to_string(n) + query.substr(pos + 6);
}

}  // namespace

// An already delimited name comes back as is, so quoting twice changes nothing. Otherwise it is
// wrapped and each close is doubled: a]b gives [a]]b], and "" gives [].
std::string QuoteIdentifier(std::string_view name, char open, char close) {
  if (IsDelimitedName(name, open, close)) return std::string(name);
  std::string out;
  out.reserve(name.size() + 2);
  out += open;
  for (char c : name) {
    out += c;
    if (c == close) out += close;
  }
  out += close;
  return out;
}

// ---- TDBHelper ----

std::string TDBHelper::EscapeString(const std::string& text) const { return ReplaceAll(text, "'", "''"); }

// Dialects without an override, such as Access and DBF here, raise this error for upserts.
std::string TDBHelper::GetUpsertSql(const std::string&, const std::string&, const std::vector<std::string>&,
                                    const std::vector<std::string>&, const std::string&) const {
  throw EConvertError("Abstract Error");
}

// Raises only when the dialect reports needing a function it does not supply; otherwise there is
// no function.
std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  if (NeedStringToDateFunction())
    throw EConvertError("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return {};
}

bool TDBHelper::CanCountRecords(const TScalarQuery&, const std::string&) const { return true; }

// Both parts are trimmed, and an empty schema leaves only the name: (" dbo ", "t") gives [dbo].[t]
// on SQL Server.
std::string TDBHelper::QualifiedName(const std::string& schema, const std::string& name) const {
  std::string result = QuoteName(Trim(name));
  std::string s = Trim(schema);
  if (!s.empty()) result = QuoteName(s) + "." + result;
  return result;
}

std::string TDBHelper::QuoteCatalogName(const std::string& name) const {
  // The dialect's delimiters, as it quotes a plain name.
  const std::string probe = QuoteName("x");
  // Learns the delimiters from how the dialect quotes x, so "[x]" gives [ and ]. Any other shape
  // falls back to QuoteName.
  if (probe.size() != 3 || probe[1] != 'x') return QuoteName(name);
  const char open = probe[0], close = probe[2];
  // Unlike QuoteIdentifier, this always wraps, even text that already looks delimited: "[x]"
  // becomes "[[x]]]" with brackets.
  std::string out;
  out.reserve(name.size() + 2);
  out += open;
  for (char c : name) {
    out += c;
    if (c == close) out += close;
  }
  out += close;
  return out;
}

// Same trimming and schema rule as QualifiedName, but each part is quoted with QuoteCatalogName.
std::string TDBHelper::QualifiedCatalogName(const std::string& schema, const std::string& name) const {
  std::string result = QuoteCatalogName(Trim(name));
  std::string s = Trim(schema);
  if (!s.empty()) result = QuoteCatalogName(s) + "." + result;
  return result;
}

namespace {

// The names, each quoted by `quote`, joined with ",".
template <class Quote>
std::string JoinQuoted(const std::vector<std::string>& names, Quote quote) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ",";
    out += quote(names[i]);
  }
  return out;
}

}  // namespace

std::string TDBHelper::QuoteCatalogNameList(const std::vector<std::string>& names) const {
  return JoinQuoted(names, [this](const std::string& n) { return QuoteCatalogName(n); });
}

// Each name is quoted alone, so a list like "a,b" as one entry stays one name.
std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
  return JoinQuoted(names, [this](const std::string& n) { return QuoteName(n); });
}

// ---- SQL Server ----

std::string TMsSqlDBHelper::QuoteName(const std::string& name) const { return BracketQuote(name); }

std::string TMsSqlDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                         const std::vector<std::string>& valueExprs,
                                         const std::vector<std::string>& columnNames,
                                         const std::string& keyColumn) const {
  TUpsertParts p = MakeParts(*this, schema, table, valueExprs, columnNames, keyColumn);
  // Checks for the key's row, then inserts or updates it; the update sets every column, the key
  // included (UA).
  return "if not exists (select 1 from " + p.T + " where " + p.K + "=" + p.KV + ")\r\n" + "\tinsert into " + p.T +
         " (" + p.C + ") values (" + p.V + ")\r\nelse\r\n\tupdate " + p.T + " set " + p.UA + " where " + p.K + "=" +
         p.KV;
}

std::string TMsSqlDBHelper::GetTopNSql(const std::string& query, int n) const { return TopAfterSelect(query, n); }

// ---- Access ----

std::string TAccessDBHelper::QuoteName(const std::string& name) const { return BracketQuote(name); }

std::string TAccessDBHelper::GetTopNSql(const std::string& query, int n) const { return TopAfterSelect(query, n); }

// ---- SQLite ----

std::string TSqliteDBHelper::QuoteName(const std::string& name) const {
  // SQLite's brackets cannot hold a "]" (it has no doubling inside them):
  // such a name goes in double quotes, which SQLite also reads as a name.
  std::string quoted = BracketQuote(name);
  // "]]" appears only when the name held a "]" or was already delimited with one.
  if (quoted.find("]]") == std::string::npos) return quoted;
  return QuoteIdentifier(name, '"', '"');
}

std::string TSqliteDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& valueExprs,
                                          const std::vector<std::string>& columnNames,
                                          const std::string& keyColumn) const {
  TUpsertParts p = MakeParts(*this, schema, table, valueExprs, columnNames, keyColumn);
  // Only the column list and values are used; the key is checked by MakeParts but not written, so
  // matching rests on the table's own unique constraints.
  return "INSERT OR REPLACE INTO " + p.T + " (" + p.C + ")\r\nVALUES (" + p.V + ")";
}

std::string TSqliteDBHelper::GetTopNSql(const std::string& query, int n) const {
  return query + " limit " + std::to_string(n);
}

// ---- DBF ----

std::string TDBFDBHelper::QuoteName(const std::string& name) const { return BracketQuote(name); }

// ---- MySQL ----

std::string TMysqlDBHelper::QuoteName(const std::string& name) const { return QuoteIdentifier(name, '`', '`'); }

std::string TMysqlDBHelper::EscapeString(const std::string& text) const {
  return ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "'", "\\'");
}

std::string TMysqlDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                         const std::vector<std::string>& valueExprs,
                                         const std::vector<std::string>& columnNames,
                                         const std::string& keyColumn) const {
  TUpsertParts p = MakeParts(*this, schema, table, valueExprs, columnNames, keyColumn);
  // Relies on the table's key or unique index to detect the duplicate; only the non-key columns
  // are updated (U).
  return "INSERT INTO " + p.T + " (" + p.C + ")\r\nVALUES (" + p.V + ")\r\nON DUPLICATE KEY UPDATE " + p.U;
}

std::string TMysqlDBHelper::GetStringToDateFunction(TFieldType) const { return "str_to_date"; }

std::string TMysqlDBHelper::GetTopNSql(const std::string& query, int n) const {
  return query + " limit " + std::to_string(n);
}

bool TMysqlDBHelper::CanCountRecords(const TScalarQuery&, const std::string& query) const {
  std::string lower = LowerCase(query);
  int count = 0;
  // Counts "select" anywhere in the lowered text, so any second select, such as a subquery, turns
  // counting off.
  for (size_t pos = lower.find("select"); pos != std::string::npos; pos = lower.find("select", pos + 6)) ++count;
  return count < 2;
}

// ---- Oracle ----

std::string TOracleDBHelper::QuoteName(const std::string& name) const { return QuoteIdentifier(name, '"', '"'); }

std::string TOracleDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& valueExprs,
                                          const std::vector<std::string>& columnNames,
                                          const std::string& keyColumn) const {
  TUpsertParts p = MakeParts(*this, schema, table, valueExprs, columnNames, keyColumn);
  // The USING dual row only hosts the ON test of the key against its value. The update leaves out
  // the key (U), while the insert writes all columns.
  return "MERGE INTO " + p.T + " USING dual ON (" + p.K + "=" + p.KV + ")\r\nWHEN MATCHED THEN UPDATE SET " + p.U +
         "\r\nWHEN NOT MATCHED THEN INSERT (" + p.C + ")\r\nVALUES (" + p.V + ")";
}

std::string TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
  // Date and time types share to_date; the timestamp types get their own functions, and any other
  // type gets none.
  switch (fieldType) {
    case ftDate:
    case ftTime:
    case ftDateTime: return "to_date";
    case ftTimeStamp: return "to_timestamp";
    case ftTimeStampOffset: return "to_timestamp_tz";
    default: return {};
  }
}

std::string TOracleDBHelper::GetTopNSql(const std::string& query, int n) const {
  // A case-insensitive "where" anywhere in the text, a subquery's included, decides between adding
  // a where and an and. "select * from t" with 10 gives "select * from t where ROWNUM <= 10".
  if (LowerCase(query).find("where") == std::string::npos)
    return query + " where ROWNUM <= " + std::to_string(n);
  return query + " and ROWNUM <= " + std::to_string(n);
}

bool TOracleDBHelper::CanCountRecords(const TScalarQuery&, const std::string& query) const {
  std::string lower = LowerCase(query);
  // The words must have blanks on both sides to count.
  return lower.find(" pivot ") == std::string::npos && lower.find(" unpivot ") == std::string::npos;
}

// ---- PostgreSQL ----

std::string TPostgresDBHelper::QuoteName(const std::string& name) const { return QuoteIdentifier(name, '"', '"'); }

std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& valueExprs,
                                            const std::vector<std::string>& columnNames,
                                            const std::string& keyColumn) const {
  TUpsertParts p = MakeParts(*this, schema, table, valueExprs, columnNames, keyColumn);
  // The CTE updates the key's row and returns it; the insert runs only when that update returned
  // no rows.
  return "WITH upsert AS (UPDATE " + p.T + " SET " + p.U + " WHERE " + p.K + "=" + p.KV + " RETURNING *)\r\n" +
         "INSERT INTO " + p.T + " (" + p.C + ") SELECT " + p.V + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

std::string TPostgresDBHelper::GetStringToDateFunction(TFieldType) const { return "to_timestamp"; }

std::string TPostgresDBHelper::GetTopNSql(const std::string& query, int n) const {
  return query + " limit " + std::to_string(n);
}

// ---- DB2 ----

std::string TDB2DBHelper::QuoteName(const std::string& name) const { return QuoteIdentifier(name, '"', '"'); }

std::string TDB2DBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                       const std::vector<std::string>& valueExprs,
                                       const std::vector<std::string>& columnNames,
                                       const std::string& keyColumn) const {
  TUpsertParts p = MakeParts(*this, schema, table, valueExprs, columnNames, keyColumn);
  // m lists merge.col for the insert values, and s assigns tab.col = merge.col for every column,
  // the key included.
  std::string m, s;
  for (size_t i = 0; i < p.quoted.size(); ++i) {
    if (i > 0) {
      m += ",";
      s += ",";
    }
    m += "merge." + p.quoted[i];
    s += "tab." + p.quoted[i] + "=merge." + p.quoted[i];
  }
  // The values form a one-row source aliased merge with the same column names, which are matched
  // on the key.
  return "MERGE INTO " + p.T + " AS tab\r\nUSING (VALUES\r\n\t(" + p.V + ")\r\n) AS merge (" + p.C + ")\r\nON tab." +
         p.K + " = merge." + p.K + "\r\nWHEN MATCHED THEN\r\n\tUPDATE SET " + s +
         "\r\nWHEN NOT MATCHED THEN\r\n\tINSERT (" + p.C + ")\r\n\tVALUES (" + m + ")";
}

std::string TDB2DBHelper::GetStringToDateFunction(TFieldType) const { return "TIMESTAMP_FORMAT"; }

std::string TDB2DBHelper::GetTopNSql(const std::string& query, int n) const {
  return query + " fetch first " + std::to_string(n) + " rows only";
}

bool TDB2DBHelper::CanCountRecords(const TScalarQuery& connection, const std::string&) const {
  // With no query function there is nothing to ask, so counting is allowed.
  if (!connection) return true;
  try {
    std::string version = connection("select VERSIONNUMBER from sysibm.sysversions");
    // Only a version number starting with '6' refuses counting; an empty answer allows it.
    return version.empty() || version[0] != '6';
  } catch (...) {
    // Any failure of the version query means "can count".
    return true;
  }
}

// ---- lookup by name ----

std::string DBTypePrefix(const std::string& providerOrType) {
  // Substrings are tried in this order and the first one wins, so "Microsoft SQL Server" gives
  // "MsSql". Any other text is returned unchanged and must then itself be a registered prefix,
  // such as "Oracle", "DB2" or "Access", with that exact case.
  std::string lower = LowerCase(providerOrType);
  if (lower.find("postgres") != std::string::npos) return "Postgres";
  if (lower.find("sql server") != std::string::npos) return "MsSql";
  if (lower.find("mysql") != std::string::npos) return "Mysql";
  if (lower.find("sqlite") != std::string::npos) return "Sqlite";
  if (lower.find("dbf") != std::string::npos) return "DBF";
  return providerOrType;
}

const std::vector<TDBHelperClass>& DBHelperClasses() {
  // Built on the first call and kept for the process; the keys have the form
  // U<prefix>DBHelper.T<prefix>DBHelper.
  static const std::vector<TDBHelperClass> classes = {
      {"UAccessDBHelper.TAccessDBHelper", [] { return std::make_unique<TAccessDBHelper>(); }},
      {"UDB2DBHelper.TDB2DBHelper", [] { return std::make_unique<TDB2DBHelper>(); }},
      {"UMsSqlDBHelper.TMsSqlDBHelper", [] { return std::make_unique<TMsSqlDBHelper>(); }},
      {"UMysqlDBHelper.TMysqlDBHelper", [] { return std::make_unique<TMysqlDBHelper>(); }},
      {"UOracleDBHelper.TOracleDBHelper", [] { return std::make_unique<TOracleDBHelper>(); }},
      {"UPostgresDBHelper.TPostgresDBHelper", [] { return std::make_unique<TPostgresDBHelper>(); }},
      {"USqliteDBHelper.TSqliteDBHelper", [] { return std::make_unique<TSqliteDBHelper>(); }},
      {"UDBFDBHelper.TDBFDBHelper", [] { return std::make_unique<TDBFDBHelper>(); }},
  };
  return classes;
}

std::unique_ptr<TDBHelper> NewDBHelper(const std::string& providerOrType) {
  std::string prefix = DBTypePrefix(providerOrType);
  // "MySQL ODBC" gives prefix Mysql and looks up UMysqlDBHelper.TMysqlDBHelper; an unknown name
  // raises an error naming the class it looked for.
  std::string qualified = "U" + prefix + "DBHelper.T" + prefix + "DBHelper";
  for (const TDBHelperClass& c : DBHelperClasses())
    if (c.QualifiedName == qualified) return c.Create();
  throw EConvertError("Can not find class type: " + qualified);
}

}  // namespace rowspill
