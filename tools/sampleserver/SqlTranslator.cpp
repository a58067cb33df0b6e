/*
 * Rewrites one split T-SQL statement as SQLite text and describes it in a TStatement.
 * TranslateStatement picks the statement kind from the first word, and statements with a SQL body
 * go through TTranslator. TTranslator walks the tokens once with EmitRange, pushing a TFrame for
 * each parenthesis so that TOP, ORDER BY and OFFSET are tracked per query level and become
 * LIMIT/OFFSET when that level closes. Names, calls, casts, system variables and string
 * concatenation are rewritten token by token. The outermost select list of a query gets aliases
 * that carry a type hint after kAliasMark, which SplitColumnAlias separates again. Three-part
 * names to other databases and catalogue references are recorded in the TStatement.
 */
#include "SqlTranslator.h"

#include "SqlType.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace rowspill::sampleserver {
namespace {

// Separates a column alias from its type hint inside one emitted quoted alias: "SELECT 1 AS n" is
// emitted with an alias made of n, this byte, then int. SplitColumnAlias cuts at the first
// occurrence.
const char kAliasMark = '\x01';

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Embedded double quotes are doubled, so a"b becomes "a""b"; QuoteString below does the same for
// single quotes in literals.
std::string QuoteName(const std::string& name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

std::string QuoteString(const std::string& value) {
  std::string r = "'";
  for (char c : value) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

// Words that end a select list when met at depth zero; SelectList stops scanning items at the
// first of them.
bool IsClauseWord(const TSqlToken& t) {
  static const char* const kWords[] = {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER",
                                       "UNION", "EXCEPT", "INTERSECT", "OPTION", "FOR"};
  if (t.Kind != TTokenKind::Word) return false;
  for (const char* w : kWords) {
    if (t.Value == w) return true;
  }
  return false;
}

// Words that can never be an implicit column alias, nor the token in front of one, so "CASE ...
// END" or "a AND b" is not read as an expression followed by an alias.
bool IsReservedWord(const TSqlToken& t) {
  static const char* const kWords[] = {"END", "NULL", "AND", "OR", "NOT", "IS", "AS", "THEN",
                                       "ELSE", "WHEN", "CASE", "DISTINCT", "ALL", "IN", "LIKE",
                                       "BETWEEN", "FROM", "SELECT"};
  if (t.Kind != TTokenKind::Word) return false;
  for (const char* w : kWords) {
    if (t.Value == w) return true;
  }
  return false;
}

// State of one query level, opened by Body/Expression or by each parenthesis. TOP fills Limit, and
// OFFSET/FETCH fill OffsetExpr and FetchExpr; CloseFrame turns them into LIMIT text at the end of
// the level.
struct TFrame {
  bool Derived = false;  // a parenthesised query (or a view body)
  bool Select = false;
  bool Top = false;
  bool Order = false;
  bool Offset = false;
  std::string Limit;
  std::string OffsetExpr;
  std::string FetchExpr;
};

TFrame MakeFrame(bool derived) {
  TFrame f;
  f.Derived = derived;
  return f;
}

class TTranslator {
 public:
  // Keeps references only: the tokens, context and statement must outlive the translator. Each
  // instance is meant for one Body or Expression call, since out_ and selectListDone_ are never
  // reset.
  TTranslator(const TTokenList& in, const TTranslateContext& ctx, TStatement& st)
      : in_(in), ctx_(ctx), st_(st) {}

  // With viewBody the outermost frame counts as derived, so an ORDER BY without TOP or OFFSET at
  // the top of a view body raises 1033.
  void Body(size_t from, bool viewBody) {
    frames_.push_back(MakeFrame(viewBody));
    EmitRange(from, in_.size());
    CloseFrame();
    st_.Sql = JoinTokens(out_);
  }

  // Same walk as Body, but over a sub-range and returned as text instead of stored in st_.Sql.
  std::string Expression(size_t from, size_t to) {
    frames_.push_back(MakeFrame(false));
    EmitRange(from, to);
    CloseFrame();
    return JoinTokens(out_);
  }

 private:
  // Output tokens are Symbols whose Text is already SQLite text; `space` decides whether
  // JoinTokens puts a blank before them.
  void Emit(const std::string& text, bool space = true) {
    TSqlToken t{TTokenKind::Symbol, text, text, space};
    out_.push_back(std::move(t));
  }

  // `open` must index a "("; returns the index of its matching ")" before `to`, or throws 102 when
  // the parenthesis is not closed.
  size_t Matching(size_t open, size_t to) const {
    int depth = 0;
    for (size_t i = open; i < to; ++i) {
      if (in_[i].IsSymbol("(")) ++depth;
      if (in_[i].IsSymbol(")") && --depth == 0) return i;
    }
    throw TSqlError{102, "Incorrect syntax near '('."};
  }

  // Splits the tokens between open and close at top-level commas into half-open ranges: "f(a, (b,
  // c))" gives [a] and [(b, c)], "f()" gives none, and an empty piece after a trailing comma is
  // dropped.
  std::vector<std::pair<size_t, size_t>> Arguments(size_t open, size_t close) const {
    std::vector<std::pair<size_t, size_t>> args;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open + 1; i < close; ++i) {
      if (in_[i].IsSymbol("(")) ++depth;
      if (in_[i].IsSymbol(")")) --depth;
      if (depth == 0 && in_[i].IsSymbol(",")) {
        args.emplace_back(start, i);
        start = i + 1;
      }
    }
    if (start < close) args.emplace_back(start, close);
    return args;
  }

  // Used for TOP and OFFSET/FETCH texts, which skip EmitRange: tokens are joined with single
  // blanks and copied unchanged except that variables use their upper-cased value, matching how
  // EmitRange writes them.
  std::string RawText(size_t from, size_t to) const {
    std::string r;
    for (size_t i = from; i < to; ++i) {
      if (i > from) r += ' ';
      r += in_[i].Kind == TTokenKind::Variable ? in_[i].Value : in_[i].Text;
    }
    return r;
  }

  // The frame's LIMIT text is emitted before the caller writes ")", so it lands at the end of that
  // query level. OFFSET with no FETCH becomes "LIMIT -1 OFFSET n", SQLite's way of saying no
  // limit; TOP 5 becomes "LIMIT 5".
  void CloseFrame() {
    TFrame f = frames_.back();
    frames_.pop_back();
    if (f.Select && f.Order && !f.Top && !f.Offset && f.Derived) {
      throw TSqlError{1033,
                      "The ORDER BY clause is invalid in views, inline functions, derived "
                      "tables, subqueries, and common table expressions, unless TOP, OFFSET or "
                      "FOR XML is also specified."};
    }
    if (f.Offset) {
      Emit("LIMIT " + (f.FetchExpr.empty() ? std::string("-1") : f.FetchExpr) + " OFFSET " +
           f.OffsetExpr);
    } else if (!f.Limit.empty()) {
      Emit("LIMIT " + f.Limit);
    }
  }

  // The SQL Server type of a select-list expression, when it is evident.
  std::string TypeHint(size_t from, size_t to) const {
    // For a single token the hint comes from the literal itself: an integer literal shorter than
    // ten characters is int (123456789) and a longer one bigint (1234567890). A literal with a
    // point or exponent gets no hint. Strings get their length in bytes, at least 1, and N-strings
    // at most 4000.
    if (to <= from) return "";
    const TSqlToken& t = in_[from];
    if (to - from == 1) {
      switch (t.Kind) {
        case TTokenKind::Number:
          if (t.Text.find_first_of(".eE") == std::string::npos && t.Text.size() < 10) return "int";
          if (t.Text.find_first_of(".eE") == std::string::npos) return "bigint";
          return "";
        case TTokenKind::String:
          return "varchar(" + std::to_string(std::max<size_t>(1, t.Value.size())) + ")";
        case TTokenKind::NString:
          return "nvarchar(" + std::to_string(std::clamp<size_t>(t.Value.size(), 1, 4000)) + ")";
        case TTokenKind::Variable:
          return ctx_.VariableType ? ctx_.VariableType(t.Value) : "";
        case TTokenKind::SysVariable:
          if (t.Value == "@@VERSION") return "nvarchar(300)";
          if (t.Value == "@@SPID") return "smallint";
          if (t.Value == "@@SERVERNAME" || t.Value == "@@LANGUAGE" || t.Value == "@@SERVICENAME")
            return "nvarchar(128)";
          if (t.Value == "@@IDENTITY") return "numeric(38,0)";
          // Every other system variable is typed int, matching the numeric values SysVariable
          // gives them.
          return "int";
        case TTokenKind::Word:
          if (t.Value == "CURRENT_TIMESTAMP") return "datetime";
          return "";
        default:
          return "";
      }
    }
    // Only when the whole range is one call (a word, "(" and its matching ")" as the last token)
    // is the function name used.
    if (t.Kind == TTokenKind::Word && in_[from + 1].IsSymbol("(") && Matching(from + 1, to) == to - 1) {
      const std::string& f = t.Value;
      if (f == "COUNT") return "int";
      if (f == "COUNT_BIG") return "bigint";
      if (f == "GETDATE" || f == "GETUTCDATE") return "datetime";
      if (f == "SYSDATETIME" || f == "SYSUTCDATETIME") return "datetime2(7)";
      if (f == "SYSDATETIMEOFFSET") return "datetimeoffset(7)";
      if (f == "NEWID") return "uniqueidentifier";
      if (f == "DB_NAME" || f == "SCHEMA_NAME" || f == "SUSER_SNAME" || f == "USER_NAME" ||
          f == "SUSER_NAME" || f == "HOST_NAME" || f == "APP_NAME")
        return "nvarchar(128)";
      if (f == "LEN" || f == "DATALENGTH" || f == "CHARINDEX") return "int";
      if ((f == "MIN" || f == "MAX" || f == "SUM" || f == "AVG") && ctx_.ColumnType) {
        const std::string hint = AggregateHint(f, from + 2, to - 1);
        if (!hint.empty()) return hint;
      }
      if (f == "CAST") {
        // The last AS inside the CAST parentheses separates value from type, and the type text
        // runs up to the closing parenthesis.
        for (size_t i = to - 2; i > from + 2; --i) {
          if (in_[i].IsWord("AS")) return TypeText(i + 1, to - 1);
        }
      }
      if (f == "CONVERT") {
        auto args = Arguments(from + 1, to - 1);
        if (!args.empty()) return TypeText(args[0].first, args[0].second);
      }
    }
    return "";
  }

  // MIN/MAX keep the column's type; SUM and AVG widen it as SQL Server
  // does (int stays int, decimal(p,s) becomes decimal(38,s), AVG of a
  // decimal gets at least 6 decimals). Only for a single column argument.
  std::string AggregateHint(const std::string& f, size_t from, size_t to) const {
    // The argument must be one name or a dotted chain of names, and only its last part is looked
    // up, so MAX(o.Total) asks for Total. Any other token in the argument means no hint.
    size_t last = from;
    if (from >= to || !in_[from].IsName()) return "";
    for (size_t k = from + 1; k < to; k += 2) {
      if (!(in_[k].IsSymbol(".") && k + 1 < to && in_[k + 1].IsName())) return "";
      last = k + 1;
    }
    const std::string declared = ctx_.ColumnType(in_[last].Name());
    TSqlType t;
    if (declared.empty() || !ParseSqlType(declared, t)) return "";
    if (f == "MIN" || f == "MAX") return t.IsCharacter() && t.IsMax() ? "" : declared;
    switch (t.Id) {
      case TSqlTypeId::TinyInt:
      case TSqlTypeId::SmallInt:
      case TSqlTypeId::Int: return "int";
      case TSqlTypeId::BigInt: return "bigint";
      case TSqlTypeId::Money:
      case TSqlTypeId::SmallMoney: return "money";
      case TSqlTypeId::Float:
      case TSqlTypeId::Real: return "float";
      case TSqlTypeId::Decimal:
      case TSqlTypeId::Numeric:
        // For example, AVG over decimal(10,2) is hinted as decimal(38,6) and SUM over it as
        // decimal(38,2).
        return "decimal(38," + std::to_string(f == "AVG" ? std::max(t.Scale, 6) : t.Scale) + ")";
      default: return "";
    }
  }

  // Type tokens are glued without blanks, so "varchar ( 10 )" becomes varchar(10) and [int]
  // becomes int.
  std::string TypeText(size_t from, size_t to) const {
    std::string r;
    for (size_t i = from; i < to; ++i) {
      r += in_[i].Kind == TTokenKind::QuotedName ? in_[i].Value : in_[i].Text;
    }
    return r;
  }

  // SQLite's CAST target for a SQL Server type; empty means "keep the
  // value", which is right for date/time text.
  static std::string SqliteCastType(const std::string& sqlServerType) {
    // The checks are prefix tests on the upper-cased type, made in this order: DATE... and TIME...
    // keep the value. INT... covers INTEGER too, and DEC covers DECIMAL. Anything unmatched, such
    // as nvarchar or uniqueidentifier, is cast to TEXT.
    const std::string t = Upper(sqlServerType);
    auto starts = [&](const char* p) { return t.rfind(p, 0) == 0; };
    if (starts("DATE") || starts("TIME") || starts("SMALLDATETIME")) return "";
    if (starts("INT") || starts("BIGINT") || starts("SMALLINT") || starts("TINYINT") || starts("BIT"))
      return "INTEGER";
    if (starts("DEC") || starts("NUMERIC") || starts("MONEY") || starts("SMALLMONEY") ||
        starts("FLOAT") || starts("REAL"))
      return "REAL";
    if (starts("BINARY") || starts("VARBINARY") || starts("IMAGE")) return "BLOB";
    return "TEXT";
  }

  // The third CONVERT argument (style) never reaches here; a date converted with any style is cut
  // only by the target length. CONVERT(varchar(10), d, 120) becomes substr(CAST(d AS TEXT), 1,
  // 10), while varchar(max) parses to 0 and gets no substr.
  void EmitCast(size_t exprFrom, size_t exprTo, const std::string& type) {
    const std::string target = SqliteCastType(type);
    if (target.empty()) {
      Emit("(");
      EmitRange(exprFrom, exprTo);
      Emit(")", false);
      return;
    }
    // char(n)/varchar(n) keep the first n characters, which also gives the
    // ISO styles of date conversions (CONVERT(varchar(10), d, 120)).
    int length = 0;
    if (target == "TEXT") {
      const size_t open = type.find('(');
      if (open != std::string::npos) {
        length = std::atoi(type.c_str() + open + 1);
      }
    }
    if (length > 0) Emit("substr(");
    // Inside "substr(" the CAST follows without a blank.
    Emit("CAST(", length == 0);
    EmitRange(exprFrom, exprTo);
    Emit("AS " + target + ")");
    if (length > 0) Emit(", 1, " + std::to_string(length) + ")", false);
  }

  // `i` is the function word and i + 1 its "("; the return value is the index just after the
  // matching ")".
  size_t HandleFunction(size_t i, size_t to) {
    const std::string f = in_[i].Value;
    const size_t open = i + 1;
    const size_t close = Matching(open, to);
    if (f == "CONVERT") {
      auto args = Arguments(open, close);
      if (args.size() < 2) throw TSqlError{174, "The convert function requires 2 to 3 arguments."};
      // CONVERT(type, value[, style]) is turned into a cast of the second argument.
      EmitCast(args[1].first, args[1].second, TypeText(args[0].first, args[0].second));
      return close + 1;
    }
    if (f == "CAST") {
      size_t as = 0;
      // The search runs from the right, so the last AS wins; index 0 cannot be found inside the
      // parentheses and marks "no AS".
      for (size_t k = close - 1; k > open; --k) {
        if (in_[k].IsWord("AS")) {
          as = k;
          break;
        }
      }
      if (as == 0) throw TSqlError{102, "Incorrect syntax near 'CAST'."};
      EmitCast(open + 1, as, TypeText(as + 1, close));
      return close + 1;
    }
    if (f == "CHARINDEX") {
      auto args = Arguments(open, close);
      if (args.size() == 2) {
        // instr takes its arguments in the opposite order: CHARINDEX('b', s) becomes instr(s,
        // 'b'). The three-argument form is not handled here and falls through to a plain call.
        Emit("instr(");
        EmitRange(args[1].first, args[1].second);
        Emit(",", false);
        EmitRange(args[0].first, args[0].second);
        Emit(")", false);
        return close + 1;
      }
    }
    // LEFT(s, n) becomes substr(s, 1, n) and RIGHT(s, n) becomes substr(s, -(n)), a negative start
    // counting from the end of the string.
    if ((f == "LEFT" || f == "RIGHT") && Arguments(open, close).size() == 2) {
      auto args = Arguments(open, close);
      Emit("substr(", in_[i].SpaceBefore);
      EmitRange(args[0].first, args[0].second);
      if (f == "LEFT") {
        Emit(", 1,", false);
        EmitRange(args[1].first, args[1].second);
      } else {
        Emit(", -(", false);
        EmitRange(args[1].first, args[1].second);
        Emit(")", false);
      }
      Emit(")", false);
      return close + 1;
    }
    // Apart from these three renames, the function name is emitted as written and its arguments
    // are translated normally.
    std::string name = in_[i].Text;
    if (f == "COUNT_BIG") name = "count";
    else if (f == "ISNULL") name = "ifnull";
    else if (f == "SUBSTRING") name = "substr";
    Emit(name, in_[i].SpaceBefore);
    // A query directly inside these parentheses is a subquery or derived
    // table ("FROM (SELECT ...)", "EXISTS (SELECT ...)").
    frames_.push_back(MakeFrame(true));
    Emit("(", false);
    EmitRange(open + 1, close);
    CloseFrame();
    Emit(")", false);
    return close + 1;
  }

  size_t HandleName(size_t i, size_t to) {
    // A word followed by "(" is a call, except a #name, which is a temp table such as "INSERT #t
    // (a)". Quoted names are never calls.
    if (in_[i].Kind == TTokenKind::Word && i + 1 < to && in_[i + 1].IsSymbol("(") && in_[i].Text[0] != '#') {
      return HandleFunction(i, to);
    }
    // Collect a dotted chain; "db..table" leaves the schema empty.
    std::vector<const TSqlToken*> parts{&in_[i]};
    size_t j = i + 1;
    // The loop walks name "." name links; in "db..t" the second dot is reached on the next pass,
    // and the gap is stored as nullptr.
    while (j + 1 < to && in_[j].IsSymbol(".")) {
      if (in_[j + 1].IsName()) {
        parts.push_back(&in_[j + 1]);
        j += 2;
      } else if (in_[j + 1].IsSymbol(".") && j + 2 < to && in_[j + 2].IsName()) {
        parts.push_back(nullptr);
        j += 1;
      } else {
        break;
      }
    }
    // text() gives the name's plain spelling for comparisons. emitPart quotes bracketed names and
    // names holding #, $ or @, so SQLite accepts them, and writes an empty schema as "dbo".
    auto text = [](const TSqlToken* t) -> std::string {
      if (t == nullptr) return "dbo";
      if (t->Kind == TTokenKind::QuotedName) return t->Value;
      return t->Text;
    };
    auto emitPart = [&](const TSqlToken* t) -> std::string {
      if (t == nullptr) return "\"dbo\"";
      if (t->Kind == TTokenKind::QuotedName || t->Text.find_first_of("#$@") != std::string::npos)
        return QuoteName(t->Value.empty() ? t->Text : (t->Kind == TTokenKind::QuotedName ? t->Value : t->Text));
      return t->Text;
    };
    std::vector<std::string> emitted;
    const std::string first = text(parts[0]);
    const std::string upperFirst = Upper(first);
    const std::string upperLast = Upper(text(parts.back()));

    if (parts.size() == 1) {
      // CURRENT_TIMESTAMP has no parentheses in T-SQL, so it is rewritten to a getdate() call
      // here.
      if (parts[0]->Kind == TTokenKind::Word && parts[0]->Value == "CURRENT_TIMESTAMP") {
        Emit("getdate()", in_[i].SpaceBefore);
        return j;
      }
      if (upperFirst == "SYSDATABASES") {
        st_.ReferencesCatalog = true;
        Emit("sys.sysdatabases", in_[i].SpaceBefore);
        return j;
      }
      // Local temp tables live in SQLite's temp schema under their full name, so #t becomes
      // temp."#t".
      if (!first.empty() && first[0] == '#') {
        Emit("temp." + QuoteName(first), in_[i].SpaceBefore);
        return j;
      }
      Emit(emitPart(parts[0]), in_[i].SpaceBefore);
      return j;
    }
    size_t start = 0;
    // In a three-part name whose database is the current one, master or another existing database,
    // catalogue names (sys, INFORMATION_SCHEMA, sysdatabases) drop the database part and flag the
    // catalogue. The current database drops just its own part, because its schemas are attached
    // under their schema names. Another database becomes the alias "Db.schema" (Other.dbo.T
    // becomes "Other.dbo".T), recorded once in ExternalSchemas, compared case-insensitively.
    if (parts.size() >= 3 && parts[0] != nullptr) {
      const bool isCurrent = EqualsNoCase(first, ctx_.CurrentDatabase);
      const bool isMaster = upperFirst == "MASTER";
      if (isCurrent || isMaster || (ctx_.DatabaseExists && ctx_.DatabaseExists(first))) {
        const std::string schema = text(parts[1]);
        const std::string upperSchema = Upper(schema);
        if (upperLast == "SYSDATABASES" || upperSchema == "SYS" || upperSchema == "INFORMATION_SCHEMA") {
          st_.ReferencesCatalog = true;
          if (upperLast == "SYSDATABASES") {
            Emit("sys.sysdatabases", in_[i].SpaceBefore);
            return j;
          }
          start = 1;
        } else if (isCurrent) {
          start = 1;
          if (parts[1] == nullptr) parts[1] = nullptr;  // emitted as "dbo"
        } else {
          TExternalSchema ext{first, schema, first + "." + schema};
          bool known = false;
          for (const auto& e : st_.ExternalSchemas) known = known || EqualsNoCase(e.Alias, ext.Alias);
          if (!known) st_.ExternalSchemas.push_back(ext);
          emitted.push_back(QuoteName(ext.Alias));
          start = 2;
        }
      }
    }
    // The schema part, whether of a two-part name or left after a database part, flags catalogue
    // use, and dbo.sysdatabases is redirected like the bare name.
    if (parts.size() >= 2 && start < parts.size() - 1 && parts[start] != nullptr) {
      const std::string schema = Upper(text(parts[start]));
      if (schema == "SYS" || schema == "INFORMATION_SCHEMA") st_.ReferencesCatalog = true;
      if (schema == "DBO" && upperLast == "SYSDATABASES") {
        st_.ReferencesCatalog = true;
        Emit("sys.sysdatabases", in_[i].SpaceBefore);
        return j;
      }
    }
    for (size_t k = start; k < parts.size(); ++k) emitted.push_back(emitPart(parts[k]));
    std::string joined;
    for (size_t k = 0; k < emitted.size(); ++k) {
      if (k > 0) joined += '.';
      joined += emitted[k];
    }
    Emit(joined, in_[i].SpaceBefore);
    return j;
  }

  // Whether the operand just before or after the "+" at index i is a column
  // declared as text (the last part of a dotted name counts).
  bool TextColumnBeside(size_t i, size_t from, size_t to) const {
    // Decides whether "+" is concatenation. The left operand is only the single token before "+",
    // while the right operand is walked to the last part of its dotted name. A right operand
    // followed by "(" is a call and does not count.
    if (!ctx_.IsTextColumn) return false;
    if (i > from && in_[i - 1].IsName() && ctx_.IsTextColumn(in_[i - 1].Name())) return true;
    size_t j = i + 1;
    if (j >= to || !in_[j].IsName()) return false;
    while (j + 2 < to && in_[j + 1].IsSymbol(".") && in_[j + 2].IsName()) j += 2;
    if (j + 1 < to && in_[j + 1].IsSymbol("(")) return false;  // a function call
    return ctx_.IsTextColumn(in_[j].Name());
  }

  // System variables are inlined as literals or SQLite functions (@@ROWCOUNT as changes(),
  // @@IDENTITY as last_insert_rowid()); any other name raises 137 like an undeclared variable.
  std::string SysVariable(const std::string& name) const {
    if (name == "@@VERSION") return QuoteString(ctx_.VersionBanner);
    if (name == "@@SPID") return std::to_string(ctx_.Spid);
    if (name == "@@SERVERNAME" || name == "@@SERVICENAME") return "'SAMPLESERVER'";
    if (name == "@@LANGUAGE") return "'us_english'";
    if (name == "@@ROWCOUNT") return "changes()";
    if (name == "@@IDENTITY") return "last_insert_rowid()";
    if (name == "@@TRANCOUNT" || name == "@@ERROR" || name == "@@OPTIONS") return "0";
    if (name == "@@MAX_PRECISION") return "38";
    if (name == "@@TEXTSIZE") return "2147483647";
    if (name == "@@DATEFIRST") return "7";
    if (name == "@@LOCK_TIMEOUT") return "-1";
    if (name == "@@PACKSIZE") return std::to_string(ctx_.PacketSize);
    throw TSqlError{137, "Must declare the scalar variable \"" + name + "\"."};
  }

  // The TOP clause is consumed rather than emitted: its count goes into the frame's Limit and
  // reappears as LIMIT when the frame closes. TOP (expr) keeps its parenthesised raw text, and TOP
  // 100 PERCENT leaves no limit at all.
  size_t HandleSelect(size_t i, size_t to) {
    Emit(in_[i].Text, in_[i].SpaceBefore);
    TFrame& frame = frames_.back();
    frame.Select = true;
    size_t j = i + 1;
    if (j < to && (in_[j].IsWord("DISTINCT") || in_[j].IsWord("ALL"))) {
      Emit(in_[j].Text);
      ++j;
    }
    if (j < to && in_[j].IsWord("TOP")) {
      ++j;
      std::string limit;
      if (j < to && in_[j].IsSymbol("(")) {
        const size_t close = Matching(j, to);
        limit = "(" + RawText(j + 1, close) + ")";
        j = close + 1;
      } else if (j < to && (in_[j].Kind == TTokenKind::Number || in_[j].Kind == TTokenKind::Variable)) {
        limit = in_[j].Kind == TTokenKind::Variable ? in_[j].Value : in_[j].Text;
        ++j;
      } else {
        throw TSqlError{102, "Incorrect syntax near 'TOP'."};
      }
      frames_.back().Top = true;
      if (j < to && in_[j].IsWord("PERCENT")) {
        // TOP 100 PERCENT keeps every row; other percentages are rare
        // enough to be refused rather than answered wrongly.
        if (limit != "100" && limit != "(100)")
          throw TSqlError{50000, "TOP ... PERCENT is not supported by the sample server."};
        limit.clear();
        ++j;
      }
      if (j + 1 < to && in_[j].IsWord("WITH") && in_[j + 1].IsWord("TIES")) j += 2;
      frames_.back().Limit = limit;
    }
    // Only the first SELECT of a Query at the outermost level gets alias and type-hint handling.
    // Subqueries, INSERT ... SELECT and the later branches of a UNION are emitted plainly.
    if (frames_.size() == 1 && st_.Kind == TStatementKind::Query && !selectListDone_) {
      selectListDone_ = true;
      return SelectList(j, to);
    }
    return j;
  }

  // The list ends at the first depth-zero clause word or at `to`, and top-level commas split it
  // into items. Returning `end` lets EmitRange resume with FROM and the clauses after it.
  size_t SelectList(size_t from, size_t to) {
    size_t end = from;
    int depth = 0;
    for (; end < to; ++end) {
      if (in_[end].IsSymbol("(")) ++depth;
      if (in_[end].IsSymbol(")")) --depth;
      if (depth == 0 && IsClauseWord(in_[end])) break;
    }
    size_t itemStart = from;
    depth = 0;
    for (size_t k = from; k <= end; ++k) {
      if (k < end && in_[k].IsSymbol("(")) ++depth;
      if (k < end && in_[k].IsSymbol(")")) --depth;
      if (k == end || (depth == 0 && in_[k].IsSymbol(","))) {
        if (itemStart < k) SelectItem(itemStart, k);
        if (k < end) Emit(",", false);
        itemStart = k + 1;
      }
    }
    return end;
  }

  void SelectItem(size_t a, size_t b) {
    // A star item (* or t.*) is emitted unchanged and gets no alias.
    if (in_[b - 1].IsSymbol("*")) {
      EmitRange(a, b);
      return;
    }
    std::string alias;
    bool hasAlias = false;
    size_t exprFrom = a;
    size_t exprTo = b;
    // Three alias forms are recognised: alias = expr, expr AS alias (the alias may be a string),
    // and expr alias. The last form applies only when the token before the alias can end an
    // expression, so "a b" is aliased while "x AND y" and "CASE ... END" are not.
    if (b - a >= 3 && in_[a].IsName() && in_[a + 1].IsSymbol("=")) {
      alias = in_[a].Name();
      hasAlias = true;
      exprFrom = a + 2;
    } else if (b - a >= 2 && (in_[b - 1].IsName() || in_[b - 1].Kind == TTokenKind::String) &&
               in_[b - 2].IsWord("AS")) {
      alias = in_[b - 1].Kind == TTokenKind::String ? in_[b - 1].Value : in_[b - 1].Name();
      hasAlias = true;
      exprTo = b - 2;
    } else if (b - a >= 2 && in_[b - 1].IsName() && !IsReservedWord(in_[b - 1])) {
      const TSqlToken& p = in_[b - 2];
      if ((p.IsName() && !IsReservedWord(p)) || p.Kind == TTokenKind::Number ||
          p.Kind == TTokenKind::String || p.Kind == TTokenKind::NString || p.IsSymbol(")") ||
          p.Kind == TTokenKind::Variable || p.Kind == TTokenKind::SysVariable) {
        alias = in_[b - 1].Name();
        hasAlias = true;
        exprTo = b - 1;
      }
    }
    if (exprTo <= exprFrom) throw TSqlError{102, "Incorrect syntax near ','."};
    // "@v = expr" in a select list is refused with 50000.
    if (in_[exprFrom].Kind == TTokenKind::Variable && exprTo - exprFrom >= 2 &&
        in_[exprFrom + 1].IsSymbol("=")) {
      throw TSqlError{50000, "Assigning variables in a SELECT list is not supported by the sample server; use SET."};
    }
    // A plain column is a name, or names alternating with dots, that is not a call. It keeps
    // SQLite's own column name and is aliased only when an alias was written; other expressions
    // always get alias + mark + hint, even with an empty alias.
    bool plainColumn = in_[exprFrom].IsName() && !(exprFrom + 1 < exprTo && in_[exprFrom + 1].IsSymbol("("));
    for (size_t k = exprFrom + 1; k < exprTo && plainColumn; ++k) {
      plainColumn = (k - exprFrom) % 2 == 1 ? in_[k].IsSymbol(".") : in_[k].IsName();
    }
    // CURRENT_TIMESTAMP looks like a bare name but is an expression, so it takes the hinted-alias
    // path.
    if (plainColumn && in_[exprFrom].IsWord("CURRENT_TIMESTAMP")) plainColumn = false;
    EmitRange(exprFrom, exprTo);
    if (plainColumn) {
      if (hasAlias) Emit("AS " + QuoteName(alias));
      return;
    }
    Emit("AS " + QuoteName(alias + kAliasMark + TypeHint(exprFrom, exprTo)));
  }

  // Each token is dispatched once. Parentheses push and pop frames so ORDER BY, TOP and OFFSET
  // attach to the innermost query level, and a ")" with only the base frame left is unmatched and
  // raises 102.
  void EmitRange(size_t from, size_t to) {
    size_t i = from;
    while (i < to) {
      const TSqlToken& t = in_[i];
      if (t.IsSymbol("(")) {
        frames_.push_back(MakeFrame(true));
        Emit("(", t.SpaceBefore);
        ++i;
        continue;
      }
      if (t.IsSymbol(")")) {
        if (frames_.size() <= 1) throw TSqlError{102, "Incorrect syntax near ')'."};
        CloseFrame();
        Emit(")", false);
        ++i;
        continue;
      }
      if (t.IsWord("SELECT")) {
        i = HandleSelect(i, to);
        continue;
      }
      // ORDER only marks the frame; the word itself falls through and is emitted like any other
      // name.
      if (t.IsWord("ORDER") && i + 1 < to && in_[i + 1].IsWord("BY")) {
        frames_.back().Order = true;
      }
      // The OFFSET count is everything up to ROW/ROWS, and the FETCH count starts after FETCH
      // NEXT|FIRST. All these tokens are dropped, so "ORDER BY a OFFSET 5 ROWS FETCH NEXT 10 ROWS
      // ONLY" comes out as "ORDER BY a LIMIT 10 OFFSET 5".
      if (t.IsWord("OFFSET")) {
        // OFFSET n ROWS [FETCH NEXT m ROWS ONLY] -> LIMIT m OFFSET n
        size_t j = i + 1;
        size_t k = j;
        while (k < to && !in_[k].IsWord("ROWS") && !in_[k].IsWord("ROW")) ++k;
        frames_.back().Offset = true;
        frames_.back().OffsetExpr = RawText(j, k);
        i = k + 1;
        if (i < to && in_[i].IsWord("FETCH")) {
          size_t m = i + 2;
          size_t n = m;
          while (n < to && !in_[n].IsWord("ROWS") && !in_[n].IsWord("ROW")) ++n;
          frames_.back().FetchExpr = RawText(m, n);
          i = n + 1;
          if (i < to && in_[i].IsWord("ONLY")) ++i;
        }
        continue;
      }
      // Only parentheses holding nothing but names and commas are taken as table hints and
      // skipped; anything else after WITH is translated normally.
      if (t.IsWord("WITH") && i + 1 < to && in_[i + 1].IsSymbol("(")) {
        // Table hints such as WITH (NOLOCK) mean nothing to SQLite.
        const size_t close = Matching(i + 1, to);
        bool hints = true;
        for (size_t k = i + 2; k < close; ++k) {
          if (!in_[k].IsName() && !in_[k].IsSymbol(",")) hints = false;
        }
        if (hints) {
          i = close + 1;
          continue;
        }
      }
      if (t.IsWord("FOR") && i + 1 < to && (in_[i + 1].IsWord("XML") || in_[i + 1].IsWord("JSON"))) {
        throw TSqlError{50000, "FOR " + in_[i + 1].Value + " is not supported by the sample server."};
      }
      // A name right after "." was not consumed by a chain and is emitted as plain text by the
      // default case.
      if (t.IsName() && !(i > from && in_[i - 1].IsSymbol("."))) {
        // For example, NVARCHAR(MAX) is written as NVARCHAR(-1).
        if (t.Kind == TTokenKind::Word && (t.Value == "NVARCHAR" || t.Value == "VARCHAR" ||
                                           t.Value == "VARBINARY") &&
            i + 3 < to + 1 && i + 3 <= to && in_[i + 1].IsSymbol("(") && in_[i + 2].IsWord("MAX") &&
            in_[i + 3].IsSymbol(")")) {
          // SQLite type names take numbers only; -1 stands for (max).
          Emit(t.Text + "(-1)", t.SpaceBefore);
          i += 4;
          continue;
        }
        i = HandleName(i, to);
        continue;
      }
      switch (t.Kind) {
        case TTokenKind::NString:
          // An N-string becomes an ordinary SQLite literal; plain String tokens reach the default
          // case and keep their source text.
          Emit(QuoteString(t.Value), t.SpaceBefore);
          break;
        case TTokenKind::Variable:
          // Variables are written as @NAME in upper case, which is the form the engine binds as a
          // SQLite named parameter.
          Emit(t.Value, t.SpaceBefore);
          break;
        case TTokenKind::SysVariable:
          Emit(SysVariable(t.Value), t.SpaceBefore);
          break;
        case TTokenKind::Number:
          // 0x1F becomes X'1F'; with an odd number of hex digits a 0 is appended, so 0xABC becomes
          // X'ABC0'.
          if (t.Text.size() > 2 && (t.Text[1] == 'x' || t.Text[1] == 'X')) {
            // 0x... binary literal -> X'...'
            Emit("X'" + t.Text.substr(2) + (t.Text.size() % 2 == 1 ? "0" : "") + "'", t.SpaceBefore);
          } else {
            Emit(t.Text, t.SpaceBefore);
          }
          break;
        default:
          // "+" becomes "||" when the text just emitted ends in a quote, when the next token is a
          // string literal, or when a text column stands beside it: 'a' + name becomes 'a' ||
          // name, while 1 + 2 keeps "+".
          if (t.IsSymbol("+")) {
            const bool prevString = !out_.empty() && !out_.back().Text.empty() && out_.back().Text.back() == '\'';
            const bool nextString = i + 1 < to && (in_[i + 1].Kind == TTokenKind::String ||
                                                   in_[i + 1].Kind == TTokenKind::NString);
            Emit(prevString || nextString || TextColumnBeside(i, from, to) ? "||" : "+", t.SpaceBefore);
          } else {
            Emit(t.Text, t.SpaceBefore);
          }
      }
      ++i;
    }
  }

  // Source tokens, read only and indexed by every helper.
  const TTokenList& in_;
  const TTranslateContext& ctx_;
  TStatement& st_;
  // Translated output; JoinTokens turns it into the final text.
  TTokenList out_;
  // One entry per open query level; Body and Expression push the base entry.
  std::vector<TFrame> frames_;
  bool selectListDone_ = false;
};

// The slice is copied so the translator sees only the expression, indexed from zero; names it
// finds (external schemas, catalogue use) are still recorded in `st`.
std::string ExpressionSql(const TTokenList& tokens, size_t from, size_t to,
                          const TTranslateContext& ctx, TStatement& st) {
  TTokenList part(tokens.begin() + static_cast<long>(from), tokens.begin() + static_cast<long>(to));
  TTranslator t(part, ctx, st);
  return t.Expression(0, part.size());
}

// Every refused construct maps to error 50000 with this sentence, naming the statement.
TSqlError Unsupported(const std::string& what) {
  return TSqlError{50000, "The sample server does not support " + what + " statements."};
}


// Synthetic tokens for inserting a qualifier: the word has an upper-cased Value and a blank before
// it, and the dot has none, so the rewritten statement lexes like a written "dbo.t".
TSqlToken Word(const std::string& text) {
  TSqlToken t{TTokenKind::Word, text, text, true};
  for (char& c : t.Value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}
TSqlToken Dot() { return TSqlToken{TTokenKind::Symbol, ".", ".", false}; }

// SQLite creates unqualified objects in its in-memory main database; SQL
// Server creates them in the default schema dbo. CREATE INDEX names its
// schema on the index, not on the table. Storage words SQLite does not know
// (CLUSTERED, NONCLUSTERED) are dropped.
TTokenList QualifyCreatedObject(const TTokenList& in) {
  // CLUSTERED and NONCLUSTERED are removed wherever they occur in the statement, including in
  // PRIMARY KEY CLUSTERED.
  TTokenList t;
  for (const auto& tok : in) {
    if (tok.IsWord("CLUSTERED") || tok.IsWord("NONCLUSTERED")) continue;
    t.push_back(tok);
  }
  // Skips the words that may sit between CREATE and the object type, as in CREATE UNIQUE INDEX and
  // CREATE OR ALTER VIEW.
  size_t k = 1;
  while (k < t.size() && (t[k].IsWord("UNIQUE") || t[k].IsWord("OR") || t[k].IsWord("ALTER"))) ++k;
  if (k >= t.size()) return t;
  const bool isTable = t[k].IsWord("TABLE") || t[k].IsWord("VIEW");
  const bool isIndex = t[k].IsWord("INDEX");
  if (!isTable && !isIndex) return t;
  size_t name = k + 1;
  // The name follows an optional IF NOT EXISTS.
  if (name + 2 < t.size() && t[name].IsWord("IF") && t[name + 1].IsWord("NOT") && t[name + 2].IsWord("EXISTS")) name += 3;
  if (name >= t.size() || !t[name].IsName()) return t;
  const bool qualified = name + 1 < t.size() && t[name + 1].IsSymbol(".");
  if (isTable) {
    // An unqualified table or view gets "dbo." in front; #temp tables are left alone so HandleName
    // can place them in temp.
    if (!qualified && t[name].Name().rfind('#', 0) != 0) {
      t.insert(t.begin() + static_cast<long>(name), {Word("dbo"), Dot()});
    }
    return t;
  }
  // CREATE INDEX ix ON [schema.]table(...) -> CREATE INDEX schema.ix ON table(...)
  if (qualified) return t;
  size_t on = name + 1;
  if (on >= t.size() || !t[on].IsWord("ON")) return t;
  TSqlToken schema = Word("dbo");
  // CREATE INDEX ix ON s.t(a) becomes CREATE INDEX s.ix ON t(a), and with an unqualified table the
  // index is named dbo.ix.
  if (on + 3 < t.size() && t[on + 1].IsName() && t[on + 2].IsSymbol(".") && t[on + 3].IsName()) {
    schema = t[on + 1];
    t.erase(t.begin() + static_cast<long>(on + 1), t.begin() + static_cast<long>(on + 3));
  }
  t.insert(t.begin() + static_cast<long>(name), {schema, Dot()});
  return t;
}

// CREATE/ALTER/DROP of tables, views and indexes.
TStatement TranslateDdl(const TTokenList& tokens, const TTranslateContext& ctx) {
  TStatement st;
  const std::string word = tokens[0].Value;
  // Runs the ordinary translator over the whole statement as one body of the given kind.
  auto body = [&](TStatementKind kind, bool viewBody = false) {
    st.Kind = kind;
    TTranslator t(tokens, ctx, st);
    t.Body(0, viewBody);
    return st;
  };
  // ALTER VIEW is refused, and procedures, functions and triggers are refused for CREATE, ALTER
  // and DROP alike.
  const bool view = tokens.size() > 1 && tokens[1].IsWord("VIEW");
    if (view && word == "ALTER") throw Unsupported("ALTER VIEW");
    if (tokens.size() > 1 && (tokens[1].IsWord("PROCEDURE") || tokens[1].IsWord("PROC") ||
                              tokens[1].IsWord("FUNCTION") || tokens[1].IsWord("TRIGGER"))) {
      throw Unsupported(word + " " + tokens[1].Value);
    }
    // The view is split after its first AS. The head (CREATE VIEW name AS) is translated on its
    // own, the rest as a view body with derived-table rules, and the two texts are joined with a
    // blank. Without an AS the rest is empty.
    if (view && word == "CREATE") {
      // The view body obeys the derived-table rules (ORDER BY needs TOP).
      size_t as = 2;
      while (as < tokens.size() && !tokens[as].IsWord("AS")) ++as;
      TTokenList head(tokens.begin(), tokens.begin() + static_cast<long>(std::min(as + 1, tokens.size())));
      TTokenList rest(tokens.begin() + static_cast<long>(std::min(as + 1, tokens.size())), tokens.end());
      TStatement headSt;
      TTranslator h(head, ctx, headSt);
      h.Body(0, false);
      TTranslator r(rest, ctx, st);
      r.Body(0, true);
      st.Kind = TStatementKind::Ddl;
      st.Sql = headSt.Sql + " " + st.Sql;
      return st;
    }
    return body(TStatementKind::Ddl);
}

}  // namespace

// Without a mark the whole alias is the name and the hint is cleared; otherwise the text is split
// at the first mark.
void SplitColumnAlias(const std::string& alias, std::string& name, std::string& typeHint) {
  const size_t mark = alias.find(kAliasMark);
  if (mark == std::string::npos) {
    name = alias;
    typeHint.clear();
    return;
  }
  name = alias.substr(0, mark);
  typeHint = alias.substr(mark + 1);
}

// An empty token list yields an Ignored statement. Otherwise the first word selects the kind, and
// any form not handled below ends in a 50000 or 102 error.
TStatement TranslateStatement(const TTokenList& tokens, const TTranslateContext& ctx) {
  TStatement st;
  if (tokens.empty()) {
    st.Kind = TStatementKind::Ignored;
    return st;
  }
  const TSqlToken& first = tokens[0];
  const std::string word = first.Kind == TTokenKind::Word ? first.Value : "";
  auto body = [&](TStatementKind kind, bool viewBody = false) {
    st.Kind = kind;
    TTranslator t(tokens, ctx, st);
    t.Body(0, viewBody);
    return st;
  };
  // A statement opening with "(" is taken as a parenthesised query.
  if (word == "SELECT" || word == "WITH" || first.IsSymbol("(")) return body(TStatementKind::Query);
  if (word == "INSERT") return body(TStatementKind::Insert);
  if (word == "UPDATE") return body(TStatementKind::Update);
  if (word == "DELETE") return body(TStatementKind::Delete);
  if (word == "CREATE" || word == "ALTER" || word == "DROP") {
    // Only CREATE is first qualified with a default schema; ALTER and DROP go through as written.
    if (word == "CREATE") return TranslateDdl(QualifyCreatedObject(tokens), ctx);
    return TranslateDdl(tokens, ctx);
  }
  if (word == "TRUNCATE") {
    // TRUNCATE TABLE x becomes "DELETE FROM x", with the table name translated like any other
    // name.
    if (tokens.size() < 3 || !tokens[1].IsWord("TABLE")) throw TSqlError{102, "Incorrect syntax near 'TRUNCATE'."};
    TTokenList rest(tokens.begin() + 2, tokens.end());
    TStatement inner;
    TTranslator t(rest, ctx, inner);
    t.Body(0, false);
    st.Kind = TStatementKind::Delete;
    st.Sql = "DELETE FROM " + inner.Sql;
    st.ExternalSchemas = inner.ExternalSchemas;
    return st;
  }
  if (word == "USE") {
    // USE takes exactly one name and is otherwise left for the engine to resolve.
    if (tokens.size() != 2 || !tokens[1].IsName()) throw TSqlError{102, "Incorrect syntax near 'USE'."};
    st.Kind = TStatementKind::Use;
    st.Database = tokens[1].Name();
    return st;
  }
  if (word == "SET") {
    // SET @v = expr keeps the translated expression. A compound operator rewrites it around the
    // variable, so SET @n += 2 gives the text @N + (2).
    if (tokens.size() >= 3 && tokens[1].Kind == TTokenKind::Variable) {
      size_t op = 2;
      std::string compound;
      if (tokens[2].IsSymbol("+=") || tokens[2].IsSymbol("-=") || tokens[2].IsSymbol("*=") ||
          tokens[2].IsSymbol("/=")) {
        compound = tokens[2].Text.substr(0, 1);
      } else if (!tokens[2].IsSymbol("=")) {
        throw TSqlError{102, "Incorrect syntax near '" + tokens[2].Text + "'."};
      }
      st.Kind = TStatementKind::SetVariable;
      st.Variable = tokens[1].Value;
      st.ExprSql = ExpressionSql(tokens, op + 1, tokens.size(), ctx, st);
      if (!compound.empty()) st.ExprSql = st.Variable + " " + compound + " (" + st.ExprSql + ")";
      return st;
    }
    // Words up to ON/OFF form OptionName and the rest OptionValue. The last token always goes to
    // the value: SET NOCOUNT ON gives NOCOUNT and ON, and SET TEXTSIZE 100 gives TEXTSIZE and 100.
    st.Kind = TStatementKind::SetOption;
    size_t k = 1;
    while (k + 1 < tokens.size() && tokens[k].Kind == TTokenKind::Word && tokens[k].Value != "ON" &&
           tokens[k].Value != "OFF") {
      if (!st.OptionName.empty()) st.OptionName += ' ';
      st.OptionName += tokens[k].Value;
      ++k;
    }
    for (; k < tokens.size(); ++k) {
      if (!st.OptionValue.empty()) st.OptionValue += ' ';
      st.OptionValue += tokens[k].Kind == TTokenKind::Word ? tokens[k].Value : tokens[k].Text;
    }
    return st;
  }
  if (word == "DECLARE") {
    st.Kind = TStatementKind::Declare;
    // Reads "@a int = 1, @b varchar(10)": each type is glued up to a top-level "=" or ",", and
    // each initialiser is translated up to the next top-level comma. A variable written with no
    // type gets an empty Type.
    size_t k = 1;
    while (k < tokens.size()) {
      if (tokens[k].Kind != TTokenKind::Variable) throw TSqlError{102, "Incorrect syntax near '" + tokens[k].Text + "'."};
      TVariableDecl d;
      d.Name = tokens[k].Value;
      ++k;
      if (k < tokens.size() && tokens[k].IsWord("AS")) ++k;
      if (k < tokens.size() && (tokens[k].IsWord("TABLE") || tokens[k].IsWord("CURSOR"))) {
        throw Unsupported("DECLARE ... " + tokens[k].Value);
      }
      size_t typeEnd = k;
      int depth = 0;
      while (typeEnd < tokens.size()) {
        const TSqlToken& t = tokens[typeEnd];
        if (t.IsSymbol("(")) ++depth;
        if (t.IsSymbol(")")) --depth;
        if (depth == 0 && (t.IsSymbol("=") || t.IsSymbol(","))) break;
        ++typeEnd;
      }
      for (size_t m = k; m < typeEnd; ++m) d.Type += tokens[m].Kind == TTokenKind::QuotedName ? tokens[m].Value : tokens[m].Text;
      k = typeEnd;
      if (k < tokens.size() && tokens[k].IsSymbol("=")) {
        size_t exprEnd = k + 1;
        depth = 0;
        while (exprEnd < tokens.size()) {
          if (tokens[exprEnd].IsSymbol("(")) ++depth;
          if (tokens[exprEnd].IsSymbol(")")) --depth;
          if (depth == 0 && tokens[exprEnd].IsSymbol(",")) break;
          ++exprEnd;
        }
        d.InitSql = ExpressionSql(tokens, k + 1, exprEnd, ctx, st);
        k = exprEnd;
      }
      st.Declarations.push_back(d);
      if (k < tokens.size() && tokens[k].IsSymbol(",")) ++k;
    }
    return st;
  }
  // Only BEGIN TRAN/TRANSACTION is accepted; any other BEGIN, such as a BEGIN ... END block, is
  // refused.
  if (word == "BEGIN") {
    if (tokens.size() >= 2 && (tokens[1].IsWord("TRAN") || tokens[1].IsWord("TRANSACTION"))) {
      st.Kind = TStatementKind::Begin;
      return st;
    }
    throw Unsupported("BEGIN ... END");
  }
  // COMMIT and ROLLBACK ignore whatever follows them, and SAVE is ignored entirely.
  if (word == "COMMIT") {
    st.Kind = TStatementKind::Commit;
    return st;
  }
  if (word == "ROLLBACK") {
    st.Kind = TStatementKind::Rollback;
    return st;
  }
  if (word == "SAVE") {
    st.Kind = TStatementKind::Ignored;
    return st;
  }
  if (word == "PRINT") {
    st.Kind = TStatementKind::Print;
    st.ExprSql = ExpressionSql(tokens, 1, tokens.size(), ctx, st);
    return st;
  }
  // The procedure is the last part of a dotted name, lower-cased, so EXEC dbo.SP_Columns names
  // sp_columns. Each argument may carry @name =, where the name keeps its written spelling, and a
  // trailing OUTPUT/OUT is dropped.
  if (word == "EXEC" || word == "EXECUTE") {
    if (tokens.size() < 2 || !tokens[1].IsName()) throw Unsupported("EXEC of this form");
    size_t k = 1;
    std::string name = tokens[k].Name();
    while (k + 2 < tokens.size() && tokens[k + 1].IsSymbol(".") && tokens[k + 2].IsName()) {
      k += 2;
      name = tokens[k].Name();
    }
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    st.Kind = TStatementKind::Exec;
    st.Procedure = name;
    ++k;
    while (k < tokens.size()) {
      std::string argName;
      if (k + 1 < tokens.size() && tokens[k].Kind == TTokenKind::Variable && tokens[k + 1].IsSymbol("=")) {
        argName = tokens[k].Text;
        k += 2;
      }
      size_t end = k;
      int depth = 0;
      while (end < tokens.size()) {
        if (tokens[end].IsSymbol("(")) ++depth;
        if (tokens[end].IsSymbol(")")) --depth;
        if (depth == 0 && tokens[end].IsSymbol(",")) break;
        ++end;
      }
      size_t exprEnd = end;
      if (exprEnd > k && (tokens[exprEnd - 1].IsWord("OUTPUT") || tokens[exprEnd - 1].IsWord("OUT"))) --exprEnd;
      if (exprEnd <= k) throw TSqlError{102, "Incorrect syntax near ','."};
      if (exprEnd - k == 1 && tokens[k].IsName()) {
        // A bare name passed to a procedure is a string: EXEC sp_columns Orders.
        st.Arguments.emplace_back(argName, QuoteString(tokens[k].Name()));
      } else {
        st.Arguments.emplace_back(argName, ExpressionSql(tokens, k, exprEnd, ctx, st));
      }
      // Skips the comma that ended the argument.
      k = end + 1;
    }
    return st;
  }
  // Only IF [NOT] EXISTS (query) statement [ELSE statement] is translated. The query and both
  // branches are translated recursively, the query must come out as a Query, and an empty THEN
  // branch or a bare ELSE raises 102. Any other IF falls through and is refused.
  if (word == "IF" && tokens.size() > 3) {
    // Only the existence test that conditional inserts and updates use.
    size_t k = 1;
    const bool negate = tokens[k].IsWord("NOT");
    if (negate) ++k;
    if (k + 1 < tokens.size() && tokens[k].IsWord("EXISTS") && tokens[k + 1].IsSymbol("(")) {
      size_t close = k + 1;
      // The scan starts on the "(" itself, so depth reaches 1 at once and the loop stops on its
      // partner.
      for (int depth = 0; close < tokens.size(); ++close) {
        if (tokens[close].IsSymbol("(")) ++depth;
        if (tokens[close].IsSymbol(")") && --depth == 0) break;
      }
      if (close >= tokens.size()) throw TSqlError{102, "Incorrect syntax near '('."};
      const TStatement query =
          TranslateStatement(TTokenList(tokens.begin() + static_cast<std::ptrdiff_t>(k + 2),
                                        tokens.begin() + static_cast<std::ptrdiff_t>(close)),
                             ctx);
      if (query.Kind != TStatementKind::Query) throw TSqlError{102, "Incorrect syntax near 'EXISTS'."};
      TStatement st;
      st.Kind = TStatementKind::If;
      st.ExprSql = std::string(negate ? "NOT " : "") + "EXISTS (" + query.Sql + ")";
      st.ExternalSchemas = query.ExternalSchemas;
      st.ReferencesCatalog = query.ReferencesCatalog;
      size_t elseAt = tokens.size();
      // Only an ELSE outside parentheses after the EXISTS test splits the branches.
      for (size_t j = close + 1, depth = 0; j < tokens.size(); ++j) {
        if (tokens[j].IsSymbol("(")) ++depth;
        if (tokens[j].IsSymbol(")") && depth > 0) --depth;
        if (depth == 0 && tokens[j].IsWord("ELSE")) {
          elseAt = j;
          break;
        }
      }
      if (close + 1 >= elseAt) throw TSqlError{102, "Incorrect syntax near ')'."};
      st.Branches.push_back(TranslateStatement(TTokenList(tokens.begin() + static_cast<std::ptrdiff_t>(close + 1),
                                                          tokens.begin() + static_cast<std::ptrdiff_t>(elseAt)),
                                               ctx));
      if (elseAt + 1 < tokens.size())
        st.Branches.push_back(
            TranslateStatement(TTokenList(tokens.begin() + static_cast<std::ptrdiff_t>(elseAt + 1), tokens.end()), ctx));
      else if (elseAt < tokens.size())
        throw TSqlError{102, "Incorrect syntax near 'ELSE'."};
      return st;
    }
  }
  // An unknown first word is refused by name; a first token that is not a word is a syntax error
  // near its text.
  if (!word.empty()) throw Unsupported(word);
  throw TSqlError{102, "Incorrect syntax near '" + first.Text + "'."};
}

}  // namespace rowspill::sampleserver
