/*
 * Makes a database table the source of an export. It combines schema options and table options,
 * builds the select statement from the chosen columns, configures a database reader and fills a
 * table structure from the dictionary. A by-name column selection loaded from a session
 * (SelectedFields) is matched to column positions in Refresh, CheckSelectedColumns and
 * UpdateTableStruct. That selection stands only while SelectedColumns equals the snapshot
 * fieldsSelection_ taken when it was last applied or loaded.
 */
#include "source/TableSourceOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "dialects/DBHelper.h"
#include "source/DBConnection.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "source/DBReader.h"

namespace rowspill {

namespace {

std::string JoinLines(const TStringList& lines) { return JoinList(lines.Items(), "\r\n"); }

// Every control character and the space count as blank; for example, tab (9) and newline (10) are
// skipped.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Position of `name` among `columns`: the exact spelling first, then any
// letter case (the server compares names without regard to case).
int FindColumn(const TStringList& columns, const std::string& name) {
  // The exact-case pass runs first, so a table with both "Id" and "ID" matches the spelling that
  // was stored.
  for (int k = 0; k < columns.Count(); ++k)
    if (columns[k] == name) return k;
  for (int k = 0; k < columns.Count(); ++k)
    if (SameText(columns[k], name)) return k;
  // -1 tells SelectedFieldIndexes that the name is missing.
  return -1;
}

}  // namespace

// Walks the text once. For each entry it skips leading blanks, reads one quoted or unquoted entry
// up to the next comma, drops it when empty, then steps past the comma. Example: ` a , "b""c" ,,
// d` yields a, b"c, d.
TStringList SplitSelectedFields(std::string_view text) {
  TStringList fields;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n) {
    while (p < n && IsBlank(text[p])) ++p;
    std::string entry;
    if (p < n && text[p] == '"') {
      ++p;
      // An unterminated quote runs to the end of the text, and the rest becomes the name.
      while (p < n) {
        if (text[p] == '"') {
          // A doubled quote inside a quoted entry is one literal quote and does not end the entry.
          if (p + 1 < n && text[p + 1] == '"') {
            entry += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        entry += text[p++];
      }
      // Text between the closing quote and the next comma (hand-edited
      // files) stays part of the name rather than being lost.
      const size_t rest = p;
      while (p < n && text[p] != ',') ++p;
      entry += Trim(text.substr(rest, p - rest));
    } else {
      const size_t start = p;
      while (p < n && text[p] != ',') ++p;
      entry = Trim(text.substr(start, p - start));
    }
    // Empty entries, such as those from ",," or a trailing comma, are dropped, so an all-blank
    // value gives an empty list.
    if (!entry.empty()) fields.Add(std::move(entry));
    if (p < n) ++p;  // the comma
  }
  return fields;
}

TTableSourceOptions::TTableSourceOptions(TDBObjectFactory* factory, TDBConvertObjectFactory* convertFactory)
    : factory_(factory != nullptr ? factory : CurrentSourceDBObjectFactory()),
      // A caller that brings its own database factory reads through that
      // factory's connection, never through the application's.
      convertFactory_(convertFactory != nullptr ? convertFactory
                      : factory != nullptr      ? nullptr
                                                : CurrentSourceDBConvertObjectFactory()) {
  // The dialect helper follows the connection's provider. With no factory at all it uses the SQL
  // Server dialect.
  helper_ = NewDBHelper(factory_ != nullptr ? factory_->GetConnection().ProviderName : std::string("SQL Server"));
  schemaOptions_ = std::make_unique<TSourceSchemaOptions>(factory_);
  tableOptions_ = std::make_unique<TSourceTableOptions>();
  // The table options copy the schema and ShowViews that the schema options just took, so they
  // must be made after them.
  tableOptions_->Schema = schemaOptions_->SourceSchema;
  tableOptions_->ShowViews = schemaOptions_->ShowViews;
  // The qualified calls name this class's versions explicitly. They set dbTableStruct_ and
  // dbReader_, which later methods dereference without checks.
  TTableSourceOptions::CreateTableStruct();
  TTableSourceOptions::CreateDataReader();
}

TTableSourceOptions::~TTableSourceOptions() = default;

void TTableSourceOptions::SetTableName(const std::string& name) {
  tableOptions_->SourceTable = name;
  // Keeps the base's item names equal to the table name, as LoadFromIni also does.
  ItemName = name;
  ItemTableName = name;
}

void TTableSourceOptions::SetSchema(const std::string& name) {
  schemaOptions_->SourceSchema = name;
  tableOptions_->Schema = name;
}

void TTableSourceOptions::ClearSelectedFields() {
  SelectedFields.Clear();
  fieldsSelection_.Clear();
}

void TTableSourceOptions::ClearColumnSelection() {
  SelectedColumns.Clear();
  ClearSelectedFields();
}

std::string TTableSourceOptions::QuotedTableName() const {
  // The table and its columns come from the catalogue: always quoted.
  return helper_->QualifiedCatalogName(SourceSchema(), SourceTable());
}

// Stands only when there are stored names and SelectedColumns is unchanged since they were applied
// or loaded. For example, with snapshot {"0","2"}, SelectedColumns {"0","2"} stands, while a later
// choice of {"1"} ends it.
bool TTableSourceOptions::SelectedFieldsStand() const {
  return !SelectedFields.Empty() && SelectedColumns == fieldsSelection_;
}

TStringList TTableSourceOptions::SelectedFieldNames() const {
  if (SelectedFieldsStand()) return SelectedFields;
  return SelectedColumnNames();
}

std::string TTableSourceOptions::GetSelectSql() const {
  const TStringList names = SelectedFieldNames();
  // Without any known column (never sampled) every column is what an empty
  // selection means.
  const std::string columns = names.Empty() ? std::string("*") : helper_->QuoteCatalogNameList(names.Items());
  return "select " + columns + " from " + QuotedTableName();
}

// Stops at the first name not found, so indexes is then incomplete and only `missing` is
// meaningful.
bool TTableSourceOptions::SelectedFieldIndexes(std::vector<int>& indexes, std::string& missing) const {
  indexes.clear();
  for (const std::string& name : SelectedFields) {
    const int i = FindColumn(OriginColumns, name);
    if (i < 0) {
      missing = name;
      return false;
    }
    indexes.push_back(i);
  }
  return true;
}

bool TTableSourceOptions::SyncSelectedFields(std::string& missing) {
  std::vector<int> indexes;
  // On a missing name, SelectedColumns and the snapshot stay as they were.
  if (!SelectedFieldIndexes(indexes, missing)) return false;
  SelectedColumns.Clear();
  // Positions are stored as decimal text. For example, fields "Name","Id" over OriginColumns Id,
  // Name, Price give "1","0".
  for (int i : indexes) SelectedColumns.Add(IntToStr(i));
  // The snapshot is taken after SelectedColumns is written, so this very selection still stands.
  fieldsSelection_.Assign(SelectedColumns);
  return true;
}

void TTableSourceOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  TSourceOptions::SaveToIni(ini, section);
  schemaOptions_->SaveToIni(ini, section);
  tableOptions_->SaveToIni(ini, section);
  // Writes the stored names while they stand, otherwise the names of the chosen positions, so a
  // later load matches by name through FindColumn.
  ini.WriteString(section, "SelectedFields", SelectedFieldNames().DelimitedText());
}

void TTableSourceOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  TSourceOptions::LoadFromIni(ini, section);
  schemaOptions_->LoadFromIni(ini, section);
  tableOptions_->LoadFromIni(ini, section);
  // tableOptions_->LoadFromIni does not set these copies, so they are refreshed here from the
  // schema values just read.
  tableOptions_->Schema = schemaOptions_->SourceSchema;
  tableOptions_->ShowViews = schemaOptions_->ShowViews;
  ItemName = tableOptions_->SourceTable;
  ItemTableName = tableOptions_->SourceTable;
  // Cleared for every section, so a section not named "unload" never carries a by-name selection.
  SelectedFields.Clear();
  if (LowerCase(section) == "unload") {
    std::string text = ini.ReadString(section, "SelectedFields", "");
    if (Trim(text).empty()) text = ini.ReadString(section, "UnloadFields", "");
    SelectedFields = SplitSelectedFields(Trim(text));
  }
  // Makes the loaded names stand against SelectedColumns as it is now.
  fieldsSelection_.Assign(SelectedColumns);
}

