/*
 * Decides whether a query's result can be edited back into one table, and builds the statement
 * that writes one cell. Tokenize splits the SQL text. ParseSingleTableSelect accepts only a plain
 * select from one table and records the column each select-list item names. MakeEditTarget matches
 * those items against the table's catalogue and the result's fields to choose writable columns and
 * locate the primary key. UpdateCellSql then writes an update keyed on those columns. Each step
 * yields nothing when the text or result is outside what it handles, so no target is made.
 */
#include "ui/query/EditableResult.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "dialects/DBHelper.h"
#include "source/DBDictionary.h"

namespace rowspill {

namespace {

enum class TTok { Word, Quoted, String, Number, Punct };

struct TToken {
  TTok Kind;
  std::string Text;  // a quoted name without its delimiters; punctuation as is
};

// Besides letters, digits and _, the characters @, # and $ and every byte from 0x80 count as word
// characters, so @variables, #temp names and UTF-8 letters stay inside one word.
bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '@' || c == '#' || c == '$' || u >= 0x80;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Reads a delimited part ending at `close` (doubled inside); false when unterminated.
bool ReadDelimited(std::string_view sql, size_t& at, char close, std::string& out) {
  // On entry at is on the opening delimiter; on success it is just past the closing one. For
  // example, [a]]b] reads as a]b and 'it''s' as it's.
  for (++at; at < sql.size(); ++at) {
    if (sql[at] != close) {
      out += sql[at];
      continue;
    }
    if (at + 1 < sql.size() && sql[at + 1] == close) {
      out += close;
      ++at;
      continue;
    }
    ++at;
    return true;
  }
  return false;
}

std::optional<std::vector<TToken>> Tokenize(std::string_view sql) {
  std::vector<TToken> tokens;
  size_t at = 0;
  while (at < sql.size()) {
    const char c = sql[at];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
    } else if (sql.substr(at, 2) == "--") {
      at = sql.find('\n', at);
      if (at == std::string_view::npos) at = sql.size();
    } else if (sql.substr(at, 2) == "/*") {
      at = sql.find("*/", at + 2);
      if (at == std::string_view::npos) return std::nullopt;
      at += 2;
    } else if (c == '[' || c == '"') {
      TToken t{TTok::Quoted, {}};
      if (!ReadDelimited(sql, at, c == '[' ? ']' : '"', t.Text)) return std::nullopt;
      tokens.push_back(std::move(t));
    } else if (c == '\'' || ((c == 'N' || c == 'n') && at + 1 < sql.size() && sql[at + 1] == '\'')) {
      if (c != '\'') ++at;
      TToken t{TTok::String, {}};
      if (!ReadDelimited(sql, at, '\'', t.Text)) return std::nullopt;
      tokens.push_back(std::move(t));
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      const size_t begin = at;
      while (at < sql.size() && (IsWordChar(sql[at]) || sql[at] == '.')) ++at;
      tokens.push_back({TTok::Number, std::string(sql.substr(begin, at - begin))});
    } else if (IsWordChar(c)) {
      const size_t begin = at;
      while (at < sql.size() && IsWordChar(sql[at])) ++at;
      tokens.push_back({TTok::Word, std::string(sql.substr(begin, at - begin))});
    } else {
      tokens.push_back({TTok::Punct, std::string(1, c)});
      ++at;
    }
  }
  return tokens;
}

bool IsWord(const TToken& t, std::string_view word) { return t.Kind == TTok::Word && Lower(t.Text) == word; }
bool IsPunct(const TToken& t, char c) { return t.Kind == TTok::Punct && t.Text.size() == 1 && t.Text[0] == c; }
// Words starting with @ are variables, not names. A quoted name may be empty, as with [].
bool IsName(const TToken& t) { return t.Kind == TTok::Quoted || (t.Kind == TTok::Word && t.Text[0] != '@'); }

bool IsAnyWord(const TToken& t, std::initializer_list<std::string_view> words) {
  if (t.Kind != TTok::Word) return false;
  const std::string lower = Lower(t.Text);
  return std::find(words.begin(), words.end(), lower) != words.end();
}

// Words that cannot be a column or an alias where they stand.
const std::initializer_list<std::string_view> kNotANameHere = {
    "null", "current_timestamp", "current_user", "session_user", "system_user", "user", "where", "order",
    "option", "with", "join", "inner", "left", "right", "full", "cross", "outer", "group", "having", "union",
    "except", "intersect", "for", "into", "from", "select", "on", "tablesample"};

// The column one select-list item names, "*" for all, or empty.
std::string ItemColumn(const std::vector<TToken>& item) {
  // Both * and qualifier.* mean all columns.
  if (item.size() == 1 && IsPunct(item[0], '*')) return "*";
  if (item.size() == 3 && IsName(item[0]) && IsPunct(item[1], '.') && IsPunct(item[2], '*')) return "*";
  // name | qualifier.name, then optionally [as] alias
  size_t n = 0;
  // An item starting with a literal, a variable, a parenthesis or a word from kNotANameHere names
  // no column.
  if (item.empty() || !IsName(item[0])) return {};
  if (item[0].Kind == TTok::Word && IsAnyWord(item[0], kNotANameHere)) return {};
  std::string column = item[0].Text;
  n = 1;
  // With a qualifier the column is the last part, so o.[Order Id] gives Order Id. A three-part
  // name fails below.
  if (item.size() >= 3 && IsPunct(item[1], '.') && IsName(item[2])) {
    column = item[2].Text;
    n = 3;
  }
  if (n == item.size()) return column;
  if (IsWord(item[n], "as")) ++n;
  // At most one alias token may follow, either a name or a string. Anything longer is an
  // expression: count(*) has four tokens and ends here with an empty result.
  if (n + 1 == item.size() && (IsName(item[n]) || item[n].Kind == TTok::String)) return column;
  return {};
}

// Matches on a substring of the lower-cased declared type, so varbinary and timestamp count, or on
// the result field's type.
bool IsBinaryType(const std::string& declared, TFieldType fieldType) {
  const std::string t = Lower(declared);
  return t.find("binary") != std::string::npos || t.find("image") != std::string::npos ||
         t.find("timestamp") != std::string::npos || t.find("rowversion") != std::string::npos ||
         fieldType == ftBlob || fieldType == ftBytes || fieldType == ftVarBytes;
}

}  // namespace

