// The bundled demo database builds with scripts/make-demo-data.sh and is
// served as declared.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OdbcClient.h"
#include "support/SampleServer.h"

namespace rowspill::test {
namespace {

TEST(DemoTest, DemoDatabaseBuildsAndServes) {
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 command not installed";
  SampleServer server;
  // The script writes into the server's data directory before Start, so database Demo exists when
  // the server comes up.
  const std::string command = std::string(ROWSPILL_SOURCE_DIR) + "/scripts/make-demo-data.sh '" + server.DataDir() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  server.Start();
  TOdbcConnection c(server.OdbcConnectionString("Demo"));
  struct TCount {
    const char* Table;
    const char* Rows;
  };
  for (const TCount& t : {TCount{"Customers", "30"}, TCount{"Products", "25"}, TCount{"Orders", "60"},
                          TCount{"Sales2023", "40"}, TCount{"Sales2024", "45"}, TCount{"OrderDetails", "60"}}) {
    // Counts go through a derived table with bracketed schema and table names. Each expected count
    // is text because Scalar returns a string cell.
    EXPECT_EQ(c.Scalar(std::string("select count(1) from (select * from [dbo].[") + t.Table + "]) a"), t.Rows) << t.Table;
  }
  EXPECT_EQ(c.Scalar("select Name from Customers where CustomerID = 10"), "山田 太郎");
  EXPECT_EQ(c.Scalar("select LineTotal from OrderDetails where OrderID = 1006"), "20.34");
  // The two similar tables have the same columns.
  const char* columns = "select COLUMN_NAME + ':' + DATA_TYPE from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = ";
  // Comparing the name:type lists of both tables checks names, types and their row order in one
  // step.
  EXPECT_EQ(c.Query(std::string(columns) + "'Sales2023'"), c.Query(std::string(columns) + "'Sales2024'"));
}

}  // namespace
}  // namespace rowspill::test
