// Helpers that judge .xls files with programs other than ours: xlrd (through
// xls_oracle.py) and LibreOffice headless. Each returns nothing useful when
// its program is missing; tests ask Have...() first and skip.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rowspill::test {

struct TXlrdSheet {
  std::string Name;
  int64_t Rows = 0;
  int64_t Cols = 0;
  std::map<std::pair<int64_t, int>, std::string> Cells;  // (row, col) -> JSON value
  std::string At(int64_t row, int col) const;             // "" for an empty cell
};

bool HaveXlrd();
bool HaveLibreOffice();
// Runs a shell command; output and exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// Sheets as xlrd reads them. head/tail >= 0 limit the cells to those rows.
// Fails the test (ADD_FAILURE) when xlrd cannot read the file.
std::vector<TXlrdSheet> XlrdSheets(const std::string& path, int head = -1, int tail = -1);
// Sheet name -> digest of its BIFF substream (stream positions left out).
std::map<std::string, std::string> SheetDigests(const std::string& path);
// "ok" when the lookup records Excel relies on (INDEX, DBCELL, EXTSST)
// point where they must; otherwise the faults found.
std::string XlsStructure(const std::string& path);
// Sheet name -> CSV text of the sheet as LibreOffice converts it.
std::map<std::string, std::string> LibreOfficeCsv(const std::string& path, const std::string& workFolder);

}  // namespace rowspill::test
