/*
 * Exercises the flat-file writer through a one-column text writer, and the file-name helpers it
 * relies on. A run goes Prepare (name, encoding, fields), then BeforeWork, then one
 * StartRecord/SetValue/Write per line, then AfterWork to commit; AbandonWork or destroying an open
 * writer drops the run instead. Until commit, output goes to a ".partial" sibling; committing
 * moves the earlier file to ".bak". The tests check that failures (held file, unmakeable folder,
 * directory or FIFO in the way, write errors forced by RLIMIT_FSIZE) raise EInOutError and leave
 * the earlier file as it was.
 */
#include "writers/FlatFileWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/Errors.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "writers/FileNames.h"
#include "writers/formats/txt/TxtWriter.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// A one-column, unquoted text writer: each line is the value.
void Prepare(TTxtWriter& w, const std::string& file, const std::string& encoding = "UTF-8") {
  w.SetFileName(file);
  w.SetEncoding(encoding);
  // The single field "V" is index 0, the one Line fills.
  w.SetFieldNames(TStringList{"V"});
}

void Line(TTxtWriter& w, const std::string& v) {
  // StartRecord must come before SetValue; Write ends the record, which the expected bytes show as
  // the value plus CR LF.
  w.StartRecord();
  w.SetValue(0, v);
  w.Write();
}

// Each call uses a fresh writer and commits, so repeated calls to one path go through the backup
// step every time.
void Export(const std::string& file, const std::string& v) {
  TTxtWriter w;
  Prepare(w, file);
  w.BeforeWork();
  Line(w, v);
  w.AfterWork();
}

// Only one backup generation is kept: the third export pushes "second" into ".bak", and "first" is
// gone.
TEST(FlatFileWriter, KeepsOneBackupGeneration) {
  TempDir dir;
  std::string f = dir.File("out.txt");
  Export(f, "first");
  // The first export has no earlier file, so there is nothing to back up.
  EXPECT_FALSE(std::filesystem::exists(f + ".bak"));
  Export(f, "second");
  EXPECT_EQ(ReadFileBytes(f), "second\r\n");
  EXPECT_EQ(ReadFileBytes(f + ".bak"), "first\r\n");
  Export(f, "third");
  EXPECT_EQ(ReadFileBytes(f), "third\r\n");
  EXPECT_EQ(ReadFileBytes(f + ".bak"), "second\r\n");
}

// While first holds the path open, a second writer's BeforeWork must throw "I/O error 32", and
// first must still commit normally afterwards.
TEST(FlatFileWriter, FileHeldByAnotherExportFailsWithIoError32AndIsUntouched) {
  TempDir dir;
  std::string f = dir.File("shared.txt");
  Export(f, "old");
  TTxtWriter first;
  Prepare(first, f);
  first.BeforeWork();
  Line(first, "from first");

  TTxtWriter second;
  Prepare(second, f);
  try {
    second.BeforeWork();
    FAIL() << "expected the lock to refuse the second export";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "I/O error 32");
  }
  first.AfterWork();
  EXPECT_EQ(ReadFileBytes(f), "from first\r\n");
  // The backup is the file as it was before first opened, so the refused writer changed nothing.
  EXPECT_EQ(ReadFileBytes(f + ".bak"), "old\r\n");
  // Once released the file can be written again.
  Export(f, "again");
  EXPECT_EQ(ReadFileBytes(f), "again\r\n");
}

// The date macro stays in FileName but is expanded in RealFileName, which GetDesc and the written
// file both use; BeforeWork creates the missing a/b/c folders.
TEST(FlatFileWriter, CreatesMissingFoldersAndExpandsDateMacros) {
  TempDir dir;
  TTxtWriter w;
  Prepare(w, dir.File("a/b/c/orders_#YYYY#.txt"));
  std::string real = w.RealFileName();
  EXPECT_EQ(real.find('#'), std::string::npos);
  EXPECT_EQ(w.FileName(), dir.File("a/b/c/orders_#YYYY#.txt"));
  EXPECT_EQ(w.GetDesc(), "To File: " + real);
  w.BeforeWork();
  Line(w, "x");
  w.AfterWork();
  EXPECT_EQ(ReadFileBytes(real), "x\r\n");
}

// A regular file stands where a folder is needed, so creating "plainfile/sub" fails. The message
// names that path and starts with the fixed text; rfind(..., 0) == 0 is a prefix check, with the
// system text following.
TEST(FlatFileWriter, FolderThatCannotBeMadeRaises) {
  TempDir dir;
  WriteFileBytes(dir.File("plainfile"), "x");
  TTxtWriter w;
  Prepare(w, dir.File("plainfile/sub/out.txt"));
  try {
    w.BeforeWork();
    FAIL() << "expected an error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to create directory \"" + dir.File("plainfile") + "\". ", 0), 0u)
        << e.what();
  }
  // A failed BeforeWork leaves the writer closed.
  EXPECT_FALSE(w.IsOpen());
}

