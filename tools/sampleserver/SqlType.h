// SQL Server data types as declared on SQLite columns ("decimal(18,2)",
// "nvarchar(max)", "int IDENTITY(1,1)"), and how each is described on the
// wire (TYPE_INFO) for a given TDS version. Value types, freely copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "WireBuffer.h"

namespace rowspill::sampleserver {

enum class TSqlTypeId {
  Int, BigInt, SmallInt, TinyInt, Bit, Decimal, Numeric, Money, SmallMoney, Float, Real,
  Char, VarChar, NChar, NVarChar, Text, NText, Binary, VarBinary, Image,
  Date, Time, DateTime, DateTime2, SmallDateTime, DateTimeOffset, UniqueIdentifier, Xml,
};

struct TSqlType {
  TSqlTypeId Id = TSqlTypeId::Int;
  // Characters (char types) or bytes (binary types); -1 means (max).
  int Length = 0;
  int Precision = 0;
  int Scale = 0;  // also the fractional-second digits of time types
  bool Identity = false;

  // The SQL Server type name, lower case, without arguments ("nvarchar").
  std::string BaseName() const;
  // The full declaration ("nvarchar(50)", "decimal(18,2)", "varbinary(max)").
  std::string Declaration() const;
  bool IsCharacter() const;  // char/varchar/text/nchar/nvarchar/ntext/xml
  bool IsUnicode() const;    // nchar/nvarchar/ntext/xml
  bool IsBinary() const;
  bool IsMax() const { return Length < 0; }
  // Bytes the value takes at most (max_length of sys.columns; -1 for max).
  int MaxBytes() const;
  // The system_type_id SQL Server gives the type.
  int SystemTypeId() const;
};

// Parses a declared column type. Unknown or empty names give false.
bool ParseSqlType(std::string_view declared, TSqlType& out);

// How one result column travels for one TDS version. Types the client's
// version lacks are sent as their older equivalents (max types as
// text/ntext/image before 7.2, date/time types as nvarchar before 7.3).
enum class TWireKind {
  IntN, BitN, DecimalN, MoneyN, FloatN, DateTimeN, Guid,
  ShortChar, ShortNChar, ShortBinary,   // USHORTLEN
  PlpChar, PlpNChar, PlpBinary, PlpXml, // max types
  Text, NText, Image,                   // LONGLEN with text pointer
  Date, Time, DateTime2, DateTimeOffset,
  DateTimeAsNChar,                      // date/time types before 7.3
};

struct TWireColumn {
  TSqlType Type;
  TWireKind Kind = TWireKind::IntN;
  uint8_t TypeByte = 0;
  int ByteLength = 0;    // fixed size of IntN/FloatN/MoneyN/DateTimeN/DecimalN
  int MaxLength = 0;     // USHORTLEN maximum in bytes
  bool PadFixed = false; // char/nchar/binary(n): pad to the full length
};

TWireColumn MakeWireColumn(const TSqlType& type, uint32_t tdsVersion);
// Appends TYPE_INFO (and, for text/ntext/image, the table name part).
void WriteTypeInfo(TWireBuffer& out, const TWireColumn& column, uint32_t tdsVersion,
                   std::string_view tableName);

}  // namespace rowspill::sampleserver
