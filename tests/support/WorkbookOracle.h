// Independent readers for the workbooks the tests write: python3-openpyxl
// (XLSX), python3-xlrd (XLS and XLSX) and LibreOffice headless (both, by
// converting every sheet to CSV). Each gives the sheets as cell texts with
// a type tag, so a test compares what three programs saw against what it
// wrote.
//
// Cell forms: "" for an empty cell, "s:<text>" for text, "n:<number>" for a
// number (Python's repr of the float), "f:<formula>" for a formula as
// openpyxl reports it, "v:<text>" for LibreOffice (CSV keeps no type).
// Trailing empty cells of a row and trailing empty rows are dropped.
//
// The readers run /usr/bin/python3 (not a python of the user's PATH, which
// may lack the Debian modules). Every function throws std::runtime_error
// with the reader's own error text when the reader fails.
#pragma once

#include <string>
#include <vector>

namespace rowspill::test {

struct TOracleSheet {
  std::string Name;
  std::vector<std::vector<std::string>> Rows;
};
using TOracleBook = std::vector<TOracleSheet>;

// Empty when the reader can run, else why not (for GTEST_SKIP).
// which: "openpyxl", "xlrd", "libreoffice".
std::string OracleMissing(const std::string& which);

// Sheets in workbook order.
TOracleBook ReadWithOpenpyxl(const std::string& path);
TOracleBook ReadWithXlrd(const std::string& path);
// Sheets in the order LibreOffice exported them, named after the sheets.
TOracleBook ReadWithLibreOffice(const std::string& path);

// Runs a Python 3 script with arguments; returns its standard output.
std::string RunPython(const std::string& script, const std::vector<std::string>& args);

// The sheet of that name, or null.
const TOracleSheet* FindSheet(const TOracleBook& book, const std::string& name);

// Compares a sheet a reader saw with the cells expected (same forms as
// above, "s:" and "n:" only). "v:" cells of LibreOffice match "s:" text
// exactly (but for line breaks, which LibreOffice keeps as LF) and "n:"
// numbers by value. Returns an empty string when they
// agree, else the first difference.
std::string CompareSheet(const std::vector<std::vector<std::string>>& expected, const TOracleSheet& actual);

}  // namespace rowspill::test

// Skips the test, saying why, when the named oracle cannot run here.
#define SKIP_WITHOUT(tool)                                  \
  do {                                                      \
    std::string why_ = ::rowspill::test::OracleMissing(tool); \
    if (!why_.empty()) GTEST_SKIP() << why_;                \
  } while (0)
