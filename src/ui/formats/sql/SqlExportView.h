// The SQL script view: target database type, schema and, on the one-file
// page, the table, the mode ("Upsert" only for types that have one) and
// the update key, shown for "Update" and "Upsert" as a list of the
// included destination columns (or typed, where the column map lets the
// user rename columns). The folder page has no table or mode: each table
// is inserted under its own name.
#pragma once

#include <string>
#include <vector>

#include "ui/formats/FormatViews.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace rowspill {

class TSqlExportOptions;

class TSqlExportUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TSqlExportUIPackage"; }
  QComboBox* cbbDBType = nullptr;
  QLineEdit* edtSchema = nullptr;
  // Null on the folder page.
  QLineEdit* edtTableName = nullptr;
  QComboBox* cbbMode = nullptr;
  QLabel* lblUpdateKey = nullptr;
  QComboBox* cbbUpdateKey = nullptr;
  QLineEdit* edtUpdateKey = nullptr;
  // The page's column map, when it has one.
  QTableWidget* grdFields = nullptr;
};

class TSqlExportView : public TDataConvertView {
 public:
  TSqlExportView(TSqlExportUIPackage& package, bool keyIsText);
  // In order: "Choice DB Type", "Input Table Name", "Choice Update Key" or
  // "Input Update Key", "The update key Must in selected Destination
  // Columns"; focuses the control concerned.
  bool Validate() override;
  // The modes the type allows, keeping the chosen one where it can.
  void FillModes();
  // The key for "Update" and "Upsert" only.
  void ShowKey();
  // The key list from the included destination columns.
  void FillKeys();
  // The key to choose whenever the list holds it.
  void SetKey(const std::string& key);
  std::string DBType() const;
  std::string Mode() const;
  std::string UpdateKey() const;
  bool SetPage() const { return Package.edtTableName == nullptr; }
  TSqlExportUIPackage& Package;

 private:
  bool keyIsText_;
  std::string key_;
};

class TSqlExportController : public TFileExportController {
 public:
  explicit TSqlExportController(bool keyIsText) : keyIsText_(keyIsText) {}
  std::string ClassName() const override { return "TSqlExportController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  void SourceChanged(TSourceOptions* source) override;

 private:
  TSqlExportOptions& Options() const;
  TSqlExportView& SqlView() const { return static_cast<TSqlExportView&>(*View); }
  bool keyIsText_;
  std::string table_;
};

TFormatView SqlFormatView();

}  // namespace rowspill
