// File-name helpers of the file destinations: date macros, the one sanitiser
// for file-name parts taken from table names, the file-type table of the
// destination view and the proposals it makes. Stateless functions.
#pragma once

#include "base/FileNameSanitizer.h"

#include <ctime>
#include <string>

#include "writers/formats/FileFormat.h"

namespace rowspill {

// Replaces, ignoring case, "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" and
// "#ss#" by the local date-time taken once at the call. A name without "#"
// is returned unchanged.
std::string ExpandFileNameMacros(const std::string& name);
// The same with a given date-time (tm_year/tm_mon as in struct tm).
std::string ExpandFileNameMacros(const std::string& name, const std::tm& when);


// The file-name part of a path (text after the last "/").
std::string ExtractFileName(const std::string& path);
// The folder part of a path including its trailing "/"; empty when none.
std::string ExtractFilePath(const std::string& path);
// The folder with exactly one trailing "/" (empty stays empty).
std::string IncludeTrailingPathDelimiter(const std::string& folder);

// The destination view's entry for a file type, compared in lower case with
// the file types of every format ("txt", "csv", "xls (excel)", ...); any
// other type gives the type itself as the extension and an empty filter.
TFileTypeInfo GetFileTypeInfo(const std::string& fileType);

// When the file-name part of `fileName` has an extension, the text after its
// last "." is replaced by `newExt`; otherwise the name is returned as it is.
std::string ReplaceFileExt(const std::string& fileName, const std::string& newExt);

// The name the destination view proposes for a table: in the table name
// "*", "\", "/" and "|" become "_", double quotes are removed, the result is
// lower-cased (and sanitised); the folder is that of `currentFileName`, or
// the user's documents folder when it has none; then "." + `defaultExt`.
std::string SuggestFileName(const std::string& tableName, const std::string& currentFileName,
                            const std::string& defaultExt);

// The destination view's check of a file name before the wizard moves on.
// Returns empty text when the name is usable, else the message to show:
// "Please input data file name." for an empty name; when the file does not
// exist it is created, and a failure gives "Can not create data file " +
// the name in double quotes + " : " + the system's error text. Date macros
// are expanded first, so the probe touches the file the export will write.
std::string CheckDestFileName(const std::string& fileName);

}  // namespace rowspill
