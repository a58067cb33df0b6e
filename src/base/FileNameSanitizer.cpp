#include "base/FileNameSanitizer.h"

#include <cstring>

namespace rowspill {

std::string SanitizeFileNamePart(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr) c = '_';
  }
  if (!s.empty() && s.find_first_not_of('.') == std::string::npos) s.assign(s.size(), '_');
  if (s.empty()) s = "unnamed";
  return s;
}

}  // namespace rowspill
