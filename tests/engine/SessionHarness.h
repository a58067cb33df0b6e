// A small convert session over in-memory tables: source options that read
// a TMemoryReader per table, destination options that make a recording (or
// any given) writer, and sets and an item map of the three session shapes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineDoubles.h"
#include "engine/BadFileCreator.h"
#include "model/ConvertSession.h"
#include "model/DestOptions.h"
#include "model/SessionObjectFactory.h"
#include "model/SourceOptions.h"

namespace rowspill::test {

// One in-memory table: its column names and rows, a Tweak applied to each new reader, and a
// FailConfig flag that makes TTestSourceSet::ConfigOne throw.
struct TTestTable {
  TTestTable(std::string name, std::vector<std::string> columns, TRows rows,
             std::function<void(TMemoryReader&)> tweak = nullptr)
      : Name(std::move(name)), Columns(std::move(columns)), Rows(std::move(rows)), Tweak(std::move(tweak)) {}
  std::string Name;
  std::vector<std::string> Columns;
  TRows Rows;
  // Adjusts the table's reader (failures, totals) when it is made.
  std::function<void(TMemoryReader&)> Tweak;
  // Even when this is set, ConfigOne first binds the table and only then throws "Table not found:
  // <Name>", so the options still describe the failing table.
  bool FailConfig = false;
};

// Source options whose reader is a TMemoryReader built from the bound table. Before Use, there is
// no reader and the names end at "dbo.".
class TTestSourceOptions : public TSourceOptions {
 public:
  TTestSourceOptions() { CreateTableStruct(); }
  // Only a pointer to the table is kept, so the TTestTable has to outlive these options. Each call
  // builds a fresh reader at once.
  void Use(const TTestTable& table, const std::string& badFolder) {
    table_ = &table;
    badFolder_ = badFolder;
    CreateDataReader();
  }
  // With no table bound, no reader is made. Otherwise the previous reader is destroyed when
  // rawReader_ takes the new one, so only the current Reader pointer stays valid.
  void CreateDataReader() override {
    if (!table_) return;
    auto reader = std::make_unique<TMemoryReader>(table_->Columns, table_->Rows);
    reader->Desc = "From Table: dbo." + table_->Name;
    // The folder is joined as-is, so it must end in a separator: folder "/nonexistent/" and table
    // "orders" give "/nonexistent/orders_bad.csv".
    reader->BadFileName = badFolder_ + LowerCase(table_->Name) + "_bad.csv";
    // Tweak runs last, so it can also override Desc and BadFileName.
    if (table_->Tweak) table_->Tweak(*reader);
    Reader = reader.get();
    rawReader_ = std::move(reader);
  }
  void ConfigDataReader() override {}
  std::string GetDescription() const override { return "DB: test, Table: dbo." + (table_ ? table_->Name : ""); }
  std::string GetShortName() const override { return "dbo." + (table_ ? table_->Name : ""); }
  std::string ClassName() const override { return "TTestSourceOptions"; }

  // Non-owning, and null until a table has been used.
  TMemoryReader* Reader = nullptr;

 private:
  const TTestTable* table_ = nullptr;
  std::string badFolder_;
};

// PrepareWriter counts its calls and installs MakeWriter's writer for the current File. When
// MakeWriter is empty it installs a TRecordingWriter.
class TTestDestOptions : public TDestOptions {
 public:
  void InitDestOptions() override {}
  void PrepareWriter() override {
    ++PrepareCount;
    SetWriter(MakeWriter ? MakeWriter(File) : std::make_unique<TRecordingWriter>());
  }
  std::string GetDescription() const override { return "File: " + File; }
  std::string GetShortName() const override { return File; }
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  std::string ClassName() const override { return "TTestDestOptions"; }

  // Receives the File value that is current when the writer is prepared, so with NToN it sees the
  // per-item name.
  std::function<std::unique_ptr<TDataWriter>(const std::string& file)> MakeWriter;
  std::string File = "orders.csv";
  // Lets tests check that a shared many-into-one writer is prepared once per run.
  int PrepareCount = 0;
};

// Items are Tables by index. One TTestSourceOptions is rebound for every item instead of one per
// table.
class TTestSourceSet : public TSourceSetOptions {
 public:
  TTestSourceSet() : TSourceSetOptions("TableSet") { SetSourceOptions(std::make_unique<TTestSourceOptions>()); }
  void ConfigOne(int index) override {
    // at() throws std::out_of_range for an index outside Tables.
    const TTestTable& t = Tables.at(static_cast<size_t>(index));
    // Like the table sets: the item is named first, then read.
    static_cast<TTestSourceOptions*>(SourceOptions())->Use(t, BadFolder);
    if (t.FailConfig) throw EConvertError("Table not found: " + t.Name);
  }
  int ItemCount() const override { return static_cast<int>(Tables.size()); }
  std::string GetDescription() const override { return "test"; }
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  std::string ClassName() const override { return "TTestSourceSet"; }

