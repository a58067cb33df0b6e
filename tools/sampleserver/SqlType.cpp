/*
 * Turns a declared column type such as "Decimal(10,2)" or "int identity(1,1)" into a TSqlType, and
 * turns that TSqlType into the TYPE_INFO a TDS client reads. ParseSqlType fills Length, Precision
 * and Scale with SQL Server's defaults and caps. The query methods (BaseName, Declaration,
 * MaxBytes, SystemTypeId) and MakeWireColumn read those fields. MakeWireColumn picks a wire kind,
 * type byte and lengths for one TDS version. WriteTypeInfo then writes only the fields that kind
 * carries, so it expects a column built by MakeWireColumn for the same version.
 */
#include "SqlType.h"

#include <cctype>
#include <charconv>

#include "TextCodec.h"
#include "TokenWriter.h"

namespace rowspill::sampleserver {
namespace {

struct TTypeName {
  const char* Name;
  TSqlTypeId Id;
};

// Lower-case spellings ParseSqlType accepts, since it lowers its input before the lookup. Several
// aliases share an id: integer and int, dec and decimal, double and float, sysname and nvarchar,
// blob and varbinary. Later code tells sysname and blob apart by the parsed name, not by the id.
constexpr TTypeName kTypeNames[] = {
    {"int", TSqlTypeId::Int},
    {"integer", TSqlTypeId::Int},
    {"bigint", TSqlTypeId::BigInt},
    {"smallint", TSqlTypeId::SmallInt},
    {"tinyint", TSqlTypeId::TinyInt},
    {"bit", TSqlTypeId::Bit},
    {"decimal", TSqlTypeId::Decimal},
    {"dec", TSqlTypeId::Decimal},
    {"numeric", TSqlTypeId::Numeric},
    {"money", TSqlTypeId::Money},
    {"smallmoney", TSqlTypeId::SmallMoney},
    {"float", TSqlTypeId::Float},
    {"double", TSqlTypeId::Float},
    {"real", TSqlTypeId::Real},
    {"char", TSqlTypeId::Char},
    {"character", TSqlTypeId::Char},
    {"varchar", TSqlTypeId::VarChar},
    {"nchar", TSqlTypeId::NChar},
    {"nvarchar", TSqlTypeId::NVarChar},
    {"sysname", TSqlTypeId::NVarChar},
    {"text", TSqlTypeId::Text},
    {"ntext", TSqlTypeId::NText},
    {"binary", TSqlTypeId::Binary},
    {"varbinary", TSqlTypeId::VarBinary},
    {"image", TSqlTypeId::Image},
    {"blob", TSqlTypeId::VarBinary},
    {"date", TSqlTypeId::Date},
    {"time", TSqlTypeId::Time},
    {"datetime", TSqlTypeId::DateTime},
    {"datetime2", TSqlTypeId::DateTime2},
    {"smalldatetime", TSqlTypeId::SmallDateTime},
    {"datetimeoffset", TSqlTypeId::DateTimeOffset},
    {"uniqueidentifier", TSqlTypeId::UniqueIdentifier},
    {"xml", TSqlTypeId::Xml},
};

// The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Byte count of a decimal or numeric value by precision band: precision 9 gives 5, 18 gives 9, 38
// gives 17. MaxBytes and the wire ByteLength both use it, so the two always agree.
int DecimalBytes(int precision) {
  if (precision <= 9) return 5;
  if (precision <= 19) return 9;
  if (precision <= 28) return 13;
  return 17;
}

}  // namespace

// Steps: skip spaces and an optional quote, read a run of letters, digits and '_', fold two-word
// forms, find the name in kTypeNames, read an optional "(a[,b])", look for IDENTITY, then apply
// per-type defaults. When the name matches but the argument list is malformed, out has already
// been reset and the call still returns false.
bool ParseSqlType(std::string_view declared, TSqlType& out) {
  const std::string text = Lower(declared);
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  skipSpace();
  // "[nvarchar](10)" is how some scripts quote type names.
  const bool bracketed = i < text.size() && (text[i] == '[' || text[i] == '"' || text[i] == '\'');
  if (bracketed) ++i;
  const size_t nameStart = i;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
  // A text with no name, such as "(10)", leaves name empty; the empty name matches no table entry
  // and the call returns false.
  std::string name = text.substr(nameStart, i - nameStart);
  if (bracketed && i < text.size() && (text[i] == ']' || text[i] == '"' || text[i] == '\'')) ++i;
  skipSpace();
  // "double precision", "character varying", "national ..." two-word forms.
  if (name == "double" && text.compare(i, 9, "precision") == 0) i += 9;
  if ((name == "character" || name == "char") && text.compare(i, 7, "varying") == 0) {
    name = "varchar";
    i += 7;
  }
  bool found = false;
  for (const auto& t : kTypeNames) {
    if (name == t.Name) {
      out = TSqlType{};
      out.Id = t.Id;
      found = true;
      break;
    }
  }
  if (!found) return false;

  // -2 marks an argument that was not given and -1 marks "max". At most two are read, so
  // "decimal(1,2,3)" stops at the second ',' and fails the ')' check.
  int args[2] = {-2, -2};
  int argCount = 0;
  skipSpace();
  if (i < text.size() && text[i] == '(') {
    ++i;
    while (argCount < 2) {
      skipSpace();
      if (text.compare(i, 3, "max") == 0) {
        args[argCount++] = -1;
        i += 3;
      } else {
        int v = 0;
        // from_chars accepts a leading '-' and reports overflow or a missing number as an error,
        // so "varchar()" and "varchar(99999999999)" both return false.
        auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
        if (ec != std::errc()) return false;
        i = static_cast<size_t>(p - text.data());
        args[argCount++] = v;
      }
      skipSpace();
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    skipSpace();
    if (i >= text.size() || text[i] != ')') return false;
    ++i;
  }
  // Any "identity" after the arguments counts, so "int identity(1,1)" and "int not null identity"
  // both set it. Other trailing words are ignored, and so are arguments on types that take none,
  // such as "int(5)".
  out.Identity = text.find("identity", i) != std::string::npos;

  switch (out.Id) {
    case TSqlTypeId::Decimal:
    case TSqlTypeId::Numeric:
      // Precision defaults to 18 when missing or not positive and is capped at 38; scale defaults
      // to 0 and is capped at the precision. "decimal(50,60)" gives (38,38) and "numeric(10)"
      // gives (10,0).
      out.Precision = argCount >= 1 && args[0] > 0 ? std::min(args[0], 38) : 18;
      out.Scale = argCount >= 2 && args[1] >= 0 ? std::min(args[1], out.Precision) : 0;
      break;
    case TSqlTypeId::Float:
      // float(n) with n <= 24 is real.
      if (argCount >= 1 && args[0] > 0 && args[0] <= 24) out.Id = TSqlTypeId::Real;
      break;
    case TSqlTypeId::Char:
    case TSqlTypeId::NChar:
    case TSqlTypeId::Binary:
      // A missing, zero or "max" length all give 1 here, so "char(max)" parses as char(1).
      out.Length = argCount >= 1 && args[0] > 0 ? args[0] : 1;
      break;
    case TSqlTypeId::VarChar:
    case TSqlTypeId::NVarChar:
    case TSqlTypeId::VarBinary:
      // sysname ignores any argument and is always 128. Otherwise "max" gives -1, an explicit
      // length is raised to at least 1, a bare blob is max and a bare name is 1. Lengths beyond
      // the in-row limits turn into max: nvarchar(5000) becomes nvarchar(max) and varbinary(9000)
      // becomes varbinary(max).
      if (name == "sysname") {
        out.Length = 128;
      } else if (argCount >= 1) {
        out.Length = args[0] == -1 ? -1 : std::max(args[0], 1);
      } else if (name == "blob") {
        out.Length = -1;
      } else {
        out.Length = 1;
      }
      if (out.Id == TSqlTypeId::NVarChar && out.Length > 4000) out.Length = -1;
      if (out.Id != TSqlTypeId::NVarChar && out.Length > 8000) out.Length = -1;
      break;
    case TSqlTypeId::Time:
    case TSqlTypeId::DateTime2:
    case TSqlTypeId::DateTimeOffset:
      // The fractional-second digits default to 7 and are capped at 7; time(0) keeps 0.
      out.Scale = argCount >= 1 && args[0] >= 0 ? std::min(args[0], 7) : 7;
      break;
    default:
      break;
  }
  return true;
}

// Aliases come back in canonical form, so "integer" reads "int" and "sysname" reads "nvarchar".
// The final return covers values outside the enum.
std::string TSqlType::BaseName() const {
  switch (Id) {
    case TSqlTypeId::Int: return "int";
    case TSqlTypeId::BigInt: return "bigint";
    case TSqlTypeId::SmallInt: return "smallint";
    case TSqlTypeId::TinyInt: return "tinyint";
    case TSqlTypeId::Bit: return "bit";
    case TSqlTypeId::Decimal: return "decimal";
    case TSqlTypeId::Numeric: return "numeric";
    case TSqlTypeId::Money: return "money";
    case TSqlTypeId::SmallMoney: return "smallmoney";
    case TSqlTypeId::Float: return "float";
    case TSqlTypeId::Real: return "real";
    case TSqlTypeId::Char: return "char";
    case TSqlTypeId::VarChar: return "varchar";
    case TSqlTypeId::NChar: return "nchar";
    case TSqlTypeId::NVarChar: return "nvarchar";
    case TSqlTypeId::Text: return "text";
    case TSqlTypeId::NText: return "ntext";
    case TSqlTypeId::Binary: return "binary";
    case TSqlTypeId::VarBinary: return "varbinary";
    case TSqlTypeId::Image: return "image";
    case TSqlTypeId::Date: return "date";
    case TSqlTypeId::Time: return "time";
    case TSqlTypeId::DateTime: return "datetime";
    case TSqlTypeId::DateTime2: return "datetime2";
    case TSqlTypeId::SmallDateTime: return "smalldatetime";
    case TSqlTypeId::DateTimeOffset: return "datetimeoffset";
    case TSqlTypeId::UniqueIdentifier: return "uniqueidentifier";
    case TSqlTypeId::Xml: return "xml";
  }
  return "int";
}

// Decimal always shows both arguments, so "dec(5)" comes back as "decimal(5,0)". Length -1 prints
// "(max)". IDENTITY is not part of the text.
std::string TSqlType::Declaration() const {
  std::string r = BaseName();
  switch (Id) {
    case TSqlTypeId::Decimal:
    case TSqlTypeId::Numeric:
      r += "(" + std::to_string(Precision) + "," + std::to_string(Scale) + ")";
      break;
    case TSqlTypeId::Char:
    case TSqlTypeId::VarChar:
    case TSqlTypeId::NChar:
    case TSqlTypeId::NVarChar:
    case TSqlTypeId::Binary:
    case TSqlTypeId::VarBinary:
      r += Length < 0 ? std::string("(max)") : "(" + std::to_string(Length) + ")";
      break;
    case TSqlTypeId::Time:
    case TSqlTypeId::DateTime2:
    case TSqlTypeId::DateTimeOffset:
      r += "(" + std::to_string(Scale) + ")";
      break;
    default:
      break;
  }
  return r;
}

bool TSqlType::IsCharacter() const {
  switch (Id) {
    case TSqlTypeId::Char:
    case TSqlTypeId::VarChar:
    case TSqlTypeId::Text:
    case TSqlTypeId::NChar:
    case TSqlTypeId::NVarChar:
    case TSqlTypeId::NText:
    case TSqlTypeId::Xml:
      return true;
    default:
      return false;
  }
}

bool TSqlType::IsUnicode() const {
  return Id == TSqlTypeId::NChar || Id == TSqlTypeId::NVarChar || Id == TSqlTypeId::NText ||
         Id == TSqlTypeId::Xml;
}

bool TSqlType::IsBinary() const {
  return Id == TSqlTypeId::Binary || Id == TSqlTypeId::VarBinary || Id == TSqlTypeId::Image;
}

// Fixed types have constant sizes. n-types double the character count, so nvarchar(50) gives 100,
// and max stays -1. text, ntext and image give 16. Time types grow with Scale: time(7) gives 5,
// datetime2(3) gives 7 and datetimeoffset(2) gives 8.
int TSqlType::MaxBytes() const {
  switch (Id) {
    case TSqlTypeId::Int: return 4;
    case TSqlTypeId::BigInt: return 8;
    case TSqlTypeId::SmallInt: return 2;
    case TSqlTypeId::TinyInt: return 1;
    case TSqlTypeId::Bit: return 1;
    case TSqlTypeId::Decimal:
    case TSqlTypeId::Numeric: return DecimalBytes(Precision);
    case TSqlTypeId::Money: return 8;
    case TSqlTypeId::SmallMoney: return 4;
    case TSqlTypeId::Float: return 8;
    case TSqlTypeId::Real: return 4;
    case TSqlTypeId::Char:
    case TSqlTypeId::VarChar:
    case TSqlTypeId::Binary:
    case TSqlTypeId::VarBinary: return Length;
    case TSqlTypeId::NChar:
    case TSqlTypeId::NVarChar: return Length < 0 ? -1 : Length * 2;
    case TSqlTypeId::Text:
    case TSqlTypeId::NText:
    case TSqlTypeId::Image: return 16;
    case TSqlTypeId::Date: return 3;
    case TSqlTypeId::Time: return Scale <= 2 ? 3 : Scale <= 4 ? 4 : 5;
    case TSqlTypeId::DateTime: return 8;
    case TSqlTypeId::DateTime2: return Scale <= 2 ? 6 : Scale <= 4 ? 7 : 8;
    case TSqlTypeId::SmallDateTime: return 4;
    case TSqlTypeId::DateTimeOffset: return Scale <= 2 ? 8 : Scale <= 4 ? 9 : 10;
    case TSqlTypeId::UniqueIdentifier: return 16;
    case TSqlTypeId::Xml: return -1;
  }
  return 0;
}

int TSqlType::SystemTypeId() const {
  switch (Id) {
    case TSqlTypeId::Int: return 56;
    case TSqlTypeId::BigInt: return 127;
    case TSqlTypeId::SmallInt: return 52;
    case TSqlTypeId::TinyInt: return 48;
    case TSqlTypeId::Bit: return 104;
    case TSqlTypeId::Decimal: return 106;
    case TSqlTypeId::Numeric: return 108;
    case TSqlTypeId::Money: return 60;
    case TSqlTypeId::SmallMoney: return 122;
    case TSqlTypeId::Float: return 62;
    case TSqlTypeId::Real: return 59;
    case TSqlTypeId::Char: return 175;
    case TSqlTypeId::VarChar: return 167;
    case TSqlTypeId::NChar: return 239;
    case TSqlTypeId::NVarChar: return 231;
    case TSqlTypeId::Text: return 35;
    case TSqlTypeId::NText: return 99;
    case TSqlTypeId::Binary: return 173;
    case TSqlTypeId::VarBinary: return 165;
    case TSqlTypeId::Image: return 34;
    case TSqlTypeId::Date: return 40;
    case TSqlTypeId::Time: return 41;
    case TSqlTypeId::DateTime: return 61;
    case TSqlTypeId::DateTime2: return 42;
    case TSqlTypeId::SmallDateTime: return 58;
    case TSqlTypeId::DateTimeOffset: return 43;
    case TSqlTypeId::UniqueIdentifier: return 36;
    case TSqlTypeId::Xml: return 241;
  }
  return 0;
}

// c.Type keeps a copy of the parsed type, because WriteTypeInfo reads Precision and Scale from it.
// Max kinds leave MaxLength at 0, since their TYPE_INFO carries a fixed marker instead.
TWireColumn MakeWireColumn(const TSqlType& type, uint32_t tdsVersion) {
  TWireColumn c;
  c.Type = type;
  const bool has72 = tdsVersion >= kTds72;
  const bool has73 = tdsVersion >= kTds73;
  switch (type.Id) {
    // The integer sizes share one nullable type byte and differ only in ByteLength; money, float
    // and datetime pairs work the same way.
    case TSqlTypeId::TinyInt: c.Kind = TWireKind::IntN; c.TypeByte = 0x26; c.ByteLength = 1; break;
    case TSqlTypeId::SmallInt: c.Kind = TWireKind::IntN; c.TypeByte = 0x26; c.ByteLength = 2; break;
    case TSqlTypeId::Int: c.Kind = TWireKind::IntN; c.TypeByte = 0x26; c.ByteLength = 4; break;
    case TSqlTypeId::BigInt: c.Kind = TWireKind::IntN; c.TypeByte = 0x26; c.ByteLength = 8; break;
    case TSqlTypeId::Bit: c.Kind = TWireKind::BitN; c.TypeByte = 0x68; c.ByteLength = 1; break;
    case TSqlTypeId::Decimal:
    case TSqlTypeId::Numeric:
      c.Kind = TWireKind::DecimalN;
      c.TypeByte = type.Id == TSqlTypeId::Decimal ? 0x6A : 0x6C;
      c.ByteLength = DecimalBytes(type.Precision);
      break;
    case TSqlTypeId::Money: c.Kind = TWireKind::MoneyN; c.TypeByte = 0x6E; c.ByteLength = 8; break;
    case TSqlTypeId::SmallMoney: c.Kind = TWireKind::MoneyN; c.TypeByte = 0x6E; c.ByteLength = 4; break;
    case TSqlTypeId::Float: c.Kind = TWireKind::FloatN; c.TypeByte = 0x6D; c.ByteLength = 8; break;
    case TSqlTypeId::Real: c.Kind = TWireKind::FloatN; c.TypeByte = 0x6D; c.ByteLength = 4; break;
    case TSqlTypeId::DateTime: c.Kind = TWireKind::DateTimeN; c.TypeByte = 0x6F; c.ByteLength = 8; break;
    case TSqlTypeId::SmallDateTime: c.Kind = TWireKind::DateTimeN; c.TypeByte = 0x6F; c.ByteLength = 4; break;
    case TSqlTypeId::UniqueIdentifier: c.Kind = TWireKind::Guid; c.TypeByte = 0x24; c.ByteLength = 16; break;
    // Below kTds72, max character and binary types fall back to the long text, ntext and image
    // kinds. Otherwise MaxLength is in bytes: varchar(20) sends 20 and, in the next case,
    // nvarchar(20) sends 40. PadFixed is set only for the fixed-width char, nchar and binary.
    case TSqlTypeId::Char:
    case TSqlTypeId::VarChar:
      if (type.IsMax()) {
        c.Kind = has72 ? TWireKind::PlpChar : TWireKind::Text;
        c.TypeByte = has72 ? 0xA7 : 0x23;
      } else {
        c.Kind = TWireKind::ShortChar;
        c.TypeByte = type.Id == TSqlTypeId::Char ? 0xAF : 0xA7;
        c.MaxLength = type.Length;
        c.PadFixed = type.Id == TSqlTypeId::Char;
      }
      break;
    case TSqlTypeId::NChar:
    case TSqlTypeId::NVarChar:
      if (type.IsMax()) {
        c.Kind = has72 ? TWireKind::PlpNChar : TWireKind::NText;
        c.TypeByte = has72 ? 0xE7 : 0x63;
      } else {
        c.Kind = TWireKind::ShortNChar;
        c.TypeByte = type.Id == TSqlTypeId::NChar ? 0xEF : 0xE7;
        c.MaxLength = type.Length * 2;
        c.PadFixed = type.Id == TSqlTypeId::NChar;
      }
      break;
    case TSqlTypeId::Binary:
    case TSqlTypeId::VarBinary:
      if (type.IsMax()) {
        c.Kind = has72 ? TWireKind::PlpBinary : TWireKind::Image;
        c.TypeByte = has72 ? 0xA5 : 0x22;
      } else {
        c.Kind = TWireKind::ShortBinary;
        c.TypeByte = type.Id == TSqlTypeId::Binary ? 0xAD : 0xA5;
        c.MaxLength = type.Length;
        c.PadFixed = type.Id == TSqlTypeId::Binary;
      }
      break;
    case TSqlTypeId::Text: c.Kind = TWireKind::Text; c.TypeByte = 0x23; break;
    case TSqlTypeId::NText: c.Kind = TWireKind::NText; c.TypeByte = 0x63; break;
    case TSqlTypeId::Image: c.Kind = TWireKind::Image; c.TypeByte = 0x22; break;
    case TSqlTypeId::Xml:
      c.Kind = has72 ? TWireKind::PlpXml : TWireKind::NText;
      c.TypeByte = has72 ? 0xF1 : 0x63;
      break;
    case TSqlTypeId::Date:
    case TSqlTypeId::Time:
    case TSqlTypeId::DateTime2:
    case TSqlTypeId::DateTimeOffset:
      // The fallback is an nvarchar of 34 characters, 68 bytes, with no ByteLength, so Scale does
      // not affect it.
      if (!has73) {
        // Older clients get the text form, as SQL Server sends it to them.
        c.Kind = TWireKind::DateTimeAsNChar;
        c.TypeByte = 0xE7;
        c.MaxLength = 34 * 2;
        break;
      }
      c.Kind = type.Id == TSqlTypeId::Date       ? TWireKind::Date
               : type.Id == TSqlTypeId::Time     ? TWireKind::Time
               : type.Id == TSqlTypeId::DateTime2 ? TWireKind::DateTime2
                                                 : TWireKind::DateTimeOffset;
      c.TypeByte = type.Id == TSqlTypeId::Date       ? 0x28
                   : type.Id == TSqlTypeId::Time     ? 0x29
                   : type.Id == TSqlTypeId::DateTime2 ? 0x2A
                                                     : 0x2B;
      // Reuses MaxBytes, so datetime2(7) travels with length 8 and date with 3.
      c.ByteLength = type.MaxBytes();
      break;
  }
  return c;
}

// Writes the type byte first, then only what the kind needs. Fixed kinds add one length byte,
// decimal adds length, precision and scale, and short strings add a two-byte maximum. Character
// kinds, including the nvarchar date fallback, also add the five-byte kCollation.
void WriteTypeInfo(TWireBuffer& out, const TWireColumn& c, uint32_t tdsVersion,
                   std::string_view tableName) {
  out.U8(c.TypeByte);
  switch (c.Kind) {
    case TWireKind::IntN:
    case TWireKind::BitN:
    case TWireKind::MoneyN:
    case TWireKind::FloatN:
    case TWireKind::DateTimeN:
    case TWireKind::Guid:
      out.U8(static_cast<uint8_t>(c.ByteLength));
      break;
    case TWireKind::DecimalN:
      out.U8(static_cast<uint8_t>(c.ByteLength));
      out.U8(static_cast<uint8_t>(c.Type.Precision));
      out.U8(static_cast<uint8_t>(c.Type.Scale));
      break;
    case TWireKind::ShortChar:
    case TWireKind::ShortNChar:
    case TWireKind::DateTimeAsNChar:
      out.U16(static_cast<uint16_t>(c.MaxLength));
      out.Bytes(kCollation, 5);
      break;
    case TWireKind::ShortBinary:
      out.U16(static_cast<uint16_t>(c.MaxLength));
      break;
    case TWireKind::PlpChar:
    case TWireKind::PlpNChar:
      // The 0xFFFF length marks a PLP (max) type in place of a real maximum.
      out.U16(0xFFFF);
      out.Bytes(kCollation, 5);
      break;
    case TWireKind::PlpBinary:
      out.U16(0xFFFF);
      break;
    case TWireKind::PlpXml:
      out.U8(0);  // no schema collection
      break;
    case TWireKind::Text:
    case TWireKind::NText:
    case TWireKind::Image:
      // ntext advertises one less than text and image, then character kinds add the collation.
      // From 7.2 the table name is preceded by a count of one name part. An empty tableName is
      // sent as "t" in both forms.
      out.U32(c.Kind == TWireKind::NText ? 0x7FFFFFFE : 0x7FFFFFFF);
      if (c.Kind != TWireKind::Image) out.Bytes(kCollation, 5);
      if (tdsVersion >= kTds72) {
        out.U8(1);
        WriteUsVarchar(out, tableName.empty() ? std::string_view("t") : tableName);
      } else {
        WriteUsVarchar(out, tableName.empty() ? std::string_view("t") : tableName);
      }
      break;
    // date has a fixed size and no scale, so the type byte is its whole TYPE_INFO.
    case TWireKind::Date:
      break;
    case TWireKind::Time:
    case TWireKind::DateTime2:
    case TWireKind::DateTimeOffset:
      out.U8(static_cast<uint8_t>(c.Type.Scale));
      break;
  }
}

}  // namespace rowspill::sampleserver
