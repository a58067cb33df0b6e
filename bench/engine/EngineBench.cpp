// Measures the export hot path: a synthetic reader of N rows x 12 columns
// through the record converter into the CSV writer, against a plain C++
// loop that formats the same values into a buffer and writes them (the
// practical limit). Each run is a child process, so its peak memory is its
// own; runs alternate and the medians are reported.
//
// Usage: engine_bench [rows (1000000)] [runs per side (3)] [folder (/tmp)]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/BadFileCreator.h"
#include "engine/GridDataConverter.h"
#include "model/ConvertItem.h"
#include "model/ConvertMiscOptions.h"
#include "model/ConvertRowsSelectOptions.h"
#include "model/SourceOptions.h"
#include "writers/FileDestOptions.h"
#include "writers/formats/txt/TxtExportOptions.h"

namespace rowspill {
namespace {

// The column count shared by the generator, the synthetic reader's FieldCount and the baseline
// loop; the report in main prints 12 as literal text, so it must change along with this constant.
constexpr int kColumns = 12;

// The values of row r, rebuilt in place for every row (buffers keep their
// capacity, so filling allocates nothing after the first rows).
class TRowGenerator {
 public:
  // Every value depends only on the row number, so the engine and the baseline write identical
  // text for the same row; for example, row 12345 gives column 1 = 12345 % 9973 = 2372 and column
  // 2 = "Customer 345".
  void Fill(int row) {
    SetInt(0, row);
    SetInt(1, row % 9973);
    SetText(2, "Customer ", row % 1000);
    Set(3, "user");
    AppendInt(3, row);
    Append(3, "@example.com");
    SetDate(4, row);
    SetDate(5, row);
    Append(5, " 10:15:02");
    // Column 6 is a price with two decimals built from cents: row 3 gives cents 111, so it becomes
    // "1" + "." + "11" = "1.11".
    const int cents = (row * 37) % 1000000;
    SetInt(6, cents / 100);
    Append(6, ".");
    AppendTwo(6, cents % 100);
    SetInt(7, row % 50);
    Set(8, row % 3 ? "True" : "False");
    // Every hundredth row holds embedded double quotes, which tests quote doubling in both
    // writers; every third row gives "False" in column 8.
    Set(9, row % 100 ? "plain text value" : "He said \"hi\"");
    SetHex(10, row);
    // Every tenth row leaves column 11 empty, so empty fields are covered too.
    Set(11, row % 10 ? "note" : "");
  }
  std::string_view Value(int column) const { return values_[column]; }

 private:
  void Set(int c, std::string_view s) { values_[c].assign(s); }
  void Append(int c, std::string_view s) { values_[c].append(s); }
  void AppendInt(int c, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    values_[c].append(buf, r.ptr);
  }
  // Expects v in 0..99 and always writes two digits with a leading zero, so 7 becomes "07"; it is
  // used for months, days and cents.
  void AppendTwo(int c, int v) {
    values_[c] += static_cast<char>('0' + v / 10);
    values_[c] += static_cast<char>('0' + v % 10);
  }
  void SetInt(int c, long long v) {
    values_[c].clear();
    AppendInt(c, v);
  }
  void SetText(int c, std::string_view prefix, int v) {
    Set(c, prefix);
    AppendInt(c, v);
  }
  // Month cycles 1..12 and day 1..28, so every date is valid; row 13 gives "2019-02-14".
  void SetDate(int c, int row) {
    Set(c, "2019-");
    AppendTwo(c, row % 12 + 1);
    Append(c, "-");
    AppendTwo(c, row % 28 + 1);
  }
  // Builds a 36-character text with dashes at positions 8, 13, 18 and 23; the other positions take
  // hex nibble (i % 8) of the row multiplied by a fixed constant in wrapping unsigned 32-bit
  // arithmetic, so the same eight nibbles repeat across the groups.
  void SetHex(int c, int row) {
    static const char digits[] = "0123456789ABCDEF";
    std::string& s = values_[c];
    s.assign(36, '0');
    unsigned v = static_cast<unsigned>(row) * 2654435761u;
    for (int i = 0; i < 36; ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        s[i] = '-';
        continue;
      }
      s[i] = digits[(v >> ((i % 8) * 4)) & 15];
    }
  }
  // One reused string per column, returned by Value as a view; a view stays valid only until the
  // next Fill.
  std::string values_[kColumns];
};

// Rows are numbered from 1; IndexValue is the current row and HasNext stays true while it is at
// most rows_.
class TSyntheticReader : public TDataReader {
 public:
  explicit TSyntheticReader(int rows) : rows_(rows) {}
  void Open() override {
    IndexValue = 1;
    // With zero rows the generator is never filled and HasNext is false at once.
    if (rows_ > 0) gen_.Fill(1);
  }
  void Close() override {}
  // Moves forward only, by repeated Next calls; a target at or below the current row does nothing.
  void GotoIndex(int row) override {
    while (IndexValue < row) Next();
  }
  bool HasNext() override { return IndexValue <= rows_; }
  // Stepping past the last row skips the fill, which leaves HasNext false.
  void Next() override {
    if (++IndexValue <= rows_) gen_.Fill(IndexValue);
  }
  std::string FieldName(int column) override { return "C" + std::to_string(column); }
  std::string_view Value(int column) override { return gen_.Value(column); }
  int TotalRows() override { return rows_; }
  int FieldCount() override { return kColumns; }
  std::string GetDesc() override { return "From Table: dbo.Bench"; }
  std::string GetBadFileName() override { return "/tmp/bench_bad.csv"; }
  std::string ClassName() const override { return "TSyntheticReader"; }

