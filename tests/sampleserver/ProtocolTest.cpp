// Login, batches, result streams, RPC, attention and concurrency of the
// sample server, observed through unixODBC and the FreeTDS ODBC driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "OdbcClient.h"
#include "support/SampleServer.h"

namespace rowspill::test {
namespace {

// Each test gets its own fixture object and so a new SampleServer with freshly seeded tables. An
// update made by one test, such as the Qty change below, is never seen by another.
class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed runs before Start. It makes three orders, where ID 3 has a NULL Qty, and a Numbers
    // table holding 1..20000 built by a recursive CTE. The large results, the cancel and the slow
    // cross join below all read from Numbers.
    server_.ExecSqlite("Sales", "dbo",
                       "CREATE TABLE Orders(ID int PRIMARY KEY, Customer nvarchar(40), Qty int);"
                       "INSERT INTO Orders VALUES (1,'Zoë',5),(2,'Bob',7),(3,'Ann',NULL);"
                       "CREATE TABLE Numbers(N int);"
                       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 20000)"
                       " INSERT INTO Numbers SELECT x FROM c;");
    server_.Start();
  }
  SampleServer server_;
};

TEST_F(ProtocolTest, LoginWithDatabaseSelectsIt) {
  TOdbcConnection c(server_.OdbcConnectionString("Sales"));
  // Naming the database in the connection string makes it the current one, so the unqualified
  // Orders below resolves to Sales.
  EXPECT_EQ(c.Scalar("select db_name()"), "Sales");
  EXPECT_EQ(c.Scalar("select count(*) from Orders"), "3");
}

TEST_F(ProtocolTest, WrongPasswordGivesLoginFailed18456) {
  try {
    // The constructor is what throws, so FAIL is reached only if the login succeeds. The catch
    // checks both the native error number and the user named in the message.
    TOdbcConnection c(server_.OdbcConnectionString("Sales", SampleServer::kUser, "wrong"));
    FAIL() << "login succeeded";
  } catch (const TOdbcError& e) {
    EXPECT_EQ(e.Native, 18456);
    EXPECT_NE(std::string(e.what()).find("Login failed for user 'tester'."), std::string::npos) << e.what();
  }
}

TEST_F(ProtocolTest, UnknownDatabaseRefusesLogin) {
  // The temporary connection must fail during its constructor, because the server refuses a login
  // to a database it does not have.
  EXPECT_THROW(TOdbcConnection(server_.OdbcConnectionString("NoSuchDb")), TOdbcError);
}

TEST_F(ProtocolTest, SeveralStatementsGiveSeveralResultsAndCounts) {
  TOdbcConnection c(server_.OdbcConnectionString("Sales"));
  // No semicolon separates the update from the last select, yet three results come back. These are
  // two rows for IDs 1 and 2, a count of 2 with no columns, and then 'Ann' for ID 3.
  auto results = c.Execute(
      "select ID from Orders where ID < 3 order by ID; "
      "update Orders set Qty = Qty + 1 where ID <= 2 "
      "select Customer from Orders where ID = 3");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Rows.size(), 2u);
  EXPECT_TRUE(results[1].Columns.empty());
  EXPECT_EQ(results[1].RowCount, 2);
  ASSERT_EQ(results[2].Rows.size(), 1u);
  EXPECT_EQ(results[2].Rows[0][0], "Ann");
}

TEST_F(ProtocolTest, NoCountSuppressesRowCounts) {
  TOdbcConnection c(server_.OdbcConnectionString("Sales"));
  // With nocount on, any column-less result that does come back must carry RowCount -1. The loop
  // checks each one, and the final select still yields its one row.
  auto results = c.Execute("set nocount on; update Orders set Qty = 1 where ID = 1; select 1");
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back().Rows.size(), 1u);
  for (const auto& r : results) {
    if (r.Columns.empty()) {
      EXPECT_EQ(r.RowCount, -1);
    }
  }
}

