// Files an edit must refuse with a clear message, leaving them untouched.
#include <gtest/gtest.h>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "writers/formats/excel/Workbook.h"

namespace rowspill::test {
namespace {

// The real workbook written by another program; the truncated case and the damage test both start
// from its bytes.
std::string Fixture() { return std::string(ROWSPILL_XLS_TEST_DIR) + "/data/edit-fixture.xls"; }

// Hand-made BIFF8 records, so these files owe nothing to the writer under test.
void Put16(std::string& s, unsigned v) {
  // Low byte first, so Put16(s, 0x1234) appends 0x34 then 0x12; Put32 writes the low half first
  // the same way.
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// Each record is a two-byte type and a two-byte payload length, then the payload; an empty payload
// gives a 4-byte record.
std::string Record(unsigned type, const std::string& data) {
  std::string r;
  Put16(r, type);
  Put16(r, static_cast<unsigned>(data.size()));
  return r + data;
}
// The payload is the version and kind fields, then three 32-bit fields, 16 bytes in all.
std::string Bof(unsigned version, unsigned kind) {
  std::string d;
  Put16(d, version);
  Put16(d, kind);
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 6);
  return Record(0x0809, d);
}
std::string Protect(unsigned on) {
  std::string d;
  Put16(d, on);
  return Record(0x0012, d);
}

// A workbook of one sheet "Locked"; extra records go into the globals and
// into the sheet.
std::string Workbook(const std::string& globalsExtra, const std::string& sheetExtra) {
  // A 20-byte payload, repeated 16 times below in the globals.
  std::string xf;
  Put16(xf, 0);
  Put16(xf, 0);
  Put16(xf, 0x0001);
  xf.append(14, '\0');
  std::string globals = Bof(0x0600, 0x0005) + globalsExtra;
  for (int i = 0; i < 16; ++i) globals += Record(0x00E0, xf);
  // The bound payload is a 4-byte placeholder for the sheet's offset, two zero bytes, the name
  // length 6, a zero byte and the six characters.
  std::string bound;
  Put32(bound, 0);  // patched below
  bound += std::string("\0\0", 2);
  bound.push_back(6);
  bound.push_back(0);
  bound += "Locked";
  // The payload starts 4 bytes past the current end, once its record header is appended.
  const size_t boundAt = globals.size() + 4;
  globals += Record(0x0085, bound) + Record(0x000A, "");
  std::string dims(14, '\0');
  std::string sheet = Bof(0x0600, 0x0010) + Record(0x0200, dims) + sheetExtra + Record(0x000A, "");
  // The sheet follows the globals directly, so the globals' final size is the sheet's offset in
  // the stream.
  const auto start = static_cast<unsigned>(globals.size());
  // Writes the offset low byte first into the placeholder: an offset of 420 (0x1A4) becomes the
  // bytes 164, 1, 0, 0.
  for (int i = 0; i < 4; ++i) globals[boundAt + i] = static_cast<char>((start >> (8 * i)) & 0xFF);
  return globals + sheet;
}

// A compound file holding the given streams.
void WriteCompound(const std::string& path, const std::vector<std::pair<std::string, std::string>>& streams) {
  // Called before any other gsf call in this function.
  gsf_init();
  GsfOutput* sink = gsf_output_stdio_new(path.c_str(), nullptr);
  // A failed assertion returns from this void function, so nothing is written through a null sink.
  ASSERT_NE(sink, nullptr);
  GsfOutfile* root = gsf_outfile_msole_new(sink);
  for (const auto& [name, bytes] : streams) {
    // FALSE makes each child a plain stream rather than a storage.
    GsfOutput* child = gsf_outfile_new_child(root, name.c_str(), FALSE);
    gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
    gsf_output_close(child);
    g_object_unref(child);
  }
  // The root is closed before it is released, so the compound file is complete on disk; the sink
  // is released last.
  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  g_object_unref(sink);
}

TEST(XlsBadInput, RefusedWithAClearMessage) {
  TempDir dir;
  const std::string fixture = ReadFileBytes(Fixture());
  struct TCase {
    const char* Label;
    std::string Expected;  // part of the message
  };
  std::vector<std::pair<TCase, std::string>> files;  // case, path
  // Writes the raw bytes to "<label>.xls" and records the case with its path.
  auto add = [&](const char* label, const std::string& expected, const std::string& bytes) {
    const std::string path = dir.File(std::string(label) + ".xls");
    WriteFileBytes(path, bytes);
    files.push_back({{label, expected}, path});
  };
  add("text", "is not an Excel 97-2003 workbook", "Name,Amount\nalpha,1\n");
  add("empty", "is not an Excel 97-2003 workbook", "");
  // A zip signature followed by 600 zero bytes.
  add("zip", "looks like an Excel 2007 (.xlsx) workbook", std::string("PK\3\4", 4) + std::string(600, '\0'));
  // The first half of a real workbook.
  add("truncated", "truncated", fixture.substr(0, fixture.size() / 2));
  // Never written, so opening must fail on a missing file.
  files.push_back({{"missing", "Can not open"}, dir.File("missing.xls")});
  const std::string pass = dir.File("password.xls");
  // An extra 54-byte globals record of type 0x002F is the case expected to be refused as
  // password-protected.
  WriteCompound(pass, {{"Workbook", Workbook(Record(0x002F, std::string(54, '\1')), "")}});
  files.push_back({{"password", "is password-protected"}, pass});
  const std::string old = dir.File("excel95.xls");
  // A stream named "Book" with version 0x0500 in its first record.
  WriteCompound(old, {{"Book", Bof(0x0500, 0x0005) + Record(0x000A, "")}});
  files.push_back({{"excel95", "Excel 5.0/95"}, old});
  const std::string noStream = dir.File("nostream.xls");
  WriteCompound(noStream, {{"Other", "x"}});
  files.push_back({{"nostream", "holds no workbook stream"}, noStream});
  const std::string badBof = dir.File("badbof.xls");
  // The stream's first record has type 0x0001, so it does not begin with the expected 0x0809
  // record.
  WriteCompound(badBof, {{"Workbook", Record(0x0001, "xx")}});
  files.push_back({{"badbof", "is not an Excel workbook"}, badBof});

  for (const auto& [c, path] : files) {
    const std::string before = ReadFileBytes(path);
    try {
      // Every case uses the same output path, which must still not exist afterwards.
      OpenXlsWorkbook(path, dir.File("out.xls"));
      ADD_FAILURE() << c.Label << ": opened without complaint";
    } catch (const EWorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << c.Label << ": " << e.what();
      // The missing case checks only its "Can not open" text; every other message must also name
      // the input path.
      if (std::string(c.Label) != "missing") {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.Label << ": the message names no file";
      }
    }
    // A refused edit must leave the input bytes exactly as they were.
    EXPECT_EQ(ReadFileBytes(path), before) << c.Label;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.xls"))) << c.Label;
  }
}

TEST(XlsBadInput, ProtectionIsRespected) {
  TempDir dir;
  const std::string sheetLocked = dir.File("sheet-locked.xls");
  // The protect flag sits inside the sheet: only that sheet's content is locked, while adding a
  // sheet stays allowed.
  WriteCompound(sheetLocked, {{"Workbook", Workbook("", Protect(1))}});
  {
    auto wb = OpenXlsWorkbook(sheetLocked, dir.File("out1.xls"));
    EXPECT_THROW(wb->BeginAppendSheet("Locked"), EWorkbookError);
    EXPECT_THROW(wb->BeginReplaceSheet("Locked"), EWorkbookError);
    EXPECT_NO_THROW(wb->BeginNewSheet("Open", ""));
  }
  const std::string bookLocked = dir.File("book-locked.xls");
  // The same flag in the globals locks the set of sheets: adding, renaming and deleting all throw.
  WriteCompound(bookLocked, {{"Workbook", Workbook(Protect(1), "")}});
  {
    auto wb = OpenXlsWorkbook(bookLocked, dir.File("out2.xls"));
    EXPECT_THROW(wb->BeginNewSheet("Open", ""), EWorkbookError);
    EXPECT_THROW(wb->RenameSheet("Locked", "Other"), EWorkbookError);
    EXPECT_THROW(wb->DeleteSheet("Locked"), EWorkbookError);
    // The sheet was built with no rows, so appending starts at row 0.
    EXPECT_EQ(wb->BeginAppendSheet("Locked"), 0);  // the sheet itself is not locked
    wb->WriteText(0, "fine");
    wb->EndRow();
    wb->Save();
  }
  const std::string unlocked = dir.File("unlocked.xls");
  // A flag of 0 in both places means no protection at all.
  WriteCompound(unlocked, {{"Workbook", Workbook(Protect(0), Protect(0))}});
  auto wb = OpenXlsWorkbook(unlocked, dir.File("out3.xls"));
  EXPECT_NO_THROW(wb->BeginAppendSheet("Locked"));
}

// Damage anywhere in a real workbook gives a message or a workbook, never a
// crash or a hang.
TEST(XlsBadInput, DamagedBytesNeverCrash) {
  TempDir dir;
  const std::string fixture = ReadFileBytes(Fixture());
  // A fixed seed gives the same 300 damaged files on every run, so a failure can be reproduced.
  std::mt19937 random(20261213);
  const std::string path = dir.File("damaged.xls");
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = fixture;
    // Rounds cycle through 1, 2, 3 and 4 changed bytes; a new byte can equal the old one.
    for (int flips = 1 + round % 4; flips > 0; --flips)
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    WriteFileBytes(path, bytes);
    try {
      auto wb = OpenXlsWorkbook(path, dir.File("out.xls"));
      const auto sheets = wb->Sheets();
      // Writing only when a sheet was read also exercises the append path on damaged data.
      if (!sheets.empty()) {
        wb->BeginAppendSheet(sheets.back().Name);
        wb->WriteText(0, "x");
        wb->EndRow();
      }
      wb->Save();
    } catch (const EWorkbookError&) {
      ++refused;
    }
  }
  // At least one damaged file must be refused. An exception of any other type escapes the try
  // block and fails the test.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace rowspill::test
