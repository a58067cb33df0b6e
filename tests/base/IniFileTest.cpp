/*
 * Tests TIniFile. Edits keep the file's layout: a key is replaced where it stands, and a missing
 * key or section is appended. Values are read in several forms, and the first matching section and
 * key win without regard to case. It also covers line ends, the value length limit, line breaks
 * inside values, UTF-16 and code-page files, a missing file, a failed save, section listing and
 * erasing, and broken input. File tests work in a TempDir; the other tests work in memory through
 * SetText and GetText.
 */
#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Errors.h"
#include "base/TextCodec.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(IniFile, ReplacesInPlaceAndAppendsMissingKeysAndSections) {
  TempDir dir;
  std::string f = dir.File("s.ini");
  WriteFileBytes(f,
                 "; comment kept\r\n[Unload]\r\nA=1\r\nB=2\r\n\r\n[Other]\r\nX=keep\r\n");
  TIniFile ini(f);
  ini.WriteString("unload", "b", "two");   // case-insensitive, in place
  ini.WriteString("Unload", "C", "3");     // appended after the last entry
  ini.WriteString("New", "K", "v");        // new section at the end
  ini.UpdateFile();
  // The comment and the blank line are kept. The replaced key takes the case given to WriteString
  // ("b=two"). The new key goes after the section's last entry, before the blank line. The new
  // section goes at the end, and every line ends in CRLF.
  EXPECT_EQ(ReadFileBytes(f),
            "; comment kept\r\n[Unload]\r\nA=1\r\nb=two\r\nC=3\r\n\r\n[Other]\r\nX=keep\r\n"
            "[New]\r\nK=v\r\n");
}

TEST(IniFile, SavingTwiceKeepsOneKeyWithTheSecondValue) {
  TempDir dir;
  std::string f = dir.File("s.ini");
  // Each pass opens the file again, so the second save has to find the saved key and replace it
  // rather than add a second one.
  for (const char* v : {"first", "second"}) {
    TIniFile ini(f);
    ini.WriteString("S", "Key", v);
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadFileBytes(f), "[S]\r\nKey=second\r\n");
}

