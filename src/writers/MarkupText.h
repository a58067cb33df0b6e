// Escaping of value texts for the markup writers (XML and HTML). Input is
// the core's UTF-8, which may hold anything a server sends; output is UTF-8
// that a conforming parser reads back as the value:
//
// - "&", "<", ">", "\"" and "'" become entity or character references
//   (XML "&apos;", HTML "&#39;"); inside CDATA nothing is escaped and a
//   "]]>" is split as "]]]]><![CDATA[>".
// - In attribute values CR, LF and TAB become "&#13;", "&#10;", "&#9;" so
//   that attribute-value normalisation keeps them; in XML text CR becomes
//   "&#13;" (XML readers turn a raw CR into LF); HTML keeps line breaks.
// - Control characters that XML 1.0 cannot carry at all (U+0000..U+001F
//   other than TAB, LF and CR) become the matching control picture
//   (U+2400..U+241F), the visible stand-in Unicode defines for them.
// - Ill-formed UTF-8 (including encoded surrogates) and the non-characters
//   U+FFFE and U+FFFF become U+FFFD.
// - Characters the output encoding cannot carry (TCharCoverage) become
//   numeric character references; inside CDATA the section is closed
//   around the reference.
//
// Append-only into a caller's buffer whose capacity is reused: no
// allocation per value in the steady state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "writers/CharCoverage.h"

namespace rowspill {

enum class TMarkupContext : uint8_t { XmlText, XmlAttribute, XmlCData, HtmlText };

void AppendMarkupText(std::string& out, std::string_view value, TMarkupContext context, TCharCoverage& coverage);

// Appends the code point as UTF-8 when the output carries it, else as a
// "&#xHHHH;" reference (closing and reopening the section in CDATA).
void AppendMarkupChar(std::string& out, uint32_t cp, TMarkupContext context, TCharCoverage& coverage);

}  // namespace rowspill
