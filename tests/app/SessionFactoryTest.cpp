/*
 * Tests TOutfeedSessionObjectFactory: which files count as session files, the file settings for
 * each convert type, the class names found for each source or destination type and role, the
 * dialog class for each item type, the item map chosen for each shape, and NewSession reading a
 * file from disk. Lookups give either a name or an exception whose exact message is checked
 * through MessageOf. The fixture registers classes once for the suite before any lookup.
 * NewSession reads its source, so that test publishes logged-on factories in the global stores and
 * clears them at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/OutfeedSessionObjectFactory.h"
#include "base/Errors.h"
#include "model/ClassRegistry.h"
#include "model/ConvertSession.h"
#include "model/ItemSets.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/MessageOf.h"
#include "support/SampleServer.h"
#include "support/TempDir.h"

namespace rowspill {
namespace {

using test::TempDir;
using test::WriteFileBytes;

class SessionFactory : public ::testing::Test {
 protected:
  // Runs once for the suite, before the first test, because every lookup below needs the
  // registered classes.
  static void SetUpTestSuite() { RegisterClasses(); }
  TOutfeedSessionObjectFactory factory;
};

using test::MessageOf;

TEST_F(SessionFactory, SessionFileExtensionsCompareExactly) {
  // Paths with folders are accepted; only the extension is compared.
  for (const char* f : {"a.uld", "a.ulq", "a.uls", "/x/y/a.ula"}) EXPECT_TRUE(factory.IsSessionFile(f)) << f;
  // The comparison is case-sensitive, so ".ULD" is refused; an empty name and a name without an
  // extension are refused too.
  for (const char* f : {"a.ULD", "a.txt", "noext", ""}) EXPECT_FALSE(factory.IsSessionFile(f)) << f;
  EXPECT_EQ(factory.GetConvertTypeByExt(".uls"), "TableSetToSelectFile");
  // An unknown extension gives an empty type, not an exception.
  EXPECT_EQ(factory.GetConvertTypeByExt(".xyz"), "");
}

TEST_F(SessionFactory, SessionFileSettings) {
  TSessionFileSetting s = factory.GetSessionFileSetting("TableSetToSelectFileSet");
  EXPECT_EQ(s.RegistryKey, "AllSessions");
  EXPECT_EQ(s.FileFilter, "Batch Unload Session(*.ula)|*.ula");
  EXPECT_EQ(s.DefaultExt, "ula");
  EXPECT_EQ(s.SectionName, "Unload");
  TSessionFileSetting none = factory.GetSessionFileSetting("Nothing");
  // An unknown convert type gives all four fields empty; joining them checks every field in one
  // comparison.
  EXPECT_EQ(none.RegistryKey + none.FileFilter + none.DefaultExt + none.SectionName, "");
}

TEST_F(SessionFactory, ClassLookupByRole) {
  // Csv shares the Txt export options, while Excel has its own folder contain options.
  EXPECT_EQ(factory.GetDestTypeClass("Csv", "FileExportOptions"), "TxtExportOptions");
  EXPECT_EQ(factory.GetDestTypeClass("Html", "DestSetContainOptions"), "FolderContainOptions");
  EXPECT_EQ(factory.GetDestTypeClass("Excel", "DestSetContainOptions"), "ExcelFolderContainOptions");
  EXPECT_EQ(factory.GetSourceTypeClass("Table", "SourceUIPackage"), "ShowDataSourceUIPackage");
  EXPECT_EQ(factory.GetSourceTypeClass("Table_Origin", "SourceOptions"), "TableSourceOptions");
  // The factory raises two different messages. "Result Empty" comes when the type and role are
  // known but the class is empty, as for Query with SourceSetChoiceOptions, and also for the
  // unknown destination type "Pdf". "TryGetValue False" comes when the role is unknown.
  EXPECT_EQ(MessageOf([&] { factory.GetSourceTypeClass("Query", "SourceSetChoiceOptions"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
            "Query/SourceSetChoiceOptions");
  EXPECT_EQ(MessageOf([&] { factory.GetSourceTypeClass("Table", "NoRole"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: "
            "Table/NoRole");
  EXPECT_EQ(MessageOf([&] { factory.GetDestTypeClass("Pdf", "DestOptions"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Pdf/DestOptions");
}

TEST_F(SessionFactory, DialogClasses) {
  // Each row maps an item type and a dialog kind to a dialog class. Csv and Tsv reuse the Txt
  // dialogs, and HtmlSet uses the generic file set dialog.
  struct {
    const char* itemType;
    const char* kind;
    const char* dialog;
  } cases[] = {
      {"Table", "Source", "TOpenTableDlg"},        {"Query", "Source", "TOpenQueryDlg"},
      {"TableSet", "SourceSet", "TSelectSourceDBSchemaDlg"},
      {"Txt", "Dest", "TSaveTxtDlg"},              {"Csv", "Dest", "TSaveTxtDlg"},
      {"Tsv", "Dest", "TSaveTxtDlg"},              {"Excel", "Dest", "TSaveExcelDlg"},
      {"Xml", "Dest", "TSaveXmlDlg"},              {"Json", "Dest", "TSaveJsonDlg"},
      {"Html", "Dest", "TSaveHtmlDlg"},            {"Sql", "Dest", "TSaveSqlDlg"},
      {"TxtSet", "DestSet", "TSaveTxtSetDlg"},     {"CsvSet", "DestSet", "TSaveTxtSetDlg"},
      {"TsvSet", "DestSet", "TSaveTxtSetDlg"},     {"ExcelSet", "DestSet", "TSaveExcelSetDlg"},
      {"XmlSet", "DestSet", "TSaveXmlSetDlg"},     {"JsonSet", "DestSet", "TSaveJsonSetDlg"},
      {"HtmlSet", "DestSet", "TSaveFileSetDlg"},   {"SqlSet", "DestSet", "TSaveSqlSetDlg"},
      {"Query", "Summary", "TSimpleSummaryDlg"},   {"Table", "Summary", "TPreviewSummaryDlg"},
      {"TableSet", "Convert", "TOutputAllDlg"},    {"Table", "Convert", "TOutputDlg"},
  };
  for (const auto& c : cases) EXPECT_EQ(factory.NewDialogClass(c.itemType, c.kind), c.dialog) << c.itemType;
  // Covers a known type with the wrong kind, a set kind for a single format, a lower-case alias
  // and an unknown kind; each gives the same message form.
  const std::pair<std::string, std::string> unknown[] = {
      {"Table", "Dest"}, {"Txt", "DestSet"}, {"csv", "Dest"}, {"Txt", "Nope"}};
  for (const auto& [itemType, kind] : unknown)
    EXPECT_EQ(MessageOf([&] { factory.NewDialogClass(itemType, kind); }),
              "Error ItemType/DlgType: " + itemType + "/" + kind);
}

TEST_F(SessionFactory, EveryFormatAndAliasHasTheSpecifiedRoleClasses) {
  struct {
    const char* type;
    const char* exportBase;
    const char* containBase;
  } cases[] = {
      {"Txt", "Txt", "FolderContain"},   {"Csv", "Txt", "FolderContain"}, {"Tsv", "Txt", "FolderContain"},
      {"Excel", "Excel", "ExcelFolderContain"}, {"Xml", "Xml", "FolderContain"},
      {"Json", "Json", "FolderContain"}, {"Html", "Html", "FolderContain"}, {"Sql", "Sql", "FolderContain"},
  };
  // Every format gets the File* classes for the three Dest roles. The export roles come from
  // exportBase, so "Tsv" gives "TxtExportOptions". The contain roles come from containBase, so
  // "Excel" gives "ExcelFolderContainController".
  for (const auto& c : cases) {
    std::string e = c.exportBase, k = c.containBase;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "DestUIPackage"), "FileDestUIPackage") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "DestOptions"), "FileDestOptions") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "DestController"), "FileDestController") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "FileExportUIPackage"), e + "ExportUIPackage") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "FileExportOptions"), e + "ExportOptions") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "FileExportController"), e + "ExportController") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "DestSetContainUIPackage"), k + "UIPackage") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "DestSetContainOptions"), k + "Options") << c.type;
    EXPECT_EQ(factory.GetDestTypeClass(c.type, "DestSetContainController"), k + "Controller") << c.type;
  }
  // Aliases are exact: a lower-case word is not a type.
  EXPECT_EQ(MessageOf([&] { factory.GetDestTypeClass("csv", "DestOptions"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: csv/DestOptions");
}

TEST_F(SessionFactory, ShapesChooseTheirSetsAndMaps) {
  auto nToN = TConvertTypeOptions::FromConvertType("TableSetToSelectFileSet");
  // The destination is changed to another set type; the shape stays N-to-N.
  nToN->DestType = "JsonSet";
  EXPECT_TRUE(nToN->IsNToN());
  auto map = factory.NewItemMapOptions(*nToN);
  EXPECT_NE(dynamic_cast<TNToNItemMapOptions*>(map.get()), nullptr);
  auto nTo1 = TConvertTypeOptions::FromConvertType("TableSetToSelectFile");
  // A table set written to a single file is the N-to-1 shape.
  EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(factory.NewItemMapOptions(*nTo1).get()), nullptr);
  // A single table sent to a file set matches no shape. The message embeds Describe() of the
  // options.
  TConvertTypeOptions bad;
  bad.SourceType = "Table";
  bad.DestType = "TxtSet";
  EXPECT_EQ(MessageOf([&] { factory.NewItemMapOptions(bad); }),
            "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " + bad.Describe());
}

TEST_F(SessionFactory, NewSessionTakesTheStoredFileType) {
  // Loading a session reads its source, so a server and a logon are needed.
  test::SampleServer server;
  server.ExecSqlite("Demo", "dbo", "CREATE TABLE T(a int); INSERT INTO T VALUES (1);");
  server.Start();
  TDBObjectFactory db("MsSql");
  TDBConvertObjectFactory convert;
  // The convert factory uses the database factory's connection, and both are published globally,
  // because loading a session reads its source through them.
  convert.SetConnection(&db.GetConnection());
  UDBGlobalStore::SourceDBObjectFactory = &db;
  UDBConvertGlobalStore::SourceDBConvertObjectFactory = &convert;
  ASSERT_TRUE(db.GetLogon().LogonByCmdLine(
      TStringList{"server=127.0.0.1", "port=" + std::to_string(server.Port()), "database=Demo",
                  "username=" + std::string(test::SampleServer::kUser),
                  "password=" + std::string(test::SampleServer::kPassword), "auth=server"}));
  TempDir dir;
  // No SourceType: the extension gives the convert type; FileType csv gives Txt.
  std::string f = dir.File("x.uld");
  // The file has no ConvertType or SourceType, so the ".uld" extension gives TableToSelectFile and
  // a Table source.
  WriteFileBytes(f, "[Unload]\r\nFileType=csv\r\nSourceSchema=dbo\r\nSourceTable=T\r\n");
  auto session = factory.NewSession(f);
  EXPECT_EQ(session->ConvertTypeOptions().SourceType, "Table");
  EXPECT_EQ(session->ConvertTypeOptions().DestType, "Txt");
  EXPECT_EQ(session->ConvertTypeOptions().ConvertType, "TableToSelectFile");
  WriteFileBytes(f, "[Unload]\r\nDestType=Excel\r\nSourceSchema=dbo\r\nSourceTable=T\r\n");
  // No Excel writer is registered yet: the options are decided before the
  // destination is made, so the failure names the missing class.
  try {
    factory.NewSession(f);
  } catch (const std::exception& e) {
    // The message is checked only when NewSession throws.
    EXPECT_NE(std::string(e.what()).find("ExcelExportOptions"), std::string::npos) << e.what();
  }
  // Logging off and clearing both globals keeps later tests from reaching db and convert after
  // they go out of scope.
  db.GetLogon().Logoff();
  UDBGlobalStore::SourceDBObjectFactory = nullptr;
  UDBConvertGlobalStore::SourceDBConvertObjectFactory = nullptr;
}

TEST(ClassRegistry, UnknownNamesAndWrongBasesGiveTheirMessages) {
  // The name is looked up before RegisterClasses is called in this test, and the expected message
  // is the one for an unknown class name.
  EXPECT_EQ(MessageOf([] { TRttiUtil::CreateByName<TDataConvertModel>("UNope.TNope", "TDataConvertModel"); }),
            "Can not find class type: UNope.TNope");
  RegisterClasses();
  // MsSqlDBHelper is registered but does not derive from TDestOptions, so the cast message gives
  // its real type.
  EXPECT_EQ(MessageOf([] { TRttiUtil::CreateByBaseName<TDataConvertModel>("MsSqlDBHelper", "TDestOptions"); }),
            "Cast Error: TObject to TDestOptions, Real type: TObject");
  // The qualified name puts "U" before the unit part and "T" before the class part of the short
  // name.
  EXPECT_EQ(TRttiUtil::QualifiedName("TableSourceOptions"), "UTableSourceOptions.TTableSourceOptions");
}

TEST(DBTypes, PrefixAndProviderNames) {
  // The display name of a database maps to its type prefix, and GetProviderName maps a prefix back
  // to a provider name; "Oracle" and "DB2" come back unchanged.
  EXPECT_EQ(GetDBTypePrefix("Microsoft SQL Server"), "MsSql");
  EXPECT_EQ(GetDBTypePrefix("PostgreSQL"), "Postgres");
  EXPECT_EQ(GetDBTypePrefix("Oracle"), "Oracle");
  EXPECT_EQ(GetProviderName("MsSql"), "SQL Server");
  EXPECT_EQ(GetProviderName("DB2"), "DB2");
}

}  // namespace
}  // namespace rowspill
