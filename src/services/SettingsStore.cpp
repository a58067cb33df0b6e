#include "services/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "services/Paths.h"

namespace rowspill {

namespace {

// Holds an exclusive advisory lock on "<file>.lock" for its lifetime, so a
// read-modify-write of the settings file is not interleaved with another
// process's.
class FileLock {
 public:
  explicit FileLock(const std::string& file) {
    fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

class TIniSettingsStore : public TSettingsStore {
 public:
  explicit TIniSettingsStore(std::string fileName) : fileName_(std::move(fileName)) {}

  std::optional<std::string> ReadValue(const std::string& keyPath,
                                       const std::string& name) override {
    TIniFile ini(fileName_);
    return ini.Read(keyPath, name);
  }

  void WriteValue(const std::string& keyPath, const std::string& name,
                  const std::string& value) override {
    Change([&](TIniFile& ini) { ini.WriteString(keyPath, name, value); });
  }

  void DeleteValue(const std::string& keyPath, const std::string& name) override {
    Change([&](TIniFile& ini) { ini.DeleteKey(keyPath, name); });
  }

  bool KeyExists(const std::string& keyPath) override {
    TIniFile ini(fileName_);
    if (ini.SectionExists(keyPath)) return true;
    std::string prefix = keyPath + "\\";
    for (const auto& s : ini.ReadSections())
      if (StartsText(prefix, s)) return true;
    return false;
  }

  void CreateKey(const std::string& keyPath) override {
    Change([&](TIniFile& ini) { ini.EnsureSection(keyPath); });
  }

  void DeleteKey(const std::string& keyPath) override {
    Change([&](TIniFile& ini) {
      std::string prefix = keyPath + "\\";
      for (const auto& s : ini.ReadSections())
        if (SameText(s, keyPath) || StartsText(prefix, s)) ini.EraseSection(s);
    });
  }

  std::vector<std::string> SubKeyNames(const std::string& keyPath) override {
    TIniFile ini(fileName_);
    std::string prefix = keyPath + "\\";
    std::vector<std::string> out;
    for (const auto& s : ini.ReadSections()) {
      if (!StartsText(prefix, s)) continue;
      std::string rest = s.substr(prefix.size());
      std::string child = rest.substr(0, rest.find('\\'));
      if (child.empty()) continue;
      bool seen = false;
      for (const auto& o : out) seen = seen || SameText(o, child);
      if (!seen) out.push_back(child);
    }
    return out;
  }

  std::vector<std::string> ValueNames(const std::string& keyPath) override {
    TIniFile ini(fileName_);
    return ini.ReadSection(keyPath);
  }

 private:
  template <class F>
  void Change(F&& edit) {
    std::filesystem::path p(fileName_);
    if (p.has_parent_path() && !ForceDirectories(p.parent_path().string()))
      throw EConvertError("Cannot create \"" + p.parent_path().string() + "\"");
    FileLock lock(fileName_);
    TIniFile ini(fileName_);
    edit(ini);
    ini.UpdateFile();
  }

  std::string fileName_;
};

std::unique_ptr<TSettingsStore>& StoreSlot() {
  static std::unique_ptr<TSettingsStore> store;
  return store;
}

}  // namespace

std::string TSettingsStore::ReadString(const std::string& keyPath, const std::string& name,
                                       const std::string& def) {
  auto v = ReadValue(keyPath, name);
  return v ? *v : def;
}

int TSettingsStore::ReadInteger(const std::string& keyPath, const std::string& name, int def) {
  auto v = ReadValue(keyPath, name);
  return v ? StrToIntDef(*v, def) : def;
}

void TSettingsStore::WriteInteger(const std::string& keyPath, const std::string& name, int value) {
  WriteValue(keyPath, name, IntToStr(value));
}

std::unique_ptr<TSettingsStore> CreateFileSettingsStore(const std::string& fileName) {
  return std::make_unique<TIniSettingsStore>(fileName);
}

std::string DefaultSettingsFileName() {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (cfg && *cfg) {
    base = cfg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/Brimvale/settings.ini";
}

TSettingsStore& Settings() {
  auto& slot = StoreSlot();
  if (!slot) slot = CreateFileSettingsStore(DefaultSettingsFileName());
  return *slot;
}

void SetSettingsStore(std::unique_ptr<TSettingsStore> store) { StoreSlot() = std::move(store); }

}  // namespace rowspill
