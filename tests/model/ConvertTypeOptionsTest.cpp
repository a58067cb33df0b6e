/*
 * Tests TConvertTypeOptions. A convert type is split into source and destination types, and those
 * types classify the session shape. The same options are read from a session file's section, an
 * old FileType key is mapped to a destination type, and values are saved, reloaded, compared,
 * described and completed. Session files are written as raw CRLF text into a temporary folder for
 * each test.
 */
#include "model/ConvertTypeOptions.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::TempDir;
using test::WriteFileBytes;

// The split happens at the first "To": "TableSetToSelectFileSet" gives TableSet and SelectFileSet.
// A name with no "To" leaves both types empty.
TEST(ConvertTypeOptions, FromConvertTypeSplitsAtTheFirstTo) {
  auto q = TConvertTypeOptions::FromConvertType("QueryToSelectFile");
  EXPECT_EQ(q->SourceType, "Query");
  EXPECT_EQ(q->DestType, "SelectFile");
  auto s = TConvertTypeOptions::FromConvertType("TableSetToSelectFileSet");
  EXPECT_EQ(s->SourceType, "TableSet");
  EXPECT_EQ(s->DestType, "SelectFileSet");
  auto none = TConvertTypeOptions::FromConvertType("Query");
  EXPECT_EQ(none->SourceType, "");
  EXPECT_EQ(none->DestType, "");
}

// Each shape depends on the pair of types. The last case, a single Table into a TxtSet, matches
// none of the three shapes.
TEST(ConvertTypeOptions, Shapes) {
  struct Case {
    const char* src;
    const char* dst;
    bool oneToOne, nToOne, nToN;
  } cases[] = {{"Table", "Excel", true, false, false},
               {"TableSet", "Txt", false, true, false},
               {"TableSet", "TxtSet", false, false, true},
               {"Table", "TxtSet", false, false, false}};
  for (const auto& c : cases) {
    TConvertTypeOptions o;
    o.SourceType = c.src;
    o.DestType = c.dst;
    EXPECT_EQ(o.Is1To1(), c.oneToOne) << c.src << c.dst;
    EXPECT_EQ(o.IsNTo1(), c.nToOne) << c.src << c.dst;
    EXPECT_EQ(o.IsNToN(), c.nToN) << c.src << c.dst;
  }
  EXPECT_EQ(TConvertTypeOptions::GetItemType("TableSet"), "Table");
  EXPECT_EQ(TConvertTypeOptions::GetItemType("Table"), "");
  EXPECT_EQ(TConvertTypeOptions::GetItemsNoun("Table"), "files");
  EXPECT_EQ(TConvertTypeOptions::GetItemsNoun("TableSet"), "tables");
  // Set types are matched case-sensitively, so "tableset" is not a set.
  EXPECT_FALSE(TConvertTypeOptions::IsSetType("tableset"));
}

// The section name matches regardless of case ("[UNLOAD]"). A section without SourceType gives
// null, [Unload] wins over an earlier [Convert], and a missing file gives null.
TEST(ConvertTypeOptions, SessionFileTagPriorityAndCompleteness) {
  TempDir dir;
  std::string f = dir.File("s.uld");
  WriteFileBytes(f, "[UNLOAD]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Txt\r\n");
  auto o = TConvertTypeOptions::FromSessionFileTag(f);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->DestType, "Txt");

  WriteFileBytes(f, "[Unload]\r\nConvertType=TableToSelectFile\r\nDestType=Txt\r\n");
  EXPECT_FALSE(TConvertTypeOptions::FromSessionFileTag(f));

  WriteFileBytes(f,
                 "[Convert]\r\nSourceType=A\r\nDestType=B\r\n[Unload]\r\nSourceType=Query\r\n"
                 "DestType=Json\r\n");
  o = TConvertTypeOptions::FromSessionFileTag(f);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->SourceType, "Query");

  EXPECT_FALSE(TConvertTypeOptions::FromSessionFileTag(dir.File("missing.uld")));
}

// FileType only counts for a SelectFile destination, where csv becomes "Txt". Other destination
// types are returned unchanged.
TEST(ConvertTypeOptions, LegacyDestFileType) {
  TempDir dir;
  std::string f = dir.File("s.uld");
  WriteFileBytes(f, "[Unload]\r\nDestType=SelectFile\r\nFileType=csv\r\n");
  EXPECT_EQ(TConvertTypeOptions::ReadLegacyDestFileType(f), "Txt");
  WriteFileBytes(f, "[Unload]\r\nDestType=Excel\r\nFileType=csv\r\n");
  EXPECT_EQ(TConvertTypeOptions::ReadLegacyDestFileType(f), "Excel");
}

// Equals compares DestType case-sensitively. CompletedCopy fills the missing SourceType from
// ConvertType but keeps the DestType it was given.
TEST(ConvertTypeOptions, SaveLoadEqualsAndDescribe) {
  TempDir dir;
  std::string f = dir.File("s.uld");
  auto a = TConvertTypeOptions::FromConvertType("TableSetToSelectFile");
  a->SaveToFile(f, "Unload");
  TConvertTypeOptions b;
  b.LoadFromFile(f, "Unload");
  EXPECT_TRUE(a->Equals(b));
  b.DestType = "selectfile";
  EXPECT_FALSE(a->Equals(b));
  EXPECT_EQ(a->Describe(),
            "ConvertType: TableSetToSelectFile, SourceType: TableSet, DestType: SelectFile, "
            "SourceStoreType: ");
  EXPECT_EQ(a->GetInfo(), "DataConvertModel class TConvertTypeOptions");
  TConvertTypeOptions partial;
  partial.ConvertType = "QueryToSelectFile";
  partial.DestType = "Json";
  auto c = TConvertTypeOptions::CompletedCopy(partial);
  EXPECT_EQ(c->SourceType, "Query");
  EXPECT_EQ(c->DestType, "Json");
}

}  // namespace
}  // namespace rowspill
