// TDBReader holds what a database reader reads (a table's SELECT or a
// user's script) and answers the descriptive operations; TUniDBReader runs
// it on our data-access layer and streams the rows forward, one block of
// FetchRows rows per fetch, handing each value out as text.
//
// Not thread-safe. Does not own the connection, which must outlive the
// reader; owns its query, script runner and dialect helper. Value views
// stay valid until the next Next, GotoIndex, Close or Open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/FieldType.h"
#include "base/StringList.h"
#include "rows/DataReader.h"

namespace rowspill {

class TDBConnection;
class TDBHelper;
class TRowSpool;
class TLobConvertOptions;
namespace odbc {
class TOdbcQuery;
class TOdbcScript;
}  // namespace odbc

// The application's handler for errors of script statements that the
// reader goes on past (shows them in interactive runs). Installed by the
// application at start-up; without one they are only logged.
using TScriptErrorHandler = std::function<void(const std::string& message)>;
void SetScriptErrorHandler(TScriptErrorHandler handler);

class TDBReader : public TDataReader {
 public:
  std::string SourceType;  // "Table" or "Query"
  // Settings for unloading large objects; always empty in this program.
  TLobConvertOptions* LobSettings = nullptr;
  std::string SQL;
  std::string Schema;
  std::string Table;
  TStringList FieldNames;

  int TotalRows() override { return TotalRowsValue; }
  int FieldCount() override { return FieldNames.Count(); }
  // "From Query: " + SQL, or "From Table: " + [Schema + "."] + Table.
  std::string GetDesc() override;
  // <Documents>/Rowspill/<table in lower case>_bad.csv (the folder is made
  // when missing); the table name is made safe as a file name part.
  std::string GetBadFileName() override;

 protected:
  int TotalRowsValue = 0;  // 0 closed, -1 when the count failed
};

class TRowPipe;

class TUniDBReader : public TDBReader {
 public:
  TUniDBReader();
  ~TUniDBReader() override;

  void Open() override;
  void Close() override;
  // Cancels the statement under way: the rest of its result and of its
  // script is not read.
  void Abandon() override;
  void Interrupt() override;
  void OpenFirst(int n) override;
  void GotoIndex(int row) override;
  bool HasNext() override;
  void Next() override;
  std::string FieldName(int column) override;
  std::string_view Value(int column) override;
  std::string ClassName() const override { return "TUniDBReader"; }

  virtual void SetFetchRows(int n);
  virtual int FetchRows() const { return fetchRows_; }
  virtual void CountRows();
  virtual void SetConnection(TDBConnection* connection);

  // The field type of each column of the open result.
  TFieldType FieldType(int column) const;
  // Names and field types of the result the reader holds, also between
  // the sample and the export of a query (see OpenFirst); empty when none.
  std::vector<std::pair<std::string, TFieldType>> ResultColumns() const;
  // The columns of the last table sample when it was taken of `selectSql`
  // (the text before the row limit was added) and no export has opened
  // since; false otherwise.
  bool SampledColumns(const std::string& selectSql, std::vector<std::pair<std::string, TFieldType>>& columns) const;

 private:
  void NewQuery();
  void FillFieldNames();
  void Execute();
  void DiscardHeldResult();
  bool Replaying() const { return replayPos_ < replay_.size(); }
  // A big result is read ahead by a thread of its own (RowPipe.h) once the
  // rows kept from the sample have been handed out.
  void StartPipeIfWanted();
  // The pipe passed the last row: what follows the result runs here.
  void EndPipe();

  // A query's text runs once per export: OpenFirst reads the sample rows
  // ahead and keeps them, and Close after the sample keeps the result open
  // ("held"); the next Open of the same text hands out the kept rows and
  // then goes on reading the same result. Structure, sample and rows thus
  // come from one run, and statements that change data run once.
  std::vector<std::vector<std::string>> replay_;
  // A table's sample is read whole (the row limit bounds it), which also
  // counts it, and kept until the export opens: the session's load and its
  // preparation both sample, and the second is served from the first, as
  // is the structure's column list.
  struct TTableSample {
    std::string SelectSql;  // before the row limit was added
    std::string Sql;        // as run
    std::vector<std::pair<std::string, TFieldType>> Columns;
    std::vector<std::vector<std::string>> Rows;
  };
  std::unique_ptr<TTableSample> tableSample_;
  // The export's rows read ahead by a helper of the run (see Prefetch.h),
  // handed out instead of the statement's own; spoolRow_ tells whether
  // the spool stands on a row.
  std::unique_ptr<TRowSpool> spool_;
  bool spoolRow_ = false;
  std::unique_ptr<TRowPipe> pipe_;
  bool pipeWanted_ = false;
  bool TakeSpool();
  // The error of a count that found the connection broken.
  std::string countLinkError_;
  size_t replayPos_ = 0;
  bool sampleOpen_ = false;
  bool held_ = false;
  std::string heldSql_;
  int heldTotal_ = 0;

  TDBConnection* connection_ = nullptr;
  std::unique_ptr<odbc::TOdbcQuery> query_;
  std::unique_ptr<odbc::TOdbcScript> script_;
  std::unique_ptr<TDBHelper> helper_;
  int fetchRows_ = 50;
};

}  // namespace rowspill
