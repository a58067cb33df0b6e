// The XML views: the node types offered, names proposed from the picked
// table and kept from a loaded session, the checks before moving on, and
// a node type the list does not hold.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "formats/FormatTestSupport.h"
#include "source/TableSourceOptions.h"
#include "writers/formats/xml/XmlExportOptions.h"

namespace rowspill::test {
namespace {

// The node type list holds exactly two entries in a fixed order, and the options start at Child
// Element before any choice. Each picked table proposes a root name and a record name. For
// example, "Categories" gives "Categories" and "category", "Orders" gives "Orders" and "Order",
// and "ORDER" gives "ORDERS" and "ORDER". Text typed into the edits and a node type chosen
// afterwards reach the options directly.
TEST(XmlView, NamesFollowThePickedTableAndStayEditable) {
  TXmlExportOptions options;
  FormatPage page("Xml", false, options);
  auto* types = page.Get<QComboBox>("cbbNodeType");
  ASSERT_EQ(types->count(), 2);
  EXPECT_EQ(types->itemText(0), "Child Element");
  EXPECT_EQ(types->itemText(1), "Attribute");
  EXPECT_EQ(options.FieldNodeType, "Child Element");

  const struct {
    const char* table;
    const char* root;
    const char* record;
  } cases[] = {{"Categories", "Categories", "category"}, {"Orders", "Orders", "Order"}, {"ORDER", "ORDERS", "ORDER"}};
  // One source object is reused; each SourceChanged passes it again with a new table name.
  TTableSourceOptions source;
  for (const auto& c : cases) {
    source.ItemTableName = c.table;
    page.Controller->SourceChanged(&source);
    EXPECT_EQ(page.Get<QLineEdit>("edtRootName")->text().toStdString(), c.root) << c.table;
    EXPECT_EQ(options.RootName, c.root);
    EXPECT_EQ(options.RecordName, c.record);
  }
  page.Get<QLineEdit>("edtRecordName")->setText("Row");
  types->setCurrentIndex(1);
  EXPECT_EQ(options.RecordName, "Row");
  EXPECT_EQ(options.FieldNodeType, "Attribute");
}

// The checks run in this order: node type, root name, then record name. A single blank root counts
// as empty, and index -1 leaves no node type chosen. Each case starts from a fresh page and
// message log.
TEST(XmlView, ChecksInOrderWithTheirMessagesAndFocus) {
  const struct {
    int nodeType;
    const char* root;
    const char* record;
    const char* message;
    const char* focus;
  } cases[] = {
      {-1, "", "", "Choice Node Type", "cbbNodeType"},
      {0, " ", "r", "Input Root Name", "edtRootName"},
      {1, "Root", "", "Input Record Name", "edtRecordName"},
      {1, "Root", "r", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    MessageLog messages;
    TXmlExportOptions options;
    FormatPage page("Xml", false, options);
    page.Get<QComboBox>("cbbNodeType")->setCurrentIndex(c.nodeType);
    page.Get<QLineEdit>("edtRootName")->setText(c.root);
    page.Get<QLineEdit>("edtRecordName")->setText(c.record);
    EXPECT_EQ(page.Controller->Validate(), c.focus == nullptr);
    EXPECT_EQ(messages.Last(), c.message);
    if (c.focus) {
      EXPECT_TRUE(HasFocus(page.Get<QWidget>(c.focus)));
    }
  }
}

// After LoadSessionOptions the first source change keeps the loaded root name and node type and
// adds no message. A later table pick proposes names again, so RootName becomes "Products".
TEST(XmlView, ALoadedSessionKeepsItsNamesAndAnUnknownNodeTypeIsReported) {
  MessageLog messages;
  TXmlExportOptions options;
  FormatPage page("Xml", false, options);
  options.RootName = "Shop";
  options.RecordName = "Item";
  options.FieldNodeType = "Attribute";
  page.Controller->LoadSessionOptions();
  TTableSourceOptions source;
  source.ItemTableName = "Orders";
  page.Controller->SourceChanged(&source);
  EXPECT_EQ(page.Get<QLineEdit>("edtRootName")->text(), "Shop");
  EXPECT_EQ(page.Get<QComboBox>("cbbNodeType")->currentText(), "Attribute");
  EXPECT_TRUE(messages.Texts.empty());
  // Picking another table afterwards proposes its names.
  source.ItemTableName = "Products";
  page.Controller->SourceChanged(&source);
  EXPECT_EQ(options.RootName, "Products");

  // "Element" is not in the list. Loading it logs the quoted message and leaves the combo at index
  // 0.
  options.FieldNodeType = "Element";
  page.Controller->LoadSessionOptions();
  EXPECT_EQ(messages.Last(), "Can not set Node Type to \"Element\".");
  EXPECT_EQ(page.Get<QComboBox>("cbbNodeType")->currentIndex(), 0);
}

// On the folder page (true) there are no name edits. A source change leaves RootName empty, and
// the node type choice still reaches the options.
TEST(XmlSetView, HasNoNamesAndLeavesThemToEachTable) {
  TXmlExportOptions options;
  FormatPage page("XmlSet", true, options);
  EXPECT_EQ(page.Get<QLineEdit>("edtRootName"), nullptr);
  EXPECT_EQ(page.Get<QLineEdit>("edtRecordName"), nullptr);
  TTableSourceOptions source;
  source.ItemTableName = "Orders";
  page.Controller->SourceChanged(&source);
  page.Get<QComboBox>("cbbNodeType")->setCurrentIndex(1);
  EXPECT_TRUE(page.Controller->Validate());
  EXPECT_EQ(options.RootName, "");
  EXPECT_EQ(options.FieldNodeType, "Attribute");
}

}  // namespace
}  // namespace rowspill::test
