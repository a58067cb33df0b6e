// Which results of the query window may be edited in the grid, and the
// UPDATE an edit runs. A result is editable when its text is one plain
// SELECT from one table (no join, union, grouping, DISTINCT or INTO), the
// table has a primary key and every key column is among the result's
// columns. Each result column then maps to a table column, or to none
// (an expression): only mapped, writable columns take edits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "odbc/OdbcQuery.h"

namespace rowspill {

class TTableInfo;

// The shape of a single-table SELECT as far as editing needs it.
struct TSingleTableSelect {
  std::string Schema;  // empty: the default schema
  std::string Table;
  std::string Alias;   // the table's alias, or empty
  // One per select-list item: "*" for all columns, the column's name for a
  // plain column reference (aliased or not), empty for anything else.
  std::vector<std::string> Items;
};

// The shape of `sql`, or nothing when it is not a single-table SELECT.
std::optional<TSingleTableSelect> ParseSingleTableSelect(const std::string& sql);

struct TEditColumn {
  std::string Name;  // the table column; empty when the result column is an expression
  bool Writable = false;
  bool Character = false;  // empty text stays empty text (else empty means NULL)
};

struct TEditTarget {
  std::string Schema;
  std::string Table;
  std::vector<TEditColumn> Columns;  // one per result column
  std::vector<size_t> KeyColumns;    // result columns that hold the primary key
};

// The edit target of a result of `shape` with `fields` from the table
// `info`, or nothing when the result cannot be edited.
std::optional<TEditTarget> MakeEditTarget(const TSingleTableSelect& shape, const TTableInfo& info,
                                          const std::vector<odbc::TOdbcField>& fields);

// "update <table> set <column>=? where <key1>=? and ...", every name quoted
// as an identifier.
std::string UpdateCellSql(const TEditTarget& target, size_t column);

}  // namespace rowspill
