/*
 * Maps session files and type names to classes. Registration fills tables of extension to convert
 * type, convert type to file setting, per-role type to class base name, type aliases, and dialog
 * classes. The New* methods choose set and map classes by the convert type's shape (1-to-1,
 * N-to-1, N-to-N) and create option objects by name through the class registry. Lookups that find
 * nothing raise errors naming the type and role.
 */
#include "model/ConvertSessionObjectFactory.h"

#include <filesystem>

#include "base/Errors.h"
#include "model/ClassRegistry.h"
#include "model/ItemSets.h"

namespace rowspill {

TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

void TConvertSessionObjectFactory::Register() {
  RegisterConvertTypes();
  RegisterSessionFileSettings();
  RegisterFormClasses();
  RegisterTypeClasses();
}

void TConvertSessionObjectFactory::AddConvertType(const std::string& ext, const std::string& convertType) {
  // Stored as "ext=type" text, so IsSessionFile reads the names and GetConvertTypeByExt reads the
  // values.
  extensions_.Add(ext + "=" + convertType);
}

void TConvertSessionObjectFactory::AddSessionFileSetting(const std::string& convertType,
                                                         const TSessionFileSetting& setting) {
  // A later setting for the same convert type replaces the earlier one.
  fileSettings_[convertType] = setting;
}

void TConvertSessionObjectFactory::AddSourceTypeClass(const std::string& role, const std::string& sourceType,
                                                      const std::string& baseName) {
  // Each role, such as "SourceOptions" or "SourceSetChoiceOptions", has its own list of "type=base
  // name" lines; the same type can map to different classes per role.
  sourceTypeClasses_[role].Add(sourceType + "=" + baseName);
}

void TConvertSessionObjectFactory::AddDestTypeClass(const std::string& role, const std::string& destType,
                                                    const std::string& baseName) {
  destTypeClasses_[role].Add(destType + "=" + baseName);
}

void TConvertSessionObjectFactory::AddTypeAlias(const std::string& alias, const std::string& typeName) {
  // An alias lets one type use the classes registered under another; a later alias of the same
  // name replaces the earlier one.
  typeAliases_[alias] = typeName;
}

void TConvertSessionObjectFactory::AddDialogClass(const std::string& dialogKind, const std::string& itemType,
                                                  const std::string& className) {
  dialogClasses_[dialogKind][itemType] = className;
}

// Returns a reference either into the alias map or to the argument itself, so the result must be
// used while the argument lives. Example: with alias "X" registered for "Y", KeyOf("X") is "Y"; an
// unaliased type comes back unchanged.
const std::string& TConvertSessionObjectFactory::KeyOf(const std::string& type) const {
  auto it = typeAliases_.find(type);
  return it == typeAliases_.end() ? type : it->second;
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  // The extension keeps its leading dot and is compared exactly with the registered names; a file
  // with no extension is never a session file.
  std::string ext = std::filesystem::path(fileName).extension().string();
  if (ext.empty()) return false;
  for (int i = 0; i < extensions_.Count(); ++i)
    if (extensions_.Names(i) == ext) return true;
  return false;
}

std::string TConvertSessionObjectFactory::GetConvertTypeByExt(const std::string& ext) const {
  return extensions_.Values(ext);
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(const std::string& convertType) const {
  auto it = fileSettings_.find(convertType);
  // An unregistered convert type gets a default-constructed setting instead of an error.
  return it == fileSettings_.end() ? TSessionFileSetting{} : it->second;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType,
                                                             const std::string& role) const {
  auto it = sourceTypeClasses_.find(role);
  // Two separate errors: the role has no table at all, or the type, after alias resolution, has no
  // class under that role.
  if (it == sourceTypeClasses_.end())
    throw EConvertError(
        "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " +
        sourceType + "/" + role);
  // The alias is resolved before the lookup, so an alias reaches the class registered for its
  // target type.
  std::string name = it->second.Values(KeyOf(sourceType));
  if (name.empty())
    throw EConvertError(
        "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: " +
        sourceType + "/" + role);
  return name;
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType,
                                                           const std::string& role) const {
  auto it = destTypeClasses_.find(role);
  if (it == destTypeClasses_.end())
    throw EConvertError(
        "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: " +
        destType + "/" + role);
  std::string name = it->second.Values(KeyOf(destType));
  if (name.empty())
    throw EConvertError(
        "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: " + destType +
        "/" + role);
  return name;
}

// An exact-case match against a fixed list: "csv" is not a file source type, "Csv" is.
bool TConvertSessionObjectFactory::IsFileSourceType(const std::string& type) {
  for (const char* t : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"})
    if (type == t) return true;
  return false;
}

std::string TConvertSessionObjectFactory::GetItemsNoun(const std::string& sourceType) {
  return TConvertTypeOptions::GetItemsNoun(sourceType);
}

// The base name comes from the "SourceOptions" role; the registry then creates "U<name>.T<name>"
// as a TSourceOptions, or raises a cast error when the class was not entered for that base.
std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceType) {
  return TRttiUtil::CreateByBaseName<TSourceOptions>(GetSourceTypeClass(sourceType, "SourceOptions"),
                                                     "TSourceOptions");
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& sourceItemType) {
  return TRttiUtil::CreateByBaseName<TSourceSetChoiceOptions>(
      GetSourceTypeClass(sourceItemType, "SourceSetChoiceOptions"), "TSourceSetChoiceOptions");
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) {
  std::string name = GetDestTypeClass(destType, "DestOptions");
  // The file destination is told its destination type.
  if (name == "FileDestOptions")
    return TRttiUtil::CreateByBaseName<TDestOptions, std::string>(name, "TFileDestOptions", destType);
  return TRttiUtil::CreateByBaseName<TDestOptions>(name, "TDestOptions");
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(
    const std::string& destItemType) {
  std::string name = GetDestTypeClass(destItemType, "DestSetContainOptions");
  // Every set container is made knowing the type of its items: the shared
  // folder container needs it, a format's own one may ignore it.
  return TRttiUtil::CreateByBaseName<TDestSetContainOptions, std::string>(
      name, name == "FolderContainOptions" ? "TFolderContainOptions" : "TDestSetContainOptions", destItemType);
}

void TConvertSessionObjectFactory::RaiseShapeError(const char* operation,
                                                   const TConvertTypeOptions& options) const {
  // The message names the failing operation and describes the options, so an unknown shape can be
  // traced to its session.
  throw EConvertError(std::string("TConvertSessionObjectFactory.") + operation +
                      " Error ConvertTypeOptions: " + options.Describe());
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(
    const TConvertTypeOptions& options) {
  // 1-to-1: the source set holds one options object of the session's own source type.
  if (options.Is1To1())
    return std::make_unique<T1ItemSourceSetOptions>(options.SourceType, NewSourceOptions(options.SourceType));
  // N-to-1 and N-to-N share a source set made for the item type derived from the set type, with a
  // choice object; only the set-type label differs.
  if (options.IsNTo1() || options.IsNToN()) {
    std::string itemType = TConvertTypeOptions::GetItemType(options.SourceType);
    return std::make_unique<TNItemSourceSetOptions>(itemType, options.IsNTo1() ? "SetTypeNTo1" : "SetTypeNToN",
                                                    NewSourceOptions(itemType),
                                                    NewSourceSetChoiceOptions(itemType));
  }
  RaiseShapeError("NewSourceSetOptions", options);
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& options) {
  // 1-to-1 and N-to-1 both write to a single destination of the session's DestType.
  if (options.Is1To1() || options.IsNTo1())
    return std::make_unique<T1ItemDestSetOptions>(options.DestType, NewDestOptions(options.DestType));
  if (options.IsNToN()) {
    // N-to-N: per-item destination options of the derived item type, plus a container that holds
    // the items.
    std::string itemType = TConvertTypeOptions::GetItemType(options.DestType);
    return std::make_unique<TNItemDestSetOptions>(itemType, NewDestOptions(itemType),
                                                  NewDestSetContainOptions(itemType));
  }
  RaiseShapeError("NewDestSetOptions", options);
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& options) {
  // Each shape has its own item map; a shape that matches none raises.
  if (options.Is1To1()) return std::make_unique<T1To1ItemMapOptions>();
  if (options.IsNTo1()) return std::make_unique<TNTo1ItemMapOptions>();
  if (options.IsNToN()) return std::make_unique<TNToNItemMapOptions>();
  RaiseShapeError("NewItemMapOptions", options);
}

std::string TConvertSessionObjectFactory::NewDialogClass(const std::string& itemType,
                                                         const std::string& dialogKind) const {
  // Registered dialog classes take precedence; built-in fallbacks exist only for "Summary" and
  // "Convert".
  auto registered = dialogClasses_.find(dialogKind);
  if (registered != dialogClasses_.end()) {
    auto it = registered->second.find(itemType);
    if (it != registered->second.end()) return it->second;
  }
  if (dialogKind == "Summary") {
    // A summary for "Table" items gets the preview dialog; every other item type gets the simple
    // one.
    return itemType == "Table" ? "TPreviewSummaryDlg" : "TSimpleSummaryDlg";
  } else if (dialogKind == "Convert") {
    // For a convert dialog, set types get the dialog that outputs all items, single types the
    // one-item dialog.
    return TConvertTypeOptions::IsSetType(itemType) ? "TOutputAllDlg" : "TOutputDlg";
  }
  // Any other dialog kind with no registered class raises, naming both the item type and the kind.
  throw EConvertError("Error ItemType/DlgType: " + itemType + "/" + dialogKind);
}

}  // namespace rowspill
