#include "writers/formats/FileFormats.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "support/MessageOf.h"
#include "writers/FileDestOptions.h"
#include "writers/FileExportOptions.h"

namespace rowspill {
namespace {

using test::MessageOf;

// Every word that chooses a format chooses exactly one, and every format is
// complete enough for the factory and the destination view.
TEST(FileFormats, EveryTypeWordChoosesOneCompleteFormat) {
  std::set<std::string> words, fileTypes;
  for (const TFileFormatDescription& f : FileFormats()) {
    std::vector<TFileFormatType> types{f.Type};
    types.insert(types.end(), f.Aliases.begin(), f.Aliases.end());
    for (const TFileFormatType& t : types) {
      EXPECT_TRUE(words.insert(t.Name).second) << t.Name << " chooses two formats";
      EXPECT_EQ(FindFileFormat(t.Name), &f) << t.Name;
      EXPECT_FALSE(t.Caption.empty()) << t.Name;
    }
    EXPECT_FALSE(f.FileTypes.empty()) << f.Type.Name;
    for (const TFileTypeInfo& info : f.FileTypes) {
      EXPECT_TRUE(fileTypes.insert(info.Type).second) << info.Type << " listed twice";
      EXPECT_FALSE(info.DefaultExt.empty()) << info.Type;
    }
    EXPECT_FALSE(f.DestDialog.empty()) << f.Type.Name;
    EXPECT_FALSE(f.DestSetDialog.empty()) << f.Type.Name;
    EXPECT_FALSE(f.SetContainName.empty()) << f.Type.Name;
  }
  // Type words compare exactly, as sessions store them.
  for (const char* word : {"csv", "TXT", "Pdf", "", "TxtSet"}) EXPECT_EQ(FindFileFormat(word), nullptr) << word;
}

// A format's options come from its description, for its name and every
// alias, and their default extension is the format's first file type.
TEST(FileFormats, OptionsAreMadeFromTheDescription) {
  int withOptions = 0;
  for (const TFileFormatDescription& f : FileFormats()) {
    if (!f.NewOptions) continue;
    ++withOptions;
    std::vector<std::string> words{f.Type.Name};
    for (const TFileFormatType& a : f.Aliases) words.push_back(a.Name);
    std::string className = f.NewOptions()->ClassName();
    for (const std::string& w : words) {
      auto options = NewFileExportOptions(w);
      EXPECT_EQ(options->ClassName(), className) << w;
      // A workbook's extension chooses its version, so its options name none.
      if (f.Type.Name != "Excel") {
        EXPECT_EQ(options->GetDefaultExt(), f.DefaultExt()) << w;
      }
      TFileDestOptions dest(w);
      EXPECT_EQ(dest.ExportOptions().ClassName(), className) << w;
    }
  }
  EXPECT_GE(withOptions, 1);
}

TEST(FileFormats, TypesWithoutOptionsNameTheMissingClass) {
  // "Csv" names its format, as the class lookup does.
  struct {
    const char* type;
    const char* message;
  } cases[] = {
      {"Pdf", "Can not find class type: UPdfExportOptions.TPdfExportOptions"},
      {"txt", "Can not find class type: UtxtExportOptions.TtxtExportOptions"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { NewFileExportOptions(c.type); }), c.message) << c.type;
  for (const TFileFormatDescription& f : FileFormats()) {
    if (f.NewOptions) continue;
    EXPECT_EQ(MessageOf([&] { NewFileExportOptions(f.Type.Name); }),
              "Can not find class type: U" + f.Type.Name + "ExportOptions.T" + f.Type.Name + "ExportOptions");
  }
}

}  // namespace
}  // namespace rowspill
