/*
 * Holds the schema options and the chosen item list of a many-table set, and points a table source
 * at one item at a time through ConfigItem. Every item lookup reads SelectedItems, so the indexes
 * from IndexOfItem and ItemCount are the ones ConfigItem accepts. Saving, loading and equality
 * handle the schema part first, then the items part.
 */
#include "source/SchemaChoiceOptions.h"

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "source/DBConnection.h"
#include "source/DBObjectFactory.h"
#include "source/TableSourceOptions.h"

namespace rowspill {

// The factory is passed to the schema options unchanged, null included.
TSchemaChoiceOptions::TSchemaChoiceOptions(TDBObjectFactory* factory)
    : schemaOptions_(std::make_unique<TSourceSchemaOptions>(factory)),
      itemsOptions_(std::make_unique<TSourceItemsOptions>()) {}

TSchemaChoiceOptions::~TSchemaChoiceOptions() = default;

void TSchemaChoiceOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  schemaOptions_->SaveToIni(ini, section);
  itemsOptions_->SaveToIni(ini, section);
}

void TSchemaChoiceOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  schemaOptions_->LoadFromIni(ini, section);
  itemsOptions_->LoadFromIni(ini, section);
}

bool TSchemaChoiceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSchemaChoiceOptions*>(&other);
  // Comparing with another class raises instead of returning false.
  if (o == nullptr) throw EInvalidCast();
  return schemaOptions_->Equals(*o->schemaOptions_) && itemsOptions_->Equals(*o->itemsOptions_);
}

std::string TSchemaChoiceOptions::GetFirstItem() const {
  const TStringList& items = itemsOptions_->SelectedItems;
  return items.Empty() ? std::string() : items[0];
}

int TSchemaChoiceOptions::ItemCount() const { return itemsOptions_->SelectedItems.Count(); }

void TSchemaChoiceOptions::ConfigItem(TSourceOptions& sourceOptions, int index) {
  auto* table = dynamic_cast<TTableSourceOptions*>(&sourceOptions);
  if (table == nullptr) throw EInvalidCast();
  const TStringList& items = itemsOptions_->SelectedItems;
  // Both checks come before SetSchema, so a wrong type or index leaves the table source untouched.
  if (index < 0 || index >= items.Count())
    throw EConvertError("TSchemaChoiceOptions.ConfigItem, Item index out of range: " + IntToStr(index));
  table->SetSchema(schemaOptions_->SourceSchema);
  table->SetTableName(items[index]);
}

int TSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  return itemsOptions_->SelectedItems.IndexOf(name);
}

const TStringList& TSchemaChoiceOptions::GetItems() const { return itemsOptions_->SelectedItems; }

std::string TSchemaChoiceOptions::GetDescription() const {
  if (!schemaOptions_->SourceSchema.empty()) return schemaOptions_->SourceSchema;
  // With no schema and no factory the description is empty.
  TDBObjectFactory* factory = schemaOptions_->ObjectFactory();
  return factory != nullptr ? factory->GetConnection().Database : std::string();
}

}  // namespace rowspill
