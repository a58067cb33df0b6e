/*
 * Runs outside programs through a shell pipe and turns their text output into values that tests
 * compare: xlrd through xls_oracle.py for cell dumps, substream digests and structure checks, and
 * headless LibreOffice for CSV conversion. RunCommand underlies every helper and returns stdout
 * plus the exit status; callers add 2>&1 so error text lands in the same string. Dump output is
 * read line by line: an S line opens a sheet and each later C line adds a cell to the newest
 * sheet. Failing readers report through ADD_FAILURE and still return, so the test continues.
 */
#include "writers/formats/excel/xls/XlsOracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

#include "support/TempDir.h"

namespace rowspill::test {

namespace {
const std::string kPython = "/usr/bin/python3";
std::string Script() { return std::string(ROWSPILL_XLS_TEST_DIR) + "/xls_oracle.py"; }
// Wraps an argument in single quotes so the shell keeps a path with spaces as one word.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Splits at sep into at most max fields, and the last field keeps any further separators; e.g.
// "C\t1\t2\ta\tb" with max 4 gives C, 1, 2 and "a\tb". A line without sep is one field.
std::vector<std::string> Split(const std::string& line, char sep, size_t max) {
  std::vector<std::string> out;
  size_t start = 0;
  while (out.size() + 1 < max) {
    const size_t at = line.find(sep, start);
    if (at == std::string::npos) break;
    out.push_back(line.substr(start, at - start));
    start = at + 1;
  }
  out.push_back(line.substr(start));
  return out;
}
}  // namespace

std::string TXlrdSheet::At(int64_t row, int col) const {
  auto it = Cells.find({row, col});
  // Absent cells and empty cells both read as "".
  return it == Cells.end() ? std::string() : it->second;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // When popen fails, status is left unwritten; callers preset it to -1 so this counts as failure.
  if (!pipe) return out;
  std::array<char, 65536> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int rc = pclose(pipe);
  // A child that did not exit normally, e.g. killed by a signal, reports -1, which callers testing
  // for 0 treat as failure.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveXlrd() {
  int status = -1;
  // Only the exit status of the import matters; its error text is discarded.
  RunCommand(kPython + " -c 'import xlrd' 2>/dev/null", &status);
  return status == 0;
}

bool HaveLibreOffice() {
  int status = -1;
  // command -v succeeds only when soffice is found on PATH.
  RunCommand("command -v soffice >/dev/null 2>&1", &status);
  return status == 0;
}

std::vector<TXlrdSheet> XlrdSheets(const std::string& path, int head, int tail) {
  std::string command = kPython + " " + Quote(Script()) + " dump " + Quote(path);
  // tail is passed only together with head; a negative head passes neither.
  if (head >= 0) command += " " + std::to_string(head) + " " + std::to_string(tail);
  int status = -1;
  // stderr is merged so a failure message carries the script's own error output.
  const std::string out = RunCommand(command + " 2>&1", &status);
  std::vector<TXlrdSheet> sheets;
  if (status != 0) {
    ADD_FAILURE() << "xlrd could not read " << path << ":\n" << out;
    return sheets;
  }
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("S\t", 0) == 0) {
      auto f = Split(line, '\t', 4);
      sheets.push_back({f[1], std::stoll(f[2]), std::stoll(f[3]), {}});
    } else if (line.rfind("C\t", 0) == 0 && !sheets.empty()) {
      auto f = Split(line, '\t', 4);
      sheets.back().Cells[{std::stoll(f[1]), std::stoi(f[2])}] = f[3];
    }
  }
  return sheets;
}

std::map<std::string, std::string> SheetDigests(const std::string& path) {
  int status = -1;
  const std::string out = RunCommand(kPython + " " + Quote(Script()) + " substreams " + Quote(path) + " 2>&1", &status);
  std::map<std::string, std::string> digests;
  if (status != 0) {
    ADD_FAILURE() << "could not read the sheets of " << path << ":\n" << out;
    return digests;
  }
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto f = Split(line, '\t', 2);
    // Lines without a tab are skipped; the digest keeps any later tabs.
    if (f.size() == 2) digests[f[0]] = f[1];
  }
  return digests;
}

std::string XlsStructure(const std::string& path) {
  // No status is read, so a failed run returns its error text, which then differs from "ok".
  std::string out = RunCommand(kPython + " " + Quote(Script()) + " structure " + Quote(path) + " 2>&1");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::map<std::string, std::string> LibreOfficeCsv(const std::string& path, const std::string& workFolder) {
  namespace fs = std::filesystem;
  const fs::path out = fs::path(workFolder) / "csv";
  fs::create_directories(out);
  // Every sheet to its own file, UTF-8, values as stored rather than as shown.
  const std::string filter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
  // One profile for the whole run: LibreOffice spends most of a first start
  // creating it.
  static TempDir profile;
  const std::string command = "soffice -env:UserInstallation=file://" + profile.Path().string() + " --headless --convert-to " +
                              Quote(filter) + " --outdir " + Quote(out.string()) + " " + Quote(path) + " 2>&1";
  int status = -1;
  const std::string log = RunCommand(command, &status);
  std::map<std::string, std::string> sheets;
  // Output files are matched by the prefix stem-, and the rest of each file's stem is the key;
  // e.g. for book.xls, book-Data.csv is stored under Data.
  const std::string stem = fs::path(path).stem().string() + "-";
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().stem().string();
    if (name.rfind(stem, 0) == 0) sheets[name.substr(stem.size())] = ReadFileBytes(entry.path().string());
  }
  // An empty map is the only failure signal here; the soffice log is attached to explain it.
  if (sheets.empty()) ADD_FAILURE() << "LibreOffice converted nothing from " << path << ":\n" << log;
  return sheets;
}

}  // namespace rowspill::test
