// The list of chosen items (tables) of a many-tables session file. Older
// files keep it under other keys; the item map and the table choice read
// the same keys in the same order, so they always agree on the tables.
#pragma once

#include <string>

#include "base/StringList.h"

namespace rowspill {

class TIniFile;

// The first of "SelectedItems", "SelectedTables", "Tables", "Collections"
// (each a comma-separated list) that names an item; else "TableMaps":
// flag + "#" + name entries joined by "|", taking the names whose flag reads
// as true. Raises EConvertError for a "TableMaps" entry without "#" or with
// a flag that is not a boolean.
TStringList ReadSelectedItemNames(const TIniFile& ini, const std::string& section);

}  // namespace rowspill
