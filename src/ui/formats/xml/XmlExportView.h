// The XML view: the node type list ("Child Element", "Attribute") and, on
// the one-file page, the root and record names, proposed from the picked
// table and free to edit. The folder page has no names: each table gets
// its own.
#pragma once

#include <string>

#include "ui/formats/FormatViews.h"

class QComboBox;
class QLineEdit;

namespace rowspill {

class TXmlExportOptions;

class TXmlExportUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TXmlExportUIPackage"; }
  QComboBox* cbbNodeType = nullptr;
  // Null on the folder page.
  QLineEdit* edtRootName = nullptr;
  QLineEdit* edtRecordName = nullptr;
};

class TXmlExportView : public TDataConvertView {
 public:
  explicit TXmlExportView(TXmlExportUIPackage& package);
  // "Choice Node Type", "Input Root Name", "Input Record Name".
  bool Validate() override;
  TXmlExportUIPackage& Package;
};

class TXmlExportController : public TFileExportController {
 public:
  std::string ClassName() const override { return "TXmlExportController"; }
  void CreateView() override;
  void SaveOwn() override;
  // A node type the list does not hold says "Can not set Node Type to
  // "<type>"." and leaves the first type.
  void LoadOwn() override;
  void SourceChanged(TSourceOptions* source) override;

 private:
  TXmlExportOptions& Options() const;
  TXmlExportView& XmlView() const { return static_cast<TXmlExportView&>(*View); }
  std::string table_;
};

TFormatView XmlFormatView();

}  // namespace rowspill
