// Times the value parsers on one million texts each and prints nanoseconds
// per value, with the ratio to a C-library peer doing comparable work
// (strptime for dates, from_chars/to_chars for numbers) in the same run.
// Usage: parsing_bench [values]   (default 1000000)

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "parsing/DatabaseDateFormatParsers.h"
#include "parsing/NumberFormatParser.h"

using namespace rowspill;

namespace {

// Every timed loop adds into this volatile sink, so the compiler cannot drop the measured work.
volatile std::size_t gSink = 0;

// The CPU time consumed by the calling thread, in nanoseconds.
double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// CPU time of this thread, best of three rounds: the machine is shared, and
// wall time would count other people's work.
template <typename F>
double NsPerValue(std::size_t n, F&& body) {
  // Each round runs the whole body over n values and the lowest per-value cost is kept: rounds of
  // 52, 48 and 50 ms over 1e6 values give 48 ns.
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    double t0 = ThreadCpuNs();
    body(n);
    double t1 = ThreadCpuNs();
    double ns = (t1 - t0) / static_cast<double>(n);
    if (ns < best) best = ns;
  }
  return best;
}

// A peerNs of 0 means there is no peer column; a ratio above 1 means slower than the peer.
void Report(const char* what, double ns, double peerNs, const char* peer) {
  if (peerNs > 0) {
    std::printf("%-46s %8.1f ns/value   %-28s %8.1f ns/value   ratio %.2f\n", what, ns, peer, peerNs, ns / peerNs);
  } else {
    std::printf("%-46s %8.1f ns/value\n", what, ns);
  }
}

// Every field cycles within a valid range (day at most 28): i = 13 gives "2003-02-14 13:13:01".
std::vector<std::string> DateTexts(std::size_t n) {
  std::vector<std::string> v;
  v.reserve(n);
  char buf[64];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%04zu-%02zu-%02zu %02zu:%02zu:%02zu", 1990 + i % 40, 1 + i % 12, 1 + i % 28,
                  i % 24, i % 60, (i / 7) % 60);
    v.emplace_back(buf);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  // strtoul gives 0 for non-numeric text as well, so both that and an explicit 0 fall back to one
  // million.
  std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  if (n == 0) n = 1000000;

  const std::vector<std::string> iso = DateTexts(n);
  std::vector<std::string> dayFirst;
  dayFirst.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Day and month have no zero padding: i = 13 gives "14/2/2003".
    dayFirst.push_back(std::to_string(1 + i % 28) + "/" + std::to_string(1 + i % 12) + "/" + std::to_string(1990 + i % 40));
  }
  // A mix of layouts as found in real columns, early and late in the table.
  const char* mixedSamples[] = {"2020-12-25",
                                "25/12/2020",
                                "2020-12-25 10:20:30.1234567",
                                "Fri, 25 Dec 2020 10:20:30 +0100",
                                "2020-12-25T10:20:30.123Z",
                                "12/25/2020 10:20:30 PM",
                                "43831.25",
                                "hello world",
                                "2020_12_25 10_20_30",
                                "2020-12-25 10:20:30 UTC"};
  std::vector<std::string> numbers;
  numbers.reserve(n);
  // The fraction has no padding: i = 13 gives "481.13" and i = 5 gives "185.5".
  for (std::size_t i = 0; i < n; ++i) numbers.push_back(std::to_string(i * 37 % 1000003) + "." + std::to_string(i % 100));

  TMsSqlDateFormatParser msSql;
  TDateFormatDetector detector;

  // This strptime time is measured once and serves as the peer for every date row of the report.
  double peerParse = NsPerValue(n, [&](std::size_t count) {
    std::tm tm{};
    for (std::size_t i = 0; i < count; ++i) {
      strptime(iso[i].c_str(), "%Y-%m-%d %H:%M:%S", &tm);
      gSink = gSink + static_cast<std::size_t>(tm.tm_mday);
    }
  });

  double detectIso = NsPerValue(n, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + detector.Detect(iso[i]).size();
  });
  double detectMixed = NsPerValue(n, [&](std::size_t count) {
    // i % 10 cycles through all ten entries of mixedSamples.
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + detector.Detect(mixedSamples[i % 10]).size();
  });
  TSampleRows rows;
  for (const char* s : mixedSamples) rows.push_back({s, "2020-12-25 10:20:30"});
  // Only n / 10 calls are made, each over ten sample rows; the report divides by 10 to give a cost
  // per sample.
  double column = NsPerValue(n / 10, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + msSql.DetectColumnFormatName(rows, 1).size();
  });
  double parse = NsPerValue(n, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + static_cast<std::size_t>(msSql.ParseDateTime(iso[i], "yyyy-mm-dd hh24:mi:ss").Day);
  });
  double convertPlain = NsPerValue(n, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + msSql.ConvertValue(iso[i], "yyyy-mm-dd hh:mi:ss").size();
  });
  double convertDayFirst = NsPerValue(n, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + msSql.ConvertValue(dayFirst[i], "dd/mm/yyyy").size();
  });
  double convertPerRecord = NsPerValue(n, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + msSql.ConvertValue(dayFirst[i], "detect per record").size();
  });

  TNumberFormatParser numberParser('.');
  double peerNumber = NsPerValue(n, [&](std::size_t count) {
    char out[64];
    for (std::size_t i = 0; i < count; ++i) {
      double d = 0;
      std::from_chars(numbers[i].data(), numbers[i].data() + numbers[i].size(), d);
      auto r = std::to_chars(out, out + sizeof out, d, std::chars_format::general, 15);
      gSink = gSink + static_cast<std::size_t>(r.ptr - out);
    }
  });
  // Measures detection plus normalization; set against detectNumber below, the difference is the
  // cost of NormalizeNumberLiteral.
  double number = NsPerValue(n, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      TNumberFormat f = numberParser.DetectNumberFormat(numbers[i]);
      gSink = gSink + numberParser.NormalizeNumberLiteral(numbers[i], f).size();
    }
  });
  double detectNumber = NsPerValue(n, [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) gSink = gSink + numberParser.DetectNumberFormat(numbers[i]);
  });

  std::printf("%zu values per measurement, thread CPU time, best of 3 rounds\n", n);
  Report("Detect, yyyy-mm-dd hh24:mi:ss texts", detectIso, peerParse, "strptime, same texts");
  Report("Detect, mixed layouts", detectMixed, 0, "");
  Report("DetectColumnFormatName, 10 samples (per sample)", column / 10, 0, "");
  Report("ParseDateTime yyyy-mm-dd hh24:mi:ss", parse, peerParse, "strptime, same texts");
  Report("ConvertValue (SQL Server), no rewrite", convertPlain, peerParse, "strptime, same texts");
  Report("ConvertValue (SQL Server), dd/mm/yyyy", convertDayFirst, peerParse, "strptime, same texts");
  Report("ConvertValue (SQL Server), detect per record", convertPerRecord, peerParse, "strptime, same texts");
  Report("DetectNumberFormat", detectNumber, peerNumber, "from_chars + to_chars");
  Report("DetectNumberFormat + NormalizeNumberLiteral", number, peerNumber, "from_chars + to_chars");
  // Reading gSink keeps the accumulated work observable; the result is 1 only if the sum happens
  // to be exactly 42.
  return gSink == 42 ? 1 : 0;
}
