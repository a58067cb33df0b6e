/*
 * Reads T-SQL text with a small tokenizer that skips string literals, quoted or bracketed names
 * and comments, so words inside them never count. SplitBatches walks a script one line at a time
 * and cuts it at lines that hold only GO. WrapCountStatement and IsSafeToRepeat both work on the
 * token list from Tokenize. The first checks the shape of a single SELECT and wraps it in a count
 * query. The second rejects text that holds any listed keyword.
 */
#include "odbc/SqlText.h"

#include <array>

namespace rowspill::odbc {

namespace {

// ASCII only: adding 32 maps 'A' (65) to 'a' (97), and bytes of 0x80 and above pass through
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only `a` is lowered, so the second argument must already be lower case: "SELECT" matches
// "select", but "Select" as lowerWord never matches anything.
bool EqualsWord(std::string_view a, std::string_view lowerWord) {
  if (a.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != lowerWord[i]) return false;
  return true;
}

// Bytes of 0x80 and above count as letters, so a multi-byte UTF-8 name stays one word. '@' and '#'
// make "@v" and "#t" single words.
bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' || c == '#' ||
         static_cast<unsigned char>(c) >= 0x80;
}
// Digits are word characters only after the first one, so a number becomes one Punct token per
// digit, which no keyword check ever matches.
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }

struct TToken {
  // text is a view into the scanned string, so that string must outlive the tokens; pos is its
  // byte offset, used to cut substrings.
  enum Kind { Word, Punct, Literal } kind;
  std::string_view text;
  size_t pos;
  int depth;  // parenthesis depth before the token
};

// Position after a string, quoted name or comment that starts at i, or i
// when none starts there. Unterminated ones run to the end.
size_t SkipQuoted(std::string_view s, size_t i) {
  char c = s[i];
  if (c == '\'' || c == '"' || c == '[') {
    // A doubled closer is an escaped one: 'it''s' and [a]]b] each stay one literal.
    char close = c == '[' ? ']' : c;
    size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == close) {
        if (j + 1 < s.size() && s[j + 1] == close) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return s.size();
  }
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
    // The newline itself is not skipped, so SplitBatches still sees it and starts a new line.
    size_t j = s.find('\n', i);
    return j == std::string_view::npos ? s.size() : j;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    int nest = 1;
    size_t j = i + 2;
    while (j < s.size() && nest > 0) {
      if (s[j] == '/' && j + 1 < s.size() && s[j + 1] == '*') {
        ++nest;
        j += 2;
      } else if (s[j] == '*' && j + 1 < s.size() && s[j + 1] == '/') {
        --nest;
        j += 2;
      } else {
        ++j;
      }
    }
    return j;
  }
  return i;
}

std::vector<TToken> Tokenize(std::string_view s) {
  std::vector<TToken> tokens;
  int depth = 0;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    size_t after = SkipQuoted(s, i);
    if (after != i) {
      // SkipQuoted only advances from '-' or '/' when a comment starts there, so the first
      // character tells a comment from a literal; comments leave no token.
      bool comment = c == '-' || c == '/';
      if (!comment) tokens.push_back({TToken::Literal, s.substr(i, after - i), i, depth});
      i = after;
      continue;
    }
    if (IsWordStart(c)) {
      size_t j = i + 1;
      while (j < s.size() && IsWordChar(s[j])) ++j;
      tokens.push_back({TToken::Word, s.substr(i, j - i), i, depth});
      i = j;
      continue;
    }
    tokens.push_back({TToken::Punct, s.substr(i, 1), i, depth});
    // Depth is stored before the change, so a top-level '(' has depth 0 and its ')' depth 1. A
    // stray ')' never takes depth below zero.
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    ++i;
  }
  return tokens;
}

// "  go \r" matches; "GO;" and "go 5" do not.
bool IsGoLine(std::string_view line) {
  size_t a = 0, b = line.size();
  while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
  while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\r')) --b;
  return b - a == 2 && Lower(line[a]) == 'g' && Lower(line[a + 1]) == 'o';
}

