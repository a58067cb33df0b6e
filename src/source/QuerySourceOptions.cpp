/*
 * Implements the options of a query source. The constructor settles both factories, names the
 * single item, and builds the table structure and the reader before anything else uses them.
 * ConfigDataReader hands the reader the text that GetRunSql derives from the stored query.
 * UpdateTableStruct then fills the structure from the columns of that run and reorders its names
 * to follow the selection. Saving, loading and equality go through the query options, with the
 * base class's part handled first.
 */
#include "source/QuerySourceOptions.h"

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "source/DBConnection.h"
#include "source/DBObjectFactory.h"
#include "source/DBReader.h"

namespace rowspill {

namespace {
const char* const QueryItemName = "Data";
}  // namespace

// A convert factory is looked up only when both arguments are null; a given factory with a null
// convert factory leaves convertFactory_ null instead of taking the application's.
TQuerySourceOptions::TQuerySourceOptions(TDBObjectFactory* factory, TDBConvertObjectFactory* convertFactory)
    : factory_(factory != nullptr ? factory : CurrentSourceDBObjectFactory()),
      convertFactory_(convertFactory != nullptr ? convertFactory
                      : factory != nullptr      ? nullptr
                                                : CurrentSourceDBConvertObjectFactory()),
      queryOptions_(std::make_unique<TSourceQueryOptions>()) {
  ItemName = QueryItemName;
  ItemTableName = QueryItemName;
  // During construction a virtual call reaches this class's version anyway; the qualified names
  // make that explicit.
  TQuerySourceOptions::CreateTableStruct();
  TQuerySourceOptions::CreateDataReader();
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

std::string TQuerySourceOptions::GetRunSql() const {
  std::string sql = Trim(queryOptions_->Sql);
  // Only one semicolon goes: "  SELECT a FROM t;; " trims to "SELECT a FROM t;;" and runs as
  // "SELECT a FROM t;".
  if (!sql.empty() && sql.back() == ';') sql.pop_back();
  return sql;
}

void TQuerySourceOptions::SaveToIni(TIniFile& ini, const std::string& section) const {
  TSourceOptions::SaveToIni(ini, section);
  queryOptions_->SaveToIni(ini, section);
}

void TQuerySourceOptions::LoadFromIni(const TIniFile& ini, const std::string& section) {
  TSourceOptions::LoadFromIni(ini, section);
  queryOptions_->LoadFromIni(ini, section);
}

bool TQuerySourceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
  // A model of another class raises instead of comparing unequal.
  if (o == nullptr) throw EInvalidCast();
  return queryOptions_->Equals(*o->queryOptions_) && SelectedColumns == o->SelectedColumns &&
         MapColumns == o->MapColumns;
}

std::string TQuerySourceOptions::GetInfo() const {
  return TSourceOptions::GetInfo() + "\r\n" + "Source Field Type:" + "\r\n" +
         JoinList(TableStruct().GetFieldTypeNames().Items(), "\r\n");
}

void TQuerySourceOptions::CreateTableStruct() {
  auto ts = std::make_unique<TDBTableStruct>(factory_);
  // The typed pointer is taken before ownership moves; moving the unique_ptr keeps the object's
  // address, so the pointer stays valid while tableStruct_ holds it.
  dbTableStruct_ = ts.get();
  tableStruct_ = std::move(ts);
}

void TQuerySourceOptions::CreateDataReader() {
  std::unique_ptr<TUniDBReader> reader = NewSourceReader(factory_, convertFactory_);
  dbReader_ = reader.get();
  rawReader_ = std::move(reader);
}

void TQuerySourceOptions::ConfigDataReader() {
  dbReader_->SourceType = "Query";
  dbReader_->SQL = GetRunSql();
}

void TQuerySourceOptions::UpdateTableStruct() {
  // The columns of the run the sample came from (held open for the export):
  // the text is not run again for its structure.
  dbTableStruct_->SetFieldNamesAndTypes(dbReader_->ResultColumns());
  // The reader hands out the selected columns in selection order (a
  // reordering of all of them); the structure's columns must follow it or
  // names and formats would land on the wrong values.
  const std::vector<int> indexes = SelectedColumnIndexes();
  const TStringList& fields = dbTableStruct_->FieldNames;
  // A selection that does not name every column leaves the reader's order as set above; for
  // example indexes {2,0,1} over a,b,c give c,a,b.
  if (static_cast<int>(indexes.size()) != fields.Count()) return;
  TStringList names;
  for (int i : indexes) {
    // An index outside the columns abandons the reordering, so the structure keeps the reader's
    // order and the partly built names are dropped.
    if (i < 0 || i >= fields.Count()) return;
    names.Add(fields[i]);
  }
  dbTableStruct_->SetColumnNames(names, indexes);
}

void TQuerySourceOptions::CheckSelectedColumns() {
  TSourceOptions::CheckSelectedColumns();
  if (SelectedColumns.Count() != OriginColumns.Count()) SelectedColumns.Clear();
}

std::string TQuerySourceOptions::GetDescription() const {
  // Counted in characters, so a cut never splits a UTF-8 sequence.
  const std::string& sql = queryOptions_->Sql;
  size_t characters = 0, cut = sql.size();
  for (size_t i = 0; i < sql.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted, and cut
    // lands on the first byte of the 81st character. With 90 ASCII characters cut is 80 and the
    // result is 80 characters plus " ..."; 84 characters come back whole.
    if ((static_cast<unsigned char>(sql[i]) & 0xC0) == 0x80) continue;
    if (characters == 80) cut = i;
    ++characters;
  }
  if (characters < 85) return sql;
  return sql.substr(0, cut) + " ...";
}

std::string TQuerySourceOptions::GetShortName() const { return QueryItemName; }

}  // namespace rowspill
