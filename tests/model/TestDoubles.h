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

namespace rowspill::test {

// Rows in memory. TotalRows answers `ReportedTotal` when set (a failed
// count is -1), else the row count; a closed reader reports 0 like the
// database reader.
class TMemoryReader : public TDataReader {
 public:
  std::vector<std::string> Names;
  std::vector<std::vector<std::string>> Rows;
  std::optional<int> ReportedTotal;
  bool IsOpen = false;
  int OpenCount = 0;
  int CloseCount = 0;
  int MaxIndexVisited = 0;

  TMemoryReader() = default;
  TMemoryReader(std::vector<std::string> names, int rowCount) : Names(std::move(names)) {
    for (int r = 1; r <= rowCount; ++r) {
      std::vector<std::string> row;
      for (size_t c = 0; c < Names.size(); ++c) row.push_back(Names[c] + IntToStr(r));
      Rows.push_back(std::move(row));
    }
  }

  void Open() override {
    IsOpen = true;
    ++OpenCount;
    IndexValue = 1;
    MaxIndexVisited = 1;
  }
  void Close() override {
    IsOpen = false;
    ++CloseCount;
  }
  void GotoIndex(int row) override {
    while (IndexValue < row && HasNext()) Next();
  }
  bool HasNext() override { return IsOpen && IndexValue >= 1 && IndexValue <= static_cast<int>(Rows.size()); }
  void Next() override {
    ++IndexValue;
    if (IndexValue > MaxIndexVisited) MaxIndexVisited = IndexValue;
  }
  std::string FieldName(int column) override { return Names.at(static_cast<size_t>(column)); }
  std::string_view Value(int column) override {
    if (!HasNext()) throw EConvertError("no current row");
    return Rows.at(static_cast<size_t>(IndexValue - 1)).at(static_cast<size_t>(column));
  }
  int TotalRows() override {
    if (ReportedTotal) return *ReportedTotal;
    return IsOpen ? static_cast<int>(Rows.size()) : 0;
  }
  int FieldCount() override { return static_cast<int>(Names.size()); }
  std::string GetDesc() override { return "From Table: memory"; }
  std::string GetBadFileName() override { return "memory_bad.csv"; }
  std::string ClassName() const override { return "TMemoryReader"; }
};

class TRecordingWriter : public TDataWriter {
 public:
  TStringList Names;
  std::vector<std::vector<std::string>> Records;
  std::vector<std::string> Current;
  bool NeedSample = true;
  int InitCount = 0;
  TSampleRows SampleSeen;
  std::string TableSeen;

  const TStringList& GetFieldNames() const override { return Names; }
  void StartRecord() override { Current.clear(); }
  void SetValue(int index, std::string_view value) override {
    if (static_cast<int>(Current.size()) <= index) Current.resize(static_cast<size_t>(index) + 1);
    Current[static_cast<size_t>(index)] = std::string(value);
  }
  void Write() override { Records.push_back(Current); }
  std::string GetDesc() const override { return "To File: memory"; }
  void InitBySourceTableStruct(TTableStruct& s) override {
    ++InitCount;
    TableSeen = s.Table;
    if (Names.Empty()) Names.Assign(s.ColumnNames);
  }
  bool NeedReadSourceSample() const override { return NeedSample; }
  void ReadSourceSample(const TSampleRows& rows) override { SampleSeen = rows; }
  std::string ClassName() const override { return "TRecordingWriter"; }
};

// Source options over a TMemoryReader; "TestTable" is saved as a key of
// its own so sessions have something subclass-specific to persist.
class TTestSourceOptions : public TSourceOptions {
 public:
  std::vector<std::string> Names{"ID", "Name", "Price"};
  int RowCount = 5;
  std::string TestTable = "T1";
  std::string FailTable;  // preparing this table fails
  int ConfigDataReaderCount = 0;

  TTestSourceOptions() { CreateDataReader(); }
  TMemoryReader& Memory() { return static_cast<TMemoryReader&>(*RawReader()); }

