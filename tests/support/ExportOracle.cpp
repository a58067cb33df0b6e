/*
 * Runs external parsers and helper programs through /bin/sh via popen and turns their results into
 * values the writer tests compare. ReadWithOracle runs the Python reader script on an exported
 * file and decodes its length-prefixed records into TOracleValue items. The other helpers probe
 * for programs and modules so tests can skip when those are absent.
 */
#include "support/ExportOracle.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "support/TempDir.h"

namespace rowspill::test {

std::ostream& operator<<(std::ostream& os, const TOracleValue& v) {
  return os << "{" << v.Row << ", \"" << v.Name << "\", " << v.Kind << ", \"" << v.Text << "\"}";
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

int RunCommand(const std::string& command, std::string* output) {
  // Appending 2>&1 sends stderr wherever stdout then points, so a command ending in >/dev/null
  // discards both.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = ::pclose(p);
  if (output) *output = std::move(text);
  // -1 covers both a popen failure and a command that did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool HavePythonModules(const std::string& modules) {
  std::string imports;
  size_t i = 0;
  while (i < modules.size()) {
    size_t j = modules.find(' ', i);
    if (j == std::string::npos) j = modules.size();
    // Runs of blanks are skipped, so "json  html5lib" yields import json;import html5lib;.
    if (j > i) imports += "import " + modules.substr(i, j - i) + ";";
    i = j + 1;
  }
  return RunCommand(Python() + " -c " + ShellQuote(imports) + " >/dev/null") == 0;
}

bool HaveProgram(const std::string& name) {
  return RunCommand("command -v " + ShellQuote(name) + " >/dev/null") == 0;
}

int XmlLint(const std::string& file, std::string* output) {
  return RunCommand("xmllint --noout " + ShellQuote(file), output);
}

std::vector<TOracleValue> ReadWithOracle(const std::string& format, const std::string& file,
                                         const std::string& codec) {
  const std::string script = std::string(ROWSPILL_SOURCE_DIR) + "/tests/support/oracle/read_export.py";
  std::string out;
  const std::string command = Python() + " " + ShellQuote(script) + " " + format + " " + ShellQuote(file) + " " +
                              ShellQuote(codec) + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  std::vector<TOracleValue> values;
  if (!p) {
    ADD_FAILURE() << "cannot start python3";
    return values;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  // The first run discards stderr so the record stream stays clean; on failure the script runs
  // again only to collect its error text.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string why;
    RunCommand(Python() + " " + ShellQuote(script) + " " + format + " " + ShellQuote(file) + " " + ShellQuote(codec),
               &why);
    ADD_FAILURE() << "the " << format << " parser rejects " << file << ":\n" << why;
    return values;
  }
  // <row>\t<len>\t<name>\t<kind>\t<len>\t<text>\n
  size_t i = 0;
  auto field = [&](char end) {
    size_t j = out.find(end, i);
    std::string f = out.substr(i, j - i);
    i = j + 1;
    return f;
  };
  // Names and texts are read by length rather than up to a tab, so they may hold tabs or newlines;
  // the +1 skips the separator after each. For "1\t3\tTxt\tk\t2\tab\n" this gives Row 1, Name Txt,
  // Kind k, Text ab.
  while (i < out.size()) {
    TOracleValue v;
    v.Row = std::stoi(field('\t'));
    size_t len = std::stoul(field('\t'));
    v.Name = out.substr(i, len);
    i += len + 1;
    v.Kind = field('\t');
    len = std::stoul(field('\t'));
    v.Text = out.substr(i, len);
    i += len + 1;
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace rowspill::test
