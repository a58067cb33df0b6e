// TDestSetContainOptions: the destination side of a set that writes one
// output per item (the folder of a many-tables export). The item map hands
// each item to MakeItemDest, which points the set's one destination options
// object at that item's output. The formats' containers (folder, workbook
// folder) derive from it in the writers.
#pragma once

#include <memory>
#include <set>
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
  // Forgets the file names given out so far: called when a run starts.
  void BeginRun() { usedNames_->clear(); }
  // The sessions of a parallel run's workers hand out names from one list,
  // so two items never share a file. Their items are configured one at a
  // time, in item order, which keeps the names those of a run on one
  // thread; the list itself is not locked.
  void ShareRunNamesWith(TDestSetContainOptions& other) { usedNames_ = other.usedNames_; }

 protected:
  // The path of an item's output: `folder` (taken as it is) + the sanitised
  // item name + `ext` (with its dot). The name part is shortened, at a
  // character boundary, so that it fits the file system's limit with room
  // for the ".partial" and ".bak" names beside it. A path already given out
  // in this run (compared ignoring ASCII case, so case-insensitive file
  // systems are safe too) gets "_2", "_3", ... before the extension, and the
  // log says so: no output of a run replaces another of the same run.
  std::string ItemFilePath(const std::string& folder, const std::string& itemName, const std::string& ext);

 private:
  std::shared_ptr<std::set<std::string>> usedNames_ = std::make_shared<std::set<std::string>>();
};

}  // namespace rowspill
