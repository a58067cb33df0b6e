// Per-user storage locations.
#pragma once

#include <string>

namespace rowspill {

// The per-user application data folder of `name` ($XDG_DATA_HOME/<name>/,
// default ~/.local/share/<name>/), with a trailing "/", created when
// missing. Raises EConvertError "Cannot create \"<path>\"" when it cannot be.
std::string GetAppDataFolder(const std::string& name);

// The user's documents folder ($XDG_DOCUMENTS_DIR from user-dirs.dirs, else
// ~/Documents), with a trailing "/", created when missing.
std::string GetDocumentsFolder();

// The product's folder name under the application data folder.
inline constexpr const char* ProductFolderName = "Rowspill";

// Creates the folder and its parents; false when that fails.
bool ForceDirectories(const std::string& path);

// The running program's file name without a trailing ".exe" ("rowspill").
std::string GetAppName();
void SetAppName(const std::string& name);

}  // namespace rowspill
