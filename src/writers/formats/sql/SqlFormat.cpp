/*
 * Describes the SQL export format: one "sql" file type with its dialog filter, the two save dialog
 * class names, and a factory for new TSqlExportOptions.
 */
#include "writers/formats/sql/SqlFormat.h"

#include "writers/formats/sql/SqlExportOptions.h"

namespace rowspill {

TFileFormatDescription SqlFormat() {
  TFileFormatDescription d;
  d.Type = {"Sql", "SQL"};
  d.FileTypes = {{"sql", "sql", "Sql file (*.sql)|*.sql"}};
  d.DestDialog = "TSaveSqlDlg";
  d.DestSetDialog = "TSaveSqlSetDlg";
  d.NewOptions = [] { return std::unique_ptr<TFileExportOptions>(std::make_unique<TSqlExportOptions>()); };
  return d;
}

}  // namespace rowspill
