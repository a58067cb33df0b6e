// Shared pieces of the XML, JSON and HTML writer tests: driving a writer
// through its lifecycle, the five encodings, and values no file format
// takes as they are.
#pragma once

#include <string>
#include <vector>

#include "base/FieldType.h"
#include "base/TextCodec.h"
#include "writers/FileWriter.h"

namespace rowspill::test {

struct TCol {
  std::string Name;
  TFieldType Type;
};
using TValueRows = std::vector<std::vector<std::string>>;

inline const char* const kEncodings[] = {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"};

// The Python codec that reads a file of that encoding (ANSI is the default
// code page, Windows-1252).
inline std::string PythonCodec(const std::string& encoding) {
  if (encoding == "ANSI") return "cp1252";
  if (encoding.find("UTF-8") != std::string::npos) return "utf-8-sig";
  return "utf-16";
}

// The bytes a file of that encoding holds for UTF-8 text, its BOM included.
inline std::string Encode(const std::string& utf8, const std::string& encoding) {
  if (encoding == "ANSI") return Utf8ToCodePage(utf8, "WINDOWS-1252");
  if (encoding == "UTF-8") return utf8;
  if (encoding == "UTF-8 + BOM") return "\xEF\xBB\xBF" + utf8;
  std::string out = encoding == "Unicode" ? "\xFF\xFE" : "\xFE\xFF";
  Utf8ToUtf16(utf8, encoding == "Unicode Big Endian", out);
  return out;
}

// Columns, then BeforeWork, the rows, AfterWork.
inline void RunWriter(TFileWriter& w, const std::vector<TCol>& cols, const TValueRows& rows, const std::string& file,
                      const std::string& encoding) {
  TStringList names;
  for (const TCol& c : cols) {
    names.Add(c.Name);
    if (c.Type != ftUnknown) w.SetFieldType(c.Name, c.Type);
  }
  w.SetFieldNames(names);
  w.SetFileName(file);
  w.SetEncoding(encoding);
  w.BeforeWork();
  for (const auto& row : rows) {
    w.StartRecord();
    for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
    w.Write();
  }
  w.AfterWork();
}

// A many-into-one set through one writer: item one (table Sales2023, an
// integer ID) writes ID 1, then item two (Sales2024, ID and Note) writes 2, n.
inline void RunTwoSetItems(TFileWriter& w, const std::string& file) {
  TTableStruct a, b;
  a.Table = "Sales2023";
  a.SetColumnNames(TStringList{"ID"});
  a.FieldTypes.Set("ID", ftInteger);
  b.Table = "Sales2024";
  b.SetColumnNames(TStringList{"ID", "Note"});
  b.FieldTypes.Set("ID", ftInteger);
  w.SetFileName(file);
  w.SetEncoding("UTF-8");
  w.InitBySourceTableStruct(a);
  w.BeforeWork();
  w.StartRecord();
  w.SetValue(0, "1");
  w.Write();
  w.InitBySourceTableStruct(b);
  w.StartRecord();
  w.SetValue(0, "2");
  w.SetValue(1, "n");
  w.Write();
  w.AfterWork();
}

// Every C0 control character, DEL and a C1 control.
inline std::string AllControls() {
  std::string s;
  for (int c = 0; c < 0x20; ++c) s += static_cast<char>(c);
  return s + "\x7F\xC2\x85";
}

// A value that is nothing special in any format: letters of several
// scripts, a character beyond the BMP and Windows-1252 punctuation.
inline const std::string kWorldText = "Zo\xC3\xAB \xE2\x82\xAC 5 \xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x98\x80 \xE2\x80\x9Cq\xE2\x80\x9D";

}  // namespace rowspill::test
