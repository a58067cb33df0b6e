/*
 * Implements TIniFile over a vector of raw lines. The constructor decodes the file and splits it
 * into lines_. Readers find a section with FindSection and a key inside it with FindKey, and
 * writers edit, insert or erase single lines in place. Each change sets modified_, which
 * UpdateFile checks before it joins the lines with CR LF and writes them back in the file's
 * original encoding.
 */
#include "base/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/TextCodec.h"

namespace rowspill {

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlankOrTab(s.front())) s.remove_prefix(1);
  // Trailing CR and LF are trimmed along with blanks and tabs; at the start only blanks and tabs
  // are trimmed.
  while (!s.empty() && (IsBlankOrTab(s.back()) || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The section name of a header line "[name]", or nullopt.
std::optional<std::string_view> HeaderName(std::string_view line) {
  std::string_view t = TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the first "]" is ignored: "[ Main ] x" names "Main", and "[]" gives an empty name.
  return TrimBlanks(t.substr(1, close - 1));
}

// Splits "key=value" into its trimmed key and raw value part.
bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimBlanks(line.substr(0, eq));
  value = line.substr(eq + 1);
  return !key.empty();
}

std::string CleanValue(std::string_view raw) {
  std::string_view v = TrimBlanks(raw);
  // Only a matching pair is removed: `  "a b"  ` reads as `a b`, while `"a b'` keeps both quotes.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string NoLineBreaks(std::string_view v) {
  if (v.find_first_of("\r\n") == std::string_view::npos) return std::string(v);
  // CR LF is replaced first so it becomes one marker, not two: "a\r\nb" is stored as "a{<br>}b".
  std::string s = ReplaceAll(v, "\r\n", "{<br>}");
  s = ReplaceAll(s, "\r", "{<br>}");
  return ReplaceAll(s, "\n", "{<br>}");
}

}  // namespace

std::string ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code ec;
  auto p = std::filesystem::absolute(fileName, ec);
  // On error the name is kept as given; otherwise "." and ".." elements are resolved lexically, so
  // "cfg/../x.ini" becomes the current directory plus "/x.ini".
  if (ec) return fileName;
  return p.lexically_normal().string();
}

TIniFile::TIniFile() = default;

TIniFile::TIniFile(const std::string& fileName) : fileName_(ExpandFileName(fileName)) {
  std::string bytes;
  int err = ReadRegularFile(fileName_, bytes);
  // Only a non-regular path raises an error; any other read error, including a missing file,
  // leaves an empty INI that UpdateFile will create.
  if (err == ENODEV)
    throw EInOutError("Cannot read file \"" + fileName_ + "\". " + NotRegularFileText(fileName_) + ".");
  if (err != 0) return;
  std::string kind;
  std::string text = DecodeTextFile(bytes, SystemCodePage(), &kind);
  utf16_ = kind == "UTF-16LE";
  SetText(text);
  // SetText marks the object as modified, so the flag is cleared here to show that nothing differs
  // from the file yet.
  modified_ = false;
}

void TIniFile::SetText(std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  lines_ = lines.Items();
  modified_ = true;
}

std::string TIniFile::GetText() const {
  std::string r;
  for (const auto& l : lines_) {
    r += l;
    // Each line, the last one included, ends with CR LF.
    r += "\r\n";
  }
  return r;
}

std::optional<TIniFile::SectionRange> TIniFile::FindSection(std::string_view section) const {
  std::string_view want = TrimBlanks(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = HeaderName(lines_[i]);
    if (!name || !SameText(*name, want)) continue;
    // The section runs to the next header line or the end of the file; only the first matching
    // header is used, and later duplicates are not merged.
    size_t j = i + 1;
    while (j < lines_.size() && !HeaderName(lines_[j])) ++j;
    return SectionRange{i, i + 1, j};
  }
  return std::nullopt;
}

