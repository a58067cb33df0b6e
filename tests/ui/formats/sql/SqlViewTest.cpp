// The SQL script views: the types and modes offered, the update key shown
// for "Update" and "Upsert" from the included destination columns, the
// checks in their order with messages and focus, the mode chosen on
// loading, and the folder page without table or mode.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "formats/FormatTestSupport.h"
#include "source/TableSourceOptions.h"
#include "writers/formats/sql/SqlExportOptions.h"

namespace rowspill::test {
namespace {

// Collects the text of each entry of a combo box in list order, so a whole list can be compared
// with one QStringList; an empty combo gives an empty list.
QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// The page starts with no database type chosen, and each type choice rewrites the mode list and
// reaches the options at once. Switching from Upsert to a type that does not offer it falls back
// to Insert. The key list holds only the included columns.
TEST(SqlView, ModesFollowTheDatabaseTypeAndTheKeyFollowsTheMode) {
  TSqlExportOptions options;
  FormatPage page("Sql", false, options);
  page.AddColumn("ID");
  page.AddColumn("Name");
  // Adding Notes with false makes it a column that is not included, so the key list checked below
  // holds only ID and Name.
  page.AddColumn("Notes", false);
  auto* types = page.Get<QComboBox>("cbbDBType");
  auto* modes = page.Get<QComboBox>("cbbMode");
  auto* keys = page.Get<QComboBox>("cbbUpdateKey");
  EXPECT_EQ(Items(types), (QStringList{"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"}));
  // No type is selected at first (index -1); the check for "Choice DB Type" in the next test
  // depends on this start.
  EXPECT_EQ(types->currentIndex(), -1);

  const struct {
    const char* type;
    QStringList modes;
  } cases[] = {{"Access", {"Insert", "Update"}},
               {"DBF", {"Insert", "Update"}},
               {"PostgreSQL", {"Insert", "Update", "Upsert"}},
               {"SQL Server", {"Insert", "Update", "Upsert"}}};
  // Each case sets the type through the combo and then reads options.DestDBType(), so the option
  // is written on every change and not only when the page is checked.
  for (const auto& c : cases) {
    types->setCurrentText(c.type);
    EXPECT_EQ(Items(modes), c.modes) << c.type;
    EXPECT_EQ(options.DestDBType(), c.type);
  }
  // Upsert goes with a type that lacks it; Insert takes its place.
  modes->setCurrentText("Upsert");
  // Access offers only Insert and Update, so the Upsert chosen just before cannot stay and the
  // mode becomes Insert.
  types->setCurrentText("Access");
  EXPECT_EQ(modes->currentText(), "Insert");

  const struct {
    const char* mode;
    bool keyShown;
  } shown[] = {{"Insert", false}, {"Update", true}};
  // Insert hides the key combo and its label, and Update shows both; the free-text key edit stays
  // hidden in either mode.
  for (const auto& s : shown) {
    modes->setCurrentText(s.mode);
    EXPECT_EQ(keys->isVisible(), s.keyShown) << s.mode;
    EXPECT_EQ(page.Get<QLabel>("lblUpdateKey")->isVisible(), s.keyShown) << s.mode;
    EXPECT_FALSE(page.Get<QLineEdit>("edtUpdateKey")->isVisible());
  }
  // Only the included columns are keys; leaving one out takes it away.
  EXPECT_EQ(Items(keys), (QStringList{"ID", "Name"}));
  // Row 1, column 0 of the field grid is the check box of Name; unchecking it removes Name from
  // the key list at once.
  page.Fields->item(1, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Items(keys), (QStringList{"ID"}));
  // The mode is still Update from the last loop case, so choosing ID writes both DestMode and
  // DestUpdateKey.
  keys->setCurrentText("ID");
  EXPECT_EQ(options.DestMode, "Update");
  EXPECT_EQ(options.DestUpdateKey, "ID");
}

// Each case builds a fresh page, so no earlier failure carries over. The cases pass every check
// before the one they fail: first the type, then the table name (a single blank counts as empty),
// then a key for Update, then a key among the included columns. Validate returns true only for the
// cases with no focus target, and their last message is empty. The Oracle case shows that Insert
// passes with a column left out.
TEST(SqlView, ChecksInOrderWithTheirMessagesAndFocus) {
  const struct {
    const char* type;
    const char* table;
    const char* mode;
    const char* key;  // null: none chosen
    bool nameIncluded;
    const char* message;
    const char* focus;
  } cases[] = {
      {"", "Orders", "Insert", nullptr, true, "Choice DB Type", "cbbDBType"},
      {"MySQL", " ", "Insert", nullptr, true, "Input Table Name", "edtTableName"},
      {"MySQL", "Orders", "Update", nullptr, true, "Choice Update Key", "cbbUpdateKey"},
      {"MySQL", "Orders", "Upsert", "Name", false, "The update key Must in selected Destination Columns",
       "cbbUpdateKey"},
      {"MySQL", "Orders", "Upsert", "Name", true, "", nullptr},
      {"Oracle", "Orders", "Insert", nullptr, false, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " / " + c.mode);
    MessageLog messages;
    TSqlExportOptions options;
    FormatPage page("Sql", false, options);
    page.AddColumn("ID");
    page.AddColumn("Name");
    auto* types = page.Get<QComboBox>("cbbDBType");
    // There is no item with empty text, so findText("") gives -1 and the first case leaves no type
    // chosen.
    types->setCurrentIndex(types->findText(c.type));
    page.Get<QLineEdit>("edtTableName")->setText(c.table);
    page.Get<QComboBox>("cbbMode")->setCurrentText(c.mode);
    auto* keys = page.Get<QComboBox>("cbbUpdateKey");
    // A null key sets index -1, so no key is chosen.
    keys->setCurrentIndex(c.key ? keys->findText(c.key) : -1);
    // The key was chosen, then its column left out.
    if (!c.nameIncluded) page.Fields->item(1, 0)->setCheckState(Qt::Unchecked);
    // Unchecking Name has already taken it out of the key list. Adding it back as a plain item
    // keeps "Name" as the current key, so the last check must find it missing from the included
    // columns.
    if (c.key && !c.nameIncluded) {
      keys->addItem(c.key);
      keys->setCurrentText(c.key);
    }
    // A case with a null focus expects Validate to succeed, and every other case expects it to
    // fail.
    EXPECT_EQ(page.Controller->Validate(), c.focus == nullptr);
    EXPECT_EQ(messages.Last(), c.message);
    if (c.focus) {
      EXPECT_TRUE(HasFocus(page.Get<QWidget>(c.focus)));
    }
  }
}

// Loading a session runs LoadSessionOptions and then a source change to the table Customers. The
// saved table "Orders" and the schema "dbo" stay in place of the source's name. The saved mode is
// shown where the type offers it. Upsert becomes Insert for Access, and an empty mode becomes
// Insert.
TEST(SqlView, LoadingSetsInsertForATableThenTheSavedModeWhereOffered) {
  const struct {
    const char* type;
    const char* table;
    const char* mode;
    const char* shown;
  } cases[] = {
      {"PostgreSQL", "Orders", "Upsert", "Upsert"},
      {"Access", "Orders", "Upsert", "Insert"},  // not offered for Access
      {"MySQL", "Orders", "", "Insert"},
      {"MySQL", "Orders", "Update", "Update"},
  };
  for (const auto& c : cases) {
    TSqlExportOptions options;
    FormatPage page("Sql", false, options);
    page.AddColumn("ID");
    // The type goes through SetDestDBType, while the other fields are assigned directly.
    options.SetDestDBType(c.type);
    options.DestSchema = "dbo";
    options.DestTable = c.table;
    options.DestMode = c.mode;
    options.DestUpdateKey = "ID";
    page.Controller->LoadSessionOptions();
    TTableSourceOptions source;
    source.ItemTableName = "Customers";
    page.Controller->SourceChanged(&source);
    EXPECT_EQ(page.Get<QComboBox>("cbbMode")->currentText().toStdString(), c.shown) << c.type << c.mode;
    EXPECT_EQ(page.Get<QLineEdit>("edtTableName")->text().toStdString(), c.table);
    EXPECT_EQ(page.Get<QLineEdit>("edtSchema")->text(), "dbo");
    // The key combo is checked only for Update and Upsert, the modes that use a key.
    if (std::string(c.shown) != "Insert") {
      EXPECT_EQ(page.Get<QComboBox>("cbbUpdateKey")->currentText(), "ID");
    }
  }
}

// With true as its second argument the page is the folder page. Get returns nullptr for the table,
// mode and key widgets, so only the type is checked. A passing check leaves DestMode at Insert and
// DestTable empty.
TEST(SqlSetView, HasNoTableOrModeAndInsertsEveryTable) {
  MessageLog messages;
  TSqlExportOptions options;
  FormatPage page("SqlSet", true, options);
  for (const char* absent : {"edtTableName", "cbbMode", "cbbUpdateKey", "edtUpdateKey"})
    EXPECT_EQ(page.Get<QWidget>(absent), nullptr) << absent;
  EXPECT_FALSE(page.Controller->Validate());
  EXPECT_EQ(messages.Last(), "Choice DB Type");
  page.Get<QComboBox>("cbbDBType")->setCurrentText("SQLite");
  EXPECT_TRUE(page.Controller->Validate());
  EXPECT_EQ(options.DestMode, "Insert");
  EXPECT_EQ(options.DestTable, "");
  EXPECT_EQ(options.DestDBType(), "SQLite");
}

}  // namespace
}  // namespace rowspill::test
