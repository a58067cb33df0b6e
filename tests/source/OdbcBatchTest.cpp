// The batch walker of the query window over the real client stack: every
// result of a batch in order, affected counts, the server's messages with
// their number and line, and the driver's cancel from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DBFixture.h"
#include "base/Errors.h"
#include "odbc/OdbcBatch.h"

namespace rowspill::test {
namespace {

using TStep = odbc::TOdbcBatch::TStep;

// Every test starts from two Items rows: one filled in every column, and one that is NULL
// everywhere but the key, which the Nulls check relies on.
class OdbcBatchTest : public DBFixture {
 protected:
  void SetUp() override {
    StartWith(
        "CREATE TABLE Items(ID int PRIMARY KEY, Name nvarchar(20), Price decimal(10,2), Seen datetime, Raw varbinary(4));"
        "INSERT INTO Items VALUES (1, 'Zoë', 2.5, '2024-05-01 13:45:00', X'00FF'), (2, NULL, NULL, NULL, NULL);");
  }
};

TEST_F(OdbcBatchTest, WalksEveryResultCountAndMessageInOrder) {
  odbc::TOdbcBatch batch(Connection.Odbc());
  batch.Execute("select ID, Name, Price, Seen, Raw from Items order by ID\n"
                "print 'half way'\n"
                "update Items set Name = Name where ID = 1\n"
                "select count(*) from Items");
  // The first NextResult positions on the first select's columns, and Fields and FetchRow then
  // refer to that result.
  ASSERT_EQ(batch.NextResult(), TStep::Columns);
  ASSERT_EQ(batch.Fields().size(), 5u);
  EXPECT_EQ(batch.Fields()[0].Name, "ID");
  odbc::TResultRow row;
  ASSERT_TRUE(batch.FetchRow(row));
  // Every value comes back as text: the decimal padded to its scale of 2, the varbinary as
  // uppercase hex with no prefix, and the datetime with no fraction because its fraction is zero.
  EXPECT_EQ(row.Values, (std::vector<std::string>{"1", "Zoë", "2.50", "2024-05-01 13:45:00", "00FF"}));
  ASSERT_TRUE(batch.FetchRow(row));
  // Nulls holds one char flag per column, so the key column is 0 and the four NULL columns are 1.
  EXPECT_EQ(row.Nulls, (std::vector<char>{0, 1, 1, 1, 1}));
  // A false FetchRow ends only the current result; the rest of the batch is still waiting for
  // NextResult.
  EXPECT_FALSE(batch.FetchRow(row));

  std::vector<std::string> seen;
  // TakeMessages is drained on every step before the step is handled, so the print's text is
  // recorded ahead of the update's count, whichever step carries it.
  for (TStep step = batch.NextResult(); step != TStep::Done; step = batch.NextResult()) {
    for (const auto& m : batch.TakeMessages()) seen.push_back("message " + m.Text);
    if (step == TStep::RowCount) seen.push_back("count " + std::to_string(batch.AffectedRows()));
    if (step == TStep::Columns) {
      // The unnamed count(*) column is reported under the name Column1.
      EXPECT_EQ(batch.Fields()[0].Name, "Column1");
      ASSERT_TRUE(batch.FetchRow(row));
      seen.push_back("rows " + row.Values[0]);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"message half way", "count 1", "rows 2"}));
  // Once Done is returned the batch is closed and the connection has no pending result, so the
  // connection can take another statement.
  EXPECT_FALSE(batch.Open());
  EXPECT_FALSE(Connection.Odbc().HasPendingResult());
}

TEST_F(OdbcBatchTest, ErrorsCarryNumberSeverityAndTheLineOfTheStatement) {
  odbc::TOdbcBatch batch(Connection.Odbc());
  batch.Execute("select 1\n\nselect * from Missing");
  ASSERT_EQ(batch.NextResult(), TStep::Columns);
  // The failing statement ends the batch with Done instead of throwing, and its error reaches the
  // caller only through TakeMessages.
  EXPECT_EQ(batch.NextResult(), TStep::Done);
  const auto messages = batch.TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].Error);
  EXPECT_EQ(messages[0].Number, 208);
  EXPECT_EQ(messages[0].Severity, 16);
  EXPECT_EQ(messages[0].Line, 3);
  EXPECT_EQ(messages[0].Text, "Invalid object name 'Missing'.");
}

TEST_F(OdbcBatchTest, CancelFromAnotherThreadStopsALongStatement) {
  odbc::TOdbcBatch batch(Connection.Odbc());
  std::thread canceller([&batch] {
    // The 500 ms delay lets Cancel arrive while the server is still working on the huge cross
    // join.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    batch.Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  // Far more row combinations than the test could wait for.
  batch.Execute("select count(*) from Items a, Items b, Items c, Items d, Items e, Items f, Items g, Items h, "
                "Items i, Items j, Items k, Items l, Items m, Items n, Items o, Items p, Items q, Items r, Items s, "
                "Items t, Items u, Items v, Items w, Items x, Items y, Items z, Items a2, Items b2, Items c2, Items d2, "
                "Items e2, Items f2, Items g2, Items h2, Items i2, Items j2");
  // Depending on when the cancel lands, NextResult may or may not reach the columns, so the row
  // check below only runs when it did.
  TStep step = batch.NextResult();
  canceller.join();
  odbc::TResultRow row;
  if (step == TStep::Columns) {
    EXPECT_FALSE(batch.FetchRow(row));
  }
  EXPECT_TRUE(batch.Cancelled());
  // The 20 second bound shows the statement was stopped rather than run to its end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Close after the cancel comes before the batch is reused; the next Execute checks that the
  // connection still answers.
  batch.Close();
  // The connection answers the next batch.
  batch.Execute("select Name from Items where ID = 1");
  ASSERT_EQ(batch.NextResult(), TStep::Columns);
  ASSERT_TRUE(batch.FetchRow(row));
  EXPECT_EQ(row.Values[0], "Zoë");
}

}  // namespace
}  // namespace rowspill::test
