// The one sanitiser for every file-name part taken from outside text (a
// table name becoming "sales_2019.csv", a bad-record file named after its
// table): path separators, characters that are invalid in file names and
// control characters become "_"; a name of dots only cannot climb out of its
// folder; an empty name becomes "unnamed". Plain names come back unchanged.
//
// Also the length rules of file names: the file system counts bytes, so
// names are shortened in bytes, never inside a UTF-8 character.
#pragma once

#include <string>

namespace rowspill {

std::string SanitizeFileNamePart(const std::string& name);

// The longest file name (bytes, one path element) the file system of
// `folder` accepts; 255 when it cannot be asked (a folder not made yet).
size_t FileNameLimit(const std::string& folder);

// `text` cut to at most `maxBytes` bytes at a UTF-8 character boundary.
std::string ShortenUtf8(const std::string& text, size_t maxBytes);

// `path` + `suffix` when its last element then fits the file system's
// limit; otherwise the last element is shortened first so that it does.
std::string SiblingName(const std::string& path, const std::string& suffix);

}  // namespace rowspill
