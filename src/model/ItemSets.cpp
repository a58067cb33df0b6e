/*
 * Implements the concrete source sets, destination sets and item maps for each session shape. The
 * sets hand saving, loading, comparison and description to the option objects they own, and
 * refresh those options after a load. An item map's ConfigOne points the source set at one item
 * and then tells the destination set where that item goes. For NToN, items_ is one vector held by
 * reference by both column objects, so the include flags and destination names that ConfigOne
 * writes are seen by all three. ConfigOne needs the source and destination sets assigned first.
 * Equals raises EInvalidCast for an object of another class.
 */
#include "model/ItemSets.h"

#include <typeinfo>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "model/SelectedItemKeys.h"
#include "services/Log.h"

namespace rowspill {

namespace {

// Compares exact dynamic types, so an instance of a subclass does not match. A mismatch raises
// instead of returning false, so Equals never reports plain inequality across classes.
template <class T>
const T& SameClass(const TDataConvertModel& self, const TDataConvertModel& other) {
  if (typeid(self) != typeid(other)) throw EInvalidCast();
  return static_cast<const T&>(other);
}

}  // namespace

// ---- source sets ----

T1ItemSourceSetOptions::T1ItemSourceSetOptions(std::string sourceType,
                                               std::unique_ptr<TSourceOptions> options)
    : TSourceSetOptions(std::move(sourceType)) {
  // The base class keeps the options; every method below reaches them through SourceOptions().
  SetSourceOptions(std::move(options));
}

void T1ItemSourceSetOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  SourceOptions()->SaveToIni(ini, section);
}

void T1ItemSourceSetOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  // Refresh runs after the load so the source options reflect the keys just read.
  SourceOptions()->LoadFromIni(ini, section);
  SourceOptions()->Refresh();
}

bool T1ItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
  const auto& o = SameClass<T1ItemSourceSetOptions>(*this, other);
  return SourceOptions()->Equals(*o.SourceOptions());
}

std::string T1ItemSourceSetOptions::GetDescription() const { return SourceOptions()->GetDescription(); }

TNItemSourceSetOptions::TNItemSourceSetOptions(std::string sourceItemType, std::string setType,
                                               std::unique_ptr<TSourceOptions> options,
                                               std::unique_ptr<TSourceSetChoiceOptions> choice)
    : TSourceSetOptions(std::move(sourceItemType)), setType_(std::move(setType)), choice_(std::move(choice)) {
  SetSourceOptions(std::move(options));
  // The source options get the set type too, so they know whether they serve NTo1 or NToN.
  SourceOptions()->SetType = setType_;
}

void TNItemSourceSetOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  // The choice is written before the source options, in the same order LoadFromIni reads them
  // back.
  choice_->SaveToIni(ini, section);
  SourceOptions()->SaveToIni(ini, section);
}

void TNItemSourceSetOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  choice_->LoadFromIni(ini, section);
  // The search covers the whole file text, not just this section. An NToN file with no
  // "MapColumns=" anywhere leaves the source options as they were constructed.
  bool readSource = setType_ != "SetTypeNToN" || ini.GetText().find("MapColumns=") != std::string::npos;
  if (readSource) SourceOptions()->LoadFromIni(ini, section);
  // With no chosen items, the source options are neither pointed at an item nor refreshed.
  if (choice_->ItemCount() > 0) {
    // Item 0 is configured so the loaded source options describe the first chosen table.
    choice_->ConfigItem(*SourceOptions(), 0);
    SourceOptions()->Refresh();
  }
}

bool TNItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
  const auto& o = SameClass<TNItemSourceSetOptions>(*this, other);
  return choice_->Equals(*o.choice_) && SourceOptions()->Equals(*o.SourceOptions());
}

void TNItemSourceSetOptions::SetSucceededItems(const TStringList& names) {
  choice_->SetSucceededItems(names);
}

void TNItemSourceSetOptions::ConfigOne(int index) {
  choice_->ConfigItem(*SourceOptions(), index);
  // Dropping the selection keeps one table's columns from carrying over to the next. The item map
  // later copies the table's OriginColumns to the destination.
  if (setType_ == "SetTypeNToN" && !SourceOptions()->MapColumns) SourceOptions()->ClearColumnSelection();
  SourceOptions()->Refresh();
}

