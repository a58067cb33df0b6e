// Element and attribute names for the XML writer. Column and table names
// are used as they are when they are XML names; a character that may not
// stand where it is (a blank, a colon, a leading digit, markup, a character
// the output encoding cannot carry) is written as "_xHHHH_" with its code
// point in upper-case hexadecimal (eight digits beyond U+FFFF), and an
// underscore that would read as the start of such a sequence is written as
// "_x005F_". The mapping is one to one, so a reader can always recover the
// original name. An empty name becomes "_".
//
// Only characters that every XML 1.0 parser accepts in names (all editions
// of the recommendation) are kept as they are: ASCII letters, digits, "_",
// "-", "." and the letters of the common alphabets; the rest are mapped.
#pragma once

#include <string>
#include <string_view>

#include "writers/CharCoverage.h"

namespace rowspill {

// `attribute`: the name is an attribute name ("xmlns" is then mapped too,
// since a reader would take it for a namespace declaration).
std::string XmlName(std::string_view name, TCharCoverage& coverage, bool attribute = false);

}  // namespace rowspill