// SelectedFields is not compared, so two options that differ only in stored names are equal.
bool TTableSourceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  if (o == nullptr) throw EInvalidCast();
  return schemaOptions_->Equals(*o->schemaOptions_) && tableOptions_->Equals(*o->tableOptions_) &&
         SelectedColumns == o->SelectedColumns && MapColumns == o->MapColumns;
}

void TTableSourceOptions::Refresh() {
  TSourceOptions::Refresh();
  // With nothing stored, the base refresh alone applies.
  if (SelectedFields.Empty()) return;
  if (!SelectedFieldsStand()) {
    // A selection changed since loading drops the stored names for good.
    ClearSelectedFields();
    return;
  }
  // Matched here already so that the column map shows the stored choice;
  // a name the table lacks is reported when the export prepares.
  std::string missing;
  if (!OriginColumns.Empty()) SyncSelectedFields(missing);
}

void TTableSourceOptions::CheckSelectedColumns() {
  if (!SelectedFields.Empty()) {
    if (!SelectedFieldsStand()) {
      ClearSelectedFields();
    } else {
      std::string missing;
      // Unlike Refresh, a missing name raises here, before the base check runs.
      if (!SyncSelectedFields(missing))
        throw EConvertError("TTableSourceOptions.SelectedFields, Column not found: " + missing);
    }
  }
  TSourceOptions::CheckSelectedColumns();
}