std::optional<size_t> TIniFile::FindKey(const SectionRange& r, std::string_view key) const {
  std::string_view want = TrimBlanks(key);
  for (size_t i = r.first; i < r.last; ++i) {
    std::string_view k, v;
    if (SplitEntry(lines_[i], k, v) && SameText(k, want)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
  auto r = FindSection(section);
  if (!r) return std::nullopt;
  auto i = FindKey(*r, key);
  if (!i) return std::nullopt;
  std::string_view k, v;
  SplitEntry(lines_[*i], k, v);
  std::string value = CleanValue(v);
  // A UTF-8 string never has fewer bytes than characters, so the character count is only taken
  // when the byte length already exceeds the limit.
  if (value.size() > MaxValueLength && Utf8Length(value) > MaxValueLength) return std::nullopt;
  return value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  auto v = Read(section, key);
  return v ? *v : std::string(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  auto v = Read(section, key);
  if (!v) return def;
  return StrToIntDef(*v, def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string sec(TrimBlanks(section)), k(TrimBlanks(key));
  std::string line = k + "=" + NoLineBreaks(value);
  auto r = FindSection(sec);
  if (!r) {
    lines_.push_back("[" + sec + "]");
    lines_.push_back(std::move(line));
    modified_ = true;
    return;
  }
  if (auto i = FindKey(*r, k)) {
    // Writing the same value again changes nothing and leaves modified_ as it was.
    if (lines_[*i] != line) {
      lines_[*i] = std::move(line);
      modified_ = true;
    }
    return;
  }
  // After the last non-blank line of the section, so blank separators stay
  // between sections.
  size_t at = r->last;
  while (at > r->first && TrimBlanks(lines_[at - 1]).empty()) --at;
  // For lines [header, a=1, "", ""] the key goes in at index 2, right after a=1, so the two blank
  // lines stay before the next section.
  lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(at), std::move(line));
  modified_ = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, BoolToIniStr(value));
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section).has_value();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  auto r = FindSection(section);
  return r && FindKey(*r, key).has_value();
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  for (const auto& l : lines_) {
    auto name = HeaderName(l);
    if (!name) continue;
    bool seen = false;
    for (const auto& s : out)
      if (SameText(s, *name)) seen = true;
    if (!seen) out.emplace_back(*name);
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  auto r = FindSection(section);
  if (!r) return out;
  for (size_t i = r->first; i < r->last; ++i) {
    std::string_view k, v;
    if (SplitEntry(lines_[i], k, v)) out.emplace_back(k);
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> out;
  auto r = FindSection(section);
  if (!r) return out;
  for (size_t i = r->first; i < r->last; ++i) {
    std::string_view k, v;
    if (SplitEntry(lines_[i], k, v)) out.push_back(std::string(k) + "=" + CleanValue(v));
  }
  return out;
}

void TIniFile::EnsureSection(std::string_view section) {
  if (FindSection(section)) return;
  lines_.push_back("[" + std::string(TrimBlanks(section)) + "]");
  modified_ = true;
}

void TIniFile::EraseSection(std::string_view section) {
  // The search repeats until no section of that name is left, so every duplicate section is erased
  // with its header and lines.
  while (auto r = FindSection(section)) {
    lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(r->header),
                 lines_.begin() + static_cast<ptrdiff_t>(r->last));
    modified_ = true;
  }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  auto r = FindSection(section);
  if (!r) return;
  if (auto i = FindKey(*r, key)) {
    lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(*i));
    modified_ = true;
  }
}

void TIniFile::UpdateFile() {
  if (fileName_.empty()) throw EInOutError("Unable to write to an INI file without a name");
  if (!modified_) {
    // Saving must still create the file, as a save of unchanged values does.
    std::error_code ec;
    // An unchanged object is still written when its file does not exist, so a save creates the
    // file.
    if (std::filesystem::exists(fileName_, ec)) return;
  }
  std::string text = GetText();
  if (utf16_) {
    // The UTF-16LE byte order mark FF FE comes first, so the file reads back as UTF-16LE.
    std::string bytes = "\xFF\xFE";
    Utf8ToUtf16(text, false, bytes);
    WriteFileAtomically(fileName_, bytes);
  } else {
    WriteFileAtomically(fileName_, text);
  }
  // The flag is cleared only after the write succeeds; a failed write throws and leaves the object
  // modified.
  modified_ = false;
}

}  // namespace rowspill
