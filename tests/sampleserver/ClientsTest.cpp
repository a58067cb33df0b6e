// Independent TDS clients read table Fidelity (clients/fidelity.sql: every
// type, NULLs, extremes and (max) values) from the sample server and get
// exactly the stored values: the FreeTDS tools (tsql, bsqldb, freebcp),
// pytds and tedious. A client that is not installed skips its test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

const std::string kClients = std::string(SAMPLESERVER_TEST_DIR) + "/clients";

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an exception.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Status holds the command's exit code. It is -1 when popen failed or the command did not exit
// normally, for example when killed by a signal.
struct TRun {
  int Status = -1;
  std::string Output;
};

TRun RunCommand(const std::string& command) {
  TRun r;
  // stderr is merged into the pipe, so Output also carries error text for the failure messages
  // below.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
  const int status = pclose(p);
  // pclose returns a wait status, not an exit code, so WEXITSTATUS is read only after WIFEXITED
  // confirms a normal exit.
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The shell's command -v exits 0 only when the name resolves. This works both for bare names and
// for absolute paths such as /usr/bin/python3.
bool HaveCommand(const std::string& name) { return RunCommand("command -v " + name).Status == 0; }

// Wraps a string in single quotes for the shell. The string itself must not contain a single
// quote.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

class ClientsTest : public ::testing::Test {
 protected:
  // One server serves all client tests. The login reader is added and Fid is filled from
  // fidelity.sql before Start. After Start, a freetds.conf is written with an entry named sample
  // that points at the server's port, with TDS 7.4 and UTF-8.
  static void SetUpTestSuite() {
    server_ = new SampleServer();
    server_->AddLogin("reader", "Read#1");
    server_->ExecSqlite("Fid", "dbo", ReadText(kClients + "/fidelity.sql"));
    server_->Start();
    dir_ = new TempDir();
    conf_ = dir_->File("freetds.conf");
    std::ofstream(conf_) << "[sample]\n\thost = 127.0.0.1\n\tport = " << server_->Port()
                         << "\n\ttds version = 7.4\n\tclient charset = UTF-8\n";
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
    server_ = nullptr;
    dir_ = nullptr;
  }
  // Environment prefix that points the FreeTDS tools at the generated conf file, so that -S sample
  // resolves to this server.
  static std::string Env() { return "FREETDSCONF=" + Quote(conf_) + " "; }
  // Positional arguments shared by the pytds and tedious scripts, in this order: host, port, user,
  // password (single-quoted for the shell) and database.
  static std::string Args() {
    return "127.0.0.1 " + std::to_string(server_->Port()) + " reader 'Read#1' Fid";
  }

  static SampleServer* server_;
  static TempDir* dir_;
  static std::string conf_;
};

SampleServer* ClientsTest::server_ = nullptr;
TempDir* ClientsTest::dir_ = nullptr;
std::string ClientsTest::conf_;

TEST_F(ClientsTest, Pytds) {
  // pytds comes with Debian's python3 (python3-tds); another python3 on the
  // PATH may lack it, so the system one is tried first.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (!HaveCommand(python)) continue;
    const TRun r = RunCommand(std::string(python) + " " + Quote(kClients + "/check_pytds.py") + " " + Args());
    // Exit status 77 from the script means pytds could not be imported, so the next interpreter is
    // tried. The first interpreter that has pytds decides the test.
    if (r.Status == 77) continue;
    EXPECT_EQ(r.Status, 0) << r.Output;
    return;
  }
  GTEST_SKIP() << "pytds (python3-tds) not installed";
}

TEST_F(ClientsTest, Tedious) {
  if (!HaveCommand("node")) GTEST_SKIP() << "node not installed";
  const TRun r = RunCommand("node " + Quote(kClients + "/check_tedious.js") + " " + Args());
  // Here too, status 77 means the script could not load the tedious package.
  if (r.Status == 77) GTEST_SKIP() << "tedious not installed: npm install --prefix tests/sampleserver/tedious";
  EXPECT_EQ(r.Status, 0) << r.Output;
}

