// The source sets, destination sets and item maps of the three session
// shapes, over in-memory sources and a recording container.
#include "model/ItemSets.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "TestDoubles.h"

namespace rowspill {
namespace {

using namespace test;

// A choice over a list of table names; ConfigItem points the test source at
// the table.
class TListChoice : public TSourceSetChoiceOptions {
 public:
  // Items: the chosen table names in order. Their positions are the item indexes that the map and
  // ConfigItem use.
  TStringList Items;
  void SaveToIni(TIniFile& ini, const std::string& section) const override {
    ini.WriteString(section, "SelectedItems", Items.CommaText());
  }
  void LoadFromIni(const TIniFile& ini, const std::string& section) override {
    Items.SetCommaText(ini.ReadString(section, "SelectedItems", ""));
  }
  std::string ClassName() const override { return "TListChoice"; }
  // Returns the empty string when nothing is chosen, so callers need not check ItemCount first.
  std::string GetFirstItem() const override { return Items.Empty() ? "" : Items[0]; }
  int ItemCount() const override { return Items.Count(); }
  // Points the shared test source at the table at this position. The static_cast needs the set to
  // have been built with a TTestSourceOptions, as NToN builds it.
  void ConfigItem(TSourceOptions& source, int index) override {
    static_cast<TTestSourceOptions&>(source).TestTable = Items[index];
  }
  int IndexOfItem(const std::string& name) const override { return Items.IndexOf(name); }
  const TStringList& GetItems() const override { return Items; }
  std::string GetDescription() const override { return "dbo"; }
};

// Records the item references it is handed.
class TRecordingContain : public TDestSetContainOptions {
 public:
  std::vector<TDestItemRef> Made;
  // Records each reference before setting the file, so tests can check both what the map passed
  // and what the destination became. For item "T3" the file becomes "out/T3.csv".
  void MakeItemDest(TDestOptions& dest, const TDestItemRef& item) override {
    Made.push_back(item);
    static_cast<TTestDestOptions&>(dest).DestFile = "out/" + item.ItemName + ".csv";
  }
  std::string GetFolder() const override { return "out"; }
  // Leaves names unchanged, so destination names in these tests equal the table names.
  std::string SanitizeItemName(const std::string& name) const override { return name; }
  void SaveToIni(TIniFile& ini, const std::string& section) const override {
    ini.WriteString(section, "DestFolder", "out");
  }
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  std::string ClassName() const override { return "TRecordingContain"; }
};

// NToN: wires one N-to-N shape. A list choice and a test source go inside the source set, a
// recording container and a test destination go inside the destination set, and the map is told
// both sets. The raw pointers look into objects owned by the unique_ptrs, so they stay valid as
// long as the fixture lives.
struct NToN {
  TListChoice* choice;
  TRecordingContain* contain;
  TTestSourceOptions* source;
  TTestDestOptions* dest;
  std::unique_ptr<TNItemSourceSetOptions> sourceSet;
  std::unique_ptr<TNItemDestSetOptions> destSet;
  TNToNItemMapOptions map;

