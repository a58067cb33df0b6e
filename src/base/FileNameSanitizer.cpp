/*
 * Sanitises and length-limits file-name parts; SiblingName gets the folder's limit from
 * FileNameLimit and cuts the name with ShortenUtf8.
 */
#include "base/FileNameSanitizer.h"

#include <unistd.h>

#include <cstring>

namespace rowspill {

std::string SanitizeFileNamePart(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr) c = '_';
  }
  // A dot-only name such as "." or ".." becomes as many underscores, so it cannot name the folder
  // or its parent.
  if (!s.empty() && s.find_first_not_of('.') == std::string::npos) s.assign(s.size(), '_');
  if (s.empty()) s = "unnamed";
  return s;
}

size_t FileNameLimit(const std::string& folder) {
  long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

std::string ShortenUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped. For "aé" (61 C3 A9) with maxBytes 2 it is a continuation
  // byte, so end steps back to 1 and the whole "é" is dropped.
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string SiblingName(const std::string& path, const std::string& suffix) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t limit = FileNameLimit(folder);
  if (name.size() + suffix.size() <= limit) return path + suffix;
  // With limit 255 and suffix ".bad", a 253-byte name is cut to 251 bytes; a suffix at least as
  // long as the limit leaves no room for the name.
  size_t room = limit > suffix.size() ? limit - suffix.size() : 0;
  return folder + ShortenUtf8(name, room) + suffix;
}

}  // namespace rowspill