// The check happens before anything is moved aside, so the directory survives and no ".bak"
// appears.
TEST(FlatFileWriter, FolderInPlaceOfTheFileIsNotMovedAside) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("out.txt"));
  TTxtWriter w;
  Prepare(w, dir.File("out.txt"));
  try {
    w.BeforeWork();
    FAIL() << "expected an error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.File("out.txt") + "\". Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("out.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt.bak")));
}

TEST(FlatFileWriter, UnwritableFolderRaisesWithSystemText) {
  // Root ignores mode bits, so the read-only folder would not stop the write.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempDir dir;
  std::filesystem::create_directory(dir.File("ro"));
  // 0555 removes write permission on the folder; the later 0755 restores it so the temporary
  // folder can be removed.
  chmod(dir.File("ro").c_str(), 0555);
  TTxtWriter w;
  Prepare(w, dir.File("ro/out.txt"));
  EXPECT_THROW(w.BeforeWork(), EInOutError);
  chmod(dir.File("ro").c_str(), 0755);
}

// Simulates a full disk with the file-size limit: writes beyond it fail with
// EFBIG just as a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, so a write past the limit fails with EFBIG instead of killing the
  // test process. Only the soft limit is lowered, and the old limit is saved for the destructor.
  explicit FileSizeLimit(rlim_t bytes) {
    old_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit r = saved_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  // The limit and the signal handler are restored in the reverse order of setting, even when a
  // test assertion fails.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_);
  }

 private:
  // The limit in force before construction.
  rlimit saved_{};
  // The SIGXFSZ handler in force before construction.
  sighandler_t old_;
};

// A 100 KiB limit against up to 100000 lines of 42 bytes each (40 'x' plus CR LF, about 4.2 MB)
// makes a write fail inside the loop. Once it does, every later Line and AfterWork must throw, so
// a broken run never commits. The inner block lifts the limit before the files are checked.
TEST(FlatFileWriter, WriteErrorWhileWritingSurfacesAndBreaksTheOutput) {
  TempDir dir;
  std::string f = dir.File("full.txt");
  Export(f, "earlier");
  TTxtWriter w;
  Prepare(w, f);
  bool raised = false;
  {
    FileSizeLimit limit(100 * 1024);
    w.BeforeWork();
    try {
      for (int i = 0; i < 100000; ++i) Line(w, std::string(40, 'x'));
    } catch (const EInOutError& e) {
      raised = true;
      EXPECT_EQ(std::string(e.what()).rfind("Cannot write file \"" + f + "\". ", 0), 0u) << e.what();
    }
    // Part of the lost buffer may be in the file: nothing may follow it.
    EXPECT_THROW(for (int i = 0; i < 10000; ++i) Line(w, "after"), EInOutError);
    EXPECT_THROW(w.AfterWork(), EInOutError);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadFileBytes(f), "earlier\r\n");
  // The failed run made no backup and removed its ".partial" file.
  EXPECT_FALSE(std::filesystem::exists(f + ".bak"));
  EXPECT_FALSE(std::filesystem::exists(f + ".partial"));
}

// 100 lines of 42 bytes is 4200 bytes, past the 1000-byte limit, but the writer still holds them
// in its buffer. The error only appears when AfterWork flushes, and it must still throw there
// rather than commit.
TEST(FlatFileWriter, WriteErrorOnlySeenAtCloseSurfacesFromAfterWork) {
  TempDir dir;
  std::string f = dir.File("tail.txt");
  Export(f, "earlier");
  TTxtWriter w;
  Prepare(w, f);
  FileSizeLimit limit(1000);
  w.BeforeWork();
  // Less than one buffer: nothing reaches the file before AfterWork.
  for (int i = 0; i < 100; ++i) Line(w, std::string(40, 'y'));
  EXPECT_THROW(w.AfterWork(), EInOutError);
  // The writer is closed even though AfterWork threw.
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(ReadFileBytes(f), "earlier\r\n");
  EXPECT_FALSE(std::filesystem::exists(f + ".partial"));
}

