// Loading hostile session files through the session object factory, logged
// on to the sample server, as a headless run loads them: each boundary
// input (many found by fuzzing the loading path) either loads with the
// stated values or is refused with a message; none hangs or crashes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/OutfeedSessionObjectFactory.h"
#include "model/ClassRegistry.h"
#include "model/ConvertRowsSelectOptions.h"
#include "model/ConvertSession.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using namespace std::string_literals;

// One sample server, one pair of factories and one logon serve every test in the suite; they are
// static because SetUpTestSuite is static. Each test gets its own TempDir and session factory.
class SessionFileBoundaries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterClasses();
    server_ = new test::SampleServer();
    // dbo.Customers and dbo.Products each hold one row, so the table-set sessions below have two
    // tables to find.
    server_->ExecSqlite("Demo", "dbo",
                        "CREATE TABLE Customers(ID int, Name nvarchar(20)); INSERT INTO Customers VALUES (1, 'a');"
                        "CREATE TABLE Products(ID int); INSERT INTO Products VALUES (2);");
    server_->Start();
    db_ = new TDBObjectFactory("MsSql");
    convert_ = new TDBConvertObjectFactory();
    // The convert factory holds a pointer to the database factory's connection.
    convert_->SetConnection(&db_->GetConnection());
    UDBGlobalStore::SourceDBObjectFactory = db_;
    UDBConvertGlobalStore::SourceDBConvertObjectFactory = convert_;
    ASSERT_TRUE(db_->GetLogon().LogonByCmdLine(
        TStringList{"server=127.0.0.1", "port=" + std::to_string(server_->Port()), "database=Demo",
                    "username=" + std::string(test::SampleServer::kUser),
                    "password=" + std::string(test::SampleServer::kPassword), "auth=server"}));
  }
  static void TearDownTestSuite() {
    db_->GetLogon().Logoff();
    UDBGlobalStore::SourceDBObjectFactory = nullptr;
    UDBConvertGlobalStore::SourceDBConvertObjectFactory = nullptr;
    // convert_ is deleted before db_, because it points at db_'s connection.
    delete convert_;
    delete db_;
    delete server_;
  }

  // Loads `text` as a session file named `name`; returns the error message,
  // or empty text when it loaded (then `check` looks at the session).
  std::string Load(const std::string& name, const std::string& text,
                   const std::function<void(TConvertSession&)>& check) {
    const std::string file = dir_.File(name);
    test::WriteFileBytes(file, text);
    // Any exception from the first load, the check, the save or the second load becomes the
    // returned message.
    try {
      std::unique_ptr<TConvertSession> session = factory_.NewSession(file);
      (void)session->ItemCount();
      // ItemCount is called once even without a check, so loading has to get that far.
      if (check) check(*session);
      // What was loaded saves and loads again.
      session->SaveModels(dir_.File("again-" + name));
      // The file saved from the loaded session has to load again as well, so a value that loads
      // but cannot be saved back counts as a failure.
      factory_.NewSession(dir_.File("again-" + name));
    } catch (const std::exception& e) {
      return e.what();
    }
    return std::string();
  }

  static test::SampleServer* server_;
  static TDBObjectFactory* db_;
  static TDBConvertObjectFactory* convert_;
  test::TempDir dir_;
  TOutfeedSessionObjectFactory factory_;
};

test::SampleServer* SessionFileBoundaries::server_ = nullptr;
TDBObjectFactory* SessionFileBoundaries::db_ = nullptr;
TDBConvertObjectFactory* SessionFileBoundaries::convert_ = nullptr;

// A complete single-table session to Csv; tests append their own lines after it.
const std::string kTableSession =
    "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=Csv\r\nSourceSchema=dbo\r\n"
    "SourceTable=Customers\r\nDestFile=out.csv\r\nFileType=csv\r\n";
// A table-set session with no table list; each case adds its own list line.
const std::string kAllTables =
    "[Unload]\r\nConvertType=TableSetToSelectFileSet\r\nSourceType=TableSet\r\nDestType=CsvSet\r\n"
    "SourceSchema=dbo\r\nDestFolder=out\r\nFileType=csv\r\n";

// A file without a destination type cannot be made into a session.
const char* const kNoDestType = "GetDestTypeClass Result Empty Error";

int LoadRowsOf(TConvertSession& s) { return s.RowsSelect().LoadRows; }
int SkipRowsOf(TConvertSession& s) { return s.RowsSelect().SkipRows; }