TEST(IniFile, ValueForms) {
  TIniFile ini;
  ini.SetText(
      "[s]\n"
      "dq=\"quoted\"\n"
      "sq='abc'\n"
      "one=\"\n"
      "mixed=\"abc'\n"
      "padded= \t spaced \t\n"
      "hex=0x1F\n"
      "dollar=$ff\n"
      "neg=-12\n"
      "bad=12a\n"
      "t1=-1\n"
      "t2=1\n"
      "f=0\n"
      "empty=\n");
  struct Case {
    const char* key;
    const char* text;
  } texts[] = {{"dq", "quoted"}, {"sq", "abc"},   {"one", "\""},
               {"mixed", "\"abc'"}, {"padded", "spaced"}, {"empty", ""}};
  for (const auto& c : texts) EXPECT_EQ(ini.ReadString("S", c.key, "def"), c.text) << c.key;
  EXPECT_EQ(ini.ReadString("s", "missing", "def"), "def");
  // Both the 0x and $ prefixes mean hexadecimal. A trailing letter or an empty value gives the
  // default.
  EXPECT_EQ(ini.ReadInteger("s", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("s", "dollar", 0), 255);
  EXPECT_EQ(ini.ReadInteger("s", "neg", 0), -12);
  EXPECT_EQ(ini.ReadInteger("s", "bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("s", "empty", 7), 7);
  // "-1" and "1" both read as true and "0" as false; a missing key gives the default.
  EXPECT_TRUE(ini.ReadBool("s", "t1", false));
  EXPECT_TRUE(ini.ReadBool("s", "t2", false));
  EXPECT_FALSE(ini.ReadBool("s", "f", true));
  EXPECT_TRUE(ini.ReadBool("s", "missing", true));
}

TEST(IniFile, FirstSectionAndFirstKeyWin) {
  TIniFile ini;
  ini.SetText("[A]\nk=1\nk=2\n[a]\nk=3\n");
  EXPECT_EQ(ini.ReadString("A", "K", ""), "1");
  // The write goes to the first k in the first matching section; the later duplicates are kept
  // untouched, and GetText writes CRLF line ends.
  ini.WriteString("a", "k", "9");
  EXPECT_EQ(ini.GetText(), "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n");
}

TEST(IniFile, AcceptsEveryLineEnd) {
  TIniFile ini;
  // A lone CR, a lone LF, CRLF and a last line with no line end all end a line.
  ini.SetText("[A]\rx=1\ny=2\r\nz=3");
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
  EXPECT_EQ(ini.ReadString("A", "z", ""), "3");
}

TEST(IniFile, LargeValuesUpToTheLimitAndNotBeyond) {
  TempDir dir;
  std::string f = dir.File("big.ini");
  std::string atLimit(TIniFile::MaxValueLength, 'x');
  std::string beyond(TIniFile::MaxValueLength + 1, 'y');
  {
    TIniFile ini(f);
    ini.WriteString("S", "ok", atLimit);
    ini.WriteString("S", "long", beyond);
    ini.UpdateFile();
  }
  TIniFile ini(f);
  EXPECT_EQ(ini.ReadString("S", "ok", ""), atLimit);
  // Cutting a query text silently would run a different statement.
  EXPECT_EQ(ini.ReadString("S", "long", "default"), "default");
  // The limit counts characters, not bytes.
  std::string wide;
  // MaxValueLength two-byte characters make twice as many bytes and are still accepted.
  for (size_t i = 0; i < TIniFile::MaxValueLength; ++i) wide += "\xC3\xA9";
  TIniFile mem;
  mem.WriteString("S", "w", wide);
  EXPECT_EQ(mem.ReadString("S", "w", ""), wide);
}

TEST(IniFile, LineBreaksInValuesCannotInjectKeys) {
  TIniFile ini;
  ini.WriteString("S", "Sql", "select 1\r\n[Evil]\r\nPassword=x\nend");
  EXPECT_FALSE(ini.SectionExists("Evil"));
  // Each CRLF or lone LF is stored as one "{<br>}" marker, so no [Evil] section appears.
  // ReadString returns the markers, not the original line breaks.
  EXPECT_EQ(ini.ReadString("S", "Sql", ""), "select 1{<br>}[Evil]{<br>}Password=x{<br>}end");
}

TEST(IniFile, Utf16FileIsReadAndUpdatedAsUtf16) {
  TempDir dir;
  std::string f = dir.File("u16.ini");
  // The file is a byte order mark followed by the text appended by Utf8ToUtf16.
  std::string bytes = "\xFF\xFE";
  Utf8ToUtf16("[Unload]\r\nName=Gr\xC3\xBC\xC3\x9F" "e\r\n", false, bytes);
  WriteFileBytes(f, bytes);
  TIniFile ini(f);
  EXPECT_EQ(ini.ReadString("Unload", "Name", ""), "Gr\xC3\xBC\xC3\x9F" "e");
  ini.WriteString("Unload", "More", "\xE2\x82\xAC");
  ini.UpdateFile();
  std::string expected = "\xFF\xFE";
  // The rewritten file keeps the byte order mark and the UTF-16 form, with the new key appended.
  Utf8ToUtf16("[Unload]\r\nName=Gr\xC3\xBC\xC3\x9F" "e\r\nMore=\xE2\x82\xAC\r\n", false, expected);
  EXPECT_EQ(ReadFileBytes(f), expected);
}

TEST(IniFile, CodePageFileIsReadAndRewrittenAsUtf8) {
  TempDir dir;
  std::string f = dir.File("ansi.ini");
  WriteFileBytes(f, "[S]\r\nName=Caf\xE9\r\n");  // Windows-1252
  TIniFile ini(f);
  // The code-page bytes are read as UTF-8, and the rewrite below stores the whole file as UTF-8
  // with no byte order mark.
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "Caf\xC3\xA9");
  ini.WriteString("S", "X", "1");
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(f), "[S]\r\nName=Caf\xC3\xA9\r\nX=1\r\n");
}

TEST(IniFile, MissingFileGivesDefaultsAndSectionsList) {
  TIniFile ini("/nonexistent/folder/file.ini");
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString("S", "K", "v");
  // The write is kept in memory; only UpdateFile fails, because the folder does not exist.
  EXPECT_THROW(ini.UpdateFile(), EInOutError);
}

TEST(IniFile, FailedSaveRaisesAndLeavesNoTemporaryFile) {
  TempDir dir;
  // The target is a folder: the final rename fails after the data was
  // written, which is where a half-done save would otherwise show.
  std::string target = dir.File("occupied");
  std::filesystem::create_directory(target);
  std::filesystem::create_directory(target + "/inner");
  TIniFile ini(target);
  ini.WriteString("S", "K", "new");
  try {
    ini.UpdateFile();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Unable to write to " + target), std::string::npos);
  }
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++entries;
  // The only entry left is the occupied folder, so the save left no temporary file behind.
  EXPECT_EQ(entries, 1);
}

TEST(IniFile, SectionListingAndErasing) {
  TIniFile ini;
  // "not an entry" has no "=", so it is ignored. Blanks around "=" are trimmed and the quotes are
  // stripped.
  ini.SetText("[A]\nx=1\ny = \"2\"\nnot an entry\n[B]\nz=3\n[a]\nw=4\n");
  // [a] matches [A] without regard to case, so it is not listed again.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"x=1", "y=2"}));
  ini.EraseSection("a");
  // EraseSection removes both [A] and [a].
  EXPECT_EQ(ini.GetText(), "[B]\r\nz=3\r\n");
  ini.DeleteKey("B", "Z");
  EXPECT_FALSE(ini.ValueExists("B", "z"));
  // The section still exists after its last key is deleted.
  EXPECT_TRUE(ini.SectionExists("b"));
}

// Inputs the fuzzer found troublesome or that sit on parser boundaries; each
// must parse without crashing and answer consistently.
TEST(IniFile, BrokenLinesNeverCrash) {
  // Each input is a C string, so bytes after an embedded NUL are not written to the file. Every
  // input must still allow reading each listed section and key, then a write that reads back.
  const char* inputs[] = {
      "", "[", "]", "[]", "[ ]\n=", "=value", "[S", "[S]]x=1", "\r\r\r\n\n", "[S]\n==\n",
      "[S]\nk=\"", "[S]\nk='\"", "\xFF\xFE", "\xFF\xFE[\x00", "\xFE\xFF\x00[", "\xEF\xBB\xBF[S]\nk=1",
      "[S]\n\x00k=1", "[\xC3]\n\xC3=\xC3", "[S]\n   =  \n k = v "};
  for (const char* raw : inputs) {
    TempDir dir;
    std::string f = dir.File("f.ini");
    WriteFileBytes(f, std::string(raw, raw + std::char_traits<char>::length(raw)));
    TIniFile ini(f);
    for (const auto& s : ini.ReadSections())
      for (const auto& k : ini.ReadSection(s)) (void)ini.ReadString(s, k, "");
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v") << raw;
  }
  TempDir dir;
  WriteFileBytes(dir.File("bom.ini"), "\xEF\xBB\xBF[S]\r\nk=1\r\n");
  // A UTF-8 byte order mark is skipped, so the first section is found as "S".
  EXPECT_EQ(TIniFile(dir.File("bom.ini")).ReadString("S", "k", ""), "1");
}

}  // namespace
}  // namespace rowspill
