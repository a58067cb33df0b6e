#include "model/SessionObjectFactory.h"

#include <filesystem>

#include "model/ConvertSession.h"

namespace rowspill {

std::unique_ptr<TConvertSession> TSessionObjectFactory::NewConvertSession(
    std::unique_ptr<TConvertTypeOptions> options) {
  const TSessionFileSetting setting = GetSessionFileSetting(options ? options->ConvertType : std::string());
  auto session = std::make_unique<TConvertSession>(std::move(options), *this);
  session->SetFileSetting(setting);
  return session;
}

std::unique_ptr<TConvertSession> TSessionObjectFactory::NewSession(const std::string& fileName) {
  const std::string extType = GetConvertTypeByExt(std::filesystem::path(fileName).extension().string());
  std::unique_ptr<TConvertTypeOptions> options = TConvertTypeOptions::FromSessionFileTag(fileName);
  if (!options) options = TConvertTypeOptions::FromConvertType(extType);
  // The convert type picks the file setting, and with it the section the
  // session loads from: a file that names its sides but not its convert
  // type must still be read from its own section.
  if (options->ConvertType.empty()) options->ConvertType = extType;
  if (options->DestType == "SelectFile")
    options->DestType = TConvertTypeOptions::ReadLegacyDestFileType(fileName);
  else if (options->DestType == "SelectFileSet")
    options->DestType = TConvertTypeOptions::ReadLegacyDestFileType(fileName) + "Set";
  auto session = NewConvertSession(std::move(options));
  session->LoadFromFile(fileName);
  return session;
}

}  // namespace rowspill