int TNItemSourceSetOptions::ItemCount() const { return choice_->ItemCount(); }

std::string TNItemSourceSetOptions::GetDescription() const { return choice_->GetDescription(); }

// ---- destination sets ----

T1ItemDestSetOptions::T1ItemDestSetOptions(std::string destType, std::unique_ptr<TDestOptions> options)
    : TDestSetOptions(std::move(destType)) {
  SetDestOptions(std::move(options));
}

void T1ItemDestSetOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  DestOptions()->SaveToIni(ini, section);
}

void T1ItemDestSetOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  DestOptions()->LoadFromIni(ini, section);
  DestOptions()->Refresh();
}

bool T1ItemDestSetOptions::Equals(const TDataConvertModel& other) const {
  const auto& o = SameClass<T1ItemDestSetOptions>(*this, other);
  return DestOptions()->Equals(*o.DestOptions());
}

std::string T1ItemDestSetOptions::GetDescription() const { return DestOptions()->GetDescription(); }

TNItemDestSetOptions::TNItemDestSetOptions(std::string destItemType, std::unique_ptr<TDestOptions> options,
                                           std::unique_ptr<TDestSetContainOptions> contain)
    : TDestSetOptions(std::move(destItemType)), contain_(std::move(contain)) {
  SetDestOptions(std::move(options));
}

void TNItemDestSetOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  contain_->SaveToIni(ini, section);
}

void TNItemDestSetOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  contain_->LoadFromIni(ini, section);
}

bool TNItemDestSetOptions::Equals(const TDataConvertModel& other) const {
  const auto& o = SameClass<TNItemDestSetOptions>(*this, other);
  return contain_->Equals(*o.contain_);
}

void TNItemDestSetOptions::ConfigOne(const TDestItemRef& item) {
  // The container derives this item's destination inside the shared destination options before
  // they refresh.
  contain_->MakeItemDest(*DestOptions(), item);
  DestOptions()->Refresh();
}

void TNItemDestSetOptions::BeginRun() { contain_->BeginRun(); }

void TNItemDestSetOptions::ShareRunNamesWith(TDestSetOptions& other) {
  // Names are shared only with another many-item destination set; any other kind is ignored.
  if (auto* set = dynamic_cast<TNItemDestSetOptions*>(&other)) contain_->ShareRunNamesWith(set->Contain());
}

std::string TNItemDestSetOptions::GetDescription() const { return contain_->GetFolder(); }

// ---- item maps ----

bool T1To1ItemMapOptions::Equals(const TDataConvertModel& other) const {
  // The result is discarded; the call only enforces the class check. The map holds no state, so
  // two maps of the same class are always equal.
  SameClass<T1To1ItemMapOptions>(*this, other);
  return true;
}

bool TNTo1ItemMapOptions::Equals(const TDataConvertModel& other) const {
  SameClass<TNTo1ItemMapOptions>(*this, other);
  return true;
}

void TNTo1ItemMapOptions::ConfigOne(int index) {
  SourceSet()->ConfigOne(index);
  TDestOptions* dest = DestSet()->DestOptions();
  dest->IsSetMember = true;
  // With three items, index 0 is first, index 2 is last, and index 1 is neither. With one item,
  // index 0 is both.
  dest->IsFirstItem = index == 0;
  dest->IsLastItem = index == ItemCount() - 1;
}

void TItemMapSourceColumnOptions::SetItems(const TStringList& names) {
  items_.clear();
  // Replaces the whole list, so earlier include flags and destination names are lost. Each name
  // becomes an included item with an empty DestName.
  for (const auto& n : names) items_.push_back(TItemMapItem{true, n, std::string()});
}

TStringList TItemMapSourceColumnOptions::GetSourceNames() const {
  TStringList names;
  for (const auto& i : items_) names.Add(i.SourceName);
  return names;
}

void TItemMapSourceColumnOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  // Uses the same key reader as the table choice, so both see the same tables.
  SetItems(ReadSelectedItemNames(ini, section));
}

