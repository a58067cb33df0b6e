// Reading exported files back with independent parsers (python3's
// xml.etree, json and html5lib, xmllint, Chromium) for the writer tests.
#pragma once

#include <string>
#include <vector>

namespace rowspill::test {

// One value as the parser saw it (see tests/support/oracle/read_export.py for the kinds).
struct TOracleValue {
  int Row = 0;
  std::string Name;
  std::string Kind;
  std::string Text;
  bool operator==(const TOracleValue&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TOracleValue& v);

// The Debian python3 (which has html5lib), else the one on PATH.
std::string Python();
// Whether python3 can import every module named (blank-separated).
bool HavePythonModules(const std::string& modules);
// Parses `file` as `format` (xml-child, xml-attr, json-named, json-array,
// json-onebyone, json-lines, html); `codec` is the Python codec for JSON.
// Fails the calling test (and returns what was read) when the parser
// rejects the file.
std::vector<TOracleValue> ReadWithOracle(const std::string& format, const std::string& file,
                                         const std::string& codec = "utf-8-sig");
// Whether a program is on PATH.
bool HaveProgram(const std::string& name);
// Exit status and output of `xmllint --noout` on the file.
int XmlLint(const std::string& file, std::string* output = nullptr);
// Runs a command line through /bin/sh; returns its exit status and, when
// asked, its standard output and error.
int RunCommand(const std::string& command, std::string* output = nullptr);
// The shell-quoted form of a text.
std::string ShellQuote(const std::string& text);

}  // namespace rowspill::test
