/*
 * Finds per-user folders the XDG way and holds the program's name. The home folder comes from
 * HOME, then the password database, then /tmp. The data and documents functions build a path
 * ending in "/" and create it with ForceDirectories. They raise EConvertError when it is not a
 * folder afterwards. The documents folder comes from the environment, then user-dirs.dirs, then
 * ~/Documents.
 */
#include "services/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/StrUtils.h"
#include "services/Log.h"

namespace rowspill {

namespace {

std::string HomeFolder() {
  // An empty HOME is treated as unset.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string WithSlash(std::string p) {
  // Adds a slash only when one is missing; an empty path becomes "/".
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string& AppNameSetting() {
  // Used until SetAppName replaces it.
  static std::string name = "rowspill";
  return name;
}

// Reads XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs ("$HOME/Documents").
std::string UserDirsDocuments() {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string base = (cfg && *cfg) ? cfg : HomeFolder() + "/.config";
  const std::string file = base + "/user-dirs.dirs";
  std::string bytes;
  // Only ENODEV (not a regular file) is warned about. A missing file leaves bytes empty, and the
  // loop then finds nothing.
  if (ReadRegularFile(file, bytes) == ENODEV)
    GlobalLog().Warn("Cannot read file \"" + file + "\". " + NotRegularFileText(file) + "; it is ignored.");
  // Split by hand: a string stream here would be the only one of a run and
  // would set up the C++ locale machinery just for this file.
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string t = Trim(line);
    // The first line carrying the key wins; all other lines are skipped.
    if (!StartsText("XDG_DOCUMENTS_DIR=", t)) continue;
    // 18 is the length of "XDG_DOCUMENTS_DIR=".
    std::string v = t.substr(18);
    // With HOME=/h, the value "\"$HOME/Docs\"" loses its quotes and becomes /h/Docs.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return ReplaceAll(v, "$HOME", HomeFolder());
  }
  return {};
}

}  // namespace

bool ForceDirectories(const std::string& path) {
  std::error_code ec;
  // The error code is ignored, and is_directory decides instead: an existing folder passes, and a
  // file at that path fails.
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

std::string GetAppDataFolder(const std::string& name) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base = (xdg && *xdg) ? xdg : HomeFolder() + "/.local/share";
  // For example, XDG_DATA_HOME=/d and name "Rowspill" give "/d/Rowspill/".
  std::string folder = WithSlash(WithSlash(base) + name);
  if (!ForceDirectories(folder)) throw EConvertError("Cannot create \"" + folder + "\"");
  return folder;
}

std::string GetDocumentsFolder() {
  const char* env = std::getenv("XDG_DOCUMENTS_DIR");
  std::string folder = (env && *env) ? env : UserDirsDocuments();
  // When neither the environment nor user-dirs.dirs gives a value.
  if (folder.empty()) folder = HomeFolder() + "/Documents";
  folder = WithSlash(folder);
  if (!ForceDirectories(folder)) throw EConvertError("Cannot create \"" + folder + "\"");
  return folder;
}

std::string GetAppName() { return AppNameSetting(); }

void SetAppName(const std::string& name) {
  // Keeps only the last path component, so "/usr/bin/rowspill.exe" becomes "rowspill".
  std::string n = std::filesystem::path(name).filename().string();
  if (EndsText(".exe", n)) n.resize(n.size() - 4);
  AppNameSetting() = n;
}

}  // namespace rowspill