void TFileItemMapDestColumnOptions::PrepareItemColumns(const std::string& sourceItemName) {
  (void)sourceItemName;
  TSourceOptions* source = sourceSet_ ? sourceSet_->SourceOptions() : nullptr;
  TDestOptions* dest = destSet_ ? destSet_->DestOptions() : nullptr;
  // Nothing is copied when either set is missing or MapColumns is on. Otherwise the destination
  // takes every column of the table the source currently points at.
  if (!source || !dest || source->MapColumns) return;
  dest->DestColumns.Assign(source->OriginColumns);
}

std::string TFileItemMapDestColumnOptions::GetDestName(int index) const {
  // index is a position in items_, counting excluded items too. at() throws std::out_of_range when
  // the index is outside the list.
  const std::string& s = items_.at(static_cast<size_t>(index)).SourceName;
  // Any other kind of source set keeps the source name as the destination name.
  if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(sourceSet_)) return set->Choice().GetDestItemName(s);
  return s;
}

// Both column objects hold a reference to items_. items_ is declared before them, so it is built
// first.
TNToNItemMapOptions::TNToNItemMapOptions()
    : sourceColumns_(std::make_unique<TTableItemMapSourceColumnOptions>(items_)),
      destColumns_(std::make_unique<TFileItemMapDestColumnOptions>(items_)) {}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

// Passing the sets on keeps both column objects working against the same sets as the map.
void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* sourceSet) {
  TItemMapOptions::SetSourceSet(sourceSet);
  sourceColumns_->SetSourceSet(sourceSet);
  destColumns_->SetSourceSet(sourceSet);
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* destSet) {
  TItemMapOptions::SetDestSet(destSet);
  destColumns_->SetDestSet(destSet);
}

void TNToNItemMapOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  // Only the item list is loaded, which resets every DestName to empty.
  sourceColumns_->LoadFromIni(ini, section);
}

bool TNToNItemMapOptions::Equals(const TDataConvertModel& other) const {
  const auto& o = SameClass<TNToNItemMapOptions>(*this, other);
  // Compares item by item, including Include and DestName, so order matters.
  return items_ == o.items_;
}

int TNToNItemMapOptions::ItemCount() const {
  int n = 0;
  for (const auto& i : items_) n += i.Include ? 1 : 0;
  return n;
}

// With Include = [true, false, true], index 1 gives 2, and index 2 raises.
int TNToNItemMapOptions::GetOriginIndex(int index) const {
  int seen = -1;
  for (size_t b = 0; b < items_.size(); ++b) {
    if (!items_[b].Include) continue;
    if (++seen == index) return static_cast<int>(b);
  }
  throw EConvertError("TNToNItemMapOptions.GetOriginIndex(" + IntToStr(index) + ")");
}

// The order matters. Configure the source item, fix the destination name, configure the
// destination, then copy columns once the source has refreshed for this table.
void TNToNItemMapOptions::ConfigOne(int index) {
  int b = GetOriginIndex(index);
  std::string s = items_[static_cast<size_t>(b)].SourceName;
  std::string d = destColumns_->GetDestName(b);
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(SourceSet());
  if (!set) throw EConvertError("TNToNItemMapOptions.ConfigOne: the source set is not a set of items");
  // The source set counts items in the choice's order, which can differ from their order in
  // items_, so the position is looked up by name.
  int position = set->Choice().IndexOfItem(s);
  if (position < 0) throw EConvertError("TNToNItemMapOptions.ConfigOne: " + s + " is not a chosen item");
  SourceSet()->ConfigOne(position);
  // The placeholder "To Be Created" (any case) is replaced by the choice's destination name for
  // the item.
  if (SameText(d, "To Be Created")) d = set->Choice().GetDestItemName(s);
  try {
    // If resolving fails, the error is logged and the unresolved name is kept, so the item still
    // runs.
    d = destColumns_->ResolveDestName(d);
  } catch (const std::exception& e) {
    GlobalLog().Error(e.what());
  }
  // Written back into the shared list, so both column objects see the final name.
  items_[static_cast<size_t>(b)].DestName = d;
  // The destination reference pairs the output name with the current source's short name.
  DestSet()->ConfigOne(TDestItemRef{d, SourceSet()->SourceOptions()->GetShortName()});
  destColumns_->PrepareItemColumns(s);
}

}  // namespace rowspill
