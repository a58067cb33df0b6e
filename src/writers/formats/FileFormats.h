// The output formats of the program: one explicit list, read by everything
// that used to branch on format names (the options maker, the destination
// view's file types, the class registry entries, the session object
// factory's class, alias and dialog tables). The list is a plain function,
// not self-registration, so a static library cannot silently drop a format.
//
// Adding a format <Name> (folder <name>, e.g. Xml in xml/):
//   1. src/writers/formats/<name>/ holds the writer, its options class (a
//      TFileExportOptions: every option is one field written by SaveToIni
//      and read by LoadFromIni; copying and comparing go through those) and
//      <Name>Format.h/.cpp with `TFileFormatDescription <Name>Format();`
//      whose NewOptions makes the options. The writers library picks up
//      sub-folders by itself.
//   2. One line in the list in FileFormats.cpp (plus its #include).
// Nothing else changes: start-up registers "<Name>ExportOptions" and the
// role and dialog names from the description. A folder may include only
// itself and the writers base, never another format's folder (the layering
// test checks it). Formats whose folder holds only a description (no
// NewOptions yet) keep their names, dialogs and file types; asking for
// their options fails with "Can not find class type: ..." until the writer
// is added beside the description.
#pragma once

#include <string>
#include <vector>

#include "writers/formats/FileFormat.h"

namespace rowspill {

// Every format, in registration order.
const std::vector<TFileFormatDescription>& FileFormats();
// The format a destination type word chooses (its name or an alias, exact
// case); null for any other word.
const TFileFormatDescription* FindFileFormat(const std::string& typeName);

}  // namespace rowspill
