// TConvertSession: everything one export needs: six option objects in a
// fixed order (convert type, source set, destination set, item map, rows
// select, misc) and one reusable convert item. Saved to and loaded from one
// INI section ("Unload"), run item by item by the session executor.
//
// Ownership: owns its six models and its item. The factory that made it is
// not owned and must outlive it (the application's factory does).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/StringList.h"
#include "model/ConvertItem.h"
#include "model/ConvertMiscOptions.h"
#include "model/ConvertRowsSelectOptions.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestSetOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TaskSession.h"

namespace rowspill {

class TSessionObjectFactory;

class TConvertSession : public TTaskSession {
 public:
  // The factory makes the source set, destination set and item map for the
  // convert type; the item map is told both sets.
  TConvertSession(std::unique_ptr<TConvertTypeOptions> convertTypeOptions, TSessionObjectFactory& factory);
  ~TConvertSession() override;

  TConvertTypeOptions& ConvertTypeOptions() const { return *convertTypeOptions_; }
  TSourceSetOptions& SourceSet() const { return *sourceSet_; }
  TDestSetOptions& DestSet() const { return *destSet_; }
  TItemMapOptions& ItemMap() const { return *itemMap_; }
  TConvertRowsSelectOptions& RowsSelect() const { return *rowsSelect_; }
  TConvertMiscOptions& Misc() const { return *misc_; }
  TConvertItem& Item() const { return *item_; }
  // The six models in their fixed order.
  const std::vector<TDataConvertModel*>& Models() const { return modelOrder_; }
  TSessionObjectFactory& Factory() const { return factory_; }

  // The base part (".bak" copy, recent list), then SaveModels.
  void SaveToFile(const std::string& fileName) override;
  // Each model in order: LoadFromFile, then Refresh. An empty ConvertType
  // takes the one registered for the file's extension. A missing file
  // gives every default.
  void LoadFromFile(const std::string& fileName) override;
  bool Equals(const TTaskSession& other) const override;
  void SaveModels(const std::string& fileName) override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> NewEmpty() const override;
  std::string Describe() const override;

  int ItemCount() const;
  // The item map configures item `index`; every model's GetInfo is logged;
  // the item receives the current source and destination options.
  void ConfigOne(int index);
  // Called once before the first ConfigOne of a run.
  void BeginRun();
  bool ShouldConvert() const;
  void AfterConvertOne(int index);
  std::string SourceShortName() const;
  std::string DestShortName() const;
  std::string SourceDescription() const;
  void SetSucceededItems(const TStringList& names);

 private:
  TSessionObjectFactory& factory_;
  std::vector<std::unique_ptr<TDataConvertModel>> models_;
  std::vector<TDataConvertModel*> modelOrder_;
  TConvertTypeOptions* convertTypeOptions_;
  TSourceSetOptions* sourceSet_;
  TDestSetOptions* destSet_;
  TItemMapOptions* itemMap_;
  TConvertRowsSelectOptions* rowsSelect_;
  TConvertMiscOptions* misc_;
  std::unique_ptr<TConvertItem> item_;
};

}  // namespace rowspill
