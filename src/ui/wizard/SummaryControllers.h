// The controllers of the summary page: the rows to convert ("Convert Rows
// ", row count, "Skip Rows") and the run settings ("Errors to allow", "Log
// File").
#pragma once

#include <string>

#include "ui/wizard/DataConvertController.h"

namespace rowspill {

class TConvertRowsSelectOptions;
class TConvertMiscOptions;

class TConvertRowsSelectView : public TDataConvertView {
 public:
  explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);
  // Shows or hides the row count and the skip controls.
  void ShowPart(bool part);
  TConvertRowsSelectUIPackage& Package;
};

class TConvertRowsSelectController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TConvertRowsSelectController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;

 private:
  TConvertRowsSelectOptions& Options() const;
  TConvertRowsSelectView& RowsView() const { return static_cast<TConvertRowsSelectView&>(*View); }
};

// Acts on its two controls directly (no view).
class TConvertMiscController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TConvertMiscController"; }
  void InitUIForSubControllers() override;
  void SaveOwn() override;
  void LoadOwn() override;
  // The log file proposed for a new wizard: the application data folder +
  // today as yyyymmdd + ".log".
  static std::string DefaultLogFile();
  // Makes sure the log file can be written without emptying one that
  // exists: a missing file is created holding one empty line, an existing
  // one is opened for appending. Returns the error text, empty on success.
  static std::string PrepareLogFile(const std::string& fileName);

 private:
  void LogFileChanged(const std::string& fileName);
  TConvertMiscUIPackage* Controls() const;
  bool settingName_ = false;
};

}  // namespace rowspill
