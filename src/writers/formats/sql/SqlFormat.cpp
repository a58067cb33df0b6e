#include "writers/formats/sql/SqlFormat.h"

namespace rowspill {

TFileFormatDescription SqlFormat() {
  TFileFormatDescription d;
  d.Type = {"Sql", "SQL"};
  d.FileTypes = {{"sql", "sql", "Sql file (*.sql)|*.sql"}};
  d.DestDialog = "TSaveSqlDlg";
  d.DestSetDialog = "TSaveSqlSetDlg";
  return d;
}

}  // namespace rowspill
