// TSqlWriter: an SQL script of one INSERT, UPDATE or upsert statement per
// record in the dialect of a target database, preceded by a DELETE of the
// whole table when the mode is Replace. The statements come from its
// TSqlCreator (owned); the destination table structure it works on is the
// format options' (not owned) and carries the database type, schema, table,
// mode and update key.
//
// Lifecycle as TFlatFileWriter: BeforeWork opens the file and builds the
// template, each record is StartRecord, SetValue per column, Write; the
// file is finished by AfterWork.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writers/FlatFileWriter.h"
#include "writers/formats/sql/SqlCreator.h"

namespace rowspill {

class TSqlWriter : public TFlatFileWriter {
 public:
  TSqlWriter();
  ~TSqlWriter() override;

  // The structure the statements follow. REQUIRES: set before BeforeWork.
  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return tableStruct_; }
  TSqlCreator& Creator() { return creator_; }

  // The statement template followed by ";" and CR LF (after BeforeWork).
  const std::string& Template() const { return creator_.Template(); }
  // The statement of the current record.
  const std::string& Line() { return creator_.Statement(); }

  // Notes the source columns' field types (a numeric type makes a numeric
  // column), their source positions for the sample, and takes the source
  // columns as the destination columns when the destination names none.
  void InitBySourceTableStruct(TTableStruct& tableStruct) override;
  bool NeedReadSourceSample() const override { return true; }
  // Date formats and numeric marks from the sample rows (when there are any).
  void ReadSourceSample(const std::vector<std::vector<std::string>>& rows) override;
  // Checks the update key, opens the file, writes the delete statement of
  // the Replace mode and builds the template.
  void BeforeWork() override;
  void StartRecord() override { creator_.StartRecord(); }
  void SetValue(int index, std::string_view value) override { creator_.SetValue(index, value); }
  void Write() override { WriteText(creator_.Statement()); }
  std::string ClassName() const override { return "TSqlWriter"; }

 private:
  TTableStruct* tableStruct_ = nullptr;
  TSqlCreator creator_;
};

}  // namespace rowspill
