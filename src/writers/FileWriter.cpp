/*
 * Keeps a file writer's names and column metadata, and bumps a version counter on every change of
 * column names or types so that subclass caches can notice it; ForceFileDir builds the output
 * folder chain before a file is opened.
 */
#include "writers/FileWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/Errors.h"
#include "writers/FileNames.h"

namespace rowspill {

void TFileWriter::SetFileName(const std::string& name, bool expandMacros) {
  fileName_ = name;
  realFileName_ = expandMacros ? ExpandFileNameMacros(name) : name;
}

void TFileWriter::SetFieldNames(const TStringList& names) {
  fieldNames_.Assign(names);
  ++fieldsVersion_;
}

void TFileWriter::SetFieldType(const std::string& name, TFieldType type) {
  fieldTypes_.Set(name, type);
  ++fieldsVersion_;
}

void TFileWriter::ForceFileDir() const {
  std::string folder = ExtractFilePath(realFileName_);
  // Each prefix up to a "/" that is not yet a folder is created in turn, so
  // the error names the first folder that could not be made.
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos < folder.size() && folder[pos] != '/') continue;
    std::string prefix = folder.substr(0, pos);
    // The root itself is never created; for "/a/b/" the prefixes tried are "/a", "/a/b" and
    // "/a/b/".
    if (prefix.empty() || prefix == "/") continue;
    struct stat st;
    if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // EEXIST is tolerated because another process may make the folder between the stat and the
    // mkdir; the second stat then tells a real folder apart from a file with that name.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      throw EInOutError("Unable to create directory \"" + prefix + "\". " + std::strerror(errno));
    if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw EInOutError("Unable to create directory \"" + prefix + "\". " + std::strerror(ENOTDIR));
  }
}

std::string TFileWriter::GetDesc() const { return "To File: " + realFileName_; }

void TFileWriter::InitBySourceTableStruct(TTableStruct& tableStruct) {
  TableName = tableStruct.Table;
  fieldNames_.Assign(tableStruct.ColumnNames);
  fieldTypes_.Clear();
  for (const auto& [name, type] : tableStruct.FieldTypes)
    if (!name.empty()) fieldTypes_.Set(name, type);
  ++fieldsVersion_;
}

}  // namespace rowspill
