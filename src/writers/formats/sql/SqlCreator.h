// TSqlCreator: builds the statement template of an SQL script export once
// (one slot per column value) and renders every value of a record as a
// literal of the target database: text escaped and quoted, numbers
// normalised and validated, dates rewritten through the target's date
// parser and wrapped in its string-to-date function.
//
// The template is kept as literal pieces and slots. A record is filled by
// writing each slot's rendered text once, so inserted values are never
// searched again: placeholder names that prefix one another and values that
// look like placeholders cannot disturb the statement.
//
// Ownership: the destination table structure is not owned (the format
// options own it and outlive the writer's work); the dialect helper and the
// number parser are owned. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FieldType.h"
#include "base/StringList.h"
#include "parsing/NumberFormatParser.h"
#include "dialects/DBHelper.h"

namespace rowspill {

class TTableStruct;

class TSqlCreator {
 public:
  TSqlCreator();
  ~TSqlCreator();

  // "p_" + the name with separators and signs made "_", line breaks
  // removed, cut at a "/" and at 28 characters, then "_0".
  static std::string MakeParamName(const std::string& columnName);
  // The next free variant of a taken placeholder name ("_0" -> "_1").
  static std::string NextParamName(const std::string& name);

  // The structure whose columns, formats, NullIf texts, numeric marks,
  // database type, schema, table, mode and key the statements follow.
  void SetTableStruct(TTableStruct* tableStruct) { tableStruct_ = tableStruct; }
  TTableStruct* TableStruct() const { return tableStruct_; }
  // The source columns' field types in output order; columns of a numeric
  // type are the numeric columns of the export.
  void SetSourceFieldTypes(std::vector<TFieldType> types) { sourceTypes_ = std::move(types); }
  // The decimal separator numbers are read with (the program's setting).
  void SetDecimalSeparator(char separator);

  // Builds the helper of the structure's database type, the placeholder
  // names, the column classes and the template. Raises EConvertError "The
  // update key Must in selected Destination Columns" for an Update or
  // Upsert whose key is not one of the columns, and "Can not find class
  // type: ..." for an unknown database type. REQUIRES: a table structure.
  void BuildTemplate();

  // The template with ":" + placeholder name in each slot, followed by ";"
  // and CR LF.
  const std::string& Template() const { return template_; }
  const TDBHelper& Helper() const { return *helper_; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const std::string& ParamName(int column) const { return columns_.at(static_cast<size_t>(column)).ParamName; }
  // The text that stands for the column in the template.
  std::string ParamExpression(int column) const;
  bool IsDateColumn(int column) const { return columns_.at(static_cast<size_t>(column)).IsDate; }
  bool IsNumericColumn(int column) const { return columns_.at(static_cast<size_t>(column)).IsNumeric; }
  TNumberFormat NumberFormatOf(int column) const { return columns_.at(static_cast<size_t>(column)).NumberFormat; }
  // "delete from " + the qualified table + ";" + CR LF.
  std::string DeleteStatement() const;

  // Forgets the values of the current record (unset values render null).
  void StartRecord();
  // Renders the value of the column into its slot text. An unparseable
  // number raises EConvertTextError; date parser errors pass through.
  // Raises EConvertError "List index out of bounds (<i>)" for a column
  // beyond the template's.
  void SetValue(int column, std::string_view value);
  // The statement of the current record (pieces and rendered slots), ending
  // in ";" and CR LF. The text stays valid until the next call.
  const std::string& Statement();

 private:
  struct TColumn {
    std::string Name;
    std::string ParamName;
    std::string DateFormat;
    std::string NullIf;
    bool HasNullIf = false;
    bool IsDate = false;
    bool IsNumeric = false;
    TFieldType SourceType = ftUnknown;
    TNumberFormat NumberFormat = nfUndefined;
    // A date column's expression around its placeholder: prefix + literal
    // + suffix, or the whole expression replaced by null or the current
    // time word.
    std::string DatePrefix;
    std::string DateSuffix;
    std::string Rendered;  // the slot text of the current record
    bool Set = false;
  };
  // A piece of the template: literal text followed by the slot of a column
  // (Column < 0 for the last piece, which has no slot).
  struct TPiece {
    std::string Text;
    int Column = -1;
  };

  void ClassifyColumns();
  std::string DateExpression(const TColumn& c) const;
  void SplitTemplate(const std::string& marked);
  void RenderNumber(TColumn& c, std::string_view value);
  void AppendTextLiteral(std::string& out, std::string_view value) const;

  TTableStruct* tableStruct_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  TNumberFormatParser numberParser_;
  std::vector<TFieldType> sourceTypes_;
  std::vector<TColumn> columns_;
  std::vector<TPiece> pieces_;
  std::string template_;
  std::string currentTimeExpr_;  // lower-cased
  bool nationalLiterals_ = false;  // N'...' for text outside ASCII
  std::string statement_;
  std::string scratch_;
};

}  // namespace rowspill
