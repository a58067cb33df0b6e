/*
 * Implements the settings store over one INI file. Reads are served from a cached parse of the
 * whole file. Each change goes through Change, which takes a cross-process lock, re-reads the
 * file, applies the edit, writes it back and drops the cache. Snapshot keys the cache by the
 * file's device, inode, size and modification and change times, so a change by this or another
 * process shows on the next read. Key paths are section names, and sub-keys are sections whose
 * names start with the path plus a backslash. Settings() builds the process-wide store on first
 * use unless SetSettingsStore installed one before.
 */
#include "services/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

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
    // The lock file sits beside the settings file, so processes agree on it by name alone.
    // O_CLOEXEC keeps the descriptor out of child processes, and flock blocks until any other
    // holder closes its descriptor.
    fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    // Closing the descriptor releases the flock, which ends the locked section when the object
    // leaves scope.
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
    // Reads never take the file lock; they only stat the file and then reuse or refresh the cached
    // parse.
    return Snapshot()->Read(keyPath, name);
  }

  void WriteValue(const std::string& keyPath, const std::string& name,
                  const std::string& value) override {
    Change([&](TIniFile& ini) { ini.WriteString(keyPath, name, value); });
  }

  void DeleteValue(const std::string& keyPath, const std::string& name) override {
    Change([&](TIniFile& ini) { ini.DeleteKey(keyPath, name); });
  }

  bool KeyExists(const std::string& keyPath) override {
    const auto snapshot = Snapshot();
    const TIniFile& ini = *snapshot;
    // A key exists when its own section exists or any section lies below it, so "A" exists when
    // only "A\B" was ever written.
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
      // The trailing backslash in the prefix means deleting "A" removes "A" and "A\B\C" but not
      // "AB".
      std::string prefix = keyPath + "\\";
      for (const auto& s : ini.ReadSections())
        if (SameText(s, keyPath) || StartsText(prefix, s)) ini.EraseSection(s);
    });
  }

  std::vector<std::string> SubKeyNames(const std::string& keyPath) override {
    const auto snapshot = Snapshot();
    const TIniFile& ini = *snapshot;
    std::string prefix = keyPath + "\\";
    std::vector<std::string> out;
    for (const auto& s : ini.ReadSections()) {
      if (!StartsText(prefix, s)) continue;
      std::string rest = s.substr(prefix.size());
      // Example: key "A" and section "A\B\C" give rest "B\C" and child "B". With no further
      // backslash find returns npos, and substr then takes the whole rest.
      std::string child = rest.substr(0, rest.find('\\'));
      // A section named exactly "A\" yields an empty child and is skipped.
      if (child.empty()) continue;
      bool seen = false;
      // "A\B" and "A\B\C" both give child "B", which is added once, in first-seen order.
      for (const auto& o : out) seen = seen || SameText(o, child);
      if (!seen) out.push_back(child);
    }
    return out;
  }

  std::vector<std::string> ValueNames(const std::string& keyPath) override {
    return Snapshot()->ReadSection(keyPath);
  }

 private:
  template <class F>
  void Change(F&& edit) {
    std::filesystem::path p(fileName_);
    // Creates the settings directory on the first write; a bare file name has no parent and skips
    // this.
    if (p.has_parent_path() && !ForceDirectories(p.parent_path().string()))
      throw EConvertError("Cannot create \"" + p.parent_path().string() + "\"");
    // The lock is taken before the file is read, so the edit applies to the latest content and no
    // other process writes between this read and the write below.
    FileLock lock(fileName_);
    TIniFile ini(fileName_);
    edit(ini);
    ini.UpdateFile();
    std::lock_guard guard(snapshotMutex_);
    // The cache is dropped after the write rather than refilled from ini, so the next read parses
    // the written file and records its new identity.
    snapshot_.reset();
  }

  // Which file a snapshot was read from. A change by any process replaces
  // the file (a new inode) or at least its size or times.
  struct TIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    // Size -1 marks the identity of a file that stat could not find.
    off_t Size = -1;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TIdentity&) const = default;
  };

  // The file as last read, read again only when it changed on disk: a run
  // reads a dozen values, and each used to cost opening and parsing the
  // whole file.
  std::shared_ptr<const TIniFile> Snapshot() {
    struct stat st {};
    TIdentity id;
    // Nanoseconds since the epoch: 1 s and 500 ns become 1000000500.
    auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // When stat fails, for example because no setting was written yet, id keeps its defaults, so a
    // cached parse of the missing file is reused until the file appears.
    if (::stat(fileName_.c_str(), &st) == 0)
      id = {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
    {
      std::lock_guard guard(snapshotMutex_);
      // Callers hold the parse by shared_ptr, so a Change that drops the cache meanwhile does not
      // free what they are still reading.
      if (snapshot_ && snapshotId_ == id) return snapshot_;
    }
    // Read outside the lock; a change between the stat and the read only
    // makes the next stat differ, which reads the file again.
    auto fresh = std::make_shared<const TIniFile>(fileName_);
    std::lock_guard guard(snapshotMutex_);
    snapshot_ = fresh;
    snapshotId_ = id;
    return fresh;
  }

  std::string fileName_;
  std::mutex snapshotMutex_;
  std::shared_ptr<const TIniFile> snapshot_;
  TIdentity snapshotId_;
};

std::unique_ptr<TSettingsStore>& StoreSlot() {
  // Function-local static: built empty on the first call and destroyed at process exit.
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
  // A stored value that is not a number yields def, the same as a missing one.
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
  // An empty XDG_CONFIG_HOME counts as unset. Without HOME as well, the base falls back to
  // /tmp/.config.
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
  // Built only on first use, so a store installed by SetSettingsStore before that call is the one
  // used.
  if (!slot) slot = CreateFileSettingsStore(DefaultSettingsFileName());
  return *slot;
}

// The previous store is destroyed here, so references returned by earlier Settings() calls must
// not be kept across this call.
void SetSettingsStore(std::unique_ptr<TSettingsStore> store) { StoreSlot() = std::move(store); }

}  // namespace rowspill