  std::vector<TTestTable> Tables;
  std::string BadFolder;
};

class TTestDestSet : public TDestSetOptions {
 public:
  TTestDestSet() { SetDestOptions(std::make_unique<TTestDestOptions>()); }
  void ConfigOne(const TDestItemRef& item) override {
    // Item name "dbo.Orders" gives File "dbo.Orders.csv".
    static_cast<TTestDestOptions*>(DestOptions())->File = item.ItemName + ".csv";
  }
  std::string GetDescription() const override { return "out"; }
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  std::string ClassName() const override { return "TTestDestSet"; }
};

// One table to one file, many tables to one file, and many tables to one file each.
enum class TShape { OneToOne, NTo1, NToN };

class TTestItemMap : public TItemMapOptions {
 public:
  explicit TTestItemMap(TShape shape) : shape_(shape) {}
  // The source is configured first, because NToN names its file after the source's short name. In
  // NTo1 with an ItemCount of 3, index 0 is first, index 2 is last and index 1 is neither.
  // OneToOne leaves the destination untouched.
  void ConfigOne(int index) override {
    SourceSet()->ConfigOne(index);
    TDestOptions* dest = DestSet()->DestOptions();
    if (shape_ == TShape::NTo1) {
      dest->IsSetMember = true;
      dest->IsFirstItem = index == 0;
      dest->IsLastItem = index == ItemCount() - 1;
    } else if (shape_ == TShape::NToN) {
      const std::string name = SourceSet()->SourceOptions()->GetShortName();
      DestSet()->ConfigOne({name, name});
    }
  }
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
  std::string ClassName() const override { return "TTestItemMap"; }

 private:
  TShape shape_;
};

// Returns the test sets and item map for the shape given at construction, ignoring the
// convert-type options. It never recognizes a session file.
class TTestFactory : public TSessionObjectFactory {
 public:
  explicit TTestFactory(TShape shape) : shape_(shape) {}
  bool IsSessionFile(const std::string&) const override { return false; }
  std::string GetConvertTypeByExt(const std::string&) const override { return ""; }
  TSessionFileSetting GetSessionFileSetting(const std::string&) const override {
    return {"TableSessions", "", "uld", "Unload"};
  }
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TTestSourceSet>();
  }
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TTestDestSet>();
  }
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TTestItemMap>(shape_);
  }
  std::unique_ptr<TBadFileCreatorBase> NewBadFileCreator() override { return std::make_unique<TBadFileCreator>(); }

 private:
  TShape shape_;
};

// A session of the given shape over the given tables.
struct TTestSession {
  TTestSession(TShape shape, std::vector<TTestTable> tables, const std::string& badFolder = "/nonexistent/")
      : factory(shape), session(MakeOptions(shape), factory) {
    SourceSet().Tables = std::move(tables);
    SourceSet().BadFolder = badFolder;
    // The extension follows the shape: "uld" for OneToOne, "uls" for NTo1 and "ula" for NToN.
    session.DefaultExt = shape == TShape::OneToOne ? "uld" : (shape == TShape::NTo1 ? "uls" : "ula");
    session.SectionName = "Unload";
    // Zero allowed errors, so a single row error fails the item unless a test changes it.
    session.Misc().ErrorsToAllow = 0;
  }
  static std::unique_ptr<TConvertTypeOptions> MakeOptions(TShape shape) {
    auto o = std::make_unique<TConvertTypeOptions>();
    o->ConvertType = shape == TShape::OneToOne ? "TableToSelectFile"
                     : shape == TShape::NTo1   ? "TableSetToSelectFile"
                                               : "TableSetToSelectFileSet";
    o->SourceType = shape == TShape::OneToOne ? "Table" : "TableSet";
    o->DestType = "Csv";
    return o;
  }
  // The cast holds only because the factory always makes a TTestSourceSet.
  TTestSourceSet& SourceSet() { return static_cast<TTestSourceSet&>(session.SourceSet()); }
  TTestDestOptions& Dest() { return *static_cast<TTestDestOptions*>(session.DestSet().DestOptions()); }
  // Null when the installed writer is not a TRecordingWriter, for example one supplied through
  // MakeWriter.
  TRecordingWriter* Writer() { return dynamic_cast<TRecordingWriter*>(Dest().Writer()); }

  // Declared before session so it is constructed first. The session constructor is given this
  // factory, so swapping the two members would hand it an unconstructed object.
  TTestFactory factory;
  TConvertSession session;
};

}  // namespace rowspill::test
