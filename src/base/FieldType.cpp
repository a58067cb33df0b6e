/*
 * Maps field types to their names and sorts them into the classes that readers and writers test.
 * The name table is indexed by the enum's ordinal, so FieldTypeName is a lookup and
 * FieldTypeFromName is a linear search of the same table.
 */
#include "base/FieldType.h"

#include <array>

namespace rowspill {

namespace {
// There is one name per TFieldType member, in enum order: entry i must spell member i, or names
// and ordinals drift apart.
constexpr std::array<std::string_view, FieldTypeCount> kNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
    "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
    "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
    "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte",
    "ftExtended", "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject",
    "ftSingle"};
}  // namespace

bool IsNumericFieldType(TFieldType t) {
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency:
    case ftBCD: case ftAutoInc: case ftLargeint: case ftShortint:
      return true;
    default:
      return false;
  }
}

bool IsDateTimeFieldType(TFieldType t) {
  return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp ||
         t == ftTimeStampOffset;
}

bool IsBlobFieldType(TFieldType t) {
  return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

bool IsMemoFieldType(TFieldType t) {
  return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo;
}

bool IsLobFieldType(TFieldType t) { return IsBlobFieldType(t) || IsMemoFieldType(t); }

std::string_view FieldTypeName(TFieldType t) {
  // A negative or too large ordinal, such as a cast of a stored number, gives "ftUnknown" rather
  // than a read outside the table.
  if (t < 0 || t >= FieldTypeCount) return kNames[0];
  return kNames[t];
}

TFieldType FieldTypeFromName(std::string_view name) {
  // The comparison is case-sensitive; a name not in the table gives ftUnknown, the same result as
  // "ftUnknown" itself.
  for (int i = 0; i < FieldTypeCount; ++i)
    if (kNames[i] == name) return static_cast<TFieldType>(i);
  return ftUnknown;
}

}  // namespace rowspill
