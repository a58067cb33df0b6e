// Small stand-ins for the parts of a session that other subsystems supply:
// an in-memory reader, a recording writer, source/destination options over
// them, 1To1 and NTo1 sets and maps, and a factory that makes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/IniFile.h"
#include "base/StrUtils.h"
#include "model/ConvertSession.h"
#include "model/SessionObjectFactory.h"
#include "rows/DataReader.h"
#include "services/Log.h"
#include "support/LogCapture.h"
#include "support/MemoryReader.h"
#include "support/RecordingWriter.h"

namespace rowspill::test {

// Source options over a TMemoryReader; "TestTable" is saved as a key of
// its own so sessions have something subclass-specific to persist.
class TTestSourceOptions : public TSourceOptions {
 public:
  // Column names the in-memory reader is built with. CreateDataReader reads Names and RowCount, so
  // changing them only takes effect on the next CreateDataReader call.
  std::vector<std::string> Names{"ID", "Name", "Price"};
  int RowCount = 5;
  std::string TestTable = "T1";
  // When not empty and equal to TestTable, BeforePrepare throws. With Tables {"T1","T2"} and
  // FailTable "T2", only the second set item fails, after ConfigOne has set TestTable to "T2".
  std::string FailTable;  // preparing this table fails
  // Counts ConfigDataReader calls, so a test can check how often the session configured the
  // reader.
  int ConfigDataReaderCount = 0;

  // The reader is built at construction, so Memory() has an object before any prepare.
  TTestSourceOptions() { CreateDataReader(); }
  // The static_cast holds only while RawReader() is the TMemoryReader made by CreateDataReader.
  TMemoryReader& Memory() { return static_cast<TMemoryReader&>(*RawReader()); }

  void CreateDataReader() override { rawReader_ = std::make_unique<TMemoryReader>(Names, RowCount); }
  void ConfigDataReader() override { ++ConfigDataReaderCount; }
  void BeforePrepare() override {
    // The check runs before prepare, with the table ConfigOne chose, and the error text names that
    // table.
    if (!FailTable.empty() && TestTable == FailTable) throw EConvertError("cannot read " + TestTable);
  }
  std::string GetDescription() const override { return "DB: memory, Table: " + TestTable; }
  std::string GetShortName() const override { return TestTable; }
  std::string ClassName() const override { return "TTestSourceOptions"; }
  // Base keys are written first, then TestTable in the same section. LoadFromIni reads them in the
  // same order and falls back to "T1" when TestTable is absent.
  void SaveToIni(TIniFile& ini, const std::string& section) const override {
    TSourceOptions::SaveToIni(ini, section);
    ini.WriteString(section, "TestTable", TestTable);
  }
  void LoadFromIni(const TIniFile& ini, const std::string& section) override {
    TSourceOptions::LoadFromIni(ini, section);
    TestTable = ini.ReadString(section, "TestTable", "T1");
  }
  // Loading must not need a source: only a prepare reads it.
  void Refresh() override {
    // With ReadOnRefresh false, the base refresh is skipped entirely, so a session can be loaded
    // without reading the source.
    if (ReadOnRefresh) TSourceOptions::Refresh();
  }
  bool ReadOnRefresh = true;
};

class TTestDestOptions : public TDestOptions {
 public:
  // An empty DestFile makes GetDescription return an empty string rather than "File: ".
  std::string DestFile = "out.txt";
  int PrepareCount = 0;
  // Points at the newest writer, which SetWriter now owns. Each PrepareWriter call replaces it.
  TRecordingWriter* LastWriter = nullptr;
  // Copied into every new writer's Names.
  TStringList WriterColumns;  // when not empty, the writer's column names

  void InitDestOptions() override {}
  // Each call builds a fresh TRecordingWriter, so tests can count prepares and inspect the latest
  // writer.
  void PrepareWriter() override {
    ++PrepareCount;
    auto w = std::make_unique<TRecordingWriter>();
    w->Names.Assign(WriterColumns);
    // Like a file writer: given names stay, and it asks for a sample.
    w->KeepNames = true;
    w->NeedSample = true;
    // The pointer is taken before std::move, because w is empty after the move.
    LastWriter = w.get();
    SetWriter(std::move(w));
  }
  std::string GetDescription() const override { return DestFile.empty() ? "" : "File: " + DestFile; }
  std::string GetShortName() const override { return DestFile; }
  std::string ClassName() const override { return "TTestDestOptions"; }
  // Writes DestFile and the destination columns as one '|'-joined string. LoadFromIni splits that
  // string on the same '|' and defaults both values to empty.
  void SaveToIni(TIniFile& ini, const std::string& section) const override {
    ini.WriteString(section, "DestFile", DestFile);
    ini.WriteString(section, "Fields", DestColumns.DelimitedText('|'));
  }
  void LoadFromIni(const TIniFile& ini, const std::string& section) override {
    DestFile = ini.ReadString(section, "DestFile", "");
    DestColumns.SetDelimitedText(ini.ReadString(section, "Fields", ""), '|');
  }
};

// A set of `Tables.size()` items over one source options object.
class TTestSourceSet : public TSourceSetOptions {
 public:
  // One set item per entry. ItemCount returns its size, and ConfigOne(i) copies Tables[i] into the
  // shared source's TestTable.
  std::vector<std::string> Tables{"T1"};
  // Holds the names last passed to SetSucceededItems.
  TStringList Succeeded;

