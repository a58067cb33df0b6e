// THtmlWriter: the export as one HTML page holding one table: a fixed style
// sheet, a header row of column names and one row per record.
//
// Cell texts and column names are escaped (MarkupText.h), so a value shows
// as it is and never becomes markup. The page names its character set in a
// meta element right after "<html>" (UTF-8, or the code page's charset for
// "ANSI"); UTF-16 pages are known by their byte order mark instead.
//
// Lifecycle as TFlatFileWriter; in a many-into-one set one table holds every
// item's rows under the header row of the first item.
#pragma once

#include <string>
#include <string_view>

#include "writers/CharCoverage.h"
#include "writers/FlatFileWriter.h"

namespace rowspill {

class THtmlWriter : public TFlatFileWriter {
 public:
  const std::string& Line() const { return line_; }

  // OpenFile, the page head and the header row.
  void BeforeWork() override;
  // "</table>", "</body>", "</html>" (no line break after it), then close.
  void AfterWork() override;
  void StartRecord() override;
  void SetValue(int index, std::string_view value) override;
  void Write() override;
  std::string ClassName() const override { return "THtmlWriter"; }

  // The charset the page declares, or empty for a UTF-16 page.
  std::string DeclaredCharset() const;

 private:
  std::string line_;
  TCharCoverage coverage_;
};

}  // namespace rowspill
