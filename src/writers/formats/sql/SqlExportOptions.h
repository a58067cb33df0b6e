// TSqlExportOptions: the choices of an SQL script export: target database
// type (as offered: "Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL",
// "SQL Server", "SQLite"), schema, table, mode ("Insert", "Update",
// "Upsert"; anything else means Replace) and update key. Keys "DestDBType",
// "DestSchema", "DestTable", "DestMode", "DestUpdateKey", all text, empty by
// default.
#pragma once

#include <string>

#include "writers/FileExportOptions.h"

namespace rowspill {

class TSqlExportOptions : public TFileExportOptions {
 public:
  std::string DestSchema;
  std::string DestTable;
  std::string DestMode;
  std::string DestUpdateKey;

  const std::string& DestDBType() const { return destDBType_; }
  // Also gives the destination table structure the type, which selects its
  // date parser.
  void SetDestDBType(const std::string& type);

  void SaveToIni(TIniFile& ini, const std::string& section) const override;
  void LoadFromIni(const TIniFile& ini, const std::string& section) override;
  std::string ClassName() const override { return "TSqlExportOptions"; }

  // A new TSqlWriter.
  void CreateWriter() override;
  // Hands the structure the type, schema, table, mode word and key, and
  // gives it to the writer and its creator.
  void ConfigWriter() override;
  void SetTableName(const std::string& name) override { DestTable = name; }
  std::string GetDefaultExt() const override { return "sql"; }

  // "Update", "Insert" or "Upsert" for those modes in any case; "Replace"
  // for anything else, an empty mode included.
  static std::string ModeWord(const std::string& mode);

 private:
  std::string destDBType_;
};

}  // namespace rowspill