  // A single TTestSourceOptions serves every item; only its TestTable changes between items.
  TTestSourceSet() : TSourceSetOptions("Table") { SetSourceOptions(std::make_unique<TTestSourceOptions>()); }
  TTestSourceOptions& Source() const { return static_cast<TTestSourceOptions&>(*SourceOptions()); }
  // at() throws std::out_of_range for an index outside Tables.
  void ConfigOne(int index) override { Source().TestTable = Tables.at(static_cast<size_t>(index)); }
  int ItemCount() const override { return static_cast<int>(Tables.size()); }
  std::string GetDescription() const override { return SourceOptions()->GetDescription(); }
  void SetSucceededItems(const TStringList& names) override { Succeeded.Assign(names); }
  std::string ClassName() const override { return "TTestSourceSet"; }
  // Saving and loading go wholly to the shared source options. The saved TestTable is whichever
  // table was configured last.
  void SaveToIni(TIniFile& ini, const std::string& section) const override {
    SourceOptions()->SaveToIni(ini, section);
  }
  void LoadFromIni(const TIniFile& ini, const std::string& section) override {
    SourceOptions()->LoadFromIni(ini, section);
  }
  // Refresh is delegated, so the source's ReadOnRefresh decides whether anything is read.
  void Refresh() override { SourceOptions()->Refresh(); }
};

class TTestDestSet : public TDestSetOptions {
 public:
  TTestDestSet() : TDestSetOptions("Txt") { SetDestOptions(std::make_unique<TTestDestOptions>()); }
  TTestDestOptions& Dest() const { return static_cast<TTestDestOptions&>(*DestOptions()); }
  // The item is ignored, so every item writes through the same destination options.
  void ConfigOne(const TDestItemRef& item) override { (void)item; }
  std::string GetDescription() const override { return DestOptions()->GetDescription(); }
  std::string ClassName() const override { return "TTestDestSet"; }
  void SaveToIni(TIniFile& ini, const std::string& section) const override { DestOptions()->SaveToIni(ini, section); }
  void LoadFromIni(const TIniFile& ini, const std::string& section) override {
    DestOptions()->LoadFromIni(ini, section);
  }
};

// 1To1 when `ManyIntoOne` is false; otherwise the NTo1 flags.
class TTestItemMap : public TItemMapOptions {
 public:
  bool ManyIntoOne = false;
  // Item indices in the order ConfigOne and AfterConvertOne were called.
  std::vector<int> Configured;
  std::vector<int> AfterConverted;

  // Records the index, lets the source set pick its table, and in NTo1 mode marks the shared
  // destination's position. With three items, index 0 is first, index 2 is last and index 1 is
  // neither. A single item is both first and last.
  void ConfigOne(int index) override {
    Configured.push_back(index);
    SourceSet()->ConfigOne(index);
    if (ManyIntoOne) {
      TDestOptions* d = DestSet()->DestOptions();
      d->IsSetMember = true;
      d->IsFirstItem = index == 0;
      d->IsLastItem = index == ItemCount() - 1;
    }
  }
  void AfterConvertOne(int index) override { AfterConverted.push_back(index); }
  std::string ClassName() const override { return "TTestItemMap"; }
  void SaveToIni(TIniFile&, const std::string&) const override {}
  void LoadFromIni(const TIniFile&, const std::string&) override {}
};

class TTestBadFile : public TBadFileCreatorBase {
 public:
  TDataReader* Reader = nullptr;
  // Stays -1 until Setup runs, then holds the reader's field count at that moment.
  int SetupFieldCount = -1;
  void Setup(TDataReader& reader) override {
    Reader = &reader;
    SetupFieldCount = reader.FieldCount();
  }
  void StartCreate() override {}
  void WriteRecord() override {}
  void EndCreate() override {}
  void Close() override {}
  // Always false, so no bad records are ever reported from this creator.
  bool HasRecords() const override { return false; }
  std::string FileName() const override { return "bad.csv"; }
};

class TTestFactory : public TSessionObjectFactory {
 public:
  // Counts NewBadFileCreator calls, one per creator made.
  int BadFilesMade = 0;

  // Takes the text from the last '.', so "a.b.uld" is seen as ".uld". A name with no dot is not a
  // session file. Extensions are compared exactly, so ".ULD" is rejected.
  bool IsSessionFile(const std::string& fileName) const override {
    const auto dot = fileName.rfind('.');
    return dot != std::string::npos && !GetConvertTypeByExt(fileName.substr(dot)).empty();
  }
  std::string GetConvertTypeByExt(const std::string& ext) const override {
    if (ext == ".uld") return "TableToSelectFile";
    if (ext == ".uls") return "TableSetToSelectFile";
    return "";
  }
  // Only TableToSelectFile has a setting; every other type gets a default-constructed one.
  TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const override {
    if (convertType == "TableToSelectFile")
      return {"TableSessions", "Export From Table Session(*.uld)|*.uld", "uld", "Unload"};
    return {};
  }
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TTestSourceSet>();
  }
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TTestDestSet>();
  }
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options) override {
    auto map = std::make_unique<TTestItemMap>();
    // The map's 1To1 or NTo1 mode follows the convert type's IsNTo1().
    map->ManyIntoOne = options.IsNTo1();
    return map;
  }
  std::unique_ptr<TBadFileCreatorBase> NewBadFileCreator() override {
    ++BadFilesMade;
    return std::make_unique<TTestBadFile>();
  }
};

}  // namespace rowspill::test
