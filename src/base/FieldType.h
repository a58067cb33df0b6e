// The data-field type of a column, as the database-access layer reports it,
// and the classes of field types that readers and writers test.
#pragma once

#include <string_view>

namespace rowspill {

// Members and order are fixed: ordinals are stored and compared.
enum TFieldType : int {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
  ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes,
  ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT,
  ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
  ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte,
  ftExtended, ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject,
  ftSingle
};

inline constexpr int FieldTypeCount = ftSingle + 1;

// ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc,
// ftLargeint, ftShortint only (not ftFMTBcd, ftLongWord, ftByte, ftExtended,
// ftSingle).
bool IsNumericFieldType(TFieldType t);
// ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset.
bool IsDateTimeFieldType(TFieldType t);
// ftVarBytes, ftBlob, ftGraphic, ftOraBlob (not ftBytes).
bool IsBlobFieldType(TFieldType t);
// ftMemo, ftFmtMemo, ftOraClob, ftWideMemo.
bool IsMemoFieldType(TFieldType t);
bool IsLobFieldType(TFieldType t);

// "ftString" for ftString, ...; "ftUnknown" for values out of range.
std::string_view FieldTypeName(TFieldType t);
// The member whose name is given (exact), or ftUnknown.
TFieldType FieldTypeFromName(std::string_view name);

}  // namespace rowspill
