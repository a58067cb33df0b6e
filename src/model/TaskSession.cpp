/*
 * Tracks a session's file name, storage setting and recent-file list, and decides whether the
 * in-memory session differs from its file. SetFileSetting points the recent list at the convert
 * type's key, and saving and loading both record the expanded path there.
 */
#include "model/TaskSession.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "model/SessionObjectFactory.h"
#include "services/Log.h"

namespace rowspill {

// Until SetFileSetting runs, the recent list uses the key path of an empty key.
TTaskSession::TTaskSession() : recentFiles_(TRecentFileList::KeyPathOf(std::string())) {}

TTaskSession::~TTaskSession() = default;

void TTaskSession::SetFileSetting(const TSessionFileSetting& setting) {
  registryKey_ = setting.RegistryKey;
  recentFiles_.SetKeyPath(TRecentFileList::KeyPathOf(setting.RegistryKey));
  FileFilter = setting.FileFilter;
  DefaultExt = setting.DefaultExt;
  SectionName = setting.SectionName;
}

void TTaskSession::SaveToFile(const std::string& fileName) {
  FileName = fileName;
  const std::string full = ExpandFileName(fileName);
  std::error_code ec;
  // An existing file is first copied to name.bak; if the existence check itself errors, no copy is
  // made and no error is raised.
  if (std::filesystem::is_regular_file(full, ec)) {
    const std::string bak = full + ".bak";
    std::filesystem::copy_file(full, bak, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw EInOutError("Unable to write to " + bak + ": " + ec.message());
  }
  recentFiles_.Add(full);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  recentFiles_.Add(ExpandFileName(fileName));
}

bool TTaskSession::IsChanged() const {
  if (FileName.empty()) return true;
  try {
    // A fresh instance loaded from the file is compared with this one, so unsaved edits show up as
    // a difference.
    std::unique_ptr<TTaskSession> saved = NewEmpty();
    saved->LoadFromFile(FileName);
    return !saved->Equals(*this);
  } catch (const std::exception& e) {
    // What cannot be compared is offered for saving rather than lost.
    GlobalLog().Debug("IsChanged, load session file error: " + std::string(e.what()));
    return true;
  }
}

std::string TTaskSession::GetTitle() const { return FileName.empty() ? Describe() : FileName; }

const std::string& TTaskSession::EffectiveSection() {
  // An empty section name becomes "Convert" and is stored, so later reads see the same value.
  if (SectionName.empty()) SectionName = "Convert";
  return SectionName;
}

}  // namespace rowspill
