// The date-format parsers of the target database types, each a
// TDateFormatParser with its own notation, rewrite formats, Rewrite and
// Prepare. Made by class name through CreateDateFormatParser (the class
// registry wraps that). Same contract as the base: one owner, one thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/DateFormatParser.h"

namespace rowspill {

// Shared by SQL Server, Access and DBF: "hh24" -> "hh", then "f" -> "n".
class TMsSqlDateFormatParser : public TDateFormatParser {
 public:
  TMsSqlDateFormatParser();
  std::string_view ClassName() const override { return "TMsSqlDateFormatParser"; }
  std::string ToDBNotation(std::string_view formatName) const override;

 protected:
  explicit TMsSqlDateFormatParser(TDeferBuild tag) : TDateFormatParser(tag) {}
  void InitRewriteFormats() override;
  void Rewrite() override;
  void Prepare() override;
};

// Access and DBF rearrange their rewrite formats field by field into
// year-month-day order followed by the time.
class TAccessDateFormatParser : public TMsSqlDateFormatParser {
 public:
  TAccessDateFormatParser();
  std::string_view ClassName() const override { return "TAccessDateFormatParser"; }

 protected:
  explicit TAccessDateFormatParser(TDeferBuild tag) : TMsSqlDateFormatParser(tag) {}
  void InitRewriteFormats() override;
  void Rewrite() override;
  void Prepare() override;
};

class TDBFDateFormatParser final : public TAccessDateFormatParser {
 public:
  TDBFDateFormatParser();
  std::string_view ClassName() const override { return "TDBFDateFormatParser"; }

 protected:
  void InitRewriteFormats() override;
};

class TDB2DateFormatParser final : public TDateFormatParser {
 public:
  TDB2DateFormatParser();
  std::string_view ClassName() const override { return "TDB2DateFormatParser"; }
  std::string ToDBNotation(std::string_view formatName) const override;
  std::string ToDBFunctionFormat(std::string_view format, TFieldType fieldType) const override;

 protected:
  void Prepare() override;
};

class TMysqlDateFormatParser final : public TDateFormatParser {
 public:
  TMysqlDateFormatParser();
  std::string_view ClassName() const override { return "TMysqlDateFormatParser"; }
  std::string ToDBNotation(std::string_view formatName) const override;
  std::string ToDBFunctionFormat(std::string_view format, TFieldType fieldType) const override;

 protected:
  void InitRewriteFormats() override;
  void Rewrite() override;
  void Prepare() override;
};

class TOracleDateFormatParser final : public TDateFormatParser {
 public:
  TOracleDateFormatParser();
  std::string_view ClassName() const override { return "TOracleDateFormatParser"; }
  std::string ToDBNotation(std::string_view formatName) const override;
  std::string ToDBFunctionFormat(std::string_view format, TFieldType fieldType) const override;

 protected:
  void InitRewriteFormats() override;
  void Rewrite() override;
  void Prepare() override;
};

class TPostgresDateFormatParser final : public TDateFormatParser {
 public:
  TPostgresDateFormatParser();
  std::string_view ClassName() const override { return "TPostgresDateFormatParser"; }
  std::string ToDBNotation(std::string_view formatName) const override;
  std::string ToDBFunctionFormat(std::string_view format, TFieldType fieldType) const override;

 protected:
  void InitRewriteFormats() override;
  void Rewrite() override;
  void Prepare() override;
};

class TSqliteDateFormatParser final : public TDateFormatParser {
 public:
  TSqliteDateFormatParser();
  std::string_view ClassName() const override { return "TSqliteDateFormatParser"; }

 protected:
  void InitRewriteFormats() override;
  void Rewrite() override;
  void Prepare() override;
};

// A new parser of the named class ("TMsSqlDateFormatParser", also the base
// "TDateFormatParser"); nullptr for an unknown name.
std::unique_ptr<TDateFormatParser> CreateDateFormatParser(std::string_view className);

// The parser of a database type word ("MsSql", "Oracle", ...; class
// "T" + type + "DateFormatParser"); the base parser for an empty type;
// nullptr for an unknown type.
std::unique_ptr<TDateFormatParser> NewDateFormatParser(std::string_view dbType);

// Every class name CreateDateFormatParser knows: the eight database parsers
// in registration order (Access, DB2, MsSql, Mysql, Oracle, Postgres, Sqlite,
// DBF), then the base class.
const std::vector<std::string_view>& DateFormatParserClassNames();

}  // namespace rowspill
