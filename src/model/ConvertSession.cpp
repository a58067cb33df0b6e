/*
 * Builds a session from the factory's source set, destination set and item map plus its own
 * rows-select and misc options, and keeps all six in one fixed order. Loading, saving, comparing
 * and debug logging all walk that order. Loading reads one INI file for every model and restores
 * side types the file would blank out; saving writes every model in one update. The run calls
 * (BeginRun, ConfigOne, AfterConvertOne) are passed on to the sets and the item map.
 */
#include "model/ConvertSession.h"

#include <exception>
#include <filesystem>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "model/SessionObjectFactory.h"
#include "services/Log.h"

namespace rowspill {

namespace {

// A factory that returns null becomes a named error here rather than a null model met later.
template <class T>
T* Required(const std::unique_ptr<T>& p, const char* what) {
  if (!p) throw EConvertError(std::string("TConvertSession: the session object factory made no ") + what);
  return p.get();
}

}  // namespace

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> convertTypeOptions,
                                 TSessionObjectFactory& factory)
    : factory_(factory) {
  // With no convert type given, a default one is used so the factory always has options to read.
  if (!convertTypeOptions) convertTypeOptions = std::make_unique<TConvertTypeOptions>();
  convertTypeOptions_ = convertTypeOptions.get();
  // The three factory objects stay in local owners until they are moved into models_, so a
  // Required that raises frees them all.
  auto sourceSet = factory.NewSourceSetOptions(*convertTypeOptions_);
  auto destSet = factory.NewDestSetOptions(*convertTypeOptions_);
  auto itemMap = factory.NewItemMapOptions(*convertTypeOptions_);
  sourceSet_ = Required(sourceSet, "source set");
  destSet_ = Required(destSet, "destination set");
  itemMap_ = Required(itemMap, "item map");
  auto rowsSelect = std::make_unique<TConvertRowsSelectOptions>();
  auto misc = std::make_unique<TConvertMiscOptions>();
  rowsSelect_ = rowsSelect.get();
  misc_ = misc.get();
  // The item map works across both sets and is told them before any item is configured.
  itemMap_->SetSourceSet(sourceSet_);
  itemMap_->SetDestSet(destSet_);

  // This push order is the order of load, save, Equals and debug logging. The convert type comes
  // first, so its restore step runs before either set reads the file.
  models_.push_back(std::move(convertTypeOptions));
  models_.push_back(std::move(sourceSet));
  models_.push_back(std::move(destSet));
  models_.push_back(std::move(itemMap));
  models_.push_back(std::move(rowsSelect));
  models_.push_back(std::move(misc));
  for (auto& m : models_) modelOrder_.push_back(m.get());

  // The item is made last, with whatever bad-record file the factory gives, which may be null.
  item_ = std::make_unique<TConvertItem>(factory.NewBadFileCreator());
}

TConvertSession::~TConvertSession() {
  // The item refers to options of the models: it goes first.
  item_.reset();
}

void TConvertSession::SaveToFile(const std::string& fileName) {
  TTaskSession::SaveToFile(fileName);
  SaveModels(fileName);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
  TTaskSession::LoadFromFile(fileName);
  // The base load runs first and fixes the section every model reads.
  const std::string section = EffectiveSection();
  // The session was made for sides its factory derived from the file (an
  // older file names no SourceType, or "SelectFile" with a "FileType");
  // reading the file's own convert type keys must not blank them out, or
  // the session would describe sides its sets are not made for.
  const std::string sourceType = convertTypeOptions_->SourceType;
  // These are the side types the sets were built for, saved before the file's keys can overwrite
  // them.
  const std::string destType = convertTypeOptions_->DestType;
  // One read of the file serves all six models.
  const TIniFile ini(fileName);
  for (TDataConvertModel* model : modelOrder_) {
    model->LoadFromIni(ini, section);
    model->Refresh();
    if (model == convertTypeOptions_) {
      // Example: sets built for DestType "Csv" and a file holding DestType=SelectFile: DestType
      // goes back to "Csv". SourceType is restored only when the file leaves it empty.
      auto placeholder = [](const std::string& t) { return t.empty() || t == "SelectFile" || t == "SelectFileSet"; };
      if (convertTypeOptions_->SourceType.empty()) convertTypeOptions_->SourceType = sourceType;
      if (placeholder(convertTypeOptions_->DestType) && !destType.empty()) convertTypeOptions_->DestType = destType;
    }
  }
  // The extension is passed with its dot, as path::extension gives it; a file "x.ext" with no
  // ConvertType takes whatever type ".ext" was registered for.
  if (convertTypeOptions_->ConvertType.empty())
    convertTypeOptions_->ConvertType = factory_.GetConvertTypeByExt(std::filesystem::path(fileName).extension().string());
}

