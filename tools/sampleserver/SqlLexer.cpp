/*
 * Turns a T-SQL batch into tokens and then groups them into statements. Tokenize makes one
 * left-to-right pass and classifies each token by its first character. For each token it records
 * the source text, the unquoted or upper-cased value, whether blank space or a comment came before
 * it, and the line it starts on. SplitStatements walks that list once, tracking parenthesis depth
 * and a few flags about the statement being built. It cuts wherever a semicolon or a
 * statement-opening keyword appears at depth zero, unless the context makes that keyword a
 * continuation. JoinTokens writes any slice of the list back as text.
 */
#include "SqlLexer.h"

#include <cctype>
#include <cstdint>

namespace rowspill::sampleserver {
namespace {

// '#' may start a name so temp tables such as #t lex as one Word, and every byte from 0x80 up
// counts as a letter so a UTF-8 identifier stays whole; later characters may also be digits, '$'
// and '@'.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool IsNameChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

TTokenList Tokenize(std::string_view sql) {
  TTokenList out;
  size_t i = 0;
  bool space = false;
  const size_t n = sql.size();
  int line = 1;
  // Line numbers are counted lazily: push advances `counted` from the last token start to this
  // one, so each newline is looked at exactly once however many tokens follow.
  size_t counted = 0;  // line breaks before this offset are in `line`
  auto push = [&](TTokenKind kind, size_t start, std::string value) {
    for (; counted < start; ++counted)
      if (sql[counted] == '\n') ++line;
    // By the time push runs, i is already past the token, so Text is exactly the source span;
    // SpaceBefore is consumed here and reset for the next token.
    TSqlToken t{kind, std::string(sql.substr(start, i - start)), std::move(value), space, line};
    out.push_back(std::move(t));
    space = false;
  };
  while (i < n) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      space = true;
      ++i;
      continue;
    }
    // A line comment stops before the newline, which is then skipped as ordinary space; setting
    // `space` makes the next token report that something separated it.
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      space = true;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // T-SQL block comments nest.
      int depth = 0;
      const size_t start = i;
      do {
        if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (i + 1 < n && sql[i] == '*' && sql[i + 1] == '/') {
          --depth;
          i += 2;
        } else if (i < n) {
          ++i;
        }
        if (i >= n && depth > 0) throw TSqlSyntaxError{std::string(sql.substr(start, 20))};
      } while (depth > 0);
      space = true;
      continue;
    }
    const size_t start = i;
    // Only N or n directly followed by a quote opens a national string; otherwise N is lexed as a
    // word. Inside, a doubled quote yields one quote in Value, so 'it''s' gives it's.
    if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'')) {
      const bool national = c != '\'';
      i += national ? 2 : 1;
      std::string value;
      for (;;) {
        if (i >= n) throw TSqlSyntaxError{std::string(sql.substr(start, 40))};
        if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') {
            value += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += sql[i++];
      }
      push(national ? TTokenKind::NString : TTokenKind::String, start, std::move(value));
      continue;
    }
    // For both [..] and "..", a doubled closer is an escaped closer, so [a]]b] has the value a]b.
    if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      ++i;
      std::string value;
      for (;;) {
        if (i >= n) throw TSqlSyntaxError{std::string(sql.substr(start, 40))};
        if (sql[i] == close) {
          if (i + 1 < n && sql[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += sql[i++];
      }
      push(TTokenKind::QuotedName, start, std::move(value));
      continue;
    }
    // The value is upper-cased so @Total and @TOTAL name the same variable; since '@' is also a
    // name character, @@ROWCOUNT and @a@b are each one token.
    if (c == '@') {
      const bool sys = i + 1 < n && sql[i + 1] == '@';
      i += sys ? 2 : 1;
      while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
      push(sys ? TTokenKind::SysVariable : TTokenKind::Variable, start,
           Upper(sql.substr(start, i - start)));
      continue;
    }
    // Digits and dots are taken freely, so 1.2.3 is one Number. An exponent is consumed only when
    // a digit follows the optional sign, so in "1e" the e is left to become a Word. 0x starts a
    // hex literal of hex digits only.
    if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      if (c == '0' && i + 1 < n && (sql[i + 1] == 'x' || sql[i + 1] == 'X')) {
        i += 2;
        while (i < n && std::isxdigit(static_cast<unsigned char>(sql[i]))) ++i;
      } else {
        while (i < n && (std::isdigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) ++i;
        if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
          size_t j = i + 1;
          if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
          if (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) {
            i = j;
            while (i < n && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
          }
        }
      }
      push(TTokenKind::Number, start, std::string(sql.substr(start, i - start)));
      continue;
    }
    if (IsNameStart(c)) {
      while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
      push(TTokenKind::Word, start, Upper(sql.substr(start, i - start)));
      continue;
    }
    // Two-character operators are tried first; any other character, including ones T-SQL does not
    // use, becomes a one-character Symbol rather than an error.
    static const char* const kTwo[] = {"<>", "!=", ">=", "<=", "!<", "!>", "||", "+=", "-=", "*=", "/=", "::"};
    bool two = false;
    if (i + 1 < n) {
      for (const char* s : kTwo) {
        if (sql[i] == s[0] && sql[i + 1] == s[1]) {
          two = true;
          break;
        }
      }
    }
    i += two ? 2 : 1;
    push(TTokenKind::Symbol, start, std::string(sql.substr(start, i - start)));
  }
  return out;
}