// Example: "select top (10) a, b as x from dbo.T t where id > 0;" gives Items a and b, Schema dbo,
// Table T and Alias t.
std::optional<TSingleTableSelect> ParseSingleTableSelect(const std::string& sql) {
  const auto tokens = Tokenize(sql);
  if (!tokens || tokens->empty()) return std::nullopt;
  const std::vector<TToken>& t = *tokens;
  size_t at = 0;
  auto word = [&](std::string_view w) { return at < t.size() && IsWord(t[at], w); };
  if (!word("select")) return std::nullopt;
  ++at;
  // Any DISTINCT select is refused.
  if (word("distinct")) return std::nullopt;
  if (word("all")) ++at;
  // The TOP count is skipped: a parenthesised count up to its ), otherwise one token. PERCENT and
  // the two words WITH TIES are skipped after it.
  if (word("top")) {
    ++at;
    if (at < t.size() && IsPunct(t[at], '(')) {
      while (at < t.size() && !IsPunct(t[at], ')')) ++at;
    }
    ++at;
    if (word("percent")) ++at;
    if (word("with")) at += 2;  // with ties
  }
  TSingleTableSelect shape;
  std::vector<TToken> item;
  int depth = 0;
  // Items are split at commas outside parentheses until FROM, so a subquery in an item passes. An
  // INTO or SELECT at depth 0, an empty item or a missing FROM refuses the text.
  for (;; ++at) {
    if (at >= t.size()) return std::nullopt;
    const TToken& k = t[at];
    if (IsPunct(k, '(')) ++depth;
    if (IsPunct(k, ')')) --depth;
    if (depth == 0 && (IsWord(k, "into") || IsWord(k, "select"))) return std::nullopt;
    if (depth == 0 && (IsWord(k, "from") || IsPunct(k, ','))) {
      if (item.empty()) return std::nullopt;
      shape.Items.push_back(ItemColumn(item));
      item.clear();
      if (IsWord(k, "from")) break;
      continue;
    }
    item.push_back(k);
  }
  ++at;
  // [schema.]table
  std::vector<std::string> parts;
  // At most schema.table is accepted. A three-part name, an empty table name or a #temp table is
  // refused.
  for (;;) {
    if (at >= t.size() || !IsName(t[at]) || IsAnyWord(t[at], kNotANameHere)) return std::nullopt;
    parts.push_back(t[at++].Text);
    if (at < t.size() && IsPunct(t[at], '.')) {
      ++at;
      continue;
    }
    break;
  }
  if (parts.size() > 2 || parts.back().empty() || parts.back()[0] == '#') return std::nullopt;
  shape.Table = parts.back();
  if (parts.size() == 2) shape.Schema = parts[0];
  if (word("as")) ++at;
  // where, with and the other words in kNotANameHere are never taken as an alias.
  if (at < t.size() && IsName(t[at]) && !IsAnyWord(t[at], kNotANameHere)) shape.Alias = t[at++].Text;
  // Table hints WITH (...) are skipped; an unclosed hint list is refused.
  if (word("with") && at + 1 < t.size() && IsPunct(t[at + 1], '(')) {
    at += 2;
    while (at < t.size() && !IsPunct(t[at], ')')) ++at;
    if (at >= t.size()) return std::nullopt;
    ++at;
  }
  // Anything else after the table, such as a comma join or JOIN, is refused.
  if (at < t.size() && !IsPunct(t[at], ';') && !word("where") && !word("order") && !word("option"))
    return std::nullopt;
  depth = 0;
  // The rest is checked at depth 0 only, so a parenthesised subquery in WHERE may contain FROM or
  // SELECT. A ; is allowed only as the last token.
  for (; at < t.size(); ++at) {
    const TToken& k = t[at];
    if (IsPunct(k, '(')) ++depth;
    if (IsPunct(k, ')')) --depth;
    if (depth != 0) continue;
    if (IsPunct(k, ';')) {
      if (at + 1 != t.size()) return std::nullopt;
      continue;
    }
    if (IsAnyWord(k, {"union", "except", "intersect", "group", "having", "for", "into", "compute", "select",
                      "from", "join", "insert", "update", "delete", "exec", "execute", "merge"}))
      return std::nullopt;
  }
  return shape;
}

