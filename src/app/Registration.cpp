// Enters every class that is made by name into the class registry. The
// model reaches source and writer classes only through these entries.
#include <string>

#include "app/OutfeedSessionObjectFactory.h"
#include "dialects/DBHelper.h"
#include "model/ClassRegistry.h"
#include "parsing/DatabaseDateFormatParsers.h"
#include "parsing/DateFormatParser.h"
#include "source/DBDictionary.h"
#include "source/LogonOption.h"
#include "source/QuerySourceOptions.h"
#include "source/SchemaChoiceOptions.h"
#include "source/TableSourceOptions.h"
#include "writers/WriterRegistration.h"

namespace rowspill {

namespace {

// Registry names are "U<Name>.T<Name>": the base name is the class name
// without its leading "T".
std::string BaseNameOf(const std::string& qualifiedOrClass) {
  size_t dot = qualifiedOrClass.find(".T");
  if (dot != std::string::npos) return qualifiedOrClass.substr(dot + 2);
  return qualifiedOrClass.size() > 1 && qualifiedOrClass[0] == 'T' ? qualifiedOrClass.substr(1) : qualifiedOrClass;
}

}  // namespace

void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;

  // SQL dialect helpers of eight database types.
  for (const auto& c : DBHelperClasses())
    TRttiUtil::RegisterClass<TDBHelper>(BaseNameOf(c.QualifiedName), TRttiUtil::TCreator<TDBHelper>(c.Create));
  // Date-format parsers, base class included.
  for (std::string_view name : DateFormatParserClassNames()) {
    std::string className(name);
    TRttiUtil::RegisterClass<TDateFormatParser>(
        BaseNameOf(className),
        TRttiUtil::TCreator<TDateFormatParser>([className] { return CreateDateFormatParser(className); }));
  }
  // The SQL Server classes of the source side.
  TRttiUtil::RegisterClass<TDBLogonOption, TMsSqlDBLogonOption>("MsSqlDBLogonOption");
  TRttiUtil::RegisterClass<TDBDictionary, TMsSqlDBDictionary>("MsSqlDBDictionary");

  // Destinations, folder containers and the options of every format.
  RegisterWriterClasses();

  TRttiUtil::RegisterClass<TSourceOptions, TTableSourceOptions>("TableSourceOptions");
  TRttiUtil::RegisterClass<TSourceOptions, TQuerySourceOptions>("QuerySourceOptions");
  TRttiUtil::RegisterClass<TSourceSetChoiceOptions, TSchemaChoiceOptions>("SchemaChoiceOptions");
}

}  // namespace rowspill
