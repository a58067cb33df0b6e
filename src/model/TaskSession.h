// TTaskSession: the base of a session: its file kind (filter, extension,
// INI section, recent-file list) and the file it was last saved to or
// loaded from. TConvertSession supplies the models.
//
// Ownership: owns its recent-file list. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "model/RecentFileList.h"

namespace rowspill {

struct TSessionFileSetting;

class TTaskSession {
 public:
  TTaskSession();
  virtual ~TTaskSession();
  TTaskSession(const TTaskSession&) = delete;
  TTaskSession& operator=(const TTaskSession&) = delete;

  std::string FileFilter;
  std::string DefaultExt;  // without the dot
  std::string SectionName;
  std::string FileName;

  TRecentFileList& RecentFiles() { return recentFiles_; }
  const std::string& RegistryKey() const { return registryKey_; }

  // Registry key, FileFilter, DefaultExt, SectionName.
  void SetFileSetting(const TSessionFileSetting& setting);

  // FileName <- fileName; an existing file is first copied to
  // fileName + ".bak" (replacing an older copy); the name goes to the
  // recent list. TConvertSession then saves its models.
  virtual void SaveToFile(const std::string& fileName);
  // FileName <- fileName; the name goes to the recent list.
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool Equals(const TTaskSession& other) const = 0;
  virtual void SaveModels(const std::string& fileName) = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> NewEmpty() const = 0;
  // "From : " + source description + "\r\n" + "To : " + destination's.
  virtual std::string Describe() const = 0;

  // True without FileName; otherwise unless a NewEmpty session loaded from
  // FileName Equals this one.
  bool IsChanged() const;
  // FileName, or Describe() when there is none.
  std::string GetTitle() const;
  // SectionName, replaced by "Convert" for good when empty.
  const std::string& EffectiveSection();

 private:
  std::string registryKey_;
  TRecentFileList recentFiles_;
};

}  // namespace rowspill