std::optional<TEditTarget> MakeEditTarget(const TSingleTableSelect& shape, const TTableInfo& info,
                                          const std::vector<odbc::TOdbcField>& fields) {
  // A target needs both known columns and a primary key.
  if (info.Columns.Empty() || info.PrimaryKeys.Empty()) return std::nullopt;
  auto tableColumn = [&](const std::string& name) -> std::string {
    const std::string lower = Lower(name);
    for (const std::string& c : info.Columns)
      if (Lower(c) == lower) return c;
    return {};
  };
  std::vector<std::string> mapped;
  // * expands to every catalogue column in catalogue order. Item names map case-insensitively to
  // the catalogue's spelling, and unknown names or expressions become empty.
  for (const std::string& item : shape.Items) {
    if (item == "*")
      mapped.insert(mapped.end(), info.Columns.begin(), info.Columns.end());
    else
      mapped.push_back(item.empty() ? std::string() : tableColumn(item));
  }
  // A result whose columns do not line up with the text is left alone.
  if (mapped.size() != fields.size()) return std::nullopt;
  TEditTarget target;
  target.Schema = info.Schema;
  target.Table = info.Table;
  for (size_t i = 0; i < mapped.size(); ++i) {
    TEditColumn col;
    col.Name = mapped[i];
    // Only the first result column showing a given table column can be written, so two cells can
    // never write the same column.
    const bool repeated = !col.Name.empty() && std::find(mapped.begin(), mapped.begin() + static_cast<long>(i),
                                                         col.Name) != mapped.begin() + static_cast<long>(i);
    const std::string declared = col.Name.empty() ? std::string() : info.ColumnTypes.Values(col.Name);
    const std::string lowerType = Lower(declared);
    // Unnamed, repeated and binary columns stay read-only, as do columns whose Identities value is
    // "-1".
    col.Writable = !col.Name.empty() && !repeated && info.Identities.Values(col.Name) != "-1" &&
                   !IsBinaryType(declared, fields[i].FieldType);
    // True for types containing char or text, such as nvarchar and ntext, and for exactly xml.
    col.Character = lowerType.find("char") != std::string::npos || lowerType.find("text") != std::string::npos ||
                    lowerType == "xml";
    target.Columns.push_back(std::move(col));
  }
  // Every primary key column must appear in the result (its first occurrence is used) and must not
  // be binary, or no target is made. KeyColumns keeps result indexes in key order.
  for (int k = 0; k < info.PrimaryKeys.Count(); ++k) {
    const std::string key = info.PrimaryKeys.Names(k);
    auto it = std::find_if(target.Columns.begin(), target.Columns.end(),
                           [&](const TEditColumn& c) { return c.Name == key; });
    if (it == target.Columns.end()) return std::nullopt;
    const auto index = static_cast<size_t>(it - target.Columns.begin());
    if (IsBinaryType(info.ColumnTypes.Values(key), fields[index].FieldType)) return std::nullopt;
    target.KeyColumns.push_back(index);
  }
  return target;
}

std::string UpdateCellSql(const TEditTarget& target, size_t column) {
  TMsSqlDBHelper helper;
  // Names are used exactly as the catalogue spells them, blanks included.
  std::string table = helper.QuoteCatalogName(target.Table);
  // The schema is prefixed only when it is known.
  if (!target.Schema.empty()) table = helper.QuoteCatalogName(target.Schema) + "." + table;
  // Parameters bind in order: the new value first, then one per key column in KeyColumns order. A
  // key of (a, b) gives "set c=? where a=? and b=?" with the names quoted.
  std::string sql = "update " + table + " set " + helper.QuoteCatalogName(target.Columns[column].Name) + "=? where ";
  for (size_t k = 0; k < target.KeyColumns.size(); ++k) {
    if (k > 0) sql += " and ";
    sql += helper.QuoteCatalogName(target.Columns[target.KeyColumns[k]].Name) + "=?";
  }
  return sql;
}

}  // namespace rowspill
