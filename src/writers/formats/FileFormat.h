// TFileFormatDescription: everything the program knows about one output
// format apart from its writer: the destination type words that choose it,
// the file types the destination view offers for it, the class and dialog
// names the session object factory answers for it, and the makers of its
// options and of its set container. Every format has one, in its own
// folder writers/formats/<name>/, and the list in FileFormats.h names them
// all; nothing else branches on format names.
//
// A description is plain data built once; FileFormats() owns them for the
// life of the process and they are read-only after that.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "writers/FileExportOptions.h"

namespace rowspill {

class TDestSetContainOptions;

// A destination type word that chooses a format: the format's own name or
// one of its aliases.
struct TFileFormatType {
  std::string Name;     // as sessions store it: "Txt", "Csv"
  std::string Caption;  // the item offered in the "Select Convert Type" dialog: "TXT", "CSV"
};

// One entry of the destination view's file-type list.
struct TFileTypeInfo {
  std::string Type;        // as the view names it, lower case: "csv", "xls (excel)"
  std::string DefaultExt;  // without the dot
  std::string Filter;      // file dialog filter, "" for types without one
};

struct TFileFormatDescription {
  // The format's own destination type word and its caption; classes and
  // dialogs are registered under Type.Name ("Txt").
  TFileFormatType Type;
  // Further type words that share the format's options, writer and classes
  // ("Csv" and "Tsv" are Txt). A session keeps the alias it was made with.
  std::vector<TFileFormatType> Aliases;
  // The file types of the destination view; the first is the default.
  std::vector<TFileTypeInfo> FileTypes;
  // Interface class names the session object factory hands out: the
  // single-file destination dialog and the one-file-per-item dialog.
  std::string DestDialog;
  std::string DestSetDialog;
  // The base of the set container's class names ("FolderContain" gives
  // FolderContainOptions, FolderContainUIPackage, FolderContainController).
  std::string SetContainName = "FolderContain";
  // Whether viewing an output opens it in the program the system associates
  // with it instead of the built-in text viewer.
  bool ViewsInSystemProgram = false;

  // A new options object of the format; empty while the format has no
  // writer, so that asking for its options fails as for an unknown type.
  std::function<std::unique_ptr<TFileExportOptions>()> NewOptions;
  // A new set container for one of the format's type words; empty when the
  // plain folder container (one file per item) serves the format.
  std::function<std::unique_ptr<TDestSetContainOptions>(const std::string& destType)> NewSetContain;

  // The format's name or one of its aliases, exactly as written.
  bool Answers(const std::string& typeName) const;
  std::string DefaultExt() const { return FileTypes.empty() ? std::string() : FileTypes.front().DefaultExt; }
};

}  // namespace rowspill
