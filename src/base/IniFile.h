// TIniFile: the INI service behind session files, config.ini and the
// settings store. It keeps the file's lines as they are and edits them in
// place, so saving never drops keys, sections or comments it does not know.
//
// Semantics (those of the Windows private-profile functions):
// - section and key names compare without regard to ASCII case; the first
//   matching section and, inside it, the first matching key win;
// - a written key replaces the value of an existing key in place; a missing
//   key is added after the last entry of its section; a missing section is
//   added at the end of the file;
// - on reading, blanks and tabs around a value are dropped and a value of at
//   least two characters that begins and ends with the same quote (double or
//   single) loses those two characters;
// - a value longer than MaxValueLength characters reads as absent (the
//   caller's default applies) rather than silently cut;
// - integers are decimal, or hexadecimal after "0x" or "$"; booleans read as
//   integers (non-zero is true);
// - line ends CR LF, LF or a lone CR are accepted; CR LF is written.
// - a file that starts with a UTF-16LE byte order mark is read and written
//   back as UTF-16LE with that mark; any other file is read as UTF-8 (or the
//   system code page when it is not valid UTF-8) and written as UTF-8.
//
// Not thread-safe; one object per use. Nothing touches the disk until
// UpdateFile, which writes through a temporary file and a rename so a crash
// or a full disk never leaves a half-written file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIO.h"

namespace rowspill {

class TIniFile {
 public:
  static constexpr size_t MaxValueLength = 307200;

  // Reads the file when it exists; a missing or unreadable file is empty.
  // A path that is not a regular file (a FIFO, a device) is never opened in
  // a way that blocks: it raises EInOutError "Cannot read file "<name>".
  // "<name>" is not a regular file.". The name is made absolute against the
  // current directory.
  explicit TIniFile(const std::string& fileName);
  // An in-memory INI with no file behind it (UpdateFile is not allowed).
  TIniFile();

  const std::string& FileName() const { return fileName_; }

  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // A line break inside a value would cut the file's line structure (and
  // could smuggle keys in), so CR LF, CR and LF are stored as "{<br>}".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order (first spelling of duplicates).
  std::vector<std::string> ReadSections() const;
  // Key names of the (first) section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // name=value lines of the section, values as read.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  // Adds an empty section at the end when it does not exist.
  void EnsureSection(std::string_view section);
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  bool Modified() const { return modified_; }
  // Writes the file (atomically) when something changed. Raises EInOutError
  // "Unable to write to <file>: <reason>" on failure.
  void UpdateFile();
  // The text as it would be written (UTF-8, CR LF).
  std::string GetText() const;
  void SetText(std::string_view text);

 private:
  struct Line {
    std::string text;
  };
  // [first, last) line indexes of the first section with that name, the
  // header at `header`; nullopt when absent.
  struct SectionRange {
    size_t header, first, last;
  };
  std::optional<SectionRange> FindSection(std::string_view section) const;
  std::optional<size_t> FindKey(const SectionRange& r, std::string_view key) const;

  std::string fileName_;
  std::vector<std::string> lines_;
  bool utf16_ = false;
  bool modified_ = false;
};

// Makes a path absolute against the current directory (no normalisation of
// symbolic links).
std::string ExpandFileName(const std::string& fileName);

}  // namespace rowspill
