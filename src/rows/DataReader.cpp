/*
 * Default TDataReader behaviours: row position text, the info block, and OpenFirst doing a full
 * Open.
 */
#include "rows/DataReader.h"

#include "base/StrUtils.h"

namespace rowspill {

std::string TDataReader::GetPosition() const { return " Row " + IntToStr(Index()); }

std::string TDataReader::GetInfo() {
  return "DataReader class " + ClassName() + "\r\n" + " Desc: " + GetDesc();
}

void TDataReader::OpenFirst(int n) {
  (void)n;
  Open();
}

}  // namespace rowspill
