// The column map of the destination pages ("Columns Map": include, source
// and destination names, date format, NullIf, IsNumeric), the item map of
// the one-file-per-table wizard and the preview, which does nothing here.
#pragma once

#include <functional>

#include <string>

#include "base/StringList.h"
#include "ui/wizard/DataConvertController.h"

namespace rowspill {

class TDestOptions;
class TFileDestOptions;
class TItemMapOptions;
class TNToNItemMapOptions;
class TSourceOptions;
class TSourceSetOptions;

class TFieldMapController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TFieldMapController"; }
  virtual std::string DateFormatFor(const std::string& columnName, int row) { (void)columnName, (void)row; return {}; }
  virtual void FillRows() {}
  virtual void SetDestination(TDestOptions* dest) { Dest = dest; }
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  // The source options whose columns are mapped (not owned). Kept apart
  // from Model: a change of the map must not read the source again.
  TSourceOptions* Source = nullptr;
  TDestOptions* Dest = nullptr;
};

class TNullFieldMapController : public TFieldMapController {
 public:
  std::string ClassName() const override { return "TNullFieldMapController"; }
};

class TFileColumnMapView : public TDataConvertView {
 public:
  enum TColumn { colInclude, colSource, colDest, colDateFormat, colNullIf, colIsNumeric };
  explicit TFileColumnMapView(TFieldMapUIPackage& package);
  // "please select table fields." / "field #j should not same as field #i
  // please change it."; always true while "Map Columns For Similar Files"
  // is unchecked.
  bool Validate() override;
  bool MapColumns() const;
  void ShowGrid(bool show);
  void SetDateChoices(const std::vector<std::string>& choices);
  bool HasIsNumeric() const;
  void CheckAll(bool checked);
  TFieldMapUIPackage& Package;

 private:
  int dateWidth_ = -1;
};

class TFileColumnMapController : public TFieldMapController {
 public:
  std::string ClassName() const override { return "TFileColumnMapController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  std::string DateFormatFor(const std::string& columnName, int row) override;
  void FillRows() override;
  void SetDestination(TDestOptions* dest) override;
  void SourceChanged() override { FillRows(); }
  void DestChanged() override;
  TFileColumnMapView& MapView() const { return static_cast<TFileColumnMapView&>(*View); }
  // Whether every non-empty sample value of the column, other than "N/A",
  // reads as a number (and there is at least one).
  static bool SampleIsNumeric(const TSourceOptions& source, int column);

 private:
  TFileDestOptions* FileDest() const;
  void RefreshDateChoices();
};

class TItemMapController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TItemMapController"; }
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  virtual void AfterRun() {}
  TSourceSetOptions* SourceSet = nullptr;
};

class TNullItemMapController : public TItemMapController {
 public:
  std::string ClassName() const override { return "TNullItemMapController"; }
};

class TItemMapView : public TDataConvertView {
 public:
  explicit TItemMapView(TItemMapUIPackage& package);
  bool Validate() override;
  // One row per name, all included; each row's "Source Item" is a button
  // that calls OnViewItem with the name.
  void Fill(const TStringList& names);
  void SetIncluded(const TStringList& names);
  TStringList Included() const;
  TItemMapUIPackage& Package;
  std::function<void(const std::string& item)> OnViewItem;
};

class TNToNItemMapController : public TItemMapController {
 public:
  std::string ClassName() const override { return "TNToNItemMapController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  void SourceChanged() override;
  // The "View Data" window of a source item, modal.
  void ViewItem(const std::string& item);

 private:
  TNToNItemMapOptions& Options() const;
  TItemMapView& MapView() const { return static_cast<TItemMapView&>(*View); }
};

class TPreviewController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TPreviewController"; }
  virtual void SourceChanged() {}
  virtual void FieldMapChanged() {}
};

class TNullPreviewController : public TPreviewController {
 public:
  std::string ClassName() const override { return "TNullPreviewController"; }
};

}  // namespace rowspill
