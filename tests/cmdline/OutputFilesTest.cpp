// Output files under faults and hostile input, through the real program
// against the sample server: failed runs keep the last good file, write
// failures fail the item, special files are refused, names from tables stay
// unique and short enough, broken counts and lists in session files neither
// empty an export nor hang it, and an unusable log never stops a run.
#include <sys/stat.h>

#include <functional>
#include <set>

#include "cmdline/CmdLineFixture.h"

namespace rowspill::test {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Files left in a folder whose names end in `suffix`.
std::vector<std::string> FilesEndingIn(const fs::path& folder, const std::string& suffix) {
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(n);
  }
  return out;
}

class OutputFiles : public CmdLineRun {
 protected:
  fs::path Customers() { return work_ / "output/customers.csv"; }

  // Runs the customers session; returns the run log's text.
  std::string RunCustomers(const RunOptions& options = {}) {
    fs::path s = Session("customers.uld");
    fs::remove(work_ / "run.log");
    EXPECT_EQ(Run({"session=" + s.string(), "logfile=run.log"}, options), 0);
    return ReadText(work_ / "run.log");
  }
};

TEST_F(OutputFiles, FailedRunsLeaveTheLastGoodFileInPlace) {
  RunCustomers();
  const std::string good = ReadText(Customers());
  ExpectSameAsExpected(Customers(), "customers.csv");

  // Two failed runs in a row (the server drops the connection part-way).
  for (const char* rows : {"20", "10"}) {
    server_.Stop();
    server_.Start({"--drop-after-rows", rows});
    std::string log = RunCustomers();
    EXPECT_TRUE(Contains(log, "Convert Failed")) << log;
    EXPECT_EQ(ReadText(Customers()), good) << "after a drop at " << rows << " rows";
    EXPECT_FALSE(fs::exists(Customers().string() + ".bak")) << "the good file was moved aside";
    EXPECT_TRUE(FilesEndingIn(work_ / "output", ".partial").empty()) << "a partial file was left";
  }

  // A good run then keeps the earlier output as ".bak".
  server_.Stop();
  server_.Start();
  RunCustomers();
  EXPECT_EQ(ReadText(Customers()), good);
  EXPECT_EQ(ReadText(Customers().string() + ".bak"), good);
}

TEST_F(OutputFiles, WriteFailureFailsTheItemAndKeepsTheEarlierFile) {
  // About 300 KB of output, so the write buffer reaches the file several
  // times before the end.
  server_.ExecSqlite("Demo", "dbo",
                     "CREATE TABLE Big(ID int PRIMARY KEY, Txt nvarchar(120));"
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                     "INSERT INTO Big SELECT x, printf('%0100d', x) FROM c;");
  fs::path s = SessionAs("customers.uld", "big.uld",
                         {{"SourceTable=Customers", "SourceTable=Big"}, {"output/customers", "output/big"}});
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}), 0);
  const fs::path out = work_ / "output/big.csv";
  const std::string good = ReadText(out);
  ASSERT_GT(good.size(), 250000u) << ReadText(work_ / "run.log");

  RunOptions limited;
  limited.fileSizeLimit = 100000;
  ASSERT_EQ(Run({"session=" + s.string(), "logfile=run2.log"}, limited), 0);
  const std::string log = ReadText(work_ / "run2.log");
  EXPECT_TRUE(Contains(log, "Convert Failed")) << log;
  EXPECT_TRUE(Contains(log, "File too large")) << "the system's text is missing:\n" << log;
  EXPECT_FALSE(Contains(log, "Write Data Error")) << "counted as a refused record:\n" << log;
  EXPECT_EQ(ReadText(out), good);
  EXPECT_FALSE(fs::exists(out.string() + ".bak"));
  EXPECT_TRUE(FilesEndingIn(work_ / "output", ".partial").empty());
}

TEST_F(OutputFiles, SpecialFilesAtTheOutputPathAreRefusedAndLeftAlone) {
  fs::create_directories(work_ / "output");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, fs::file_type::fifo},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       fs::file_type::character},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Customers());
    fs::remove(Customers().string() + ".bak");
    c.make(Customers());
    RunOptions options;
    options.timeout = std::chrono::seconds(60);
    fs::path s = Session("customers.uld");
    ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}, options), 0) << "the run hung";
    std::string log = ReadText(work_ / "run.log");
    EXPECT_TRUE(Contains(log, "is not a regular file")) << log;
    EXPECT_TRUE(Contains(log, "Convert Failed")) << log;
    EXPECT_EQ(fs::status(Customers()).type(), c.type);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Customers().string() + ".bak")));
    fs::remove(work_ / "run.log");
  }
}