TEST_F(ClientsTest, FreebcpQueryout) {
  if (!HaveCommand("freebcp")) GTEST_SKIP() << "freebcp (freetds-bin) not installed";
  const std::string out = dir_->File("fidelity.bcp");
  // The (max) columns are reduced to len or datalength plus an 8-character prefix, so the expected
  // text stays short. The table is fully qualified because freebcp gets no database option.
  const std::string query =
      "select id, c_bigint, c_int, c_smallint, c_tinyint, c_bit, c_dec, c_num, c_money, c_smallmoney, c_float,"
      " c_real, c_char, c_varchar, c_nchar, c_nvarchar, c_text, c_ntext, c_binary, c_varbinary, c_image, c_date,"
      " c_time, c_datetime, c_datetime2, c_smalldatetime, c_dto, c_guid, c_xml, len(c_varcharmax),"
      " len(c_nvarcharmax), datalength(c_varbinarymax), substring(c_nvarcharmax, 1, 8) from Fid.dbo.Fidelity order by id";
  // -c selects character format and -t '|' sets the field separator. Each row ends in a newline,
  // as the expected text shows.
  const TRun r = RunCommand(Env() + "freebcp " + Quote(query) + " queryout " + Quote(out) +
                            " -S sample -U reader -P 'Read#1' -c -t '|'");
  ASSERT_EQ(r.Status, 0) << r.Output;
  // freebcp's character format: NULL is empty, an empty string one NUL,
  // dates without their offset, floats with 17 digits.
  const std::string nul(1, '\0');
  // Row 1 holds ordinary values, row 2 is all NULL (empty fields after id), and row 3 holds the
  // extremes. In row 3, nul marks the empty strings.
  const std::string expected =
      "1|1234567890123|42|-7|9|0|12345.67|3.1416|19.9900|5.2500|0.125|2.5|abc  |café crème|Zö  |Ünïcødé ✓ 😀|"
      "old text|old ntext ✓|01020304|deadbeef|ff00|2024-02-29 00:00:00.000|1900-01-01 13:45:30.123|"
      "2024-05-01 13:45:30.997|2024-05-01 13:45:30.123|2024-05-01 13:45:00.000|2024-05-01 13:45:00.123|"
      "6F9619FF-8B86-D011-B42D-00C04FC964FF|<a>ü</a>|9|5|2|max ✓\n"
      "2||||||||||||||||||||||||||||||||\n"
      "3|9223372036854775807|-2147483648|-32768|255|1|-9999999999999.99|999999.9999|-922337203685.4775|"
      "-214748.3648|-1.5000000000000001e+300|-3.24999997e+38|abcde|x|wxyz|" + nul + "|" + nul + "|" + nul +
      "|ffffffff|" + nul + "|" + nul + "|1-01-01 00:00:00.000|1900-01-01 00:00:00.000|1753-01-01 00:00:00.000|"
      "9999-12-31 23:59:59.999|1900-01-01 00:00:00.000|1-01-01 00:00:00.000|00000000-0000-0000-0000-000000000000|" +
      nul + "|12005|14007|9000|wide ✓ 0\n";
  // The whole output file is compared byte for byte, so any single differing field fails the test.
  EXPECT_EQ(ReadText(out), expected);
}

TEST_F(ClientsTest, Bsqldb) {
  if (!HaveCommand("bsqldb")) GTEST_SKIP() << "bsqldb (freetds-bin) not installed";
  // db-lib cannot show the 7.3 date/time types, uniqueidentifier or (max)
  // types as text, and bsqldb overflows its buffer on floats near 1e300;
  // those columns are left to the other clients.
  const std::string sql = dir_->File("bsqldb.sql");
  // The query is written to a file because bsqldb reads its batch from the -i input file.
  std::ofstream(sql) << "select id, c_bigint, c_int, c_smallint, c_tinyint, c_bit, c_dec, c_num, c_money,"
                        " c_smallmoney, c_real, c_char, c_varchar, c_nchar, c_nvarchar, c_text, c_ntext,"
                        " c_binary, c_image, c_datetime, c_smalldatetime, c_xml from Fidelity order by id\n";
  const TRun r = RunCommand(Env() + "bsqldb -S sample -U reader -P 'Read#1' -D Fid -t '|' -i " + Quote(sql));
  ASSERT_EQ(r.Status, 0) << r.Output;
  // db-lib shows an empty text/ntext/image value as NULL.
  for (const char* line : {
           "1|1234567890123|42|-7|9|0|12345.67|3.1416|19.9900|5.2500|2.5|abc|café crème|Zö|Ünïcødé ✓ 😀|"
           "old text|old ntext ✓|0x01020304|0xff00|May  1 2024  1:45:30:997PM|May  1 2024  1:45:00:000PM|<a>ü</a>",
           "2|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
           "3|9223372036854775807|-2147483648|-32768|255|1|-9999999999999.99|999999.9999|-922337203685.4775|"
           "-214748.3648|-3.24999997e+38|abcde|x|wxyz||NULL|NULL|0xffffffff|NULL|Jan  1 1753 12:00:00:000AM|"
           "Jan  1 1900 12:00:00:000AM|NULL"}) {
    // Each expected line must appear followed by a newline, so a line that continues beyond the
    // expected text does not count.
    EXPECT_NE(r.Output.find(std::string(line) + "\n"), std::string::npos) << line << "\n--- got ---\n" << r.Output;
  }
}

TEST_F(ClientsTest, Tsql) {
  if (!HaveCommand("tsql")) GTEST_SKIP() << "tsql (freetds-bin) not installed";
  // The query is piped into tsql followed by go, which sends the batch. -o q keeps tsql quiet, so
  // the output is mostly result rows.
  const TRun r = RunCommand("printf 'select id, c_bigint, c_dec, c_money, c_varchar, c_nvarchar, c_varbinary, c_guid,"
                            " len(c_nvarcharmax) from Fidelity order by id\\ngo\\n' | " + Env() +
                            "tsql -S sample -U reader -P 'Read#1' -D Fid -o q");
  ASSERT_EQ(r.Status, 0) << r.Output;
  // Fields are tab-separated. In row 3, c_nvarchar and c_varbinary are empty strings, shown as
  // nothing between tabs, unlike the NULL text in row 2.
  for (const char* line : {
           "1\t1234567890123\t12345.67\t19.9900\tcafé crème\tÜnïcødé ✓ 😀\tdeadbeef\t6F9619FF-8B86-D011-B42D-00C04FC964FF\t5",
           "2\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL",
           "3\t9223372036854775807\t-9999999999999.99\t-922337203685.4775\tx\t\t\t00000000-0000-0000-0000-000000000000\t14007"}) {
    EXPECT_NE(r.Output.find(std::string(line) + "\n"), std::string::npos) << line << "\n--- got ---\n" << r.Output;
  }
}

}  // namespace
}  // namespace rowspill::test
