// TSourceOptions: the base of every source description (table, query). It
// keeps the column selection ("Columns", "MapColumns"), reads the source's
// structure and a sample of ten rows, and hands the convert item the reader
// of the selected columns.
//
// Ownership: the options own RawReader (made by the subclass), TableStruct
// and the column-subset adapter, whose reader wraps RawReader. The reader
// returned by DataReader() belongs to these options and stays valid until
// the next DataReader() call or the options are released.
//
// Construction: C++ does not dispatch virtual calls from a base
// constructor, so the base constructor makes a plain TTableStruct and no
// reader; a subclass constructor calls its own CreateTableStruct and
// CreateDataReader (both "called when the object is made").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/StringList.h"
#include "model/DataConvertModel.h"
#include "model/TableStruct.h"
#include "rows/DataReader.h"
#include "rows/PartColumnDataReader.h"

namespace rowspill {

class TSourceOptions : public TDataConvertModel {
 public:
  TSourceOptions();
  ~TSourceOptions() override;

  std::string SetType = "SetType1To1";
  // The item's table: subclasses keep the table name here ("Data" for a
  // query source).
  std::string ItemName;
  std::string ItemTableName;
  bool MapColumns = false;
  // 0-based source column indexes as decimal text, in output order.
  TStringList SelectedColumns;
  // All source column names in source order, as last read.
  TStringList OriginColumns;
  // Up to ten rows of source values, each in source column order.
  TSampleRows SampleRows;

  TDataReader* RawReader() const { return rawReader_.get(); }
  TTableStruct& TableStruct() const { return *tableStruct_; }

  // "Columns" (each selected index plus 1, joined by "|"), then
  // "MapColumns" ("1"/"0").
  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  // "MapColumns" (default false); "Columns": when not empty, split at "|",
  // each entry minus 1. Entries that are not numbers, or below 1, are
  // dropped with the whole selection (all columns are then exported).
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  // Reads the source's structure and sample (OpenFirst(10) on RawReader).
  void Refresh() override;
  // Base text + "\r\n" + "Source:" + GetDescription().
  std::string GetInfo() const override;

  virtual void CreateTableStruct();
  // The reader of the selected columns: RawReader itself when the selection
  // is every column in source order, else a column subset over it.
  virtual TDataReader* DataReader();
  virtual void CreateDataReader() = 0;
  virtual void ConfigDataReader() = 0;
  virtual void ConfigSampleReader() { ConfigDataReader(); }
  // TableStruct's column list <- the selected column names, in selection
  // order, with their source positions.
  virtual void UpdateTableStruct();
  // Clears SelectedColumns when an entry is not below OriginColumns' count.
  virtual void CheckSelectedColumns();
  // Whether the user may pick columns of this source. Not used when
  // converting.
  virtual bool CanSelectColumns() const { return true; }
  virtual void BeforePrepare() {}
  virtual void RefreshTableStruct() { UpdateTableStruct(); }
  // Drops the column selection so the source exports all its columns (a
  // many-tables run without column mapping). Subclasses that keep a loaded
  // starting selection drop that too.
  virtual void ClearColumnSelection() { SelectedColumns.Clear(); }
  virtual std::string GetDescription() const = 0;
  virtual std::string GetShortName() const = 0;

  // BeforePrepare, Refresh, CheckSelectedColumns, default selection (all
  // columns), UpdateTableStruct, ConfigDataReader.
  void PrepareConvert();

  // Selected indexes as integers; entries that are not numbers are skipped.
  std::vector<int> SelectedColumnIndexes() const;
  // Names of the selected columns (looked up in OriginColumns).
  TStringList SelectedColumnNames() const;

 protected:
  std::unique_ptr<TDataReader> rawReader_;
  std::unique_ptr<TTableStruct> tableStruct_;
  TPartColumnDataReaderAdapter columnAdapter_;
};

}  // namespace rowspill
