// TSchemaChoiceOptions: the item choice of a many-table set of the SQL
// Server source: a schema and the tables chosen from it, in run order.
// ConfigItem points a table source at item i.
//
// Owns its schema options and its item list. The database object factory
// (reached through the schema options) is not owned.
#pragma once

#include <memory>
#include <string>

#include "model/SourceSetChoiceOptions.h"
#include "source/SourceItemsOptions.h"
#include "source/SourceSchemaOptions.h"

namespace rowspill {

class TDBObjectFactory;

class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
 public:
  // `factory` null means the application's source factory.
  explicit TSchemaChoiceOptions(TDBObjectFactory* factory = nullptr);
  ~TSchemaChoiceOptions() override;

  TSourceSchemaOptions& SchemaOptions() { return *schemaOptions_; }
  const TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  TSourceItemsOptions& ItemsOptions() { return *itemsOptions_; }
  const TSourceItemsOptions& ItemsOptions() const { return *itemsOptions_; }
  TStringList& SelectedItems() { return itemsOptions_->SelectedItems; }

  // The schema options' keys ("SourceSchema", "ShowViews"), then
  // "SelectedItems".
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // Both parts.
  bool Equals(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TSchemaChoiceOptions"; }

  // Entry 0 of SelectedItems; empty when nothing is chosen.
  std::string GetFirstItem() const override;
  int ItemCount() const override;
  // SetSchema(SourceSchema), then SetTableName(SelectedItems[index]).
  // Raises EInvalidCast unless `sourceOptions` is a table source, and
  // EConvertError for an index outside the list.
  void ConfigItem(TSourceOptions& sourceOptions, int index) override;
  int IndexOfItem(const std::string& name) const override;
  const TStringList& GetItems() const override;
  // SourceSchema, or the connection's database name when it is empty.
  std::string GetDescription() const override;

 private:
  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceItemsOptions> itemsOptions_;
};

}  // namespace rowspill