// Semicolons count as blank, so a batch of only ";" and comments is dropped.
bool IsBlank(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
      ++i;
      continue;
    }
    size_t after = SkipQuoted(s, i);
    if (after != i && (c == '-' || c == '/')) {
      i = after;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitBatches(std::string_view script) {
  std::vector<std::string> batches;
  size_t batchStart = 0;
  size_t i = 0;
  size_t lineStart = 0;
  auto flush = [&](size_t end) {
    std::string_view b = script.substr(batchStart, end - batchStart);
    if (!IsBlank(b)) batches.emplace_back(b);
  };
  // Runs up to i == size, so a GO on a last line without a newline is still checked.
  while (i <= script.size()) {
    // GO is tested only where a line starts outside any string or comment; SkipQuoted jumps over
    // newlines inside them without moving lineStart. Example: "select 1\ngo\nselect 2" gives
    // "select 1\n" and "select 2".
    if (i == lineStart) {
      size_t eol = script.find('\n', i);
      size_t lineEnd = eol == std::string_view::npos ? script.size() : eol;
      if (IsGoLine(script.substr(i, lineEnd - i))) {
        flush(i);
        batchStart = eol == std::string_view::npos ? script.size() : eol + 1;
        i = batchStart;
        lineStart = i;
        // With GO on the last line, batchStart equals the size, so the final flush below is
        // skipped.
        if (eol == std::string_view::npos) break;
        continue;
      }
    }
    if (i == script.size()) break;
    size_t after = SkipQuoted(script, i);
    if (after != i) {
      // A line comment ends before its line break, which starts a new line.
      i = after;
      continue;
    }
    if (script[i] == '\n') lineStart = i + 1;
    ++i;
  }
  if (batchStart < script.size()) flush(script.size());
  return batches;
}

std::string WrapCountStatement(std::string_view sql) {
  std::vector<TToken> t = Tokenize(sql);
  while (!t.empty() && t.back().kind == TToken::Punct && t.back().text == ";") t.pop_back();
  // The text must start with SELECT, so WITH, DECLARE or a leading literal give an empty result.
  if (t.empty() || t.front().kind != TToken::Word || !EqualsWord(t.front().text, "select")) return {};
  size_t orderPos = std::string_view::npos;
  bool hasTopOrOffset = false;
  for (size_t k = 0; k < t.size(); ++k) {
    const TToken& tok = t[k];
    if (tok.kind == TToken::Punct && tok.text == ";") return {};
    if (tok.kind != TToken::Word) continue;
    if (EqualsWord(tok.text, "into")) return {};  // SELECT INTO creates a table
    // The checks below apply only outside parentheses, so FOR, OPTION or ORDER BY inside a
    // subquery or OVER(...) do not count.
    if (tok.depth != 0) continue;
    if (EqualsWord(tok.text, "for") || EqualsWord(tok.text, "option") || EqualsWord(tok.text, "compute"))
      return {};
    if (EqualsWord(tok.text, "top") || EqualsWord(tok.text, "offset")) hasTopOrOffset = true;
    // A later top-level ORDER BY overwrites an earlier one, and the cut is made at the last one.
    if (EqualsWord(tok.text, "order") && k + 1 < t.size() && t[k + 1].kind == TToken::Word &&
        EqualsWord(t[k + 1].text, "by"))
      orderPos = tok.pos;
  }
  // The body runs from the first token to the end of the last, so leading and trailing comments
  // are left out. Example: "select a from t order by a;" becomes "select count(*) from (select a
  // from t\n) rowspill_count".
  size_t end = t.back().pos + t.back().text.size();
  if (orderPos != std::string_view::npos && !hasTopOrOffset) end = orderPos;
  std::string_view body = sql.substr(t.front().pos, end - t.front().pos);
  while (!body.empty() && (body.back() == ' ' || body.back() == '\n' || body.back() == '\r' ||
                           body.back() == '\t'))
    body.remove_suffix(1);
  // The line break keeps a trailing line comment from swallowing the ")".
  return "select count(*) from (" + std::string(body) + "\n) rowspill_count";
}

bool IsSafeToRepeat(std::string_view sql) {
  // Every word token at any depth is compared, including a plain column name such as bulk; quoted
  // or bracketed names are Literal tokens and are never compared.
  static constexpr std::array<std::string_view, 22> kChanging = {
      "insert", "update", "delete",  "merge",   "create", "drop",   "alter",  "truncate",
      "exec",   "execute", "into",   "grant",   "revoke", "deny",   "backup", "restore",
      "dbcc",   "bulk",    "waitfor", "kill",   "shutdown", "reconfigure"};
  for (const TToken& tok : Tokenize(sql)) {
    if (tok.kind != TToken::Word) continue;
    for (std::string_view w : kChanging)
      if (EqualsWord(tok.text, w)) return false;
  }
  return true;
}

}  // namespace rowspill::odbc
