// A tokenizer for T-SQL batches and the splitter that cuts a batch into
// statements the way SQL Server does without semicolons ("SET FMTONLY ON
// select 1 SET FMTONLY OFF" is three statements). Comments are dropped;
// tokens keep their source text and, for quoted forms, the unquoted value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rowspill::sampleserver {

enum class TTokenKind {
  Word,         // bare identifier or keyword
  QuotedName,   // [name] or "name"
  String,       // 'text'
  NString,      // N'text'
  Number,       // 12, 1.5, 1e3, 0x1F
  Variable,     // @name
  SysVariable,  // @@name
  Symbol,       // operators and punctuation, one or two characters
};

struct TSqlToken {
  TTokenKind Kind;
  std::string Text;   // as written
  std::string Value;  // unquoted name / string content; upper-cased for Word
  bool SpaceBefore = false;
  int Line = 1;  // line of the batch the token starts on, from 1

  bool IsWord(std::string_view upper) const { return Kind == TTokenKind::Word && Value == upper; }
  bool IsSymbol(std::string_view s) const { return Kind == TTokenKind::Symbol && Text == s; }
  bool IsName() const { return Kind == TTokenKind::Word || Kind == TTokenKind::QuotedName; }
  // The name an identifier token stands for (original case).
  std::string Name() const { return Kind == TTokenKind::QuotedName ? Value : Text; }
};

using TTokenList = std::vector<TSqlToken>;

// Tokenizes a batch. Throws TSqlSyntaxError for an unterminated string,
// quoted name or comment.
TTokenList Tokenize(std::string_view sql);

struct TSqlSyntaxError {
  std::string Near;
};

// Splits a batch into statements (semicolons dropped, empty statements left out).
std::vector<TTokenList> SplitStatements(const TTokenList& tokens);

// Writes tokens back as text with single blanks where the source had space.
std::string JoinTokens(const TTokenList& tokens, size_t from = 0, size_t to = SIZE_MAX);

}  // namespace rowspill::sampleserver
