// The table source against the sample server through the real driver:
// structure and sample reads, the select statement, the stored by-name
// column selection and its life after loading.
#include <gtest/gtest.h>

#include "ShopServer.h"
#include "base/Errors.h"
#include "base/IniFile.h"
#include "source/DBConnection.h"
#include "source/DBReader.h"
#include "services/Log.h"
#include "source/TableSourceOptions.h"

namespace rowspill::test {
namespace {

class TableSource : public ShopServerTest {
 protected:
  // Sets the schema before the table. A source made here has read no keys, unlike one from Load.
  std::unique_ptr<TTableSourceOptions> NewSource(const std::string& table, const std::string& schema = "dbo") {
    auto s = std::make_unique<TTableSourceOptions>(factory_.get());
    s->SetSchema(schema);
    s->SetTableName(table);
    return s;
  }

  // The text must carry its own section header; section chooses which one is read, which lets
  // tests try other section names.
  std::unique_ptr<TTableSourceOptions> Load(const std::string& text, const std::string& section = "Unload") {
    auto s = std::make_unique<TTableSourceOptions>(factory_.get());
    TIniFile ini;
    ini.SetText(text);
    s->LoadFromIni(ini, section);
    return s;
  }

  // Every row the export would read, values joined by "|".
  static std::vector<std::string> ReadAll(TTableSourceOptions& s) {
    // Joins Value(i) over every field for each row until HasNext is false. The reader is closed
    // afterwards, so a second call can open it again.
    TDataReader& r = *s.DataReader();
    r.Open();
    std::vector<std::string> rows;
    for (; r.HasNext(); r.Next()) {
      std::string line;
      for (int i = 0; i < r.FieldCount(); ++i) line += (i ? "|" : "") + std::string(r.Value(i));
      rows.push_back(line);
    }
    r.Close();
    return rows;
  }
};

TEST_F(TableSource, PreparesStructureSampleAndSelectOfEveryColumn) {
  auto s = NewSource("Orders");
  // With no column selection, every origin column is exported in table order, and each is
  // bracket-quoted in the select.
  s->PrepareConvert();
  EXPECT_EQ(s->OriginColumns.Items(),
            (std::vector<std::string>{"ID", "Name", "Amount", "Placed", "Ship To", "Odd, \"Col\""}));
  EXPECT_EQ(s->SampleRows.size(), 3u);
  EXPECT_EQ(s->GetSelectSql(), "select [ID],[Name],[Amount],[Placed],[Ship To],[Odd, \"Col\"] from [dbo].[Orders]");
  EXPECT_EQ(s->DBReader().SQL, s->GetSelectSql());
  EXPECT_EQ(s->DBReader().SourceType, "Table");
  // With no column selection, the data reader handed out is the raw reader itself.
  EXPECT_EQ(s->DataReader(), s->RawReader());

  const TTableStruct& ts = s->TableStruct();
  EXPECT_EQ(ts.Schema, "dbo");
  EXPECT_EQ(ts.Table, "Orders");
  EXPECT_EQ(ts.ColumnNames, s->OriginColumns);
  EXPECT_EQ(ts.FieldNames, s->OriginColumns);
  // Declared types come from the server's dictionary: decimal(10,2) maps to ftBCD and datetime to
  // ftDateTime.
  EXPECT_EQ(ts.FieldDBTypes().Values("Amount"), "decimal(10,2)");
  EXPECT_EQ(ts.FieldDBTypes().Values("Name"), "nvarchar(50)");
  EXPECT_EQ(ts.FieldTypes.Get("ID"), ftInteger);
  EXPECT_EQ(ts.FieldTypes.Get("Amount"), ftBCD);
  EXPECT_EQ(ts.FieldTypes.Get("Placed"), ftDateTime);
  EXPECT_EQ(ts.DBType(), "MsSql");

  const auto rows = ReadAll(*s);
  ASSERT_EQ(rows.size(), 3u);
  // Values arrive as text: Amount keeps both decimals, and Placed reads as year-month-day
  // hours:minutes:seconds.
  EXPECT_EQ(rows[0], "1|Ann|12.50|2024-05-01 13:45:00|Oslo|a");
}

TEST_F(TableSource, DescriptionShortNameAndInfo) {
  // Blanks around the table name are trimmed, so the description and short name show Customers.
  auto s = NewSource(" Customers ");
  s->PrepareConvert();
  // Description form: "DB: user@server:port:database, Table: schema.table". With an empty schema
  // only the table name follows.
  const std::string db = "tester@127.0.0.1:" + std::to_string(Server().Port()) + ":Shop";
  EXPECT_EQ(s->GetDescription(), "DB: " + db + ", Table: dbo.Customers");
  EXPECT_EQ(s->GetShortName(), "Customers");
  EXPECT_EQ(s->GetInfo(),
            "DataConvertModel class TTableSourceOptions\r\nSource:DB: " + db +
                ", Table: dbo.Customers\r\nSource Field Type:\r\nID=ftInteger\r\nName=ftWideString\r\n"
                "Source Field DB Type:\r\nID=int\r\nName=nvarchar(50)");
  s->SetSchema("");
  EXPECT_EQ(s->GetDescription(), "DB: " + db + ", Table: Customers");
}

TEST_F(TableSource, DeclaredTypesAreAskedOnceAndOnlyWhenRead) {
  // The dictionary query logs its step when it runs: the log shows when
  // (and how often) the server was asked.
  TMemoryLogAppender steps;
  // Info level, so the dictionary step lines reach this appender.
  steps.Threshold = TLogLevel::Info;
  GlobalLog().AddAppender(&steps);
  // Counts the log lines that name the dictionary step for the given schema.table.
  auto asked = [&](const std::string& table) {
    int n = 0;
    for (const std::string& line : steps.Lines) n += line.find("FillStruct, GetFieldDBTypes: " + table) != std::string::npos;
    return n;
  };
  auto s = NewSource("Orders");
  s->PrepareConvert();
  // PrepareConvert alone must not run the declared-type query. The first FieldDBTypes read runs
  // it, and the second read reuses the result, giving 0 and then 1.
  const int beforeRead = asked("dbo.Orders");
  const TTableStruct& ts = s->TableStruct();
  const std::string amount = ts.FieldDBTypes().Values("Amount");
  const std::string placed = ts.FieldDBTypes().Values("Placed");
  const int afterReads = asked("dbo.Orders");
  // A new preparation asks again, for the table it then describes.
  s->SetTableName("Customers");
  s->PrepareConvert();
  const std::string customersName = s->TableStruct().FieldDBTypes().Values("Name");
  const bool customersAsked = asked("dbo.Customers") > 0;
  // The appender is a local, so it leaves the global log before the checks and before it is
  // destroyed.
  GlobalLog().RemoveAppender(&steps);
  EXPECT_EQ(beforeRead, 0);
  EXPECT_EQ(afterReads, 1);
  EXPECT_EQ(amount, "decimal(10,2)");
  EXPECT_EQ(placed, "datetime");
  EXPECT_TRUE(customersAsked);
  EXPECT_EQ(customersName, "nvarchar(50)");
}

TEST_F(TableSource, NamesAreQuotedByTheDialectWithClosingBracketDoubled) {
  auto s = NewSource("Odd]Name");
  // A closing bracket inside a name is doubled within the bracket quotes: Odd]Name becomes
  // [Odd]]Name].
  EXPECT_EQ(s->QuotedTableName(), "[dbo].[Odd]]Name]");
  s->PrepareConvert();
  EXPECT_EQ(s->GetSelectSql(), "select [K] from [dbo].[Odd]]Name]");
  EXPECT_EQ(ReadAll(*s), std::vector<std::string>{"42"});
  // A table's name comes from the catalogue: brackets in it are part of
  // the name (a table may be called "[Customers]").
  s->SetTableName("[Customers]");
  // Only closing brackets are doubled: [Customers] becomes [[Customers]]].
  EXPECT_EQ(s->QuotedTableName(), "[dbo].[[Customers]]]");
}

TEST_F(TableSource, ViewReadLikeATable) {
  auto s = NewSource("OrderNames");
  // Views are listed only while ShowViews is on.
  s->SchemaOptions().ShowViews = true;
  s->PrepareConvert();
  EXPECT_EQ(s->GetSelectSql(), "select [ID],[Name] from [dbo].[OrderNames]");
  EXPECT_EQ(ReadAll(*s), (std::vector<std::string>{"1|Ann", "2|Bob", "3|Cid"}));
}

TEST_F(TableSource, SelectedColumnsChooseAndOrderTheExport) {
  auto s = NewSource("Orders");
  // {4,0} gives Ship To and then ID. SourceColumnIndexes records the source position of each
  // output column, in output order.
  s->SelectedColumns = TStringList{"4", "0"};
  s->PrepareConvert();
  EXPECT_EQ(s->GetSelectSql(), "select [Ship To],[ID] from [dbo].[Orders]");
  EXPECT_EQ(s->TableStruct().ColumnNames, (TStringList{"Ship To", "ID"}));
  EXPECT_EQ(s->TableStruct().SourceColumnIndexes, (std::vector<int>{4, 0}));
  EXPECT_EQ(ReadAll(*s), (std::vector<std::string>{"Oslo|1", "Rome|2", "Lima|3"}));
}

TEST_F(TableSource, SessionKeysInOrderAndLoadedBack) {
  auto s = NewSource("Orders");
  s->MapColumns = true;
  s->PrepareConvert();
  // The columns are chosen after preparing, so on saving the origin columns turn each index into
  // its name.
  s->SelectedColumns = TStringList{"5", "4", "1"};
  TIniFile ini;
  s->SaveToIni(ini, "Unload");
  // Columns stores indexes one-based (5,4,1 becomes 6|5|2). SelectedFields stores the matching
  // names in the quoted form.
  EXPECT_EQ(ini.GetText(),
            "[Unload]\r\nColumns=6|5|2\r\nMapColumns=1\r\nSourceSchema=dbo\r\nShowViews=0\r\n"
            "SourceTable=Orders\r\nSelectedFields=\"Odd, \"\"Col\"\"\",\"Ship To\",Name\r\n");

  auto loaded = Load(ini.GetText());
  EXPECT_EQ(loaded->SelectedFields, (TStringList{"Odd, \"Col\"", "Ship To", "Name"}));
  EXPECT_EQ(loaded->SourceTable(), "Orders");
  EXPECT_EQ(loaded->ItemName, "Orders");
  EXPECT_EQ(loaded->TableOptions().Schema, "dbo");
  EXPECT_TRUE(loaded->MapColumns);
  // Equals holds even though the loaded object carries SelectedFields and s does not.
  EXPECT_TRUE(loaded->Equals(*s));
  loaded->PrepareConvert();
  EXPECT_EQ(loaded->GetSelectSql(), "select [Odd, \"Col\"],[Ship To],[Name] from [dbo].[Orders]");
  EXPECT_EQ(ReadAll(*loaded)[0], "a|Oslo|Ann");
}

TEST_F(TableSource, StoredFieldsSelectExactlyThoseColumnsWhateverColumnsSays) {
  // Columns=1|5 would be ID and Ship To, but SelectedFields wins, and the selection is rebuilt
  // from those names as {1,0}.
  auto s = Load("[Unload]\r\nSourceSchema=dbo\r\nSourceTable=Orders\r\nColumns=1|5\r\nSelectedFields=Name,ID\r\n");
  s->PrepareConvert();
  EXPECT_EQ(s->GetSelectSql(), "select [Name],[ID] from [dbo].[Orders]");
  EXPECT_EQ(s->SelectedColumns, (TStringList{"1", "0"}));
  EXPECT_EQ(s->TableStruct().ColumnNames, (TStringList{"Name", "ID"}));
  EXPECT_EQ(s->TableStruct().SourceColumnIndexes, (std::vector<int>{1, 0}));
  EXPECT_EQ(ReadAll(*s), (std::vector<std::string>{"Ann|1", "Bob|2", "Cid|3"}));
}

TEST_F(TableSource, StoredFieldsReadOnlyFromUnloadSectionAndOlderKey) {
  const struct {
    const char* section;
    const char* key;
    bool used;
  } cases[] = {
      {"Unload", "SelectedFields", true}, {"UNLOAD", "SelectedFields", true},
      {"Convert", "SelectedFields", false}, {"Unload", "UnloadFields", true},
  };
  for (const auto& c : cases) {
    auto s = Load(std::string("[") + c.section + "]\r\nSourceTable=Orders\r\n" + c.key + "=\"Ship To\", ID\r\n",
                  c.section);
    s->PrepareConvert();
    EXPECT_EQ(s->TableStruct().ColumnNames.Count(), c.used ? 2 : 6) << c.section << " " << c.key;
  }
}

TEST_F(TableSource, LaterColumnChoiceReplacesStoredFields) {
  auto s = Load("[Unload]\r\nSourceTable=Orders\r\nSelectedFields=Name,ID\r\n");
  // Refresh turns the stored names into column indexes ({1,0} for Name, ID).
  s->Refresh();  // as the set does after loading: the column map sees the stored choice
  EXPECT_EQ(s->SelectedColumns, (TStringList{"1", "0"}));
  // After a later choice, preparing drops the stored names, so they no longer override the columns
  // picked now.
  s->SelectedColumns = TStringList{"2"};  // the user picks Amount only
  s->PrepareConvert();
  // No schema key in the file: the name stands alone and the server's
  // default schema applies.
  EXPECT_EQ(s->GetSelectSql(), "select [Amount] from [Orders]");
  EXPECT_TRUE(s->SelectedFields.Empty());
}

TEST_F(TableSource, ClearedFieldsAndColumnsExportEveryColumnOfEachTable) {
  // No "Columns": nothing but the stored names says which columns to take.
  auto s = Load("[Unload]\r\nSourceTable=Orders\r\nSelectedFields=Name,ID\r\n");
  // What an all-tables run without column mapping does for each table.
  s->SetTableName("Customers");
  // ClearColumnSelection is called through the base type, and it must clear the stored names as
  // well as the indexes.
  TSourceOptions& base = *s;
  base.ClearColumnSelection();
  EXPECT_TRUE(s->SelectedFields.Empty());
  s->PrepareConvert();
  EXPECT_EQ(s->GetSelectSql(), "select [ID],[Name] from [Customers]");
  EXPECT_EQ(ReadAll(*s), std::vector<std::string>{"7|Dora"});
}

TEST_F(TableSource, StoredFieldMissingFromTableFailsThePreparation) {
  // Preparing resolves each stored name against the table. The first name it cannot find is put
  // into the EConvertError text.
  auto s = Load("[Unload]\r\nSourceTable=Orders\r\nSelectedFields=Name,Nope\r\n");
  try {
    s->PrepareConvert();
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "TTableSourceOptions.SelectedFields, Column not found: Nope");
  }
}

TEST_F(TableSource, SampleJudgedByEachOutputColumnsOwnSourceColumn) {
  // Name, Placed and Amount are output columns 0 to 2. Each is judged by its own source column, so
  // only Amount counts as numeric and only Placed gets a date format.
  auto s = Load("[Unload]\r\nSourceTable=Orders\r\nSelectedFields=Name,Placed,Amount\r\n");
  s->PrepareConvert();
  TTableStruct& ts = s->TableStruct();
  ts.ReadSourceSampleForToFile(s->SampleRows);
  EXPECT_EQ(ts.NumericColumns, TStringList{"Amount"});
  EXPECT_FALSE(ts.DateFormats.Values("Placed").empty());
  EXPECT_EQ(ts.DateFormats.Count(), 1);
}

TEST_F(TableSource, NonAsciiNamesQuotedStoredAndReadBack) {
  // Non-ASCII table and column names go through bracket quoting, the ini round trip and the read
  // unchanged.
  auto s = NewSource("Café", "intl");
  s->PrepareConvert();
  s->SelectedColumns = TStringList{"1", "0"};
  EXPECT_EQ(s->GetSelectSql(), "select [Größe],[Prix €] from [intl].[Café]");
  TIniFile ini;
  s->SaveToIni(ini, "Unload");
  // "Prix €" is quoted because of its blank; Größe has none and is written bare.
  EXPECT_EQ(ini.ReadString("Unload", "SelectedFields", ""), "Größe,\"Prix €\"");
  auto loaded = Load(ini.GetText());
  loaded->PrepareConvert();
  EXPECT_EQ(loaded->TableStruct().ColumnNames, (TStringList{"Größe", "Prix €"}));
  EXPECT_EQ(ReadAll(*loaded), std::vector<std::string>{"groß|5"});
}

TEST_F(TableSource, EqualsIgnoresStoredFieldsButNotTableOrColumns) {
  auto a = NewSource("Orders");
  auto b = NewSource("Orders");
  // SelectedFields is not part of the comparison, but SelectedColumns and the table are.
  b->SelectedFields = TStringList{"ID"};
  EXPECT_TRUE(a->Equals(*b));
  b->SelectedColumns = TStringList{"0"};
  EXPECT_FALSE(a->Equals(*b));
  auto c = NewSource("Customers");
  EXPECT_FALSE(a->Equals(*c));
}

TEST_F(TableSource, FactoriesComeFromTheApplicationStoresByDefault) {
  // The default constructor takes both factories from the global stores. Restore sets them back to
  // null when the test ends, even if an assertion leaves early.
  TDBConvertObjectFactory convertFactory;
  convertFactory.SetConnection(&factory_->GetConnection());
  UDBGlobalStore::SourceDBObjectFactory = factory_.get();
  UDBConvertGlobalStore::SourceDBConvertObjectFactory = &convertFactory;
  struct Restore {
    ~Restore() {
      UDBGlobalStore::SourceDBObjectFactory = nullptr;
      UDBConvertGlobalStore::SourceDBConvertObjectFactory = nullptr;
    }
  } restore;
  TTableSourceOptions s;
  EXPECT_EQ(s.SourceSchema(), "dbo");
  EXPECT_EQ(s.SchemaOptions().Tables().Count(), 3);
  s.SetTableName("Customers");
  s.PrepareConvert();
  EXPECT_EQ(ReadAll(s), std::vector<std::string>{"7|Dora"});
}

TEST_F(TableSource, MissingTableFailsWithTheServersError) {
  // A table the server does not know makes preparation throw the server's EDatabaseError.
  auto s = NewSource("NoSuchTable");
  EXPECT_THROW(s->PrepareConvert(), EDatabaseError);
}

}  // namespace
}  // namespace rowspill::test
