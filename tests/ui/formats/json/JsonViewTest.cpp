// The JSON views: the layouts offered, the array name shown only for the
// named array and proposed from the picked table, the empty-layout check,
// and the folder page without an array name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "formats/FormatTestSupport.h"
#include "source/TableSourceOptions.h"
#include "writers/formats/json/JsonExportOptions.h"

namespace rowspill::test {
namespace {

TEST(JsonView, TheArrayNameBelongsToTheNamedArrayOnly) {
  TJsonExportOptions options;
  FormatPage page("Json", false, options);
  auto* layouts = page.Get<QComboBox>("cbbJsonFormat");
  auto* name = page.Get<QLineEdit>("edtArrayName");
  QStringList offered;
  for (int i = 0; i < layouts->count(); ++i) offered << layouts->itemText(i);
  // The four layouts in the order offered.
  EXPECT_EQ(offered, (QStringList{"Array With Name", "Array Without Name", "MongoDB Export Format", "One By One"}));
  // Only the first layout, "Array With Name", shows the name and its label.
  const bool shown[] = {true, false, false, false};
  for (int i = 0; i < 4; ++i) {
    layouts->setCurrentIndex(i);
    // isVisible holds here because FormatPage shows its form.
    EXPECT_EQ(name->isVisible(), shown[i]) << i;
    EXPECT_EQ(page.Get<QLabel>("lblArrayName")->isVisible(), shown[i]) << i;
    // The options keep the layout's text.
    EXPECT_EQ(options.JsonFormat, offered[i].toStdString());
  }
  layouts->setCurrentIndex(0);
  TTableSourceOptions source;
  source.ItemTableName = "Orders";
  // With the named array chosen, a new source proposes its table name.
  page.Controller->SourceChanged(&source);
  EXPECT_EQ(name->text(), "Orders");
  EXPECT_EQ(options.ArrayName, "Orders");
  // An edited name goes to the options at once.
  name->setText("rows");
  EXPECT_EQ(options.ArrayName, "rows");

  MessageLog messages;
  EXPECT_TRUE(page.Controller->Validate());
  // Index -1 leaves no layout chosen, which Validate refuses with a message and focus on the list.
  layouts->setCurrentIndex(-1);
  EXPECT_FALSE(page.Controller->Validate());
  EXPECT_EQ(messages.Last(), "Choice JSON Format");
  EXPECT_TRUE(HasFocus(layouts));
}

TEST(JsonView, LoadingKeepsTheSavedLayoutAndName) {
  const struct {
    const char* layout;
    const char* shown;
  } cases[] = {{"One By One", "One By One"}, {"", "Array With Name"}, {"Lines", "Lines"}};
  for (const auto& c : cases) {
    TJsonExportOptions options;
    FormatPage page("Json", false, options);
    // Set after the page is made, as when a session file opens.
    options.JsonFormat = c.layout;
    options.ArrayName = "kept";
    page.Controller->LoadSessionOptions();
    TTableSourceOptions source;
    source.ItemTableName = "Orders";
    // A source change after loading leaves the saved name in place.
    page.Controller->SourceChanged(&source);
    EXPECT_EQ(page.Get<QComboBox>("cbbJsonFormat")->currentText().toStdString(), c.shown) << c.layout;
    EXPECT_EQ(options.ArrayName, "kept") << c.layout;
  }
}

TEST(JsonSetView, HasNoArrayName) {
  TJsonExportOptions options;
  FormatPage page("JsonSet", true, options);
  // The set page has no array name field at all.
  EXPECT_EQ(page.Get<QLineEdit>("edtArrayName"), nullptr);
  page.Get<QComboBox>("cbbJsonFormat")->setCurrentIndex(1);
  TTableSourceOptions source;
  source.ItemTableName = "Orders";
  page.Controller->SourceChanged(&source);
  // Index 1 is "Array Without Name".
  EXPECT_EQ(options.JsonFormat, "Array Without Name");
  // Without a name field the source change proposes no name.
  EXPECT_EQ(options.ArrayName, "");
}

}  // namespace
}  // namespace rowspill::test