// The "s" suffix keeps embedded NULs inside the std::string. For example, "Customers,Prod\0ucts"
// is expected to give 3 items. ",,," gives 4, so empty pieces between commas count, while a value
// made only of NULs or other control characters gives none.
TEST_F(SessionFileBoundaries, TableListsEndAndSplitAtEveryControlCharacter) {
  struct Case {
    std::string line;
    int items;
  } cases[] = {
      {"SelectedItems=Customers,Prod\0ucts"s, 3},
      {"SelectedTables=Customers\0"s, 1},
      {"Tables=\0\0\0"s, 0},
      {"SelectedItems=\"Customers\0\",Products"s, 2},
      {"SelectedItems=\"Customers"s, 1},
      {"SelectedItems=,,,"s, 4},
      {"SelectedItems=\x01\x02\x03"s, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // -1 stays if the check never ran.
    int items = -1;
    std::string error = Load("t.ula", kAllTables + c.line + "\r\n", [&](TConvertSession& s) { items = s.ItemCount(); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(items, c.items);
  }
}

// The expected values show the rules. Counts above int range clamp to 2147483647, and 1E400 clamps
// as well. Negative values and non-numbers give 0. 12.7 drops its fraction to 12. "0x10" and "$20"
// are read as hexadecimal, 16 and 32. "1e9" gives 1000000000.
TEST_F(SessionFileBoundaries, RowCountsOutOfRangeAreClampedNotZero) {
  struct Case {
    std::string lines;
    int loadRows;
    int skipRows;
  } cases[] = {
      {"LoadRows=99999999999999999999\r\nSkipRows=5", 2147483647, 5},
      {"LoadRows=2147483648\r\nSkipRows=2147483648", 2147483647, 2147483647},
      {"LoadRows=1e9\r\nSkipRows=1E400", 1000000000, 2147483647},
      {"LoadRows=12.7\r\nSkipRows=+3", 12, 3},
      {"LoadRows=-1\r\nSkipRows=-99999999999999999999", 0, 0},
      {"LoadRows=abc\r\nSkipRows=nan", 0, 0},
      {"LoadRows=0x10\r\nSkipRows=$20", 16, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    int load = -7, skip = -7;
    // LoadRowsType=Part comes before the two count lines.
    std::string error = Load("r.uld", kTableSession + "LoadRowsType=Part\r\n" + c.lines + "\r\n",
                             [&](TConvertSession& s) {
                               load = LoadRowsOf(s);
                               skip = SkipRowsOf(s);
                             });
    EXPECT_EQ(error, "");
    EXPECT_EQ(load, c.loadRows);
    EXPECT_EQ(skip, c.skipRows);
  }
}

// A null error means the file must load. Otherwise the error is a text the message must contain.
TEST_F(SessionFileBoundaries, BrokenFilesAreRefusedOrLoadWithoutHanging) {
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    const char* error;  // a part of the message; nullptr: loads
  } cases[] = {
      {"empty file", "e.uld", "", kNoDestType},
      {"only a section", "s.uld", "[Unload]\r\n", kNoDestType},
      {"binary garbage", "g.uld", "\xff\xfe\x00[\x00\x01"s, kNoDestType},
      {"UTF-16 BOM with an odd byte", "u.uld", "\xff\xfe[\x00U\x00"s "\x00"s, kNoDestType},
      {"Fields entry with two pieces", "f.uld", kTableSession + "Fields=A#x\r\n",
       "TFileDestOptions.LoadFromFile, Parse Fields Error."},
      {"Fields of separators only", "f2.uld", kTableSession + "Fields=|||\r\n",
       "TFileDestOptions.LoadFromFile, Parse Fields Error."},
      {"very long value", "l.uld", kTableSession + "SelectedFields=" + std::string(400000, 'a') + "\r\n", nullptr},
      {"unknown convert type", "c.uld", "[Unload]\r\nConvertType=Nothing\r\n", ""},
      {"NUL in a section name", "n.uld", "[Un\0load]\r\nSourceTable=Customers\r\n"s, kNoDestType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = Load(c.name, c.text, nullptr);
    if (!c.error) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << "message: " << error;
      // find("") always succeeds, so an empty expected text also needs a non-empty message.
      if (!*c.error) {
        EXPECT_NE(error, "");
      }
    }
  }
}

}  // namespace
}  // namespace rowspill