  explicit NToN(std::initializer_list<std::string> tables) {
    auto c = std::make_unique<TListChoice>();
    for (const auto& t : tables) c->Items.Add(t);
    // The pointer is taken before the move in the constructor call below, because c is empty after
    // it.
    choice = c.get();
    auto s = std::make_unique<TTestSourceOptions>();
    source = s.get();
    sourceSet = std::make_unique<TNItemSourceSetOptions>("Table", "SetTypeNToN", std::move(s), std::move(c));
    auto k = std::make_unique<TRecordingContain>();
    contain = k.get();
    auto d = std::make_unique<TTestDestOptions>();
    dest = d.get();
    destSet = std::make_unique<TNItemDestSetOptions>("Txt", std::move(d), std::move(k));
    // The map must know both sets before items are given to its column options.
    map.SetSourceSet(sourceSet.get());
    map.SetDestSet(destSet.get());
    TStringList names;
    for (const auto& t : tables) names.Add(t);
    // Gives the map one item per table. Each item starts included, which NToNSkipsExcludedItems
    // relies on.
    map.SourceColumnOptions().SetItems(names);
  }
};

TEST(ItemSets, NToNSkipsExcludedItems) {
  NToN s{"T1", "T2", "T3"};
  // Excluding the middle of three leaves two. ConfigOne's index counts only included items, so
  // index 1 reaches origin item 2, "T3".
  s.map.Items()[1].Include = false;
  EXPECT_EQ(s.map.ItemCount(), 2);
  s.map.ConfigOne(1);
  EXPECT_EQ(s.source->TestTable, "T3");
  ASSERT_EQ(s.contain->Made.size(), 1u);
  EXPECT_EQ(s.contain->Made[0].ItemName, "T3");
  EXPECT_EQ(s.contain->Made[0].TableName, "T3");
  EXPECT_EQ(s.dest->DestFile, "out/T3.csv");
  // DestName is stored on the origin item at index 2, not at the included index 1.
  EXPECT_EQ(s.map.Items()[2].DestName, "T3");
  // Index 2 is past the two included items, so finding its origin throws, and the message carries
  // the method and the index.
  try {
    s.map.ConfigOne(2);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "TNToNItemMapOptions.GetOriginIndex(2)");
  }
}

TEST(ItemSets, NToNTableNamedToBeCreatedKeepsItsName) {
  NToN s{"To Be Created"};
  s.map.ConfigOne(0);
  EXPECT_EQ(s.contain->Made.at(0).ItemName, "To Be Created");
}

// With MapColumns off, ConfigOne clears the source selection and the destination takes every
// column of the test table, which here are ID, Name and Price.
TEST(ItemSets, NToNWithoutMapColumnsExportsEveryColumnOfEachTable) {
  NToN s{"T1", "T2"};
  s.source->SelectedColumns = TStringList{"1"};
  s.source->MapColumns = false;
  s.map.ConfigOne(0);
  EXPECT_TRUE(s.source->SelectedColumns.Empty());
  EXPECT_EQ(s.dest->DestColumns.Items(), (std::vector<std::string>{"ID", "Name", "Price"}));
  // With column mapping on, the configured selection and columns stay.
  s.source->SelectedColumns = TStringList{"1"};
  s.source->MapColumns = true;
  s.dest->DestColumns = TStringList{"Name"};
  s.map.ConfigOne(1);
  EXPECT_EQ(s.source->SelectedColumns.Items(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(s.dest->DestColumns.Items(), (std::vector<std::string>{"Name"}));
}

// Source column keys are loaded only when the file sets MapColumns. Without it, "Columns=2|1" is
// ignored. With it, the value is read as zero-based {"1","0"}. The map's item names come from
// SelectedItems either way, with quotes removed.
TEST(ItemSets, NToNReadsSourceKeysOnlyWhenTheFileHasMapColumns) {
  TIniFile without;
  without.SetText("[Unload]\r\nSelectedItems=T1,\"T 2\"\r\nColumns=2|1\r\n");
  NToN a{};
  a.sourceSet->LoadFromIni(without, "Unload");
  a.map.LoadFromIni(without, "Unload");
  EXPECT_TRUE(a.source->SelectedColumns.Empty());
  EXPECT_EQ(a.map.SourceColumnOptions().GetSourceNames().Items(), (std::vector<std::string>{"T1", "T 2"}));
  TIniFile with;
  with.SetText("[Unload]\r\nSelectedItems=T1\r\nColumns=2|1\r\nMapColumns=1\r\n");
  NToN b{};
  b.sourceSet->LoadFromIni(with, "Unload");
  EXPECT_EQ(b.source->SelectedColumns.Items(), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(b.source->TestTable, "T1");  // the first chosen item
}

// With no SelectedItems key, SelectedTables is read and wins over Tables.
TEST(ItemSets, NToNItemListFallsBackToOlderKeys) {
  TIniFile ini;
  ini.SetText("[Unload]\r\nSelectedTables=A,B\r\nTables=C\r\n");
  NToN s{};
  s.map.LoadFromIni(ini, "Unload");
  EXPECT_EQ(s.map.SourceColumnOptions().GetSourceNames().Items(), (std::vector<std::string>{"A", "B"}));
}

// N-to-1 sends every source item to one destination. Each ConfigOne marks the destination as a set
// member and flags whether the item is the first or the last.
TEST(ItemSets, NTo1MarksFirstAndLastItems) {
  auto choice = std::make_unique<TListChoice>();
  choice->Items = TStringList{"S1", "S2", "S3"};
  auto source = std::make_unique<TTestSourceOptions>();
  TTestSourceOptions* src = source.get();
  TNItemSourceSetOptions sourceSet("Table", "SetTypeNTo1", std::move(source), std::move(choice));
  T1ItemDestSetOptions destSet("Txt", std::make_unique<TTestDestOptions>());
  TNTo1ItemMapOptions map;
  map.SetSourceSet(&sourceSet);
  map.SetDestSet(&destSet);
  EXPECT_EQ(map.ItemCount(), 3);
  struct Step {
    int index;
    bool first, last;
    const char* table;
  } steps[] = {{0, true, false, "S1"}, {1, false, false, "S2"}, {2, false, true, "S3"}};
  for (const auto& st : steps) {
    // Set before each step, so any change made by ConfigOne would show in the check below.
    src->SelectedColumns = TStringList{"2", "0"};
    map.ConfigOne(st.index);
    TDestOptions* d = destSet.DestOptions();
    EXPECT_TRUE(d->IsSetMember);
    EXPECT_EQ(d->IsFirstItem, st.first) << st.index;
    EXPECT_EQ(d->IsLastItem, st.last) << st.index;
    EXPECT_EQ(src->TestTable, st.table);
    // Similar tables keep the same column selection.
    EXPECT_EQ(src->SelectedColumns.Items(), (std::vector<std::string>{"2", "0"}));
  }
  // The set's description comes from the choice ("dbo"), not from the source.
  EXPECT_EQ(sourceSet.GetDescription(), "dbo");
}

// A one-to-one set holds one item. Equals compares the options inside, so one changed flag makes
// the sets unequal. Comparing maps of different shapes throws EInvalidCast instead of returning
// false.
TEST(ItemSets, OneToOneDescriptionsAndEquality) {
  T1ItemSourceSetOptions a("Table", std::make_unique<TTestSourceOptions>());
  T1ItemSourceSetOptions b("Table", std::make_unique<TTestSourceOptions>());
  EXPECT_EQ(a.ItemCount(), 1);
  EXPECT_EQ(a.GetDescription(), "DB: memory, Table: T1");
  EXPECT_TRUE(a.Equals(b));
  b.SourceOptions()->MapColumns = true;
  EXPECT_FALSE(a.Equals(b));
  T1To1ItemMapOptions m1, m2;
  EXPECT_TRUE(m1.Equals(m2));
  TNTo1ItemMapOptions other;
  EXPECT_THROW(m1.Equals(other), EInvalidCast);
}

}  // namespace
}  // namespace rowspill
