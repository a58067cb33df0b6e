// Text conversions at the wire edge: SQLite holds UTF-8, TDS carries UCS-2 /
// UTF-16LE for the N types and the server's code page (Windows-1252, the code
// page of the collation we announce) for the 8-bit character types.
// Stateless free functions; invalid UTF-8 bytes become U+FFFD (or '?').
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "WireBuffer.h"

namespace rowspill::sampleserver {

// Appends s as UTF-16LE; returns the number of bytes appended.
size_t AppendUtf16(TWireBuffer& out, std::string_view utf8);
// Number of UTF-16 code units s needs.
size_t Utf16Length(std::string_view utf8);
// Appends s in Windows-1252; characters it lacks become '?'. Returns bytes.
size_t AppendCp1252(TWireBuffer& out, std::string_view utf8);

std::string Utf16ToUtf8(const uint8_t* data, size_t byteCount);
std::string Cp1252ToUtf8(const uint8_t* data, size_t byteCount);

}  // namespace rowspill::sampleserver
