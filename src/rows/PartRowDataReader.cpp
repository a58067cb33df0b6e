#include "rows/PartRowDataReader.h"

#include <algorithm>
#include <cstdint>

namespace rowspill {

TPartRowDataReader::TPartRowDataReader(TDataReader* inner, int startRow, int rowLimit)
    : TFilterDataReader(inner), startRow_(std::max(startRow, 1)), rowLimit_(std::max(rowLimit, 0)) {}

int TPartRowDataReader::Index() const { return InnerReader->Index() - (startRow_ - 1); }

void TPartRowDataReader::GotoIndex(int row) {
  // Computed in 64 bits: a start row near the integer limit must not wrap
  // into a backwards move.
  const int64_t target = static_cast<int64_t>(row) + startRow_ - 1;
  InnerReader->GotoIndex(static_cast<int>(std::min<int64_t>(target, INT32_MAX)));
}

bool TPartRowDataReader::HasNext() {
  // Index() spelled out: this runs once per row and needs no second
  // virtual call.
  return InnerReader->Index() - (startRow_ - 1) <= rowLimit_ && InnerReader->HasNext();
}

int TPartRowDataReader::TotalRows() {
  const int inner = InnerReader->TotalRows();
  if (inner < 0) return -1;
  const int64_t rest = static_cast<int64_t>(inner) - (startRow_ - 1);
  return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(rest, rowLimit_)));
}

}  // namespace rowspill
