/*
 * Keeps up to MaxCount file paths in the settings values File1..File10 under keyPath_, reading
 * every slot on each call. Files returns the non-empty slots in slot order. Add puts a path at the
 * front and removes its older copy. It closes gaps and drops paths beyond MaxCount, writing only
 * the slots that change. Store errors are logged at debug level and swallowed.
 */
#include "model/RecentFileList.h"

#include <exception>
#include <optional>

#include "base/StrUtils.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace rowspill {

namespace {

// Turns a zero-based slot into a one-based value name: 0 gives "File1" and 9 gives "File10".
std::string ValueName(size_t i) { return "File" + IntToStr(static_cast<int64_t>(i) + 1); }

// The raw slots, so that gaps left by hand edits are cleaned up on writing.
std::vector<std::optional<std::string>> ReadSlots(const std::string& keyPath) {
  std::vector<std::optional<std::string>> slots(TRecentFileList::MaxCount);
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = Settings().ReadValue(keyPath, ValueName(i));
  return slots;
}

}  // namespace

TRecentFileList::TRecentFileList(std::string keyPath)
    : keyPath_(keyPath.empty() ? std::string(ProductRegKey) : std::move(keyPath)) {}

std::string TRecentFileList::KeyPathOf(const std::string& registryKey) {
  if (registryKey.empty()) return ProductRegKey;
  return std::string(ProductRegKey) + "\\" + registryKey;
}

std::vector<std::string> TRecentFileList::Files() const {
  std::vector<std::string> files;
  try {
    for (auto& slot : ReadSlots(keyPath_))
      if (slot && !slot->empty()) files.push_back(std::move(*slot));
  } catch (const std::exception& e) {
    GlobalLog().Debug("Read recent files error: " + std::string(e.what()));
  }
  return files;
}

void TRecentFileList::Add(const std::string& fileName) {
  if (fileName.empty()) return;
  try {
    const auto slots = ReadSlots(keyPath_);
    std::vector<std::string> files{fileName};
    for (const auto& slot : slots)
      if (slot && !slot->empty() && *slot != fileName && files.size() < slots.size()) files.push_back(*slot);
    // Every write rewrites the store's file: only changed slots are touched.
    for (size_t i = 0; i < slots.size(); ++i) {
      if (i < files.size()) {
        if (slots[i] != files[i]) Settings().WriteValue(keyPath_, ValueName(i), files[i]);
      } else if (slots[i]) {
        Settings().DeleteValue(keyPath_, ValueName(i));
      }
    }
  } catch (const std::exception& e) {
    GlobalLog().Debug("Write recent files error: " + std::string(e.what()));
  }
}

}  // namespace rowspill