namespace {

bool IsStatementStart(const TSqlToken& t) {
  static const char* const kStarts[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "SET",
                                        "DECLARE", "USE", "CREATE", "DROP", "ALTER",
                                        "EXEC", "EXECUTE", "TRUNCATE", "PRINT", "BEGIN",
                                        "COMMIT", "ROLLBACK", "IF", "WITH", "SAVE", "MERGE",
                                        "RAISERROR", "GRANT", "REVOKE", "WHILE", "RETURN"};
  if (t.Kind != TTokenKind::Word) return false;
  for (const char* s : kStarts) {
    if (t.Value == s) return true;
  }
  return false;
}

}  // namespace

std::vector<TTokenList> SplitStatements(const TTokenList& tokens) {
  std::vector<TTokenList> out;
  TTokenList current;
  // Only tokens at parenthesis depth zero can end a statement. A surplus ")" never drives depth
  // below zero.
  int depth = 0;
  bool sawSelect = false;   // the current statement already has its SELECT
  bool sawSet = false;      // UPDATE ... SET seen
  bool sawValues = false;   // INSERT ... VALUES seen
  // IF condition statement [ELSE statement] is one statement whose
  // branches follow the rules of their own first word.
  enum { kNoIf, kIfCondition, kIfThen, kIfElse } ifStage = kNoIf;
  // Index into `current` of the first word of the statement, or of the IF branch, that the
  // continuation rules below consult; zero outside an IF.
  size_t branchStart = 0;  // first token of the statement the rules look at
  auto startBranch = [&] {
    branchStart = current.size();
    sawSelect = sawSet = sawValues = false;
  };
  auto finish = [&] {
    if (!current.empty()) out.push_back(std::move(current));
    current.clear();
    sawSelect = sawSet = sawValues = false;
    ifStage = kNoIf;
    branchStart = 0;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (t.IsSymbol("(")) ++depth;
    if (t.IsSymbol(")") && depth > 0) --depth;
    // A top-level semicolon ends the statement and is itself dropped.
    if (depth == 0 && t.IsSymbol(";")) {
      finish();
      continue;
    }
    // The first statement keyword after an IF condition begins the THEN branch instead of a new
    // statement, as in "IF @x = 1 SELECT 1". A SELECT inside the condition's parentheses is at
    // depth above zero and never reaches this test.
    if (depth == 0 && !current.empty() && IsStatementStart(t) && ifStage == kIfCondition) {
      ifStage = kIfThen;
      startBranch();
    } else if (depth == 0 && !current.empty() && IsStatementStart(t) && ifStage == kIfThen &&
               current.back().IsWord("ELSE")) {
      ifStage = kIfElse;
      startBranch();
    } else if (depth == 0 && !current.empty() && IsStatementStart(t)) {
      const std::string& first = current[branchStart].Value;
      const TSqlToken& prev = current.back();
      bool startsNew = true;
      // A SELECT continues the statement after a set operator or AS (a CTE or view body), as the
      // source of an INSERT that has no VALUES yet, as the first SELECT of WITH/CREATE/ALTER, as a
      // cursor's FOR query, or as an IF/WHILE body.
      if (t.Value == "SELECT") {
        if (prev.IsWord("UNION") || prev.IsWord("ALL") || prev.IsWord("EXCEPT") ||
            prev.IsWord("INTERSECT") || prev.IsWord("AS") || prev.IsSymbol("(")) {
          startsNew = false;
        } else if ((first == "INSERT" && !sawSelect && !sawValues) ||
                   ((first == "WITH" || first == "CREATE" || first == "ALTER") && !sawSelect) ||
                   (first == "DECLARE" && prev.IsWord("FOR"))) {
          startsNew = false;
        } else if (first == "IF" || first == "WHILE") {
          startsNew = false;
        }
      } else if (t.Value == "SET") {
        // The first SET of an UPDATE is its SET clause, so "UPDATE t SET a = 1 SET @x = 2" splits
        // before the second SET only.
        if (first == "UPDATE" && !sawSet) startsNew = false;
        if (prev.IsWord("DELETE") || prev.IsWord("UPDATE")) startsNew = false;  // ON DELETE SET NULL
      } else if (t.Value == "WITH") {
        // Table hints ("WITH (NOLOCK)") and WITH TIES / CHECK OPTION are
        // never statement starts; a CTE starts one only after a boundary.
        startsNew = false;
      } else if (t.Value == "DELETE" || t.Value == "UPDATE") {
        // ON DELETE CASCADE / FOR UPDATE inside a declaration.
        if (prev.IsWord("ON") || prev.IsWord("FOR")) startsNew = false;
      } else if (t.Value == "IF" && (prev.IsWord("DROP") ||
                                     (current.size() >= 2 && current[current.size() - 2].IsWord("DROP")))) {
        // DROP IF EXISTS, DROP TABLE IF EXISTS
        startsNew = false;
      }
      if (startsNew) finish();
    }
    // These flags are set only after the boundary decision, so they describe the statement or
    // branch that now owns t; being depth-zero only, a subquery's SELECT does not count.
    if (depth == 0 && t.IsWord("SELECT")) sawSelect = true;
    if (depth == 0 && t.IsWord("SET")) sawSet = true;
    if (depth == 0 && t.IsWord("VALUES")) sawValues = true;
    // IF as the first token of a statement puts the splitter into the condition stage.
    if (depth == 0 && current.empty() && t.IsWord("IF")) ifStage = kIfCondition;
    current.push_back(t);
  }
  // Flushes the last statement; finish skips an empty one, so ";;" or a trailing semicolon adds
  // nothing.
  finish();
  return out;
}

// `to` is clamped to the list size and no blank is written before the first token, so
// JoinTokens(list) reproduces the whole statement; from >= to gives an empty string. Text is used,
// so quotes and brackets survive.
std::string JoinTokens(const TTokenList& tokens, size_t from, size_t to) {
  std::string r;
  if (to > tokens.size()) to = tokens.size();
  for (size_t i = from; i < to; ++i) {
    if (i > from && tokens[i].SpaceBefore) r += ' ';
    r += tokens[i].Text;
  }
  return r;
}

}  // namespace rowspill::sampleserver
