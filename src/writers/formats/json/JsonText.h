// The pieces of JSON text the JSON writer builds values from. All append to
// a caller's buffer (capacity reused, no allocation per value) and produce
// UTF-8 that any JSON reader accepts.
#pragma once

#include <string>
#include <string_view>

#include "writers/CharCoverage.h"

namespace rowspill {

// The value as the contents of a JSON string (without the quotes): '"' and
// '\' escaped, control characters as \b \f \n \r \t or \u00XX; a surrogate
// encoded on its own in the UTF-8 (as a server may send one) as \uDXXX, so
// it reaches the reader unchanged; other ill-formed bytes as U+FFFD;
// characters the output encoding cannot carry as \uXXXX escapes.
void AppendJsonStringContent(std::string& out, std::string_view value, TCharCoverage& coverage);

// Whether the text is one complete JSON value (RFC 8259, strict: no
// comments, no trailing commas, well-formed UTF-8, nesting up to 512).
bool IsJsonText(std::string_view text);

// Appends a JSON text that IsJsonText accepted. `compact` turns its line
// breaks (which can only be whitespace between tokens) into blanks, so that
// a record stays on one line; characters the output encoding cannot carry
// (only possible inside its strings) become \uXXXX escapes.
void AppendJsonRaw(std::string& out, std::string_view json, bool compact, TCharCoverage& coverage);

// Appends the value as a JSON number when it is one, or can be read as one
// plainly: blanks around it, a leading "+", leading zeros, a missing digit
// before or after the decimal point, and `decimalSeparator` in place of
// "." are accepted. Returns false (appending nothing) otherwise.
bool AppendJsonNumber(std::string& out, std::string_view value, char decimalSeparator);

// The boolean a text stands for: 1 for "true", "yes", "y", "1" and "是", 0
// for "false", "no", "n", "0" and "否" (any case, blanks around ignored),
// -1 for anything else.
int JsonBooleanOf(std::string_view value);

}  // namespace rowspill