bool TConvertSession::Equals(const TTaskSession& other) const {
  const auto* o = dynamic_cast<const TConvertSession*>(&other);
  // Comparing with another kind of session raises rather than answering false.
  if (!o) throw EInvalidCast();
  if (modelOrder_.size() != o->modelOrder_.size()) return false;
  // Models are compared position by position, which relies on both sessions keeping the same fixed
  // order.
  for (size_t i = 0; i < modelOrder_.size(); ++i)
    if (!modelOrder_[i]->Equals(*o->modelOrder_[i])) return false;
  return true;
}

void TConvertSession::SaveModels(const std::string& fileName) {
  const std::string section = EffectiveSection();
  // All six models go into one edit of the file, written once (and
  // atomically): a failure never leaves some models saved and others not.
  TIniFile ini(fileName);
  for (TDataConvertModel* model : modelOrder_) model->SaveToIni(ini, section);
  ini.UpdateFile();
}

bool TConvertSession::IsBlank() const {
  // A session that has a file name is never blank.
  if (!FileName.empty()) return false;
  try {
    // Blank means no destination description or no items. Any exception raised while asking also
    // counts as blank and is logged at debug level.
    return destSet_->GetDescription().empty() || ItemCount() == 0;
  } catch (const std::exception& e) {
    GlobalLog().Debug("IsBlank: " + std::string(e.what()));
    return true;
  }
}

std::unique_ptr<TTaskSession> TConvertSession::NewEmpty() const {
  // The new session has the same convert type, taken from a completed copy of the options, and is
  // built by the same factory.
  return factory_.NewConvertSession(TConvertTypeOptions::CompletedCopy(*convertTypeOptions_));
}

std::string TConvertSession::Describe() const {
  // The two lines are joined by CR LF.
  return "From : " + sourceSet_->GetDescription() + "\r\n" + "To : " + destSet_->GetDescription();
}

int TConvertSession::ItemCount() const { return itemMap_->ItemCount(); }

void TConvertSession::BeginRun() { destSet_->BeginRun(); }

void TConvertSession::ConfigOne(int index) {
  itemMap_->ConfigOne(index);
  // The model descriptions are built only when a debug log is kept.
  if (GlobalLog().Wants(TLogLevel::Debug))
    for (TDataConvertModel* model : modelOrder_) GlobalLog().Debug(model->GetInfo());
  // After the item map has configured the item, the sets' current options belong to it; the item
  // is pointed at them and drops its previous window.
  item_->Configure(sourceSet_->SourceOptions(), destSet_->DestOptions(), rowsSelect_, misc_);
}

bool TConvertSession::ShouldConvert() const {
  // Asks the destination set's current options directly, not the item, so the answer does not
  // depend on the item having been configured.
  TDestOptions* dest = destSet_->DestOptions();
  return dest && dest->CanConvert();
}

void TConvertSession::AfterConvertOne(int index) { itemMap_->AfterConvertOne(index); }

std::string TConvertSession::SourceShortName() const {
  TSourceOptions* source = sourceSet_->SourceOptions();
  // With no current source options the short name is empty; the other accessors below do the same.
  return source ? source->GetShortName() : std::string();
}

std::string TConvertSession::DestShortName() const {
  TDestOptions* dest = destSet_->DestOptions();
  return dest ? dest->GetShortName() : std::string();
}

std::string TConvertSession::SourceDescription() const {
  TSourceOptions* source = sourceSet_->SourceOptions();
  return source ? source->GetDescription() : std::string();
}

// The names of items that succeeded are handed to the source set.
void TConvertSession::SetSucceededItems(const TStringList& names) { sourceSet_->SetSucceededItems(names); }

}  // namespace rowspill
