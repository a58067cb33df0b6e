/*
 * Reads a workbook with an outside program and turns what that program saw into sheets of tagged
 * cell texts. Each reader is kPrelude plus a reader body. RunPython runs it with /usr/bin/python3
 * and the workbook path. The script's stdout is a line protocol of "S" and "R" lines, which Parse
 * turns into a TOracleBook, undoing the escapes. CompareSheet then checks one sheet against the
 * expected cells, loosening the match only for LibreOffice's untyped "v:" cells and for numbers.
 */
#include "support/WorkbookOracle.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/TempDir.h"

namespace rowspill::test {

namespace {

// A fixed path, checked by OracleMissing before any reader needs it.
const char* const kPython = "/usr/bin/python3";

// Shared by the scripts: one line per sheet ("S", name) and per row ("R",
// then a tab before each cell), with backslash, tab, CR and LF escaped.
const char* const kPrelude = R"PY(
import sys
def esc(s):
    return s.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')
def emit_sheet(name):
    sys.stdout.write('S\t' + esc(name) + '\n')
def emit_row(cells):
    sys.stdout.write('R' + ''.join('\t' + c for c in cells) + '\n')
)PY";

// bool is tested before int and float because Python's bool is a kind of int; otherwise True would
// come out as "n:1.0". openpyxl loads formulas rather than cached values, so formula cells come
// out as "f:".
const char* const kOpenpyxl = R"PY(
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for ws in book.worksheets:
    emit_sheet(ws.title)
    for row in ws.iter_rows():
        out = []
        for c in row:
            v = c.value
            if v is None:
                out.append('')
            elif c.data_type == 'f':
                out.append('f:' + esc(str(v)))
            elif isinstance(v, bool):
                out.append('b:' + str(v))
            elif isinstance(v, (int, float)):
                out.append('n:' + repr(float(v)))
            elif isinstance(v, str):
                out.append('s:' + esc(v))
            else:
                out.append('o:' + esc(str(v)))
        emit_row(out)
)PY";

// xlrd yields ncols cells in every row, blanks included; Parse drops the trailing ones. Numbers
// pass through float() so they print the same way as openpyxl's.
const char* const kXlrd = R"PY(
import xlrd
book = xlrd.open_workbook(sys.argv[1])
for sh in book.sheets():
    emit_sheet(sh.name)
    for r in range(sh.nrows):
        out = []
        for c in range(sh.ncols):
            t = sh.cell_type(r, c)
            v = sh.cell_value(r, c)
            if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                out.append('')
            elif t == xlrd.XL_CELL_NUMBER:
                out.append('n:' + repr(float(v)))
            elif t == xlrd.XL_CELL_TEXT:
                out.append('s:' + esc(v))
            else:
                out.append('o:' + esc(str(v)))
        emit_row(out)
)PY";

// Every sheet to its own UTF-8 CSV file; cell contents in full precision
// rather than as formatted.
const char* const kLibreOffice = R"PY(
import csv, glob, os, shutil, subprocess, tempfile
src = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix='rowspill-lo-')
try:
    out = os.path.join(work, 'out')
    os.mkdir(out)
    env = dict(os.environ, HOME=work)
    fmt = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'
    cmd = ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'),
           '--headless', '--norestore', '--convert-to', fmt, '--outdir', out, src]
    p = subprocess.run(cmd, env=env, timeout=600, capture_output=True)
    base = os.path.splitext(os.path.basename(src))[0]
    files = sorted(glob.glob(os.path.join(out, '*.csv')))
    if not files:
        sys.stderr.write('LibreOffice converted nothing: ' + p.stdout.decode() + p.stderr.decode())
        sys.exit(2)
    for f in files:
        name = os.path.basename(f)[:-4]
        if name.startswith(base + '-'):
            name = name[len(base) + 1:]
        emit_sheet(name)
        with open(f, newline='', encoding='utf-8') as fh:
            for row in csv.reader(fh):
                emit_row([('v:' + esc(c)) if c != '' else '' for c in row])
finally:
    shutil.rmtree(work, ignore_errors=True)
)PY";

// Reverses esc. "\\t", "\\n" and "\\r" become tab, LF and CR. A backslash before any other
// character yields that character, so "\\\\" gives one backslash. A lone backslash at the very end
// is kept.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Lines other than "S\t…" or "R…" are ignored, and so are R lines before the first sheet. Each
// cell runs from a tab to the next tab, so "R\ts:a\t\tn:1.0" gives {"s:a","","n:1.0"}, and a bare
// "R" gives an empty row.
TOracleBook Parse(const std::string& text) {
  TOracleBook book;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.rfind("S\t", 0) == 0) {
      book.push_back({Unescape(line.substr(2)), {}});
    } else if (!line.empty() && line[0] == 'R' && !book.empty()) {
      std::vector<std::string> cells;
      size_t p = 1;
      while (p < line.size() && line[p] == '\t') {
        size_t next = line.find('\t', p + 1);
        if (next == std::string::npos) next = line.size();
        cells.push_back(Unescape(line.substr(p + 1, next - p - 1)));
        p = next;
      }
      while (!cells.empty() && cells.back().empty()) cells.pop_back();
      book.back().Rows.push_back(std::move(cells));
    }
  }
  // Trailing empty rows are removed only after every line has been read, because an empty row
  // followed by a filled one must stay.
  for (TOracleSheet& s : book)
    while (!s.Rows.empty() && s.Rows.back().empty()) s.Rows.pop_back();
  return book;
}

