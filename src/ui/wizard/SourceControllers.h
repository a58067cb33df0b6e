// The source side of the wizards: the table source (schema list, "Show
// Views", table list), the query source (SQL editor, "Show Data"), the
// sample grid, and the table grid of the sets. Lists come from the source
// connection's dictionary.
#pragma once

#include <string>

#include "base/StringList.h"
#include "ui/wizard/DataConvertController.h"

class QTableWidget;

namespace rowspill {

class TDBDictionary;
class TSourceOptions;
class TSourceSchemaOptions;
class TSourceTableOptions;
class TTableSourceOptions;
class TSchemaChoiceOptions;

// The dictionary of the application's source connection.
TDBDictionary& SourceDictionary();

// Fills a sample grid from source options: column names in row 0, row
// numbers in column 0, up to ten sample rows.
class TSourceDataGridMapper {
 public:
  static void Fill(QTableWidget* grid, const TSourceOptions& source);
};

class TSourceSchemaView : public TDataConvertView {
 public:
  explicit TSourceSchemaView(TSourceSchemaUIPackage& package);
  bool Validate() override;
  // Selects the schema; a name the list lacks is reported.
  void SelectSchema(const std::string& name);
  std::string Schema() const;
  bool ShowViews() const;
  TSourceSchemaUIPackage& Package;
};

class TSourceSchemaController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TSourceSchemaController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  TSourceSchemaView& SchemaView() const { return static_cast<TSourceSchemaView&>(*View); }
  TSourceSchemaOptions& Options() const;
};

class TSourceTableView : public TDataConvertView {
 public:
  explicit TSourceTableView(TSourceTableUIPackage& package);
  bool Validate() override;
  // Refills the list only when the schema or the views choice changed.
  void SetSchema(const std::string& schema, bool showViews);
  void SelectTable(const std::string& name);
  std::string Table() const;
  std::string Schema() const { return schema_; }
  bool ShowViews() const { return showViews_; }
  TSourceTableUIPackage& Package;

 private:
  std::string schema_;
  bool showViews_ = false;
  bool filled_ = false;
};

class TSourceTableController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TSourceTableController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  TSourceTableView& TableView() const { return static_cast<TSourceTableView&>(*View); }
};

class TSourceController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TSourceController"; }
  // The page's "Next" is about to leave: a source whose text was edited
  // without being read reads it now; `then` runs once the source is read
  // (at once when there is nothing to read, never when reading fails).
  virtual void BeforeNext(std::function<void()> then) { then(); }
  std::string SetType = "SetType1To1";

 protected:
  // NotifyChange with the sample read on a worker thread while the page
  // of `control` waits (the window keeps painting and Cancel interrupts
  // the read); then climbs and runs `after` on the main thread.
  void ReadSampleThenClimb(QWidget* control, QObject* sender, std::function<void()> after = {});
};

// Schema, then table.
class TTableSourceController : public TSourceController {
 public:
  TTableSourceController();
  std::string ClassName() const override { return "TTableSourceController"; }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;

 private:
  TTableSourceOptions& Options() const;
  TSourceSchemaController* schema_;
  TSourceTableController* table_;
};

class TSourceQueryView : public TDataConvertView {
 public:
  explicit TSourceQueryView(TSourceQueryUIPackage& package);
  bool Validate() override;
  TSourceQueryUIPackage& Package;
};

class TSourceQueryController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TSourceQueryController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
};

class TQuerySourceController : public TSourceController {
 public:
  TQuerySourceController();
  std::string ClassName() const override { return "TQuerySourceController"; }
  void BeforeNext(std::function<void()> then) override;
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;

 private:
  TSourceQueryController* query_;
  std::function<void()> afterRead_;
};

// Wraps the source controller of the type and fills the sample grid after
// every change of the source.
class TShowDataSourceController : public TSourceController {
 public:
  explicit TShowDataSourceController(std::unique_ptr<TSourceController> origin);
  std::string ClassName() const override { return "TShowDataSourceController"; }
  void BeforeNext(std::function<void()> then) override { origin_->BeforeNext(std::move(then)); }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;
  // A loaded session shows its sample at once.
  void LoadOwn() override;
  void ShowData();

 private:
  TSourceController* origin_;
};

class TSourceItemsView : public TDataConvertView {
 public:
  explicit TSourceItemsView(TSourceItemsUIPackage& package);
  bool Validate() override;
  // Every item, all included.
  void Fill(const TStringList& items);
  void SetIncluded(const TStringList& names);
  TStringList Included() const;
  TSourceItemsUIPackage& Package;
};

class TSourceItemsController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TSourceItemsController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  TSourceItemsView& ItemsView() const { return static_cast<TSourceItemsView&>(*View); }
};

// The set choice: schema, then the items of the schema.
class TSchemaChoiceController : public TDataConvertController {
 public:
  TSchemaChoiceController();
  std::string ClassName() const override { return "TSchemaChoiceController"; }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;

 private:
  TSchemaChoiceOptions& Options() const;
  void FillItems();
  TSourceSchemaController* schema_;
  TSourceItemsController* items_;
};

class TSourceSetController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TSourceSetController"; }
};

// One source: the data-showing controller over the source options.
class T1ItemSourceSetController : public TSourceSetController {
 public:
  explicit T1ItemSourceSetController(std::unique_ptr<TSourceController> source);
  std::string ClassName() const override { return "T1ItemSourceSetController"; }
  void BeforeNext(std::function<void()> then) { source_->BeforeNext(std::move(then)); }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;

 private:
  TSourceController* source_;
};

// A set: the set-choice controller over the set's choice.
class TNItemSourceSetController : public TSourceSetController {
 public:
  TNItemSourceSetController();
  std::string ClassName() const override { return "TNItemSourceSetController"; }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;
  TSchemaChoiceController& ChoiceController() const { return *choice_; }

 private:
  TSchemaChoiceController* choice_;
};

}  // namespace rowspill
