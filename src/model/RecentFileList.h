// TRecentFileList: the recently used session files of one session kind,
// kept in the settings store under a key path: full paths, newest first, at
// most MaxCount, without duplicates (paths compare exactly). The store is
// read on every call, so several lists (or processes) over the same key
// stay consistent.
//
// Layout inside the key: values "File1" .. "File10", "File1" the newest.
#pragma once

#include <string>
#include <vector>

namespace rowspill {

class TRecentFileList {
 public:
  static constexpr int MaxCount = 10;

  // keyPath: "Software\Brimvale\Rowspill" + "\" + the kind's registry key,
  // or the product key itself when the registry key is empty.
  explicit TRecentFileList(std::string keyPath = std::string());

  const std::string& KeyPath() const { return keyPath_; }
  void SetKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

  // Puts the path at the front. Store failures are not the caller's
  // concern (a recent list is a convenience): they are logged and dropped.
  void Add(const std::string& fileName);
  // Newest first.
  std::vector<std::string> Files() const;

  // The key path of a session kind's registry key.
  static std::string KeyPathOf(const std::string& registryKey);

 private:
  std::string keyPath_;
};

}  // namespace rowspill