// Mid-run, the target still holds the earlier text and the new text sits in ".partial".
// Abandoning, explicitly or by destruction, removes ".partial", makes no backup and releases the
// lock.
TEST(FlatFileWriter, OutputIsInvisibleUntilCommittedAndAbandoningKeepsTheEarlierFile) {
  TempDir dir;
  std::string f = dir.File("d.txt");
  Export(f, "earlier");
  {
    TTxtWriter w;
    Prepare(w, f);
    w.BeforeWork();
    Line(w, "half");
    EXPECT_EQ(ReadFileBytes(f), "earlier\r\n");
    EXPECT_TRUE(std::filesystem::exists(f + ".partial"));
    w.AbandonWork();
    EXPECT_FALSE(w.IsOpen());
  }
  {
    // Destroying an open writer abandons its output too.
    TTxtWriter w;
    Prepare(w, f);
    w.BeforeWork();
    Line(w, "dropped");
  }
  EXPECT_EQ(ReadFileBytes(f), "earlier\r\n");
  EXPECT_FALSE(std::filesystem::exists(f + ".partial"));
  EXPECT_FALSE(std::filesystem::exists(f + ".bak"));
  Export(f, "next");  // the lock was released with the writer
  EXPECT_EQ(ReadFileBytes(f), "next\r\n");
  EXPECT_EQ(ReadFileBytes(f + ".bak"), "earlier\r\n");
}

// A ".partial" file left by an earlier process does not block a new run; it is overwritten and
// then moved into place on commit.
TEST(FlatFileWriter, StalePartialFileOfADeadRunIsReused) {
  TempDir dir;
  std::string f = dir.File("s.txt");
  WriteFileBytes(f + ".partial", "left by a run that was killed");
  Export(f, "fresh");
  EXPECT_EQ(ReadFileBytes(f), "fresh\r\n");
  EXPECT_FALSE(std::filesystem::exists(f + ".partial"));
}

// A FIFO is placed where the writer would touch it: the target itself, its ".bak", or its
// ".partial". Each case must be refused with a message naming the FIFO, which must stay a FIFO.
TEST(FlatFileWriter, SpecialFilesAreRefusedAndLeftAlone) {
  TempDir dir;
  struct Case {
    std::string fifo;  // made a FIFO
    std::string output;
  } cases[] = {
      {dir.File("f.txt"), dir.File("f.txt")},
      {dir.File("g.txt.bak"), dir.File("g.txt")},
      {dir.File("h.txt.partial"), dir.File("h.txt")},
  };
  for (const auto& c : cases) {
    // In the ".bak" and ".partial" cases a real earlier output is made first, and it must survive
    // the refusal.
    if (c.output != c.fifo) Export(c.output, "earlier");
    ASSERT_EQ(mkfifo(c.fifo.c_str(), 0644), 0);
    TTxtWriter w;
    Prepare(w, c.output);
    try {
      w.BeforeWork();
      Line(w, "x");
      w.AfterWork();
      ADD_FAILURE() << c.fifo << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + c.fifo + "\" is not a regular file"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::filesystem::status(c.fifo).type(), std::filesystem::file_type::fifo);
    if (c.output != c.fifo) {
      EXPECT_EQ(ReadFileBytes(c.output), "earlier\r\n");
    }
  }
}

TEST(FileNames, SiblingNamesFitTheFileSystem) {
  TempDir dir;
  // A three-byte UTF-8 sequence. 83 copies make 249 bytes; with ".csv" the name is 253 bytes,
  // within the usual 255-byte limit, but adding ".bak" would make 257.
  const std::string cjk3 = "\xe8\xa1\xa8";
  std::string name;
  for (int i = 0; i < 83; ++i) name += cjk3;  // 249 bytes
  std::string f = dir.File(name + ".csv");   // 253 bytes: fits, its ".bak" does not
  Export(f, "one");
  Export(f, "two");
  EXPECT_EQ(ReadFileBytes(f), "two\r\n");
  // SiblingName shortens the base name so that the name part with its suffix stays within 255
  // bytes, and the second export's backup lands there.
  std::string bak = SiblingName(f, ".bak");
  EXPECT_LE(ExtractFileName(bak).size(), 255u);
  EXPECT_EQ(ReadFileBytes(bak), "one\r\n");
  // Cut at a character boundary.
  EXPECT_EQ(ShortenUtf8(cjk3 + cjk3, 5), cjk3);
  EXPECT_EQ(ShortenUtf8("abc", 5), "abc");
}

TEST(FileNames, DateMacrosExpandIgnoringCase) {
  // tm_year counts from 1900 and tm_mon from 0, so 6 expands to "07".
  std::tm t{};
  t.tm_year = 2019 - 1900;
  t.tm_mon = 6;
  t.tm_mday = 18;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(ExpandFileNameMacros("/out/orders_#yyyy##mm##dd#.csv", t), "/out/orders_20190718.csv");
  // Macro letters match in any case; MI is minutes and MM is month.
  EXPECT_EQ(ExpandFileNameMacros("#YYYY#-#Mm#-#DD# #hh#:#MI#:#ss#", t), "2019-07-18 07:05:09");
  // "#b#" is not a known macro, and "yyyy" has no closing '#', so the text is left as it is.
  EXPECT_EQ(ExpandFileNameMacros("a#b#yyyy", t), "a#b#yyyy");
  EXPECT_EQ(ExpandFileNameMacros("plain.txt", t), "plain.txt");
}