TEST_F(ProtocolTest, PreparedStatementsWithParametersUseRpc) {
  TOdbcConnection c(server_.OdbcConnectionString("Sales"));
  // Both parameters are bound as text. The result has no ORDER BY, so the expected Zoë-then-Bob
  // order rests on the stored order of IDs 1 and 2.
  auto rows = c.QueryPrepared("select Customer from Orders where ID = ? or Customer = ?", {"2", "Zoë"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "Zoë");
  EXPECT_EQ(rows[1][0], "Bob");
  // The same handle is executed again.
  EXPECT_EQ(c.QueryPrepared("select count(*) from Orders where Qty > ?", {"5"}).at(0).at(0), "1");
  // Without a prepare step the driver sends sp_executesql.
  auto direct = c.QueryDirect("select ID from Orders where Customer = ? or ID = ?", {"Ann", "1"});
  // Ann is ID 3 and the other match is ID 1, so the two rows read "1" and then "3".
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[0][0], "1");
  EXPECT_EQ(direct[1][0], "3");
}

TEST_F(ProtocolTest, CancelMidResultKeepsConnectionUsable) {
  TOdbcConnection c(server_.OdbcConnectionString("Sales"));
  // Only 3 of the 20000 rows are fetched before the cancel. The Scalar that follows on the same
  // connection shows that the rest of the stream was discarded.
  auto rows = c.FetchSomeAndCancel("select N from Numbers order by N", 3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0], "3");
  EXPECT_EQ(c.Scalar("select count(*) from Orders"), "3");
}

TEST_F(ProtocolTest, TimeoutCancelsStatementBeforeItsFirstRow) {
  TOdbcConnection c(server_.OdbcConnectionString("Sales"));
  // The timeout is 1 second, and the 20-second bound shows the statement was stopped rather than
  // run to the end. The join covers 20000 × 20000 = 400 million pairs.
  const auto start = std::chrono::steady_clock::now();
  try {
    // Hundreds of millions of pairs: far longer than the timeout.
    c.Execute("select count(*) from Numbers a, Numbers b where a.N + b.N = 7", 1);
    FAIL() << "no timeout";
  } catch (const TOdbcError& e) {
    EXPECT_EQ(e.State, "HYT00") << e.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(c.Scalar("select count(*) from Orders"), "3");
}

TEST_F(ProtocolTest, LargeResultCrossesManyPackets) {
  // At 512 bytes per packet, the 20000 rows need many packets, and the last value must still be
  // "20000" at each size.
  for (const char* size : {"512", "4096", "32767"}) {
    TOdbcConnection c(server_.OdbcConnectionString("Sales") + ";PacketSize=" + size);
    auto rows = c.Query("select N from Numbers");
    ASSERT_EQ(rows.size(), 20000u) << size;
    EXPECT_EQ(rows.back()[0], "20000");
  }
}

TEST_F(ProtocolTest, ConcurrentConnectionsEachGetTheirRows) {
  // unixODBC's driver manager loads a driver library unsafely when several
  // threads connect first at the same moment ("Can't open lib"); the
  // product connects from one thread, so the test loads the driver once
  // before its threads start and keeps it loaded.
  TOdbcConnection warm(server_.OdbcConnectionString("Sales"));
  // good counts the threads whose five answers all matched. A thread that sees a wrong count
  // returns without incrementing it, so the final check fails without any message.
  std::atomic<int> good{0};
  std::mutex errorLock;
  std::string firstError;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // Thread t expects the count of N <= 1000*(t+1). Thread 2, for example, expects "3000", so
    // each thread can tell its own answers from another's.
    threads.emplace_back([&, t] {
      try {
        TOdbcConnection c(server_.OdbcConnectionString("Sales"));
        for (int i = 0; i < 5; ++i) {
          auto v = c.Scalar("select count(*) from Numbers where N <= " + std::to_string(1000 * (t + 1)));
          if (v != std::to_string(1000 * (t + 1))) return;
        }
        ++good;
      } catch (const std::exception& e) {
        // Only the first exception text is kept, under the lock, and it is printed if fewer than 6
        // threads succeed.
        std::lock_guard<std::mutex> lock(errorLock);
        if (firstError.empty()) firstError = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 6) << firstError;
}

TEST_F(ProtocolTest, ServerStopsCleanlyOnSigterm) {
  TOdbcConnection c(server_.OdbcConnectionString("Sales"));
  // Stop is called while a client connection is still open, and it must return 0.
  EXPECT_EQ(server_.Stop(), 0);
}

}  // namespace
}  // namespace rowspill::test
