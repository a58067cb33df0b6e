// The concrete source sets, destination sets and item maps of the three
// session shapes:
//   1To1  T1ItemSourceSetOptions + T1ItemDestSetOptions + T1To1ItemMapOptions
//   NTo1  TNItemSourceSetOptions("SetTypeNTo1") + T1ItemDestSetOptions
//         + TNTo1ItemMapOptions (similar tables into one output)
//   NToN  TNItemSourceSetOptions("SetTypeNToN") + TNItemDestSetOptions
//         + TNToNItemMapOptions (one output per table)
// The session object factory chooses them by shape and hands each set the
// option objects it owns (source options, choice, destination options,
// container).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/DestSetContainOptions.h"
#include "model/DestSetOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetChoiceOptions.h"
#include "model/SourceSetOptions.h"

namespace rowspill {

class T1ItemSourceSetOptions : public TSourceSetOptions {
 public:
  T1ItemSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> options);
  // The source options' keys; loading refreshes the source options (the
  // sample read of the source).
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "T1ItemSourceSetOptions"; }
  void ConfigOne(int) override {}
  int ItemCount() const override { return 1; }
  std::string GetDescription() const override;
};

class TNItemSourceSetOptions : public TSourceSetOptions {
 public:
  // setType: "SetTypeNTo1" or "SetTypeNToN" (also written into the source
  // options' own SetType).
  TNItemSourceSetOptions(std::string sourceItemType, std::string setType,
                         std::unique_ptr<TSourceOptions> options,
                         std::unique_ptr<TSourceSetChoiceOptions> choice);
  const std::string& SetType() const { return setType_; }
  TSourceSetChoiceOptions& Choice() const { return *choice_; }

  // The choice's keys, then the source options' keys.
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // The choice's keys; the source options' keys always for NTo1 and, for
  // NToN, only when the file holds "MapColumns=" anywhere; then the source
  // options take the first chosen item and are refreshed.
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TNItemSourceSetOptions"; }
  void SetSucceededItems(const TStringList& names) override;
  // The choice points the source options at item `index`; for NToN without
  // MapColumns the column selection is dropped (each table exports all its
  // own columns); then the source options are refreshed.
  void ConfigOne(int index) override;
  int ItemCount() const override;
  std::string GetDescription() const override;

 private:
  std::string setType_;
  std::unique_ptr<TSourceSetChoiceOptions> choice_;
};

class T1ItemDestSetOptions : public TDestSetOptions {
 public:
  T1ItemDestSetOptions(std::string destType, std::unique_ptr<TDestOptions> options);
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // Then the destination options' Refresh.
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "T1ItemDestSetOptions"; }
  void ConfigOne(const TDestItemRef&) override {}
  std::string GetDescription() const override;
};

class TNItemDestSetOptions : public TDestSetOptions {
 public:
  TNItemDestSetOptions(std::string destItemType, std::unique_ptr<TDestOptions> options,
                       std::unique_ptr<TDestSetContainOptions> contain);
  TDestSetContainOptions& Contain() const { return *contain_; }
  // The container's keys only.
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TNItemDestSetOptions"; }
  // The container's MakeItemDest, then the destination options' Refresh.
  void ConfigOne(const TDestItemRef& item) override;
  // The container forgets the file names of the last run.
  void BeginRun() override;
  void ShareRunNamesWith(TDestSetOptions& other) override;
  // The container's folder.
  std::string GetDescription() const override;

 private:
  std::unique_ptr<TDestSetContainOptions> contain_;
};

class T1To1ItemMapOptions : public TItemMapOptions {
 public:
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "T1To1ItemMapOptions"; }
  void ConfigOne(int) override {}
};

class TNTo1ItemMapOptions : public TItemMapOptions {
 public:
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TNTo1ItemMapOptions"; }
  // The source set's item i; the destination becomes a set member, first
  // at i = 0 and last at the last item.
  void ConfigOne(int index) override;
};

struct TItemMapItem {
  bool Include = true;
  std::string SourceName;
  std::string DestName;
  bool operator==(const TItemMapItem&) const = default;
};

using TItemMapItems = std::vector<TItemMapItem>;

// The source column of the NToN item list: which tables are in it.
class TItemMapSourceColumnOptions : public TDataConvertModel {
 public:
  explicit TItemMapSourceColumnOptions(TItemMapItems& items) : items_(items) {}
  void SetSourceSet(TSourceSetOptions* set) { sourceSet_ = set; }
  // One included item per name.
  void SetItems(const TStringList& names);
  TStringList GetSourceNames() const;
  void SaveToIni(TIniFile&, const std::string&) const override {}
  // "SelectedItems", else "SelectedTables", else "Tables" (comma-delimited).
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;

 protected:
  TItemMapItems& items_;
  TSourceSetOptions* sourceSet_ = nullptr;
};

class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
 public:
  using TItemMapSourceColumnOptions::TItemMapSourceColumnOptions;
  std::string ClassName() const override { return "TTableItemMapSourceColumnOptions"; }
};

// The destination column of the NToN item list: each item's output name and
// columns.
class TItemMapDestColumnOptions : public TDataConvertModel {
 public:
  explicit TItemMapDestColumnOptions(TItemMapItems& items) : items_(items) {}
  void SetSourceSet(TSourceSetOptions* set) { sourceSet_ = set; }
  void SetDestSet(TDestSetOptions* set) { destSet_ = set; }
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}

  virtual void PrepareItemColumns(const std::string& sourceItemName) { (void)sourceItemName; }
  virtual std::string ResolveDestName(const std::string& name) { return name; }
  virtual void AfterItem() {}
  virtual std::string GetDestName(int index) const = 0;

 protected:
  TItemMapItems& items_;
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

class TFileItemMapDestColumnOptions : public TItemMapDestColumnOptions {
 public:
  using TItemMapDestColumnOptions::TItemMapDestColumnOptions;
  std::string ClassName() const override { return "TFileItemMapDestColumnOptions"; }
  // Without MapColumns the destination columns become every source column
  // of the current table, under its own name.
  void PrepareItemColumns(const std::string& sourceItemName) override;
  // The choice's destination name for the item's source name.
  std::string GetDestName(int index) const override;
};

class TNToNItemMapOptions : public TItemMapOptions {
 public:
  TNToNItemMapOptions();
  ~TNToNItemMapOptions() override;
  TItemMapItems& Items() { return items_; }
  const TItemMapItems& Items() const { return items_; }
  TItemMapSourceColumnOptions& SourceColumnOptions() { return *sourceColumns_; }
  TItemMapDestColumnOptions& DestColumnOptions() { return *destColumns_; }

  void SetSourceSet(TSourceSetOptions* sourceSet) override;
  void SetDestSet(TDestSetOptions* destSet) override;
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TNToNItemMapOptions"; }
  // The number of included items.
  int ItemCount() const override;
  void ConfigOne(int index) override;
  // Position in Items of the index-th included item; raises
  // "TNToNItemMapOptions.GetOriginIndex(<index>)" when there is none.
  int GetOriginIndex(int index) const;

 private:
  TItemMapItems items_;
  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumns_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumns_;
};

}  // namespace rowspill
