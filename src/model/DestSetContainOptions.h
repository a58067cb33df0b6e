// TDestSetContainOptions: the destination side of a set that writes one
// output per item (the folder of a many-tables export). The item map hands
// each item to MakeItemDest, which points the set's one destination options
// object at that item's output. The formats' containers (folder, workbook
// folder) derive from it in the writers.
#pragma once

#include <string>

#include "base/FileNameSanitizer.h"
#include "model/DataConvertModel.h"
#include "model/DestSetOptions.h"

namespace rowspill {

class TDestOptions;

class TDestSetContainOptions : public TDataConvertModel {
 public:
  // Points `itemDest` at the item.
  virtual void MakeItemDest(TDestOptions& itemDest, const TDestItemRef& item) = 0;
  // The folder the outputs go to.
  virtual std::string GetFolder() const = 0;
  // The item name made safe as a file name.
  virtual std::string SanitizeItemName(const std::string& name) const { return SanitizeFileNamePart(name); }
};

}  // namespace rowspill