std::string TTableSourceOptions::GetInfo() const {
  const TTableStruct& ts = TableStruct();
  // The base text is followed by each field's type, then its database type, one per line under
  // headings.
  return TSourceOptions::GetInfo() + "\r\n" + "Source Field Type:" + "\r\n" + JoinLines(ts.GetFieldTypeNames()) +
         "\r\n" + "Source Field DB Type:" + "\r\n" + JoinLines(ts.FieldDBTypes());
}

void TTableSourceOptions::CreateTableStruct() {
  auto ts = std::make_unique<TDBTableStruct>(factory_);
  // The typed pointer is taken before the move, and it stays valid because the object itself does
  // not move.
  dbTableStruct_ = ts.get();
  tableStruct_ = std::move(ts);
}

TDataReader* TTableSourceOptions::DataReader() { return rawReader_.get(); }

void TTableSourceOptions::CreateDataReader() {
  // convertFactory_ is null here when a caller gave its own database factory but no convert
  // factory.
  std::unique_ptr<TUniDBReader> reader = NewSourceReader(factory_, convertFactory_);
  dbReader_ = reader.get();
  rawReader_ = std::move(reader);
}

void TTableSourceOptions::ConfigReader(const std::string& sql) {
  // Schema and Table are set beside the SQL for both the data statement and the sample statement.
  dbReader_->SourceType = "Table";
  dbReader_->Schema = SourceSchema();
  dbReader_->Table = SourceTable();
  dbReader_->SQL = sql;
}

void TTableSourceOptions::ConfigDataReader() { ConfigReader(GetSelectSql()); }

// The sample always selects every column, unlike ConfigDataReader, which selects only the chosen
// names.
void TTableSourceOptions::ConfigSampleReader() { ConfigReader("select * from " + QuotedTableName()); }

void TTableSourceOptions::UpdateTableStruct() {
  TDBTableStruct& ts = *dbTableStruct_;
  ts.Clear();
  // Trimmed as in the quoted name, so the dictionary looks up the same
  // table the select statement reads.
  ts.Schema = Trim(SourceSchema());
  ts.Table = Trim(SourceTable());
  // The sample described the same table's columns: no statement of its own.
  std::vector<std::pair<std::string, TFieldType>> sampled;
  if (dbReader_->SampledColumns("select * from " + QuotedTableName(), sampled))
    ts.FillStruct(sampled);
  else
    ts.FillStruct();
  // Without origin columns the structure is left as filled, and no selection is applied.
  if (OriginColumns.Empty()) return;
  std::vector<int> indexes;
  std::string missing;
  // Stored names that all match pass their positions. Names that stand but do not all match are
  // set without positions. Otherwise the base maps SelectedColumns.
  if (SelectedFieldsStand() && SelectedFieldIndexes(indexes, missing))
    ts.SetColumnNames(SelectedFields, std::move(indexes));
  else if (SelectedFieldsStand())
    ts.SetColumnNames(SelectedFields);
  else
    TSourceOptions::UpdateTableStruct();
}

std::string TTableSourceOptions::GetDescription() const {
  std::string connectionName;
  // Without a factory the connection name is empty, for example "DB: , Table: dbo.Orders".
  if (factory_ != nullptr)
    connectionName = factory_->GetLogon().LogonOption().GetConnectionName(factory_->GetConnection());
  const std::string schema = Trim(SourceSchema());
  // An empty schema drops the dot, giving "Table: Orders".
  return "DB: " + connectionName + ", Table: " + (schema.empty() ? std::string() : schema + ".") +
         Trim(SourceTable());
}

std::string TTableSourceOptions::GetShortName() const { return Trim(SourceTable()); }

}  // namespace rowspill