  void CreateDataReader() override { rawReader_ = std::make_unique<TMemoryReader>(Names, RowCount); }
  void ConfigDataReader() override { ++ConfigDataReaderCount; }
  void BeforePrepare() override {
    if (!FailTable.empty() && TestTable == FailTable) throw EConvertError("cannot read " + TestTable);
  }
  std::string GetDescription() const override { return "DB: memory, Table: " + TestTable; }
  std::string GetShortName() const override { return TestTable; }
  std::string ClassName() const override { return "TTestSourceOptions"; }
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
    if (ReadOnRefresh) TSourceOptions::Refresh();
  }
  bool ReadOnRefresh = true;
};

class TTestDestOptions : public TDestOptions {
 public:
  std::string DestFile = "out.txt";
  int PrepareCount = 0;
  TRecordingWriter* LastWriter = nullptr;
  TStringList WriterColumns;  // when not empty, the writer's column names

  void InitDestOptions() override {}
  void PrepareWriter() override {
    ++PrepareCount;
    auto w = std::make_unique<TRecordingWriter>();
    w->Names.Assign(WriterColumns);
    LastWriter = w.get();
    SetWriter(std::move(w));
  }
  std::string GetDescription() const override { return DestFile.empty() ? "" : "File: " + DestFile; }
  std::string GetShortName() const override { return DestFile; }
  std::string ClassName() const override { return "TTestDestOptions"; }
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
  std::vector<std::string> Tables{"T1"};
  TStringList Succeeded;

  TTestSourceSet() : TSourceSetOptions("Table") { SetSourceOptions(std::make_unique<TTestSourceOptions>()); }
  TTestSourceOptions& Source() const { return static_cast<TTestSourceOptions&>(*SourceOptions()); }
  void ConfigOne(int index) override { Source().TestTable = Tables.at(static_cast<size_t>(index)); }
  int ItemCount() const override { return static_cast<int>(Tables.size()); }
  std::string GetDescription() const override { return SourceOptions()->GetDescription(); }
  void SetSucceededItems(const TStringList& names) override { Succeeded.Assign(names); }
  std::string ClassName() const override { return "TTestSourceSet"; }
  void SaveToIni(TIniFile& ini, const std::string& section) const override {
    SourceOptions()->SaveToIni(ini, section);
  }
  void LoadFromIni(const TIniFile& ini, const std::string& section) override {
    SourceOptions()->LoadFromIni(ini, section);
  }
  void Refresh() override { SourceOptions()->Refresh(); }
};

class TTestDestSet : public TDestSetOptions {
 public:
  TTestDestSet() : TDestSetOptions("Txt") { SetDestOptions(std::make_unique<TTestDestOptions>()); }
  TTestDestOptions& Dest() const { return static_cast<TTestDestOptions&>(*DestOptions()); }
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
  std::vector<int> Configured;
  std::vector<int> AfterConverted;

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
  int SetupFieldCount = -1;
  void Setup(TDataReader& reader) override {
    Reader = &reader;
    SetupFieldCount = reader.FieldCount();
  }
  void StartCreate() override {}
  void WriteRecord() override {}
  void EndCreate() override {}
  void Close() override {}
  bool HasRecords() const override { return false; }
  std::string FileName() const override { return "bad.csv"; }
};

// Collects the "Global" debug lines while it lives.
class TLogCapture : public TLogAppender {
 public:
  std::vector<std::string> Lines;
  TLogCapture() { GlobalLog().AddAppender(this); }
  ~TLogCapture() override { GlobalLog().RemoveAppender(this); }
  void Append(const std::string& text) override { Lines.push_back(text); }
  bool Has(const std::string& needle) const {
    for (const auto& l : Lines)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
};

class TTestFactory : public TSessionObjectFactory {
 public:
  int BadFilesMade = 0;

  bool IsSessionFile(const std::string& fileName) const override {
    const auto dot = fileName.rfind('.');
    return dot != std::string::npos && !GetConvertTypeByExt(fileName.substr(dot)).empty();
  }
  std::string GetConvertTypeByExt(const std::string& ext) const override {
    if (ext == ".uld") return "TableToSelectFile";
    if (ext == ".uls") return "TableSetToSelectFile";
    return "";
  }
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
    map->ManyIntoOne = options.IsNTo1();
    return map;
  }
  std::unique_ptr<TBadFileCreatorBase> NewBadFileCreator() override {
    ++BadFilesMade;
    return std::make_unique<TTestBadFile>();
  }
};

}  // namespace rowspill::test
