// TOutfeedSessionObjectFactory: the session object factory of the
// database-to-file direction: its extension, file-setting and type-class
// tables, and the objects the core leaves to a direction (session executor,
// log outputer, bad-record file, item-map column objects).
#pragma once

#include "model/ConvertSessionObjectFactory.h"

namespace rowspill {

class TOutfeedSessionObjectFactory : public TConvertSessionObjectFactory {
 public:
  TOutfeedSessionObjectFactory();

  std::unique_ptr<TSessionExecutor> NewSessionExecutor(const std::string& sessionFileName) override;
  std::unique_ptr<TConvertOutputer> NewOutputer(const std::string& sessionFileName,
                                                const std::string& logFileName) override;
  std::unique_ptr<TBadFileCreatorBase> NewBadFileCreator() override;
  bool ShowsAllFieldMapColumns() const override { return true; }

 protected:
  void RegisterConvertTypes() override;
  void RegisterSessionFileSettings() override;
  void RegisterFormClasses() override;
  void RegisterTypeClasses() override;
};

// Enters every class that is made by name into the class registry
// (options, dialect helpers, date-format parsers, database classes). Runs
// once; later calls do nothing.
void RegisterClasses();

}  // namespace rowspill
