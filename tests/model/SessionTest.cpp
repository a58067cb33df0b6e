/*
 * Tests the convert session as a whole: the fixed order of its six models, the exact bytes it
 * saves, round trips through load, the ".bak" kept on a second save, defaults for the section name
 * and convert type, loading damaged files without throwing, the recent-file list of each kind,
 * change tracking against the saved file, titles and descriptions, and how ConfigOne wires one
 * item. FillSession sets a value in every model so that a save shows each key. Source and Dest
 * cast to the test doubles, so they work only on sessions the test factory built.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestDoubles.h"
#include "services/SettingsStore.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

// Replaces the convert type's SelectFile destination with Txt, so saves show "DestType=Txt".
std::unique_ptr<TConvertSession> NewTableSession(TTestFactory& factory) {
  auto options = TConvertTypeOptions::FromConvertType("TableToSelectFile");
  options->DestType = "Txt";
  return factory.NewConvertSession(std::move(options));
}

TTestSourceOptions& Source(TConvertSession& s) { return static_cast<TTestSourceSet&>(s.SourceSet()).Source(); }
TTestDestOptions& Dest(TConvertSession& s) { return static_cast<TTestDestSet&>(s.DestSet()).Dest(); }

void FillSession(TConvertSession& s) {
  Source(s).SelectedColumns = TStringList{"1", "0"};
  Source(s).MapColumns = true;
  Source(s).TestTable = "Orders";
  Dest(s).DestFile = "/data/out file.txt";
  Dest(s).DestColumns = TStringList{"Name", "ID"};
  s.RowsSelect().LoadRowsType = "Part";
  s.RowsSelect().LoadRows = 10;
  s.RowsSelect().SkipRows = 5;
  s.Misc().ErrorsToAllow = 7;
  s.Misc().LogFile = "/data/run.log";
}

// The item map must point at the same set objects the session lists. Otherwise ConfigOne would
// configure sets that are not saved.
TEST(ConvertSession, ModelsInFixedOrderAndMapToldItsSets) {
  TTestFactory factory;
  auto s = NewTableSession(factory);
  ASSERT_EQ(s->Models().size(), 6u);
  EXPECT_EQ(s->Models()[0], &s->ConvertTypeOptions());
  EXPECT_EQ(s->Models()[1], &s->SourceSet());
  EXPECT_EQ(s->Models()[2], &s->DestSet());
  EXPECT_EQ(s->Models()[3], &s->ItemMap());
  EXPECT_EQ(s->Models()[4], &s->RowsSelect());
  EXPECT_EQ(s->Models()[5], &s->Misc());
  EXPECT_EQ(s->ItemMap().SourceSet(), &s->SourceSet());
  EXPECT_EQ(s->ItemMap().DestSet(), &s->DestSet());
  EXPECT_EQ(s->SectionName, "Unload");
  EXPECT_EQ(s->DefaultExt, "uld");
  // Building the session asks the factory for exactly one bad-file creator, and the item keeps it.
  EXPECT_EQ(factory.BadFilesMade, 1);
  EXPECT_NE(s->Item().BadFileCreator(), nullptr);
  EXPECT_EQ(s->Misc().ErrorsToAllow, 0);  // a new session allows none
}

// Keys follow model order. The selected columns {"1","0"} are written one-based as 2|1, and
// SourceStoreType is written even when empty.
TEST(ConvertSession, SavesKeysOfEveryModelInModelOrder) {
  TempDir dir;
  TTestFactory factory;
  auto s = NewTableSession(factory);
  FillSession(*s);
  s->SaveToFile(dir.File("a.uld"));
  EXPECT_EQ(ReadFileBytes(dir.File("a.uld")),
            "[Unload]\r\n"
            "ConvertType=TableToSelectFile\r\n"
            "SourceType=Table\r\n"
            "DestType=Txt\r\n"
            "SourceStoreType=\r\n"
            "Columns=2|1\r\n"
            "MapColumns=1\r\n"
            "TestTable=Orders\r\n"
            "DestFile=/data/out file.txt\r\n"
            "Fields=Name|ID\r\n"
            "LoadRowsType=Part\r\n"
            "LoadRows=10\r\n"
            "SkipRows=5\r\n"
            "ErrorsToAllow=7\r\n"
            "LogFile=/data/run.log\r\n");
}

TEST(ConvertSession, SaveLoadSaveGivesTheSameFile) {
  TempDir dir;
  TTestFactory factory;
  auto s = NewTableSession(factory);
  FillSession(*s);
  s->SaveToFile(dir.File("a.uld"));

  auto loaded = factory.NewSession(dir.File("a.uld"));
  EXPECT_EQ(loaded->ConvertTypeOptions().DestType, "Txt");
  EXPECT_EQ(Source(*loaded).SelectedColumns, (TStringList{"1", "0"}));
  EXPECT_EQ(loaded->Misc().ErrorsToAllow, 7);
  // Equals holds after a round trip, and saving again reproduces the first file byte for byte.
  EXPECT_TRUE(loaded->Equals(*s));
  loaded->SaveToFile(dir.File("b.uld"));
  EXPECT_EQ(ReadFileBytes(dir.File("b.uld")), ReadFileBytes(dir.File("a.uld")));
}

// The earlier file content moves to ".bak" before the new content is written. FileName follows the
// last save.
TEST(ConvertSession, SecondSaveKeepsFirstVersionAsBak) {
  TempDir dir;
  TTestFactory factory;
  auto s = NewTableSession(factory);
  s->SaveToFile(dir.File("a.uld"));
  const std::string first = ReadFileBytes(dir.File("a.uld"));
  s->Misc().LogFile = "changed.log";
  s->SaveToFile(dir.File("a.uld"));
  EXPECT_EQ(ReadFileBytes(dir.File("a.uld.bak")), first);
  EXPECT_NE(ReadFileBytes(dir.File("a.uld")), first);
  EXPECT_EQ(s->FileName, dir.File("a.uld"));
}

// A type with no configured section saves under "Convert" and takes that name. A fresh session of
// the same type, still without a section name, finds it on load.
TEST(ConvertSession, EmptySectionNameSavesAndLoadsUnderConvert) {
  TempDir dir;
  TTestFactory factory;
  auto s = factory.NewConvertSession(TConvertTypeOptions::FromConvertType("TableSetToSelectFile"));
  EXPECT_EQ(s->SectionName, "");  // no file setting for this type
  s->Misc().ErrorsToAllow = 3;
  s->SaveToFile(dir.File("a.uls"));
  EXPECT_EQ(s->SectionName, "Convert");
  EXPECT_EQ(ReadFileBytes(dir.File("a.uls")).rfind("[Convert]\r\n", 0), 0u);

  auto t = factory.NewConvertSession(TConvertTypeOptions::FromConvertType("TableSetToSelectFile"));
  t->LoadFromFile(dir.File("a.uls"));
  EXPECT_EQ(t->Misc().ErrorsToAllow, 3);
}

// A missing file gives file defaults: the type comes from the ".uld" extension and 50 errors are
// allowed, unlike a new session's 0.
TEST(ConvertSession, MissingFileLoadsDefaultsAndConvertTypeFromExtension) {
  TempDir dir;
  TTestFactory factory;
  auto s = factory.NewSession(dir.File("none.uld"));
  EXPECT_EQ(s->ConvertTypeOptions().ConvertType, "TableToSelectFile");
  EXPECT_EQ(s->Misc().ErrorsToAllow, 50);
  EXPECT_EQ(s->RowsSelect().LoadRowsType, "");
  EXPECT_TRUE(Source(*s).SelectedColumns.Empty());
}

// With ConvertType absent, the extension decides the type, and the other keys still load.
TEST(ConvertSession, EmptyConvertTypeTakesTheExtensionsType) {
  TempDir dir;
  WriteFileBytes(dir.File("a.uld"), "[Unload]\r\nSourceType=Table\r\nDestType=Txt\r\nErrorsToAllow=4\r\n");
  TTestFactory factory;
  auto s = factory.NewSession(dir.File("a.uld"));
  EXPECT_EQ(s->ConvertTypeOptions().ConvertType, "TableToSelectFile");
  EXPECT_EQ(s->Misc().ErrorsToAllow, 4);
}

struct BadFileCase {
  std::string name;
  std::string text;
};

class DamagedSessionFile : public ::testing::TestWithParam<BadFileCase> {};

// Each damaged file must load, leave row counts non-negative and the selection empty. Preparing
// afterwards selects all three test columns.
TEST_P(DamagedSessionFile, LoadsWithDefaultsNeverCrashes) {
  TempDir dir;
  WriteFileBytes(dir.File("a.uld"), GetParam().text);
  TTestFactory factory;
  std::unique_ptr<TConvertSession> s;
  ASSERT_NO_THROW(s = factory.NewSession(dir.File("a.uld")));
  EXPECT_GE(s->RowsSelect().LoadRows, 0);
  EXPECT_GE(s->RowsSelect().SkipRows, 0);
  EXPECT_TRUE(Source(*s).SelectedColumns.Empty());
  // Preparing still works: the damaged selection means all columns.
  s->ConfigOne(0);
  ASSERT_NO_THROW(s->Item().Prepare());
  EXPECT_EQ(Source(*s).SelectedColumns.Count(), 3);
}

// The Binary case passes its length, 7, so its leading zero byte stays in the string instead of
// ending it. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSessionFile,
    ::testing::Values(BadFileCase{"Truncated", "[Unload]\r\nConvertType=TableToSel"},
                      BadFileCase{"TruncatedList", "[Unload]\r\nColumns=2|"},
                      BadFileCase{"ColumnsNotNumbers", "[Unload]\r\nColumns=a|b\r\nLoadRows=x\r\nSkipRows=-5\r\n"},
                      BadFileCase{"ColumnZero", "[Unload]\r\nColumns=0|1\r\nLoadRows=-3\r\n"},
                      BadFileCase{"Binary", std::string("\x00\xff[Unl\x01", 7)},
                      BadFileCase{"Empty", ""}),
    [](const auto& info) { return info.param.name; });

// Saving a, then b, then loading a leaves a first and b second: both saving and loading move a
// path to the front. The list is keyed by session kind.
TEST(ConvertSession, SaveAndLoadPutThePathAtTheFrontOfTheKindsRecentList) {
  TempDir dir;
  TTestFactory factory;
  auto s = NewTableSession(factory);
  s->SaveToFile(dir.File("a.uld"));
  s->SaveToFile(dir.File("b.uld"));
  auto t = factory.NewSession(dir.File("a.uld"));
  TRecentFileList list(TRecentFileList::KeyPathOf("TableSessions"));
  const auto files = list.Files();
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(files[0], dir.File("a.uld"));
  EXPECT_EQ(files[1], dir.File("b.uld"));
  EXPECT_EQ(list.KeyPath(), "Software\\Brimvale\\Rowspill\\TableSessions");
}

// Twelve adds keep the ten newest, 11 down to 2. Adding 5 again moves it to the front and removes
// its older entry, leaving 11 second and 2 last.
TEST(RecentFileList, KeepsTenNewestWithoutDuplicates) {
  TRecentFileList list("Software\\Brimvale\\Rowspill\\TestKind");
  for (int i = 0; i < 12; ++i) list.Add("/s/" + IntToStr(i) + ".uld");
  list.Add("/s/5.uld");
  const auto files = list.Files();
  ASSERT_EQ(files.size(), 10u);
  EXPECT_EQ(files[0], "/s/5.uld");
  EXPECT_EQ(files[1], "/s/11.uld");
  EXPECT_EQ(files[9], "/s/2.uld");
  EXPECT_EQ(std::count(files.begin(), files.end(), "/s/5.uld"), 1);
}

// A session that was never saved counts as changed. After saving it matches the file until any
// field changes.
TEST(ConvertSession, IsChangedComparesWithTheSavedFile) {
  TempDir dir;
  TTestFactory factory;
  auto s = NewTableSession(factory);
  EXPECT_TRUE(s->IsChanged());  // never saved
  FillSession(*s);
  s->SaveToFile(dir.File("a.uld"));
  EXPECT_FALSE(s->IsChanged());
  s->RowsSelect().SkipRows = 6;
  EXPECT_TRUE(s->IsChanged());
}

// The title is the description until FileName is set. Clearing the destination file makes the
// session blank, and giving it a file name makes it not blank again.
TEST(ConvertSession, TitleBlankAndDescription) {
  TTestFactory factory;
  auto s = NewTableSession(factory);
  EXPECT_EQ(s->Describe(), "From : DB: memory, Table: T1\r\nTo : File: out.txt");
  EXPECT_EQ(s->GetTitle(), s->Describe());
  EXPECT_FALSE(s->IsBlank());  // a destination and one item
  Dest(*s).DestFile.clear();
  EXPECT_TRUE(s->IsBlank());
  s->FileName = "x.uld";
  EXPECT_FALSE(s->IsBlank());
  EXPECT_EQ(s->GetTitle(), "x.uld");
}

// On a three-table set, ConfigOne(2) points the item at the sets' current options and at the
// session's rows and misc models. It marks the destination as the last item and logs each model's
// class.
TEST(ConvertSession, ConfigOnePointsTheItemAtTheCurrentOptionsAndLogsModels) {
  TTestFactory factory;
  auto s = factory.NewConvertSession(TConvertTypeOptions::FromConvertType("TableSetToSelectFile"));
  auto& set = static_cast<TTestSourceSet&>(s->SourceSet());
  set.Tables = {"T1", "T2", "T3"};
  EXPECT_EQ(s->ItemCount(), 3);
  LogCapture log;
  s->ConfigOne(2);
  EXPECT_EQ(s->Item().SourceOptions, set.SourceOptions());
  EXPECT_EQ(s->Item().DestOptions, s->DestSet().DestOptions());
  EXPECT_EQ(s->Item().RowsSelect, &s->RowsSelect());
  EXPECT_EQ(s->Item().Misc, &s->Misc());
  EXPECT_TRUE(s->DestSet().DestOptions()->IsLastItem);
  EXPECT_EQ(s->SourceShortName(), "T3");
  EXPECT_EQ(s->DestShortName(), "out.txt");
  EXPECT_EQ(s->SourceDescription(), "DB: memory, Table: T3");
  EXPECT_TRUE(log.Has("DataConvertModel class TConvertMiscOptions"));
  EXPECT_TRUE(log.Has("DataConvertModel class TTestSourceSet"));
  EXPECT_TRUE(s->ShouldConvert());
  // AfterConvertOne passes the index through to the map, and SetSucceededItems reaches the source
  // set.
  s->AfterConvertOne(2);
  EXPECT_EQ(static_cast<TTestItemMap&>(s->ItemMap()).AfterConverted, std::vector<int>{2});
  s->SetSucceededItems(TStringList{"T1"});
  EXPECT_EQ(set.Succeeded, TStringList{"T1"});
}

// The original's options set only ConvertType. The empty copy still gets source Table, destination
// SelectFile and the Unload section, all derived from that type.
TEST(ConvertSession, NewEmptyIsOfTheSameConvertType) {
  TTestFactory factory;
  auto options = std::make_unique<TConvertTypeOptions>();
  options->ConvertType = "TableToSelectFile";
  auto s = factory.NewConvertSession(std::move(options));
  auto e = s->NewEmpty();
  auto& copy = static_cast<TConvertSession&>(*e);
  EXPECT_EQ(copy.ConvertTypeOptions().SourceType, "Table");
  EXPECT_EQ(copy.ConvertTypeOptions().DestType, "SelectFile");
  EXPECT_EQ(copy.SectionName, "Unload");
}

}  // namespace
}  // namespace rowspill::test
