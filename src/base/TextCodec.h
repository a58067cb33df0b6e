// Conversions between the core's UTF-8 text and the encodings files use:
// an 8-bit code page (through iconv), UTF-16 little and big endian.
// Stateless functions; safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace rowspill {

// UTF-8 to the code page; characters the code page cannot hold become "?".
// Appends to `out` so callers can reuse one buffer.
void Utf8ToCodePage(std::string_view utf8, const std::string& codePage, std::string& out);
std::string Utf8ToCodePage(std::string_view utf8, const std::string& codePage);
// Code page bytes to UTF-8; bytes the code page does not define become "?".
std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage);

// UTF-8 to UTF-16 code units in the given byte order, appended to `out`.
// Ill-formed UTF-8 sequences become U+FFFD.
void Utf8ToUtf16(std::string_view utf8, bool bigEndian, std::string& out);
// UTF-16 bytes (no byte order mark) to UTF-8; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Decodes a text file's bytes: UTF-16LE/BE with byte order mark, UTF-8 with
// or without one, otherwise the code page. `kind` (optional) receives
// "UTF-16LE", "UTF-16BE", "UTF-8 + BOM", "UTF-8" or "ANSI".
std::string DecodeTextFile(std::string_view bytes, const std::string& codePage,
                           std::string* kind = nullptr);

}  // namespace rowspill

namespace rowspill {
// The code page that stands in for the system's 8-bit ("ANSI") code page.
// Set once at start-up from config.ini; "WINDOWS-1252" until then.
const std::string& SystemCodePage();
void SetSystemCodePage(const std::string& codePage);
}  // namespace rowspill
