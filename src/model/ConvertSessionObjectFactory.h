// TConvertSessionObjectFactory: the session object factory of the
// conversion core. It maps session file extensions to convert types,
// convert types to session file settings, and (role, source or destination
// type) pairs to class base names, and creates the option objects of a
// session by shape and by role through the class registry. A direction
// (TOutfeedSessionObjectFactory for database-to-file) fills the tables and
// supplies what the core leaves open (executor, outputer, column objects).
//
// Read-only after construction; main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/StringList.h"
#include "model/DestSetContainOptions.h"
#include "model/SessionObjectFactory.h"
#include "model/SourceSetChoiceOptions.h"

namespace rowspill {

class TSessionExecutor;
class TConvertOutputer;

class TConvertSessionObjectFactory : public TSessionObjectFactory {
 public:
  ~TConvertSessionObjectFactory() override;

  bool IsSessionFile(const std::string& fileName) const override;
  std::string GetConvertTypeByExt(const std::string& ext) const override;
  TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const override;

  virtual std::unique_ptr<TSessionExecutor> NewSessionExecutor(const std::string& sessionFileName) = 0;
  // A log outputer writing the run's progress and summary to the log file.
  virtual std::unique_ptr<TConvertOutputer> NewOutputer(const std::string& sessionFileName,
                                                        const std::string& logFileName) = 0;

  // Class base name of a role for a type (an alias such as "Csv" uses the
  // entries of its format, "Txt"). Raise the "TryGetValue False" and
  // "Result Empty" texts.
  std::string GetSourceTypeClass(const std::string& sourceType, const std::string& role) const;
  std::string GetDestTypeClass(const std::string& destType, const std::string& role) const;
  static bool IsFileSourceType(const std::string& type);
  static std::string GetItemsNoun(const std::string& sourceType);

  // Creation by role.
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType);
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceItemType);
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType);
  std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string& destItemType);

  // Creation by shape.
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& options) override;
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& options) override;
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options) override;

  // Interface class names by shape (the interface makes them by name). The
  // "Dest" and "DestSet" names are those the direction registered.
  std::string NewDialogClass(const std::string& itemType, const std::string& dialogKind) const;

  virtual bool ShowsAllFieldMapColumns() const { return false; }

  const TStringList& Extensions() const { return extensions_; }

 protected:
  // Fills the registries in the fixed order; a direction calls it from its
  // constructor (virtual calls do not reach a subclass from the base's).
  void Register();
  virtual void RegisterConvertTypes() = 0;
  virtual void RegisterSessionFileSettings() = 0;
  virtual void RegisterFormClasses() = 0;
  virtual void RegisterTypeClasses() = 0;

  void AddConvertType(const std::string& ext, const std::string& convertType);
  void AddSessionFileSetting(const std::string& convertType, const TSessionFileSetting& setting);
  void AddSourceTypeClass(const std::string& role, const std::string& sourceType, const std::string& baseName);
  void AddDestTypeClass(const std::string& role, const std::string& destType, const std::string& baseName);
  // Lookups by role with `alias` use the entries of `typeName`.
  void AddTypeAlias(const std::string& alias, const std::string& typeName);
  // The dialog NewDialogClass answers for a dialog kind and an item type.
  void AddDialogClass(const std::string& dialogKind, const std::string& itemType, const std::string& className);

 private:
  [[noreturn]] void RaiseShapeError(const char* operation, const TConvertTypeOptions& options) const;
  const std::string& KeyOf(const std::string& type) const;

  TStringList extensions_;
  std::map<std::string, TSessionFileSetting> fileSettings_;
  std::map<std::string, TStringList> sourceTypeClasses_;
  std::map<std::string, TStringList> destTypeClasses_;
  std::map<std::string, std::string> typeAliases_;
  // dialog kind -> item type -> class name
  std::map<std::string, std::map<std::string, std::string>> dialogClasses_;
};

}  // namespace rowspill