 private:
  int rows_;
  TRowGenerator gen_;
};

class TBenchSourceOptions : public TSourceOptions {
 public:
  // Builds the table structure and the synthetic reader at construction, so the source is complete
  // before RunEngine passes it to the convert item.
  explicit TBenchSourceOptions(int rows) : rows_(rows) {
    CreateTableStruct();
    CreateDataReader();
  }
  void CreateDataReader() override { rawReader_ = std::make_unique<TSyntheticReader>(rows_); }
  void ConfigDataReader() override {}
  std::string GetDescription() const override { return "DB: bench, Table: dbo.Bench"; }
  std::string GetShortName() const override { return "dbo.Bench"; }
  std::string ClassName() const override { return "TBenchSourceOptions"; }

 private:
  int rows_;
};

// The product's path: convert item, record converter, CSV writer.
void RunEngine(int rows, const std::string& file) {
  // A comma delimiter and a double-quote quote character match what RunBaseline writes, because
  // main compares the two output files byte for byte.
  TBenchSourceOptions source(rows);
  auto options = std::make_unique<TTxtExportOptions>();
  options->Delimiter = ",";
  options->QuotedBy = "\"";
  TFileDestOptions dest("Csv", std::move(options));
  dest.FileOptions.DestFile = file;
  dest.FileOptions.Encoding = "UTF-8";
  TConvertRowsSelectOptions rowsSelect;
  TConvertMiscOptions misc;
  TConvertItem item(std::make_unique<TBadFileCreator>());
  item.Configure(&source, &dest, &rowsSelect, &misc);
  TGridDataConverter converter;
  converter.Item = &item;
  converter.Execute();
  // A short conversion exits with code 2, which RunChild treats as a failed run that ends the
  // whole benchmark.
  if (converter.Status().Converted != rows) {
    std::fprintf(stderr, "engine converted %d of %d rows\n", converter.Status().Converted, rows);
    std::exit(2);
  }
}

// The practical limit: the same values, quoted the same way, into a 64 KiB
// buffer written with write(2), synced at the end like the writer does.
void RunBaseline(int rows, const std::string& file) {
  // Exit codes 3, 4 and 5 separate open, write and sync/close failures; RunChild stops on any
  // non-zero code.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::exit(3);
  std::string buffer;
  // The buffer is flushed once it reaches 64 KiB, and a single row is far smaller than the
  // remaining reserve, so the buffer never reallocates.
  buffer.reserve(128 * 1024);
  auto flush = [&] {
    if (::write(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) std::exit(4);
    buffer.clear();
  };
  TRowGenerator gen;
  for (int r = 1; r <= rows; ++r) {
    gen.Fill(r);
    for (int c = 0; c < kColumns; ++c) {
      // Each field is quoted and inner quotes are doubled, so He said "hi" becomes "He said
      // ""hi""", and each row ends in CRLF.
      buffer += '"';
      for (char ch : gen.Value(c)) {
        if (ch == '"') buffer += '"';
        buffer += ch;
      }
      buffer += '"';
      if (c + 1 < kColumns) buffer += ',';
    }
    buffer += "\r\n";
    if (buffer.size() >= 64 * 1024) flush();
  }
  flush();
  if (::fsync(fd) != 0 || ::close(fd) != 0) std::exit(5);
}

// peakKiB comes from ru_maxrss, which Linux reports in kilobytes.
struct TRun {
  double seconds;
  double cpuSeconds;  // user + system
  long peakKiB;
};

// Runs one side in a child process; wall time and the child's peak RSS.
TRun RunChild(bool engine, int rows, const std::string& file) {
  // The clock starts before fork, so wall time also counts process creation.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    engine ? RunEngine(rows, file) : RunBaseline(rows, file);
    // _Exit skips static destructors and does not flush stdio buffers copied from the parent, so
    // the child cannot repeat the parent's pending output.
    std::_Exit(0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s run failed\n", engine ? "engine" : "baseline");
    std::exit(1);
  }
  // User plus system CPU time of the child, with the microsecond parts converted to seconds.
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  return {seconds, cpu, usage.ru_maxrss};
}

// Fixed-point text without the process locale.
std::string Fixed(double v, int decimals) {
  char buf[64];
  // to_chars ignores the locale, so the decimal point is always '.'.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// Takes the vector by value to sort a copy; with an even count it returns the upper middle value
// (index 2 of 4). main makes at least one run, so the vector is never empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Returns an empty string when the file cannot be opened.
std::string FileBytes(const std::string& file) {
  std::string out;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace
}  // namespace rowspill

int main(int argc, char** argv) {
  using namespace rowspill;
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  // runs is clamped to at least 1, but rows is taken from atoi as given.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string folder = argc > 3 ? argv[3] : "/tmp";
  const std::string engineFile = folder + "/engine_bench_engine.csv";
  const std::string baselineFile = folder + "/engine_bench_baseline.csv";

  std::vector<double> engineTimes, baselineTimes, engineCpu, baselineCpu;
  long enginePeak = 0, baselinePeak = 0;
  // Each round runs the baseline and then the engine, so drift in machine load affects both sides
  // alike.
  for (int i = 0; i < runs; ++i) {
    TRun b = RunChild(false, rows, baselineFile);
    TRun e = RunChild(true, rows, engineFile);
    baselineTimes.push_back(b.seconds);
    engineTimes.push_back(e.seconds);
    baselineCpu.push_back(b.cpuSeconds);
    engineCpu.push_back(e.cpuSeconds);
    baselinePeak = std::max(baselinePeak, b.peakKiB);
    enginePeak = std::max(enginePeak, e.peakKiB);
  }
  // Each run overwrites its file, so this compares the outputs of the last round.
  const bool same = FileBytes(engineFile) == FileBytes(baselineFile);
  // Memory against row count: the engine again with a tenth of the rows.
  const TRun small = RunChild(true, std::max(1, rows / 10), engineFile);
  std::remove(engineFile.c_str());
  std::remove(baselineFile.c_str());
  // A .bak file next to the engine output is removed as well.
  std::remove((engineFile + ".bak").c_str());

  // Times are medians, but the peaks are maximums over all runs.
  const double e = Median(engineTimes), b = Median(baselineTimes);
  const double ec = Median(engineCpu), bc = Median(baselineCpu);
  const std::string r = std::to_string(rows);
  std::string out;
  out += "rows: " + r + " x 12 columns, " + std::to_string(runs) + " runs per side (medians)\n";
  out += std::string("outputs identical: ") + (same ? "yes" : "NO") + "\n";
  // Throughput is rows divided by the median wall time, so 1,000,000 rows in 2.5 s prints 400000.
  out += "baseline: " + Fixed(b, 3) + " s wall  " + Fixed(rows / b, 0) + " rows/s  cpu " + Fixed(bc, 3) +
         " s  peak " + std::to_string(baselinePeak) + " KiB\n";
  out += "engine:   " + Fixed(e, 3) + " s wall  " + Fixed(rows / e, 0) + " rows/s  cpu " + Fixed(ec, 3) +
         " s  peak " + std::to_string(enginePeak) + " KiB\n";
  // Baseline over engine time: below 1 means the engine is slower, so 1.0 s against 2.0 s prints
  // 0.50.
  out += "engine/baseline speed ratio (wall): " + Fixed(b / e, 2) + "\n";
  out += "engine/baseline speed ratio (cpu):  " + Fixed(bc / ec, 2) + "\n";
  out += "engine peak at " + std::to_string(std::max(1, rows / 10)) + " rows: " + std::to_string(small.peakKiB) +
         " KiB\n";
  std::fputs(out.c_str(), stdout);
  // The exit status is 1 when the outputs differ, even though all timings are still printed.
  return same ? 0 : 1;
}
