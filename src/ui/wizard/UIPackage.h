// UI packages: the controls of a wizard page that one controller serves,
// looked up on the page by their object names. A package keeps plain
// pointers to the controls; the page owns them and outlives the package's
// use. Main thread only.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "base/Errors.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace rowspill {

class TFileNameEdit;

class TUIPackage {
 public:
  virtual ~TUIPackage() = default;
  // Looks the controls up on `form`; raises "Can not find '<name>' in
  // '<form name>'" for a required one that is missing.
  virtual void Bind(QWidget* form) { (void)form; }
  virtual std::string ClassName() const { return "TUIPackage"; }

 protected:
  template <typename T>
  static T* Find(QWidget* form, const char* name, bool required = true) {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    if (!control && required)
      throw EConvertError(std::string("Can not find '") + name + "' in '" + form->objectName().toStdString() + "'");
    return control;
  }
};

class TPartUIPackage : public TUIPackage {
 public:
  std::string ClassName() const override { return "TPartUIPackage"; }
};

// A package made of parts, all bound to the same form in order. Owns them.
class TCompositeUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TCompositeUIPackage"; }
  template <typename T>
  T* AddPart(std::unique_ptr<T> part) {
    T* p = part.get();
    parts_.push_back(std::move(part));
    return p;
  }
  TUIPackage* Part(size_t i) const { return i < parts_.size() ? parts_[i].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<TUIPackage>> parts_;
};

// The part a controller expects, or "Cast Error: <base> to <class>, Real
// type: <actual>".
template <typename T>
T& CastPart(TUIPackage* part, const std::string& baseName, const std::string& className) {
  if (auto* p = dynamic_cast<T*>(part)) return *p;
  throw EConvertError("Cast Error: " + baseName + " to " + className +
                      ", Real type: " + (part ? part->ClassName() : std::string("nil")));
}

// ---- run page ----
class TOutputUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TOutputUIPackage"; }
  QProgressBar* pbConvert = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblNotify = nullptr;
  QLabel* lblPercent = nullptr;
  QPlainTextEdit* memOutput = nullptr;
};

class TConvertExecuteUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TConvertExecuteUIPackage"; }
  TOutputUIPackage Output;
  QPushButton* btnView = nullptr;
};

class TProgressBatchOutputUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TProgressBatchOutputUIPackage"; }
  QProgressBar* pbBatch = nullptr;
  QLabel* lblBatchMessage = nullptr;
  QLabel* lblBatchNotify = nullptr;
  QLabel* lblBatchPercent = nullptr;
};

// The run page of the sets. The grid mode (a page holding `grdTables`) is
// used by no page of this program; the progress mode always binds.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TNItemConvertExecuteUIPackage"; }
  TProgressBatchOutputUIPackage Batch;
};

// ---- summary page ----
class TConvertRowsSelectUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TConvertRowsSelectUIPackage"; }
  QComboBox* cbbConvertRows = nullptr;
  QSpinBox* edtConvertRows = nullptr;
  QSpinBox* edtSkipRows = nullptr;
  QLabel* lblSkipRows = nullptr;
};

class TConvertMiscUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TConvertMiscUIPackage"; }
  QSpinBox* edtErrorsToAllow = nullptr;
  TFileNameEdit* edtLogFile = nullptr;
};

// ---- destination pages ----
class TFieldMapUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TFieldMapUIPackage"; }
  QCheckBox* cbMapColumns = nullptr;  // optional
  QTableWidget* grdFields = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

// Column numbers of the item-map grid.
struct TItemMapColumnConfig {
  int NameColumn = 1;
  int StatusColumn = 4;
  int RecordsColumn = 5;
  int DestColumn = 2;
};

class TItemMapUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TItemMapUIPackage"; }
  QTableWidget* grdTables = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
  TItemMapColumnConfig ColumnConfig;
};

class TDestFileUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TDestFileUIPackage"; }
  TFileNameEdit* edtDataFile = nullptr;
  QComboBox* cbbDestFileType = nullptr;
  QComboBox* cbbEncoding = nullptr;
};

class TDestFolderUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TDestFolderUIPackage"; }
  TFileNameEdit* edtDataFolder = nullptr;
  QComboBox* cbbEncoding = nullptr;
};

// One file: the file part, then the format part.
class TFileDestUIPackage : public TPartUIPackage {
 public:
  explicit TFileDestUIPackage(std::unique_ptr<TUIPackage> format) : Format(std::move(format)) {}
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TFileDestUIPackage"; }
  TDestFileUIPackage File;
  std::unique_ptr<TUIPackage> Format;
};

// One file per table: the folder part, then the format part.
class TFolderContainUIPackage : public TPartUIPackage {
 public:
  explicit TFolderContainUIPackage(std::unique_ptr<TUIPackage> format) : Format(std::move(format)) {}
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TFolderContainUIPackage"; }
  TDestFolderUIPackage Folder;
  std::unique_ptr<TUIPackage> Format;
};

// ---- source pages ----
class TSourceSchemaUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TSourceSchemaUIPackage"; }
  QLabel* lblSourceSchema = nullptr;
  QComboBox* cbbSourceSchema = nullptr;
  QCheckBox* chkShowViews = nullptr;
};

class TSourceTableUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TSourceTableUIPackage"; }
  QLabel* lblSourceTable = nullptr;
  QComboBox* cbbSourceTable = nullptr;
};

class TTableSourceUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TTableSourceUIPackage"; }
  TSourceSchemaUIPackage Schema;
  TSourceTableUIPackage Table;
};

class TSourceQueryUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TSourceQueryUIPackage"; }
  QPlainTextEdit* edtSql = nullptr;
  QPushButton* btnGetFields = nullptr;  // optional
};

class TQuerySourceUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TQuerySourceUIPackage"; }
  TSourceQueryUIPackage Query;
};

// The wrapped source's package and the sample grid (optional).
class TShowDataSourceUIPackage : public TPartUIPackage {
 public:
  explicit TShowDataSourceUIPackage(std::unique_ptr<TUIPackage> origin) : Origin(std::move(origin)) {}
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TShowDataSourceUIPackage"; }
  std::unique_ptr<TUIPackage> Origin;
  QTableWidget* grdData = nullptr;
};

class TSourceItemsUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TSourceItemsUIPackage"; }
  QTableWidget* grdTableList = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

class TSchemaChoiceUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  std::string ClassName() const override { return "TSchemaChoiceUIPackage"; }
  TSourceSchemaUIPackage Schema;
  TSourceItemsUIPackage Items;
};

// The package of a whole wizard: eight parts in a fixed order. Parts that
// a shape does not use are empty TPartUIPackage objects.
class TConvertUIPackage : public TUIPackage {
 public:
  std::string ClassName() const override { return "TConvertUIPackage"; }
  std::unique_ptr<TUIPackage> SourceArea, DestArea, ItemMap, FieldMap, Preview;
  std::unique_ptr<TConvertRowsSelectUIPackage> RowsSelect;
  std::unique_ptr<TConvertExecuteUIPackage> Execute;
  std::unique_ptr<TConvertMiscUIPackage> Misc;
};

}  // namespace rowspill
