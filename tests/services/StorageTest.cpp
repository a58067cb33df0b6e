/*
 * Tests the configuration, path and settings services. ReadAppConfig reads an INI file into
 * TAppConfig, with defaults and a fallback chain for ReadBuffer. GetAppDataFolder and
 * GetDocumentsFolder build folders from XDG environment variables and the user-dirs file, create
 * them and return them with a trailing slash. The file settings store keeps keys as
 * backslash-separated paths inside an INI file and rereads the file when it changes on disk.
 * EnvGuard sets or unsets one environment variable for a test, and TempDir gives each test its own
 * folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "base/Errors.h"
#include "services/AppConfig.h"
#include "services/Paths.h"
#include "services/SettingsStore.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// ReadBuffer comes from [DBRead] when that value is usable, so 200 wins over [Unload]'s 300. A
// [DBRead] value of 50, one that is not a number, or a missing section falls back to [Unload]. An
// unreadable file leaves the default 50.
TEST(AppConfig, ReadBufferFallbackRules) {
  TempDir dir;
  std::string f = dir.File("config.ini");
  struct Case {
    const char* text;
    int readBuffer;
  } cases[] = {
      {"[DBRead]\nReadBuffer=200\n[Unload]\nReadBuffer=300\n", 200},
      {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=300\n", 300},
      {"[Unload]\nReadBuffer=300\n", 300},
      {"[DBRead]\nReadBuffer=abc\n[Unload]\nReadBuffer=300\n", 300},
      {"[DBRead]\nReadBuffer=70000\n", 70000},
      {"garbage\x01\x02", 50},
  };
  for (const auto& c : cases) {
    WriteFileBytes(f, c.text);
    // ReadAppConfig keeps 70000 exactly as read; the range limit is applied separately, by
    // EffectiveReadBuffer.
    EXPECT_EQ(ReadAppConfig(f).ReadBuffer, c.readBuffer) << c.text;
  }
  // EffectiveReadBuffer limits the value at the point of use: zero, negatives and anything above
  // 65535 become 50, while 65535 itself passes.
  EXPECT_EQ(EffectiveReadBuffer(70000), 50);
  EXPECT_EQ(EffectiveReadBuffer(0), 50);
  EXPECT_EQ(EffectiveReadBuffer(-3), 50);
  EXPECT_EQ(EffectiveReadBuffer(65535), 65535);
}

// A missing file is not an error. Every field keeps its default, and DefaultFieldType defaults to
// empty.
TEST(AppConfig, MissingFileGivesDefaults) {
  TAppConfig c = ReadAppConfig("/nonexistent/config.ini");
  EXPECT_EQ(c.ReadBuffer, 50);
  EXPECT_EQ(c.PassPhrase, "80617");
  EXPECT_EQ(c.OdbcDriver, "FreeTDS");
  EXPECT_EQ(c.CodePage, "WINDOWS-1252");
  EXPECT_EQ(c.DefaultFieldType, "");
}

using test::EnvGuard;

// GetAppDataFolder puts the named folder under XDG_DATA_HOME, creates it and adds a trailing
// slash.
TEST(Paths, AppDataFolderIsCreatedWithTrailingSlash) {
  TempDir dir;
  EnvGuard g("XDG_DATA_HOME", dir.Path().string());
  std::string folder = GetAppDataFolder("Other");
  EXPECT_EQ(folder, dir.Path().string() + "/Other/");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// With a plain file where the data home should be, creation fails. EConvertError then carries
// "Cannot create" and the full quoted folder path, trailing slash included.
TEST(Paths, UncreatableFolderRaisesTheMessage) {
  TempDir dir;
  WriteFileBytes(dir.File("file"), "x");  // a file where a folder must go
  EnvGuard g("XDG_DATA_HOME", dir.File("file"));
  try {
    GetAppDataFolder("Rowspill");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create \"" + dir.File("file") + "/Rowspill/\"");
  }
}

// XDG_DOCUMENTS_DIR is unset, so the folder comes from user-dirs.dirs under XDG_CONFIG_HOME. $HOME
// is expanded, quotes are optional, and comment lines, surrounding blanks and CR are ignored. With
// no entry the result falls back to $HOME/Documents, and each result is created and ends in a
// slash.
TEST(Paths, DocumentsFolderFromTheUserDirsFile) {
  TempDir dir;
  const std::string home = dir.File("home");
  EnvGuard h("HOME", home);
  EnvGuard c("XDG_CONFIG_HOME", dir.File("config"));
  EnvGuard d("XDG_DOCUMENTS_DIR", std::nullopt);
  std::filesystem::create_directories(dir.Path() / "config");
  struct Case {
    std::string file;
    std::string folder;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home + "/Papers/"},
      // Comments, CR LF line ends, blanks, and a last line without its end.
      {"# XDG_DOCUMENTS_DIR=\"$HOME/No\"\r\n  XDG_DOCUMENTS_DIR=\"$HOME/Docs\"  \r\n", home + "/Docs/"},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOCUMENTS_DIR=" + dir.File("plain"), dir.File("plain") + "/"},
      // No entry: the home's Documents.
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Documents/"},
      {"", home + "/Documents/"},
  };
  // Every case rewrites the same file, so GetDocumentsFolder must read it again on each call.
  for (const Case& k : cases) {
    WriteFileBytes(dir.File("config/user-dirs.dirs"), k.file);
    EXPECT_EQ(GetDocumentsFolder(), k.folder) << k.file;
    EXPECT_TRUE(std::filesystem::is_directory(k.folder)) << k.file;
  }
}

// SetAppName keeps only the base name and drops an ".exe" suffix; a name without the suffix is
// kept whole.
TEST(Paths, AppNameDropsExe) {
  SetAppName("/opt/x/Other.exe");
  EXPECT_EQ(GetAppName(), "Other");
  SetAppName("rowspill");
  EXPECT_EQ(GetAppName(), "rowspill");
}

// Keys are backslash paths under ProductRegKey, and value names match regardless of case
// ("notshowlaunch" reads "NotShowLaunch"). SubKeyNames lists only direct children, in the order
// they were created. DeleteKey removes a whole subtree but leaves the parent's values.
TEST(SettingsStore, ValuesKeysAndSubKeys) {
  TempDir dir;
  auto s = CreateFileSettingsStore(dir.File("cfg/Brimvale/settings.ini"));
  const std::string key = ProductRegKey;
  EXPECT_FALSE(s->ReadValue(key, "NotShowLaunch"));
  s->WriteValue(key, "NotShowLaunch", "-1");
  s->WriteValue(key + "\\Recent\\TableToSelectFile", "1", "/tmp/a.uld");
  s->WriteValue(key + "\\Recent\\QueryToSelectFile", "1", "/tmp/b.ulq");
  s->WriteInteger(key, "Count", 3);
  EXPECT_EQ(s->ReadString(key, "notshowlaunch"), "-1");
  EXPECT_EQ(s->ReadInteger(key, "Count", 0), 3);
  // Only "Recent" is listed under the product key; the two names one level deeper are not.
  EXPECT_EQ(s->SubKeyNames(key), (std::vector<std::string>{"Recent"}));
  EXPECT_EQ(s->SubKeyNames(key + "\\Recent"),
            (std::vector<std::string>{"TableToSelectFile", "QueryToSelectFile"}));
  EXPECT_TRUE(s->KeyExists(key + "\\Recent"));
  s->DeleteKey(key + "\\Recent");
  EXPECT_FALSE(s->KeyExists(key + "\\Recent"));
  EXPECT_EQ(s->ReadString(key, "NotShowLaunch"), "-1");
  s->DeleteValue(key, "Count");
  EXPECT_EQ(s->ValueNames(key), (std::vector<std::string>{"NotShowLaunch"}));
  // CreateKey makes a key exist even though it holds no values.
  s->CreateKey("Software\\Empty");
  EXPECT_TRUE(s->KeyExists("Software\\Empty"));
}

// The explicit length of 40 keeps the leading NUL byte in the contents. Lines that form no section
// or value are skipped, the one well-formed section still yields A=1, and writing B keeps A.
TEST(SettingsStore, GarbageFileStillWorks) {
  TempDir dir;
  std::string f = dir.File("settings.ini");
  WriteFileBytes(f, std::string("\x00\xFF[[[\n=\n[Software\\Brimvale\\Rowspill]\nA=1\n\xC3", 40));
  auto s = CreateFileSettingsStore(f);
  EXPECT_EQ(s->ReadString(ProductRegKey, "A"), "1");
  s->WriteValue(ProductRegKey, "B", "2");
  EXPECT_EQ(s->ReadString(ProductRegKey, "B"), "2");
  EXPECT_EQ(s->ReadString(ProductRegKey, "A"), "1");
}

// A value is read from memory until the file changes on disk; another
// process's write (a new file) and an edit by hand (the file rewritten in
// place) both show at the next read.
TEST(SettingsStore, ReadsFollowChangesMadeByOthers) {
  // mine and other share one file. mine finds nothing before the first write, and each write by
  // other changes what mine returns at its next read.
  TempDir dir;
  const std::string f = dir.File("settings.ini");
  auto mine = CreateFileSettingsStore(f);
  auto other = CreateFileSettingsStore(f);
  EXPECT_FALSE(mine->ReadValue(ProductRegKey, "A"));
  other->WriteValue(ProductRegKey, "A", "1");
  EXPECT_EQ(mine->ReadString(ProductRegKey, "A"), "1");
  other->WriteValue(ProductRegKey, "A", "2");
  EXPECT_EQ(mine->ReadString(ProductRegKey, "A"), "2");
  EXPECT_TRUE(mine->KeyExists(ProductRegKey));

  // In place, same inode, same length: only the file's times differ.
  const std::string text = ReadFileBytes(f);
  // The digit sits two bytes past the start of "A=2", so exactly one byte changes.
  const auto at = text.find("A=2");
  ASSERT_NE(at, std::string::npos);
  std::string edited = text;
  edited[at + 2] = '3';
  // The old time is captured before rewriting so that the new time can be set relative to it.
  const auto written = std::filesystem::last_write_time(f);
  WriteFileBytes(f, edited);
  // As an editor saving a moment later would leave it (this test runs
  // faster than the file system's clock ticks).
  std::filesystem::last_write_time(f, written + std::chrono::seconds(1));
  EXPECT_EQ(mine->ReadString(ProductRegKey, "A"), "3");

  // Once the file is deleted, a read finds nothing, so the cached values do not outlive the file.
  std::filesystem::remove(f);
  EXPECT_FALSE(mine->ReadValue(ProductRegKey, "A"));
}

}  // namespace
}  // namespace rowspill
