/*
 * Supplies the session objects of the database-to-file direction. The constructor calls Register,
 * and the overrides below fill the tables that map session file extensions to convert types,
 * convert types to file-dialog settings, source and destination type names to UI package, options
 * and controller class names, and dialog kinds to dialog class names. Destination entries are
 * generated from each FileFormats() description, so a format and its aliases get their classes and
 * dialogs from that description alone. The executor, outputer and bad-record file creator are
 * built fresh on every call.
 */
#include "app/OutfeedSessionObjectFactory.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "base/Errors.h"
#include "engine/BadFileCreator.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "model/ItemSets.h"
#include "writers/formats/FileFormats.h"

namespace rowspill {

TOutfeedSessionObjectFactory::TOutfeedSessionObjectFactory() { Register(); }

// Each session file extension selects exactly one convert type.
void TOutfeedSessionObjectFactory::RegisterConvertTypes() {
  AddConvertType(".uld", "TableToSelectFile");
  AddConvertType(".ulq", "QueryToSelectFile");
  AddConvertType(".uls", "TableSetToSelectFile");
  AddConvertType(".ula", "TableSetToSelectFileSet");
}

// Each setting holds a key, a file-dialog filter in "text|pattern" form, the default extension
// without a dot, and "Unload".
void TOutfeedSessionObjectFactory::RegisterSessionFileSettings() {
  AddSessionFileSetting("TableToSelectFile",
                        {"TableSessions", "Export From Table Session(*.uld)|*.uld", "uld", "Unload"});
  AddSessionFileSetting("QueryToSelectFile",
                        {"QuerySessions", "Export From Query Session(*.ulq)|*.ulq", "ulq", "Unload"});
  AddSessionFileSetting("TableSetToSelectFile",
                        {"SimilarTablesSessions", "Export Similar Tables Session(*.uls)|*.uls", "uls", "Unload"});
  AddSessionFileSetting("TableSetToSelectFileSet",
                        {"AllSessions", "Batch Unload Session(*.ula)|*.ula", "ula", "Unload"});
}

// The "_Origin" types and the plain "Table"/"Query" types share options classes, but the plain
// ones use the ShowData UI package and controller. Only "Table" gets set-choice classes. Every
// format shares the File* destination classes, while its export classes are its name plus a
// suffix: format "Csv" gives "CsvExportUIPackage". Its set-contain classes come from
// SetContainName, and each alias is mapped to the format's name.
void TOutfeedSessionObjectFactory::RegisterTypeClasses() {
  struct SourceRow {
    const char* type;
    const char* uiPackage;
    const char* options;
    const char* controller;
  } sources[] = {
      {"Table_Origin", "TableSourceUIPackage", "TableSourceOptions", "TableSourceController"},
      {"Query_Origin", "QuerySourceUIPackage", "QuerySourceOptions", "QuerySourceController"},
      {"Table", "ShowDataSourceUIPackage", "TableSourceOptions", "ShowDataSourceController"},
      {"Query", "ShowDataSourceUIPackage", "QuerySourceOptions", "ShowDataSourceController"},
  };
  for (const auto& r : sources) {
    AddSourceTypeClass("SourceUIPackage", r.type, r.uiPackage);
    AddSourceTypeClass("SourceOptions", r.type, r.options);
    AddSourceTypeClass("SourceController", r.type, r.controller);
  }
  AddSourceTypeClass("SourceSetChoiceUIPackage", "Table", "SchemaChoiceUIPackage");
  AddSourceTypeClass("SourceSetChoiceOptions", "Table", "SchemaChoiceOptions");
  AddSourceTypeClass("SourceSetChoiceController", "Table", "SchemaChoiceController");

  for (const TFileFormatDescription& format : FileFormats()) {
    const std::string& d = format.Type.Name;
    AddDestTypeClass("DestUIPackage", d, "FileDestUIPackage");
    AddDestTypeClass("DestOptions", d, "FileDestOptions");
    AddDestTypeClass("DestController", d, "FileDestController");
    AddDestTypeClass("FileExportUIPackage", d, d + "ExportUIPackage");
    AddDestTypeClass("FileExportOptions", d, d + "ExportOptions");
    AddDestTypeClass("FileExportController", d, d + "ExportController");
    AddDestTypeClass("DestSetContainUIPackage", d, format.SetContainName + "UIPackage");
    AddDestTypeClass("DestSetContainOptions", d, format.SetContainName + "Options");
    AddDestTypeClass("DestSetContainController", d, format.SetContainName + "Controller");
    for (const TFileFormatType& alias : format.Aliases) AddTypeAlias(alias.Name, d);
  }
}

void TOutfeedSessionObjectFactory::RegisterFormClasses() {
  AddDialogClass("Source", "Table", "TOpenTableDlg");
  AddDialogClass("Source", "Query", "TOpenQueryDlg");
  AddDialogClass("SourceSet", "TableSet", "TSelectSourceDBSchemaDlg");
  // A format's dialogs serve its aliases too; the set dialog is asked for
  // with the set type ("CsvSet").
  for (const TFileFormatDescription& format : FileFormats()) {
    std::vector<std::string> names{format.Type.Name};
    for (const TFileFormatType& alias : format.Aliases) names.push_back(alias.Name);
    for (const std::string& name : names) {
      AddDialogClass("Dest", name, format.DestDialog);
      AddDialogClass("DestSet", name + "Set", format.DestSetDialog);
    }
  }
}

// The session file name is ignored; every session gets the same executor type.
std::unique_ptr<TSessionExecutor> TOutfeedSessionObjectFactory::NewSessionExecutor(const std::string&) {
  return std::make_unique<TConvertSessionExecutor>();
}

// The progress outputer is used only when stderr is a terminal, and otherwise a plain log outputer
// is used. Both write the run to the given log file.
std::unique_ptr<TConvertOutputer> TOutfeedSessionObjectFactory::NewOutputer(const std::string&,
                                                                             const std::string& logFileName) {
  // Progress only for a person watching: never into files, pipes or cron.
  std::unique_ptr<TLogConvertOutputer> outputer = ::isatty(STDERR_FILENO) == 1
                                                      ? std::make_unique<TTerminalProgressOutputer>(stderr)
                                                      : std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFile(logFileName);
  return outputer;
}

// A new bad-record file creator is made for each call.
std::unique_ptr<TBadFileCreatorBase> TOutfeedSessionObjectFactory::NewBadFileCreator() {
  return std::make_unique<TBadFileCreator>();
}

}  // namespace rowspill
