// Copying format options goes through what they save: an options class
// gets AssignFrom by writing its fields in SaveToIni and reading them in
// LoadFromIni, with nothing else to keep in step.
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "writers/FileExportOptions.h"
#include "writers/formats/txt/TxtExportOptions.h"

namespace rowspill {
namespace {

class TTwoFieldOptions : public TFileExportOptions {
 public:
  std::string Title;
  int Width = 0;
  void SaveToIni(TIniFile& ini, const std::string& section) const override {
    ini.WriteString(section, "Title", Title);
    ini.WriteInteger(section, "Width", Width);
  }
  void LoadFromIni(const TIniFile& ini, const std::string& section) override {
    Title = ini.ReadString(section, "Title", "");
    Width = ini.ReadInteger(section, "Width", 0);
  }
  std::string ClassName() const override { return "TTwoFieldOptions"; }
  void CreateWriter() override {}
  void ConfigWriter() override {}
};

TEST(AssignFrom, CopiesEverySavedFieldOfTheSameClass) {
  TTwoFieldOptions a, b;
  a.Title = "Orders of 2019";
  a.Width = 42;
  a.FileName = "/tmp/a.out";
  b.FileName = "/tmp/b.out";
  b.AssignFrom(a);
  EXPECT_EQ(b.Title, "Orders of 2019");
  EXPECT_EQ(b.Width, 42);
  EXPECT_TRUE(b.Equals(a));
  // What the options do not save is not theirs to copy.
  EXPECT_EQ(b.FileName, "/tmp/b.out");
}

TEST(AssignFrom, AnotherClassIsAnInvalidCast) {
  TTwoFieldOptions a;
  TTxtExportOptions t;
  EXPECT_THROW(a.AssignFrom(t), EInvalidCast);
  EXPECT_THROW(t.AssignFrom(a), EInvalidCast);
}

}  // namespace
}  // namespace rowspill