TEST_F(OutputFiles, SpecialFilesAmongTheProgramsOwnFilesDoNotHangTheRun) {
  struct Case {
    const char* what;
    fs::path fifo;
    std::string logFile;
  } cases[] = {
      {"log file", work_ / "fifo.log", "fifo.log"},
      {"config.ini", work_ / "home/data/Rowspill/config.ini", "run.log"},
      {"settings", work_ / "home/config/Brimvale/settings.ini", "run.log"},
      {"user folders", work_ / "home/config/user-dirs.dirs", "run.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_ / "output");
    fs::remove(work_ / "run.log");
    fs::create_directories(c.fifo.parent_path());
    fs::remove(c.fifo);
    ASSERT_EQ(mkfifo(c.fifo.c_str(), 0644), 0);
    RunOptions options;
    options.timeout = std::chrono::seconds(60);
    options.stderrFile = work_ / "stderr.txt";
    fs::path s = Session("customers.uld");
    ASSERT_EQ(Run({"session=" + s.string(), "logfile=" + c.logFile}, options), 0)
        << "the run hung:\n" << ReadText(options.stderrFile);
    ExpectSameAsExpected(Customers(), "customers.csv");
    EXPECT_EQ(fs::status(c.fifo).type(), fs::file_type::fifo);
    fs::remove(c.fifo);
  }
}

TEST_F(OutputFiles, UnwritableLogGoesToStandardErrorAndTheSessionRuns) {
  fs::create_directories(work_ / "a-folder.log");
  for (const char* logFile : {"missing-folder/run.log", "a-folder.log"}) {
    SCOPED_TRACE(logFile);
    fs::remove_all(work_ / "output");
    RunOptions options;
    options.stderrFile = work_ / "stderr.txt";
    fs::path s = Session("customers.uld");
    ASSERT_EQ(Run({"session=" + s.string(), std::string("logfile=") + logFile}, options), 0);
    ExpectSameAsExpected(Customers(), "customers.csv");
    std::string err = ReadText(options.stderrFile);
    EXPECT_TRUE(Contains(err, std::string("Cannot write the log file \"") + logFile + "\"")) << err;
    // The log lines themselves, with the run's result.
    EXPECT_TRUE(Contains(err, "[info]\t" + s.string())) << err;
    EXPECT_TRUE(Contains(err, "Total Convert Records: 30")) << err;
  }
}

TEST_F(OutputFiles, OutOfRangeRowCountsAreClampedNotZero) {
  struct Case {
    const char* key;
    const char* value;
    const char* records;  // what the run converts with the count clamped
  } cases[] = {
      {"LoadRows", "99999999999999999999", "30"},
      {"LoadRows", "2147483648", "30"},
      {"LoadRows", "1e10", "30"},
      // Skipping more rows than there are leaves none (read as 0, it would
      // export them all).
      {"SkipRows", "2147483648", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    fs::path s = SessionAs("customers.uld", "part.uld",
                           {{"LoadRowsType=All", "LoadRowsType=Part"},
                            {std::string("\n") + c.key + "=0", std::string("\n") + c.key + "=" + c.value}});
    fs::remove(work_ / "run.log");
    ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}), 0);
    std::string log = ReadText(work_ / "run.log");
    EXPECT_TRUE(Contains(log, std::string("[warn]\t") + c.key + "=" + c.value +
                                  " is larger than the largest row count; " + c.key + " is 2147483647."))
        << log;
    EXPECT_TRUE(Contains(log, std::string("Total Convert Records: ") + c.records + "\r\n")) << log;
  }
}

