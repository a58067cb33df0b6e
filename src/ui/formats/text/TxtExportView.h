// The delimited text view (TXT, CSV, TSV): delimiter and quote lists with
// "..." for a custom entry, "Field Name In File Header" and "Replace CRLF
// With Space". The view starts with the type's defaults and the user's
// remembered delimiter and quote, and remembers them again when its page
// closes. Quoting of numbers and the trailing delimiter have no controls:
// interactive exports take true and false, only session files change them.
#pragma once

#include <string>

#include "ui/formats/FormatViews.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace rowspill {

class TTxtExportOptions;

class TTxtExportUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TTxtExportUIPackage"; }
  QComboBox* cbbDelimiter = nullptr;
  QPushButton* btnCustomDelimiter = nullptr;
  QComboBox* cbbQuotedBy = nullptr;
  QPushButton* btnCustomQuote = nullptr;
  QCheckBox* chkHeader = nullptr;
  QCheckBox* chkReplaceCRLF = nullptr;
};

class TTxtExportView : public TDataConvertView {
 public:
  TTxtExportView(TTxtExportUIPackage& package, const std::string& textType);
  // Selects the text in the list, adding it first when it is new.
  static void SelectChoice(QComboBox* list, const std::string& text);
  std::string Delimiter() const;
  std::string QuotedBy() const;
  // "txt", "csv" or "tsv": what the starting delimiter implies.
  const std::string& FileType() const { return fileType_; }
  TTxtExportUIPackage& Package;

 private:
  void AskCustom(QComboBox* list, const char* title, const char* label);
  std::string fileType_;
};

class TTxtExportController : public TFileExportController {
 public:
  explicit TTxtExportController(std::string textType) : textType_(std::move(textType)) {}
  std::string ClassName() const override { return "TTxtExportController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  void PageClosed() override;

 private:
  TTxtExportOptions& Options() const;
  TTxtExportView& TxtView() const { return static_cast<TTxtExportView&>(*View); }
  std::string textType_;
};

TFormatView TxtFormatView();

}  // namespace rowspill