// LibreOffice keeps a line break inside a cell as LF, whatever the file
// held (CR LF, CR).
std::string LineBreaksAsLf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Runs the command through the shell with all output discarded; only the exit status counts.
bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

// The script file lives in a temporary folder that is removed on return. stderr goes to its own
// file, which is read only on failure.
std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
  TempDir dir;
  std::string file = dir.File("script.py");
  WriteFileBytes(file, script);
  std::string errFile = dir.File("stderr.txt");
  std::string cmd = std::string(kPython) + " '" + file + "'";
  for (const std::string& a : args) {
    std::string quoted;
    // Each argument is single-quoted for the shell, with every ' written as '\'', so it's becomes
    // 'it'\''s'.
    for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    cmd += " '" + quoted + "'";
  }
  cmd += " 2>'" + errFile + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("can not start " + std::string(kPython));
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose runs after all output has been read and returns the script's exit status.
  int status = pclose(p);
  if (status != 0) throw std::runtime_error("python failed: " + ReadFileBytes(errFile));
  return out;
}

// Python is checked first because every reader needs it. An unknown value of which passes and
// returns an empty string.
std::string OracleMissing(const std::string& which) {
  if (access(kPython, X_OK) != 0) return "/usr/bin/python3 is not installed";
  if (which == "openpyxl" && !Succeeds(std::string(kPython) + " -c 'import openpyxl'"))
    return "python3-openpyxl is not installed";
  if (which == "xlrd" && !Succeeds(std::string(kPython) + " -c 'import xlrd'"))
    return "python3-xlrd is not installed";
  if (which == "libreoffice" && !Succeeds("command -v soffice"))
    return "LibreOffice (libreoffice-calc-nogui) is not installed";
  return std::string();
}

TOracleBook ReadWithOpenpyxl(const std::string& path) {
  return Parse(RunPython(std::string(kPrelude) + kOpenpyxl, {path}));
}

TOracleBook ReadWithXlrd(const std::string& path) { return Parse(RunPython(std::string(kPrelude) + kXlrd, {path})); }

TOracleBook ReadWithLibreOffice(const std::string& path) {
  return Parse(RunPython(std::string(kPrelude) + kLibreOffice, {path}));
}

const TOracleSheet* FindSheet(const TOracleBook& book, const std::string& name) {
  for (const TOracleSheet& s : book)
    if (s.Name == name) return &s;
  return nullptr;
}

// Trims a copy of expected the same way Parse trims the reader's sheet. It then checks the row
// count, each row's cell count, and the cells in order, and reports the first difference with a
// 1-based row and column.
std::string CompareSheet(const std::vector<std::vector<std::string>>& expected, const TOracleSheet& actual) {
  std::vector<std::vector<std::string>> want = expected;
  for (auto& row : want)
    while (!row.empty() && row.back().empty()) row.pop_back();
  while (!want.empty() && want.back().empty()) want.pop_back();
  auto where = [&](size_t r, size_t c) {
    return "sheet \"" + actual.Name + "\" row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
  };
  if (want.size() != actual.Rows.size())
    return "sheet \"" + actual.Name + "\": " + std::to_string(actual.Rows.size()) + " rows, expected " +
           std::to_string(want.size());
  for (size_t r = 0; r < want.size(); ++r) {
    const auto& w = want[r];
    const auto& a = actual.Rows[r];
    if (w.size() != a.size())
      return where(r, 0) + ": " + std::to_string(a.size()) + " cells, expected " + std::to_string(w.size());
    for (size_t c = 0; c < w.size(); ++c) {
      const std::string& e = w[c];
      const std::string& g = a[c];
      if (e == g) continue;
      // A LibreOffice "v:" cell matches "s:" text once CR LF and CR in the expected text have
      // become LF.
      if (g.rfind("v:", 0) == 0 && e.rfind("s:", 0) == 0 && g.substr(2) == LineBreaksAsLf(e.substr(2))) continue;
      // An "n:" cell matches "n:" or "v:" by value. The actual text must parse completely, so
      // "v:12abc" fails while "v:0.1" matches "n:0.1".
      bool numbers = e.rfind("n:", 0) == 0 && (g.rfind("n:", 0) == 0 || g.rfind("v:", 0) == 0);
      if (numbers) {
        char* end = nullptr;
        double x = std::strtod(e.c_str() + 2, nullptr);
        double y = std::strtod(g.c_str() + 2, &end);
        // The tolerance is 1e-14 times the expected value, so an expected 0 passes only on exact
        // equality.
        if (end && *end == '\0' && (x == y || std::fabs(x - y) <= 1e-14 * std::fabs(x))) continue;
      }
      return where(r, c) + ": got [" + g + "], expected [" + e + "]";
    }
  }
  return std::string();
}

}  // namespace rowspill::test