TEST(FileNames, SanitizerCleansOnlyWhatIsUnsafe) {
  const std::pair<std::string, std::string> cases[] = {
      {"Orders", "Orders"},
      {"sales/2019", "sales_2019"},
      {"a\\b", "a_b"},
      {"dbo.Order Details", "dbo.Order Details"},
      {"x<y>:\"|?*", "x_y______"},
      {std::string("tab\there\x01", 10), "tab_here__"},
      {"..", "__"},
      {".", "_"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"", "unnamed"},
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
  };
  // Separators, the characters <>:"|?* and control characters each become '_'. A name made only of
  // dots becomes underscores, dots inside a name stay, non-ASCII UTF-8 is kept, and an empty name
  // becomes "unnamed". For "../../etc/passwd" only the slashes change, so the result contains no
  // separator.
  for (const auto& [in, out] : cases) EXPECT_EQ(SanitizeFileNamePart(in), out) << in;
}

TEST(FileNames, FileTypeTableAndExtensionChange) {
  EXPECT_EQ(GetFileTypeInfo("CSV").DefaultExt, "csv");
  EXPECT_EQ(GetFileTypeInfo("CSV").Filter, "CSV file (*.csv)|*.csv");
  EXPECT_EQ(GetFileTypeInfo("Txt").Filter, "Text file (*.txt)|*.txt");
  EXPECT_EQ(GetFileTypeInfo("tsv").Filter, "TSV file (*.tsv)|*.tsv");
  EXPECT_EQ(GetFileTypeInfo("Sql").Filter, "Sql file (*.sql)|*.sql");
  EXPECT_EQ(GetFileTypeInfo("XLS (Excel)").DefaultExt, "xls");
  EXPECT_EQ(GetFileTypeInfo("XLS (Excel)").Filter, "Excel file (*.xls)|*.xls");
  EXPECT_EQ(GetFileTypeInfo("html").Filter, "Html file (*.html)|*.html");
  EXPECT_EQ(GetFileTypeInfo("xml").Filter, "Xml file (*.xml)|*.xml");
  EXPECT_EQ(GetFileTypeInfo("XLSX (Excel 2007)").DefaultExt, "xlsx");
  EXPECT_EQ(GetFileTypeInfo("XLSX (Excel 2007)").Filter, "Excel 2007 file (*.xlsx)|*.xlsx");
  // Json has a default extension but an empty filter.
  EXPECT_EQ(GetFileTypeInfo("Json").DefaultExt, "json");
  EXPECT_EQ(GetFileTypeInfo("Json").Filter, "");

  EXPECT_EQ(ReplaceFileExt("/d/orders.txt", "csv"), "/d/orders.csv");
  EXPECT_EQ(ReplaceFileExt("/d/a.b.txt", "csv"), "/d/a.b.csv");
  // Only the last extension is replaced. A dot in a folder name is not taken as one, so a name
  // without an extension is returned unchanged.
  EXPECT_EQ(ReplaceFileExt("/d.x/orders", "csv"), "/d.x/orders");
}

TEST(FileNames, SuggestedNameFollowsTableAndFolder) {
  EXPECT_EQ(SuggestFileName("dbo.\"Order*s\"/x|y\\z", "/data/out/old.csv", "csv"), "/data/out/dbo.order_s_x_y_z.csv");
  TempDir dir;
  test::EnvGuard documents("XDG_DOCUMENTS_DIR", dir.File("docs"));
  // With no previous file, the folder from XDG_DOCUMENTS_DIR is used.
  EXPECT_EQ(SuggestFileName("query", "", "txt"), dir.File("docs") + "/query.txt");
}

TEST(FileNames, DestinationFileCheck) {
  TempDir dir;
  EXPECT_EQ(CheckDestFileName(""), "Please input data file name.");
  EXPECT_EQ(CheckDestFileName(dir.File("new.csv")), "");
  // The check leaves no empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.csv")));
  std::string bad = dir.File("missing/x.csv");
  // A missing parent folder yields the fixed text followed by the system's error text.
  EXPECT_EQ(CheckDestFileName(bad), "Can not create data file \"" + bad + "\" : No such file or directory");
}

}  // namespace
}  // namespace rowspill
