/*
 * Tests TLogger, its appenders and the helpers around them. FormatLine puts a bracketed level tag
 * and a tab before the message. GetLogger hands out one shared logger per name, ignoring case.
 * Each appender's Threshold decides which levels it receives. Memory appenders stamp each line
 * with a millisecond timestamp, end it with CR LF and trim to a capacity only on certain appends.
 * The global logger also copies debug output into TDebugHelper's memory, which can be detached and
 * attached again. File appenders bracket the timestamp, and AppendLogLine raises EInOutError when
 * the file is locked or cannot be opened.
 */
#include "services/Log.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <regex>

#include "base/Errors.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Each of the five levels gets its lowercase name in brackets and then a tab; no timestamp is
// added at this layer.
TEST(Log, FormatLineTagsEveryLevel) {
  EXPECT_EQ(TLogger::FormatLine(TLogLevel::Debug, "m"), "[debug]\tm");
  EXPECT_EQ(TLogger::FormatLine(TLogLevel::Info, "m"), "[info]\tm");
  EXPECT_EQ(TLogger::FormatLine(TLogLevel::Warn, "m"), "[warn]\tm");
  EXPECT_EQ(TLogger::FormatLine(TLogLevel::Error, "m"), "[error]\tm");
  EXPECT_EQ(TLogger::FormatLine(TLogLevel::Fatal, "m"), "[fatal]\tm");
}

// "Global" and "global" give the same object, so the registry lookup ignores case; a different
// name gives a distinct logger.
TEST(Log, LoggersAreSharedByCaseInsensitiveName) {
  EXPECT_EQ(&TLog::GetLogger("Global"), &TLog::GetLogger("global"));
  EXPECT_NE(&TLog::GetLogger("Global"), &TLog::GetLogger("cmdline"));
}

// A line reaches an appender only when its level is at or above that appender's Threshold. The
// Debug line reaches `all` under its default threshold, and only the Error line reaches `errors`.
TEST(Log, ThresholdsDecideWhichAppendersReceive) {
  TLogger logger("t");
  TMemoryLogAppender all, errors;
  errors.Threshold = TLogLevel::Error;
  logger.AddAppender(&all);
  logger.AddAppender(&errors);
  logger.Debug("d");
  logger.Error("e");
  ASSERT_EQ(all.LineCount(), 2);
  ASSERT_EQ(errors.LineCount(), 1);
  // A stored memory line is a date, a time with milliseconds after a colon, a tab, and then the
  // formatted line; the regex must match the whole line.
  EXPECT_TRUE(std::regex_match(errors.Lines[0],
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t\[error\]\te)")))
      << errors.Lines[0];
  // Once removed, the appender receives nothing more, so its count stays at one while `all` gains
  // a third line.
  logger.RemoveAppender(&errors);
  logger.Error("e2");
  EXPECT_EQ(errors.LineCount(), 1);
  // GetText joins the stored lines with each one ending in CR LF, so the text ends with those two
  // bytes.
  EXPECT_EQ(all.GetText().substr(all.GetText().size() - 2), "\r\n");
}

// GlobalLog's debug lines land in TDebugHelper's memory. Clear empties it completely, so GetText
// then returns an empty string.
TEST(Log, GlobalDebugGoesToTheDebugMemory) {
  TDebugHelper::Clear();
  GlobalLog().Debug("SourceOptions.PrepareConvert");
  EXPECT_NE(TDebugHelper::GetText().find("[debug]\tSourceOptions.PrepareConvert\r\n"),
            std::string::npos);
  TDebugHelper::Clear();
  EXPECT_EQ(TDebugHelper::GetText(), "");
}

// Wants is true only when some attached appender's threshold is at or below the level. With no
// appender even Fatal is unwanted, and removing the debug appender lowers it again.
TEST(Log, WantsFollowsTheLowestThreshold) {
  TLogger logger("wants");
  EXPECT_FALSE(logger.Wants(TLogLevel::Fatal));  // no appender at all
  TMemoryLogAppender warnings, debug;
  warnings.Threshold = TLogLevel::Warn;
  logger.AddAppender(&warnings);
  EXPECT_FALSE(logger.Wants(TLogLevel::Debug));
  EXPECT_FALSE(logger.Wants(TLogLevel::Info));
  EXPECT_TRUE(logger.Wants(TLogLevel::Warn));
  EXPECT_TRUE(logger.Wants(TLogLevel::Fatal));
  logger.AddAppender(&debug);
  EXPECT_TRUE(logger.Wants(TLogLevel::Debug));
  logger.RemoveAppender(&debug);
  EXPECT_FALSE(logger.Wants(TLogLevel::Debug));
  logger.RemoveAppender(&warnings);
}

// SetKept(false) detaches the debug memory, so the global log no longer wants debug lines and
// drops "not kept". Attaching twice stores "kept" once, not twice.
TEST(Log, DebugMemoryCanBeDetachedAndAttachedAgain) {
  TDebugHelper::Clear();
  ASSERT_TRUE(GlobalLog().Wants(TLogLevel::Debug));
  TDebugHelper::SetKept(false);
  GlobalLog().Debug("not kept");
  // Sampled while still detached, before SetKept(true) changes the answer.
  const bool wanted = GlobalLog().Wants(TLogLevel::Debug);
  TDebugHelper::SetKept(true);
  TDebugHelper::SetKept(true);  // attaching twice keeps one copy
  GlobalLog().Debug("kept");
  EXPECT_FALSE(wanted);
  EXPECT_EQ(TDebugHelper::GetText().find("not kept"), std::string::npos);
  EXPECT_EQ(TDebugHelper::Memory().LineCount(), 1) << TDebugHelper::GetText();
  TDebugHelper::Clear();
}

// Capacity 1024 with 40-character messages (42 bytes each with CR LF): after 1000 appends the text
// holds 42000 bytes untouched. The 1001st append cuts from the front to exactly 1024 bytes, marks
// the cut with dots, keeps the newest line at the end and resets AppendCount to zero.
TEST(Log, MemoryTrimsOnEvery1001stAppendOnly) {
  TMemoryLogAppender m(1024);
  std::string msg(40, 'x');
  for (int i = 0; i < 1000; ++i) m.Append(msg);
  EXPECT_EQ(m.LineCount(), 1000);  // the first 1000 appends are never trimmed
  EXPECT_GT(m.GetText().size(), 1024u);
  m.Append("last");
  std::string text = m.GetText();
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 6), "......");
  EXPECT_EQ(text.substr(text.size() - 6), "last\r\n");
  EXPECT_EQ(m.AppendCount, 0);
}

