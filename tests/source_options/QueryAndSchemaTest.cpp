// The query source, the schema options and the schema choice against the
// sample server through the real driver.
#include <gtest/gtest.h>

#include "ShopServer.h"
#include "base/Errors.h"
#include "base/IniFile.h"
#include "source/DBConnection.h"
#include "source/DBReader.h"
#include "source/QuerySourceOptions.h"
#include "source/SchemaChoiceOptions.h"
#include "source/SourceSchemaOptions.h"
#include "source/TableSourceOptions.h"

namespace rowspill::test {
namespace {

// Wraps the key lines in an [Unload] header so they load from section "Unload".
TIniFile Ini(const std::string& body) {
  TIniFile ini;
  ini.SetText("[Unload]\r\n" + body);
  return ini;
}

using QuerySource = ShopServerTest;

// The loaded Sql keeps its final semicolon, with {<br>} turned into CRLF. PrepareConvert hands the
// reader the text without it and runs it to fill the origin columns, the sample rows (two, since
// ID < 3) and the field types.
TEST_F(QuerySource, RunsTextWithoutTrailingSemicolonAndDescribesResult) {
  TQuerySourceOptions q(factory_.get());
  q.LoadFromIni(Ini("Sql=select ID, Name{<br>}from Orders where ID < 3 order by ID;\r\n"), "Unload");
  EXPECT_EQ(q.Sql(), "select ID, Name\r\nfrom Orders where ID < 3 order by ID;");
  q.PrepareConvert();
  EXPECT_EQ(q.DBReader().SourceType, "Query");
  EXPECT_EQ(q.DBReader().SQL, "select ID, Name\r\nfrom Orders where ID < 3 order by ID");
  EXPECT_EQ(q.OriginColumns, (TStringList{"ID", "Name"}));
  EXPECT_EQ(q.SampleRows.size(), 2u);
  const TTableStruct& ts = q.TableStruct();
  EXPECT_EQ(ts.ColumnNames, (TStringList{"ID", "Name"}));
  EXPECT_EQ(ts.FieldTypes.Get("Name"), ftWideString);
  EXPECT_EQ(q.GetInfo(),
            "DataConvertModel class TQuerySourceOptions\r\nSource:" + q.Sql() +
                "\r\nSource Field Type:\r\nID=ftInteger\r\nName=ftWideString");

  // The data reader is opened before HasNext and Value and closed after the loop; column 1 is
  // Name.
  TDataReader& r = *q.DataReader();
  r.Open();
  std::vector<std::string> names;
  for (; r.HasNext(); r.Next()) names.emplace_back(r.Value(1));
  r.Close();
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
}

TEST_F(QuerySource, ReorderedSelectionKeepsNamesWithTheirValues) {
  TQuerySourceOptions q(factory_.get());
  q.QueryOptions().Sql = "select ID, Name from Orders order by ID";
  // The indexes are zero-based origin positions, so {1,0} puts Name first both in the structure
  // and in each reader row.
  q.SelectedColumns = TStringList{"1", "0"};
  q.PrepareConvert();
  EXPECT_EQ(q.TableStruct().ColumnNames, (TStringList{"Name", "ID"}));
  TDataReader& r = *q.DataReader();
  r.Open();
  ASSERT_TRUE(r.HasNext());
  EXPECT_EQ(r.FieldName(0), "Name");
  EXPECT_EQ(r.Value(0), "Ann");
  r.Close();
}

TEST_F(QuerySource, TextThatDoesNotRunFailsBeforeAnyRow) {
  TQuerySourceOptions q(factory_.get());
  q.QueryOptions().Sql = "select Nope from NoSuchTable";
  // A query the server rejects makes PrepareConvert itself throw EDatabaseError, before any reader
  // opens.
  EXPECT_THROW(q.PrepareConvert(), EDatabaseError);
}

using SchemaOptions = ShopServerTest;

TEST_F(SchemaOptions, NewObjectTakesDefaultSchemaAndListsItsTables) {
  // Without loading, the object takes the connection's default schema dbo and lists its three
  // tables. The view OrderNames is left out while ShowViews is off.
  TSourceSchemaOptions o(factory_.get());
  EXPECT_EQ(o.SourceSchema, "dbo");
  EXPECT_GE(o.Tables().IndexOf("Orders"), 0);
  EXPECT_GE(o.Tables().IndexOf("Customers"), 0);
  EXPECT_EQ(o.Tables().IndexOf("OrderNames"), -1);
  EXPECT_EQ(o.Tables().Count(), 3);
}

TEST_F(SchemaOptions, ViewsFollowTablesAndOlderSchemaKeyIsRead) {
  TSourceSchemaOptions o(factory_.get());
  // With ShowViews=1 the view is listed after the three tables, at index 3.
  o.LoadFromIni(Ini("SourceSchema=dbo\r\nShowViews=1\r\n"), "Unload");
  ASSERT_EQ(o.Tables().Count(), 4);
  EXPECT_EQ(o.Tables()[3], "OrderNames");
  // Only the older Schema key is present: it sets the schema, and the missing ShowViews key resets
  // the flag to false, so sales' single table is listed.
  o.LoadFromIni(Ini("Schema=sales\r\n"), "Unload");
  EXPECT_EQ(o.SourceSchema, "sales");
  EXPECT_FALSE(o.ShowViews);
  EXPECT_EQ(o.Tables(), TStringList{"Regions"});

  TIniFile ini;
  o.SaveToIni(ini, "Unload");
  // Saving writes SourceSchema, not the older Schema key it read.
  EXPECT_EQ(ini.GetText(), "[Unload]\r\nSourceSchema=sales\r\nShowViews=0\r\n");
}

TEST_F(SchemaOptions, LoadingOnAClosedConnectionFails) {
  TSourceSchemaOptions o(factory_.get());
  // Disconnects the one connection that o and the next object share through the factory.
  factory_->GetConnection().Disconnect();
  // A new object waits for the connection instead of failing...
  TSourceSchemaOptions fresh(factory_.get());
  EXPECT_TRUE(fresh.Tables().Empty());
  // ...but loading needs the tables and says why it has none.
  EXPECT_THROW(o.LoadFromIni(Ini("SourceSchema=dbo\r\n"), "Unload"), EConvertError);
}

using SchemaChoice = ShopServerTest;

// The description is the schema name, and the destination name of Regions is the item itself.
TEST_F(SchemaChoice, ConfiguresTableSourceForEachItem) {
  TSchemaChoiceOptions choice(factory_.get());
  choice.LoadFromIni(Ini("SourceSchema=sales\r\nShowViews=0\r\nSelectedItems=Regions,\"Two Words\"\r\n"), "Unload");
  EXPECT_EQ(choice.ItemCount(), 2);
  EXPECT_EQ(choice.GetFirstItem(), "Regions");
  EXPECT_EQ(choice.IndexOfItem("Two Words"), 1);
  EXPECT_EQ(choice.IndexOfItem("Absent"), -1);
  EXPECT_EQ(choice.GetDescription(), "sales");
  EXPECT_EQ(choice.GetDestItemName("Regions"), "Regions");

  TTableSourceOptions source(factory_.get());
  // ConfigItem puts the schema into both the source and its table options, and makes item 0 the
  // table and item name. Index 2 of two items throws EConvertError, and a source that is not a
  // table source throws EInvalidCast.
  choice.ConfigItem(source, 0);
  EXPECT_EQ(source.SourceSchema(), "sales");
  EXPECT_EQ(source.TableOptions().Schema, "sales");
  EXPECT_EQ(source.SourceTable(), "Regions");
  EXPECT_EQ(source.ItemName, "Regions");
  source.PrepareConvert();
  EXPECT_EQ(source.GetSelectSql(), "select [Code],[Title] from [sales].[Regions]");
  EXPECT_THROW(choice.ConfigItem(source, 2), EConvertError);

  TQuerySourceOptions query(factory_.get());
  EXPECT_THROW(choice.ConfigItem(query, 0), EInvalidCast);
}

TEST_F(SchemaChoice, KeysRoundTripAndDescriptionFallsBackToDatabase) {
  TSchemaChoiceOptions a(factory_.get()), b(factory_.get());
  // With an empty schema the description falls back to the connection's database name, Shop.
  a.SchemaOptions().SourceSchema = "";
  a.SelectedItems() = TStringList{"Orders", "Customers"};
  EXPECT_EQ(a.GetDescription(), "Shop");
  TIniFile ini;
  a.SaveToIni(ini, "Unload");
  EXPECT_EQ(ini.GetText(), "[Unload]\r\nSourceSchema=\r\nShowViews=0\r\nSelectedItems=Orders,Customers\r\n");
  b.LoadFromIni(ini, "Unload");
  EXPECT_TRUE(a.Equals(b));
  // Dropping one selected item is enough for Equals to fail.
  b.SelectedItems().Delete(1);
  EXPECT_FALSE(a.Equals(b));
}

}  // namespace
}  // namespace rowspill::test
