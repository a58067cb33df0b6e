// TSourceSetChoiceOptions: the item choice of a many-table set: which items
// (tables) a run goes over, and how the set's one source options object is
// pointed at item i. The schema-plus-tables choice of the SQL Server source
// derives from it.
#pragma once

#include <string>

#include "base/StringList.h"
#include "model/DataConvertModel.h"

namespace rowspill {

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
 public:
  // Two text hooks that return their argument unchanged.
  virtual std::string ItemNameHook(const std::string& name) const { return name; }
  virtual std::string ItemTextHook(const std::string& text) const { return text; }
  virtual std::string GetFirstItem() const = 0;
  virtual int ItemCount() const = 0;
  // Makes the source options describe item `index`.
  virtual void ConfigItem(TSourceOptions& sourceOptions, int index) = 0;
  // -1 when absent.
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual const TStringList& GetItems() const = 0;
  virtual std::string GetDescription() const = 0;
  // The name a new destination item gets: the item name itself.
  virtual std::string GetDestItemName(const std::string& itemName) const { return itemName; }
  virtual void SetSucceededItems(const TStringList& names) { (void)names; }
};

}  // namespace rowspill
