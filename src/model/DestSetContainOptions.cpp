#include "model/DestSetContainOptions.h"

#include <sys/stat.h>

#include "base/StrUtils.h"
#include "services/Log.h"

namespace rowspill {

namespace {

// The longest sibling suffix an output needs room for (its temporary name).
constexpr size_t SiblingRoom = 8;  // ".partial"

// The file-name limit of the folder, asked of the nearest folder that exists
// (the output folder is often made only when the first file is written).
size_t FolderNameLimit(std::string folder) {
  struct stat st;
  while (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    size_t slash = folder.find_last_of('/', folder.size() >= 2 ? folder.size() - 2 : 0);
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  }
  return FileNameLimit(folder.empty() ? "." : folder);
}

}  // namespace

std::string TDestSetContainOptions::ItemFilePath(const std::string& folder, const std::string& itemName,
                                                 const std::string& ext) {
  const std::string base = SanitizeItemName(itemName);
  const size_t limit = FolderNameLimit(folder);
  const size_t room = limit > ext.size() + SiblingRoom ? limit - ext.size() - SiblingRoom : 1;
  std::string first;
  for (int n = 1;; ++n) {
    const std::string suffix = n == 1 ? std::string() : "_" + IntToStr(n);
    const std::string stem = ShortenUtf8(base, room > suffix.size() ? room - suffix.size() : 1) + suffix;
    const std::string path = folder + stem + ext;
    if (n == 1) first = path;
    if (!usedNames_->insert(LowerCase(path)).second) continue;
    if (n > 1)
      LogRunWarning("The file name " + first + " is already used in this run; " + itemName + " is written to " +
                       path + ".");
    else if (stem.size() < base.size())
      LogRunWarning("The name " + itemName + " is too long for a file name; it is written to " + path + ".");
    return path;
  }
}

}  // namespace rowspill