// A capacity of zero turns trimming off: all 3000 lines stay, well past the 1001st append.
TEST(Log, MemoryWithoutCapacityKeepsEverything) {
  TMemoryLogAppender m(0);
  for (int i = 0; i < 3000; ++i) m.Append("line");
  EXPECT_EQ(m.LineCount(), 3000);
}

// The file appender appends "[timestamp] [level]\tmessage\r\n" for each line; the Debug line is
// below the Info threshold and never reaches the file.
TEST(Log, FileLinesHaveTheFixedFormatAndAppend) {
  TempDir dir;
  std::string f = dir.File("run.log");
  TLogger logger("file-test");
  TFileLogAppender app(f);
  app.Threshold = TLogLevel::Info;
  logger.AddAppender(&app);
  logger.Debug("hidden");
  logger.Info("one");
  logger.Error("two");
  logger.RemoveAppender(&app);
  std::string text = ReadFileBytes(f);
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[info\]\tone\r\n)"
                       R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\ttwo\r\n)")))
      << text;
}

// An empty file name is a no-op, not an error.
TEST(Log, EmptyFileNameWritesNothing) { EXPECT_NO_THROW(AppendLogLine("", "x")); }

// While another descriptor holds an exclusive flock, AppendLogLine throws EInOutError with the
// message "I/O error 32". After the lock is released the same call succeeds, so the lock alone
// caused the failure.
TEST(Log, LockedFileGivesIoError32) {
  TempDir dir;
  std::string f = dir.File("locked.log");
  int fd = ::open(f.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  try {
    AppendLogLine(f, "x");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "I/O error 32");
  }
  ::close(fd);
  EXPECT_NO_THROW(AppendLogLine(f, "x"));
}

// A path inside a directory that does not exist cannot be opened and raises EInOutError.
TEST(Log, UnwritableFileRaises) {
  EXPECT_THROW(AppendLogLine("/nonexistent-dir/x.log", "x"), EInOutError);
}

}  // namespace
}  // namespace rowspill
