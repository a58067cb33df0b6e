/*
 * Path and file-name helpers built on plain string work over "/" separators, plus date-macro
 * expansion and a creation probe that uses POSIX stat, open and unlink. The macro expansion that
 * takes no time reads the local clock once and passes it to the overload taking a std::tm, so
 * every macro in one name shows the same instant.
 */
#include "writers/FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/StrUtils.h"
#include "services/Paths.h"
#include "writers/formats/FileFormats.h"

namespace rowspill {

namespace {

// Zero-padded decimal of at least `width` digits.
std::string Digits(int v, size_t width) {
  std::string s = std::to_string(v);
  // Pads on the left only; a value that is already wider, such as 123 at width 2, is kept whole.
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

std::string ReplaceAllText(std::string s, std::string_view from, const std::string& to) {
  size_t pos = 0;
  for (;;) {
    size_t at = PosText(from, std::string_view(s).substr(pos));
    if (at == std::string::npos) return s;
    at += pos;
    s.replace(at, from.size(), to);
    // The search resumes after the inserted text, so a replacement that itself holds the pattern
    // is not scanned again and the loop ends.
    pos = at + to.size();
  }
}

}  // namespace

std::string ExpandFileNameMacros(const std::string& name) {
  if (name.find('#') == std::string::npos) return name;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ExpandFileNameMacros(name, local);
}

std::string ExpandFileNameMacros(const std::string& name, const std::tm& when) {
  if (name.find('#') == std::string::npos) return name;
  // struct tm counts years from 1900 and months from 0, so tm_mon 0 gives "01".
  std::string s = ReplaceAllText(name, "#yyyy#", Digits(when.tm_year + 1900, 4));
  s = ReplaceAllText(s, "#mm#", Digits(when.tm_mon + 1, 2));
  s = ReplaceAllText(s, "#dd#", Digits(when.tm_mday, 2));
  s = ReplaceAllText(s, "#hh#", Digits(when.tm_hour, 2));
  s = ReplaceAllText(s, "#mi#", Digits(when.tm_min, 2));
  s = ReplaceAllText(s, "#ss#", Digits(when.tm_sec, 2));
  return s;
}

std::string ExtractFileName(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFilePath(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

TFileTypeInfo GetFileTypeInfo(const std::string& fileType) {
  std::string t = LowerCase(fileType);
  for (const TFileFormatDescription& format : FileFormats())
    for (const TFileTypeInfo& info : format.FileTypes)
      if (info.Type == t) return info;
  // The lower-cased input fills the first two fields and the third is empty.
  return {t, t, ""};
}

std::string ReplaceFileExt(const std::string& fileName, const std::string& newExt) {
  size_t slash = fileName.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.rfind('.');
  // A dot before the last "/" belongs to a folder, so "dir.v1/data" is returned as it is.
  if (dot == std::string::npos || dot < start) return fileName;
  // Only the text after the last dot changes: "a.b.csv" with "txt" gives "a.b.txt".
  return fileName.substr(0, dot + 1) + newExt;
}

std::string SuggestFileName(const std::string& tableName, const std::string& currentFileName,
                            const std::string& defaultExt) {
  std::string name;
  for (char c : tableName) {
    if (c == '"') continue;
    name += (c == '*' || c == '\\' || c == '/' || c == '|') ? '_' : c;
  }
  name = SanitizeFileNamePart(LowerCase(name));
  std::string folder = ExtractFilePath(currentFileName);
  if (folder.empty()) folder = GetDocumentsFolder();
  return folder + name + "." + defaultExt;
}

std::string CheckDestFileName(const std::string& fileName) {
  if (fileName.empty()) return "Please input data file name.";
  std::string real = ExpandFileNameMacros(fileName);
  struct stat st;
  // An existing path is accepted without any write test.
  if (::stat(real.c_str(), &st) == 0) return std::string();
  int fd = ::open(real.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  // The message shows the name as typed, before macro expansion.
  if (fd < 0) return "Can not create data file \"" + fileName + "\" : " + std::strerror(errno);
  ::close(fd);
  // Only a probe: an empty file left behind would pass for an existing
  // output (a workbook that cannot be read, a backup of nothing).
  ::unlink(real.c_str());
  return std::string();
}

}  // namespace rowspill