// Tables whose names give the same file name, or hold a date macro, or are
// too long for a file name, in one all-tables run.
TEST_F(OutputFiles, NamesFromTablesStayUniqueAndFitTheFileSystem) {
  std::string cjk;
  for (int i = 0; i < 84; ++i) cjk += "\xe8\xa1\xa8";  // 表
  const std::vector<std::string> tables = {
      "a_b", "a/b", "a:b", "Sales/2019", "Sales_2019", "#yyyy#", cjk, cjk.substr(0, 83 * 3), cjk + "x",
  };
  std::string sql;
  for (size_t i = 0; i < tables.size(); ++i)
    sql += "CREATE TABLE \"" + tables[i] + "\"(ID int); INSERT INTO \"" + tables[i] + "\" VALUES (" +
           std::to_string(i + 1) + ");";
  server_.ExecSqlite("Demo", "dbo", sql);
  std::string list;
  // Unquoted: a value that begins and ends with a quote loses both.
  for (const auto& t : tables) list += (list.empty() ? "" : ",") + t;
  fs::path s = SessionAs("all-tables.ula", "odd.ula",
                         {{"SelectedItems=.*", "SelectedItems=" + list}, {"output/all-tables", "output/odd"}});

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove(work_ / "run.log");
    ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}), 0);
    std::string log = ReadText(work_ / "run.log");
    EXPECT_FALSE(Contains(log, "Convert Failed")) << log;
    EXPECT_TRUE(Contains(log, "Succeeded " + std::to_string(tables.size()) + " tables")) << log;
    EXPECT_TRUE(Contains(log, "is already used in this run")) << log;

    // One file per table, each with its own row.
    std::set<std::string> ids;
    std::vector<std::string> files = FilesEndingIn(work_ / "output/odd", ".csv");
    EXPECT_EQ(files.size(), tables.size());
    for (const auto& f : files) {
      EXPECT_LE(f.size() + 4, 255u) << f;
      std::string text = ReadText(work_ / "output/odd" / f);
      ids.insert(text.substr(text.find("\r\n") + 2));
    }
    EXPECT_EQ(ids.size(), tables.size());
    EXPECT_TRUE(fs::exists(work_ / "output/odd/#yyyy#.csv")) << "a date macro was expanded in a table name";
    EXPECT_TRUE(fs::exists(work_ / "output/odd/a_b.csv"));
    EXPECT_TRUE(fs::exists(work_ / "output/odd/a_b_2.csv"));
    EXPECT_TRUE(fs::exists(work_ / "output/odd/a_b_3.csv"));
  }
  EXPECT_EQ(FilesEndingIn(work_ / "output/odd", ".csv.bak").size(), tables.size());
}

// A NUL in a table list of an all-tables session once looped forever.
TEST_F(OutputFiles, NulInATableListEndsTheRun) {
  for (const char* key : {"SelectedItems", "SelectedTables", "Tables"}) {
    SCOPED_TRACE(key);
    fs::path s = SessionAs("all-tables.ula", "nul.ula",
                           {{"SelectedItems=.*", std::string(key) + "=Customers,Prod\x01ucts"}});
    std::string text = ReadText(s);
    text[text.find('\x01')] = '\0';
    WriteFileBytes(s.string(), text);
    RunOptions options;
    options.timeout = std::chrono::seconds(60);
    fs::remove(work_ / "run.log");
    ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}, options), 0) << "the run hung";
    ExpectSameAsExpected(work_ / "output/all-tables/Customers.csv", "all-tables/Customers.csv");
  }
}

}  // namespace
}  // namespace rowspill::test

namespace rowspill::test {
namespace {

// Output names ending in .gz or .zst are written compressed; the real
// decompressors give back exactly the plain export, and the earlier file
// becomes ".bak" under the compressed name.
TEST_F(OutputFiles, CompressedOutputsByExtension) {
  struct {
    const char* name;
    const char* decompressor;
  } const cases[] = {{"customers.csv.gz", "gzip"}, {"customers.csv.zst", "zstd"}, {"CUSTOMERS.CSV.GZ", "gzip"}};
  const std::string expected =
      ReadText(fs::path(ROWSPILL_SOURCE_DIR) / "tests/cmdline/expected/customers.csv");
  for (const auto& c : cases) {
    if (std::system((std::string("command -v ") + c.decompressor + " >/dev/null 2>&1").c_str()) != 0) {
      ADD_FAILURE() << c.decompressor << " is not installed";
      continue;
    }
    const std::string out = std::string("output/") + c.name;
    fs::path s = SessionAs("customers.uld", "packed.uld", {{"DestFile=output/customers.csv", "DestFile=" + out}});
    for (int run = 0; run < 2; ++run) ASSERT_EQ(Run({"session=" + s.string(), "logfile=run.log"}), 0) << c.name;
    for (const std::string& file : {out, out + ".bak"}) {
      ASSERT_TRUE(fs::exists(work_ / file)) << file << "\n" << ReadText(work_ / "run.log");
      const std::string command = std::string(c.decompressor) + " -dc '" + (work_ / file).string() + "' > '" +
                                  (work_ / "plain.csv").string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      EXPECT_EQ(ReadText(work_ / "plain.csv"), expected) << file;
    }
    EXPECT_TRUE(FilesEndingIn(work_ / "output", ".partial").empty());
  }
}

}  // namespace
}  // namespace rowspill::test
