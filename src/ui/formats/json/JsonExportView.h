// The JSON view: the layout list ("Array With Name", "Array Without Name",
// "MongoDB Export Format", "One By One") and, on the one-file page, the
// array name, shown only for "Array With Name" and proposed from the
// picked table. On the folder page each table names its own array.
#pragma once

#include <string>

#include "ui/formats/FormatViews.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace rowspill {

class TJsonExportOptions;

class TJsonExportUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TJsonExportUIPackage"; }
  QComboBox* cbbJsonFormat = nullptr;
  // Null on the folder page.
  QLabel* lblArrayName = nullptr;
  QLineEdit* edtArrayName = nullptr;
};

class TJsonExportView : public TDataConvertView {
 public:
  explicit TJsonExportView(TJsonExportUIPackage& package);
  // "Choice JSON Format".
  bool Validate() override;
  // The array name only for the layout that has one.
  void ShowArrayName();
  TJsonExportUIPackage& Package;
};

class TJsonExportController : public TFileExportController {
 public:
  std::string ClassName() const override { return "TJsonExportController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  void SourceChanged(TSourceOptions* source) override;

 private:
  TJsonExportOptions& Options() const;
  TJsonExportView& JsonView() const { return static_cast<TJsonExportView&>(*View); }
  std::string table_;
};

TFormatView JsonFormatView();

}  // namespace rowspill
