// TDataConvertModel: the base of every option object. An option object
// writes its values as keys of a named INI section, reads them back with a
// default for every missing key, compares itself with another object of its
// class, refreshes derived state after loading and describes itself.
//
// Subclasses implement SaveToIni/LoadFromIni over an open TIniFile (keys in
// the order their table lists them); SaveToFile/LoadFromFile open the file,
// resolve relative names against the current directory and, for saving,
// write the file atomically. Equals compares what two objects save, which
// is the definition of equality for option objects, so subclasses rarely
// need to override it.
#pragma once

#include <string>

namespace rowspill {

class TIniFile;

class TDataConvertModel {
 public:
  virtual ~TDataConvertModel() = default;

  // Raises EInOutError naming the file when it cannot be written.
  virtual void SaveToFile(const std::string& fileName, const std::string& section);
  // A missing file gives every default; never fails for missing keys.
  virtual void LoadFromFile(const std::string& fileName, const std::string& section);
  // Raises EInvalidCast when `other` is of another class.
  virtual bool Equals(const TDataConvertModel& other) const;
  virtual void Refresh() {}
  // "DataConvertModel class " + ClassName().
  virtual std::string GetInfo() const;

  virtual void SaveToIni(TIniFile& ini, const std::string& section) const = 0;
  virtual void LoadFromIni(const TIniFile& ini, const std::string& section) = 0;
  // The class name as the code spells it ("TConvertTypeOptions").
  virtual std::string ClassName() const = 0;
};

}  // namespace rowspill
