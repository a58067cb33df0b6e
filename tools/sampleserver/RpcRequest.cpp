/*
 * Decodes the payload of a TDS RPC request into a list of calls, each with a procedure name or
 * numeric id and its parameters. ParseRpcMessage skips the TDS 7.2 header block, then for each
 * call reads the name, the option flags and the parameters until a batch separator byte or the end
 * of the payload. Each parameter goes through ReadTypeInfo, which reads the type metadata and
 * decides how the value is framed. It then goes through ReadValue, which reads the value and turns
 * it into a declared type name, a SQLite value and, for most kinds, a text form. Any truncation or
 * unsupported type throws TRpcError, so a malformed request returns no partial list.
 */
#include "RpcRequest.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "TextCodec.h"
#include "ValueEncoder.h"

namespace rowspill::sampleserver {
namespace {

// Little-endian cursor over the payload. Every read calls Need first, so running past the end
// throws TRpcError instead of reading outside the vector. It holds a reference to the vector,
// which must outlive the reader.
class TReader {
 public:
  TReader(const std::vector<uint8_t>& p, size_t at) : p_(p), at_(at) {}
  bool AtEnd() const { return at_ >= p_.size(); }
  size_t Pos() const { return at_; }
  void Need(size_t n) const {
    if (at_ + n > p_.size()) throw TRpcError{"RPC request is truncated."};
  }
  uint8_t U8() {
    Need(1);
    return p_[at_++];
  }
  uint8_t Peek() const {
    Need(1);
    return p_[at_];
  }
  uint16_t U16() {
    Need(2);
    const uint16_t v = static_cast<uint16_t>(p_[at_] | (p_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  uint32_t U32() {
    Need(4);
    uint32_t v = 0;
    // Assembles from the highest byte down, so bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i) v = (v << 8) | p_[at_ + static_cast<size_t>(i)];
    at_ += 4;
    return v;
  }
  uint64_t U64() {
    // The low 32 bits come first on the wire.
    const uint64_t lo = U32();
    const uint64_t hi = U32();
    return lo | (hi << 32);
  }
  const uint8_t* Bytes(size_t n) {
    Need(n);
    // The returned pointer points into the payload and stays valid only while that vector is
    // unchanged.
    const uint8_t* r = p_.data() + at_;
    at_ += n;
    return r;
  }
  std::string Utf16(size_t chars) {
    // chars counts UTF-16 code units, so twice as many bytes are read.
    const uint8_t* b = Bytes(chars * 2);
    return Utf16ToUtf8(b, chars * 2);
  }

 private:
  const std::vector<uint8_t>& p_;
  size_t at_;
};

enum class TKind { Int, Float, Money, Decimal, Bit, Guid, DateTime, Date, Time, DateTime2, DateTimeOffset, Char, NChar, Binary, Xml };

// At most one of Plp, LongLen, ByteLen and Fixed is set. When none is set, the value has a
// two-byte length prefix; this is the non-PLP form of the 0xA5/0xA7/0xE7 family.
struct TTypeInfo {
  uint8_t Type = 0;
  TKind Kind = TKind::Int;
  int Length = 0;  // maxlen / fixed length
  int Precision = 0;
  int Scale = 0;
  // Set for xml, and for the two-byte-length types whose declared maximum is 0xFFFF.
  bool Plp = false;
  bool LongLen = false;
  bool ByteLen = false;
  bool Fixed = false;
};

// Consumes the type byte and its type-specific metadata, leaving the reader positioned at the
// value.
TTypeInfo ReadTypeInfo(TReader& r) {
  TTypeInfo t;
  t.Type = r.U8();
  switch (t.Type) {
    // Fixed types have no length on the wire, and Length is the value size. A Length of 0 here
    // makes ReadValue treat the value as NULL without reading any bytes.
    case 0x1F: t.Fixed = true; t.Length = 0; t.Kind = TKind::Int; break;  // NULLTYPE
    case 0x30: t.Fixed = true; t.Length = 1; t.Kind = TKind::Int; break;
    case 0x32: t.Fixed = true; t.Length = 1; t.Kind = TKind::Bit; break;
    case 0x34: t.Fixed = true; t.Length = 2; t.Kind = TKind::Int; break;
    case 0x38: t.Fixed = true; t.Length = 4; t.Kind = TKind::Int; break;
    case 0x7F: t.Fixed = true; t.Length = 8; t.Kind = TKind::Int; break;
    case 0x3B: t.Fixed = true; t.Length = 4; t.Kind = TKind::Float; break;
    case 0x3E: t.Fixed = true; t.Length = 8; t.Kind = TKind::Float; break;
    case 0x3C: t.Fixed = true; t.Length = 8; t.Kind = TKind::Money; break;
    case 0x7A: t.Fixed = true; t.Length = 4; t.Kind = TKind::Money; break;
    case 0x3D: t.Fixed = true; t.Length = 8; t.Kind = TKind::DateTime; break;
    case 0x3A: t.Fixed = true; t.Length = 4; t.Kind = TKind::DateTime; break;
    // These read a declared maximum length here; the value itself is preceded by its own length
    // byte.
    case 0x26: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::Int; break;
    case 0x68: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::Bit; break;
    case 0x6D: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::Float; break;
    case 0x6E: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::Money; break;
    case 0x6F: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::DateTime; break;
    case 0x24: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::Guid; break;
    // Decimal metadata is the maximum length, then precision, then scale.
    case 0x6A: case 0x6C: case 0x37: case 0x3F:
      t.ByteLen = true;
      t.Length = r.U8();
      t.Precision = r.U8();
      t.Scale = r.U8();
      t.Kind = TKind::Decimal;
      break;
    // Date has no metadata, but its value still carries a length byte.
    case 0x28: t.ByteLen = true; t.Kind = TKind::Date; break;
    case 0x29: t.ByteLen = true; t.Scale = r.U8(); t.Kind = TKind::Time; break;
    case 0x2A: t.ByteLen = true; t.Scale = r.U8(); t.Kind = TKind::DateTime2; break;
    case 0x2B: t.ByteLen = true; t.Scale = r.U8(); t.Kind = TKind::DateTimeOffset; break;
    case 0x27: case 0x2F: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::Char; break;
    case 0x25: case 0x2D: t.ByteLen = true; t.Length = r.U8(); t.Kind = TKind::Binary; break;
    case 0xA7: case 0xAF: case 0xE7: case 0xEF:
      t.Length = r.U16();
      // The five collation bytes are skipped; ReadValue decodes single-byte character data as
      // CP1252 in every case.
      r.Bytes(5);  // collation
      t.Plp = t.Length == 0xFFFF;
      t.Kind = t.Type == 0xE7 || t.Type == 0xEF ? TKind::NChar : TKind::Char;
      break;
    case 0xA5: case 0xAD:
      t.Length = r.U16();
      t.Plp = t.Length == 0xFFFF;
      t.Kind = TKind::Binary;
      break;
    case 0x23: case 0x63:
      t.LongLen = true;
      // The top bit is masked off so that the cast to int stays non-negative.
      t.Length = static_cast<int>(r.U32() & 0x7FFFFFFF);
      r.Bytes(5);
      t.Kind = t.Type == 0x63 ? TKind::NChar : TKind::Char;
      break;
    case 0x22:
      t.LongLen = true;
      t.Length = static_cast<int>(r.U32() & 0x7FFFFFFF);
      t.Kind = TKind::Binary;
      break;
    case 0xF1: {
      // The optional schema names are read and discarded: two have one-byte lengths and the third
      // a two-byte length.
      const uint8_t schemaPresent = r.U8();
      if (schemaPresent != 0) {
        r.Utf16(r.U8());
        r.Utf16(r.U8());
        r.Utf16(r.U16());
      }
      t.Plp = true;
      t.Kind = TKind::Xml;
      break;
    }
    default:
    {
      // Any other type ends the whole request, and the message names the code in hex; for example,
      // type byte 240 appears as "0xF0".
      static const char kHex[] = "0123456789ABCDEF";
      const std::string hex{kHex[t.Type >> 4], kHex[t.Type & 15]};
      throw TRpcError{"Parameter data type 0x" + hex + " is not supported by the sample server."};
    }
  }
  return t;
}

// Pads to at least two digits, so 7 gives "07" while 123 stays "123".
std::string TwoDigits(int v) {
  std::string r = std::to_string(v);
  return r.size() < 2 ? "0" + r : r;
}

std::string DateText(int64_t days) {
  // Inverse of DaysFromYearOne: civil date from day count.
  const int64_t z = days - 719162 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  std::string ys = std::to_string(y);
  while (ys.size() < 4) ys = "0" + ys;
  return ys + "-" + TwoDigits(static_cast<int>(m)) + "-" + TwoDigits(static_cast<int>(d));
}

// Time of day from units of 10^-scale seconds, with `digits` fraction digits.
std::string TimeText(uint64_t units, int scale, int digits) {
  // div is 10^scale. For example, units 45296123 at scale 3 give 45296 seconds and frac 123, which
  // prints as "12:34:56.123".
  uint64_t div = 1;
  for (int i = 0; i < scale; ++i) div *= 10;
  const uint64_t seconds = units / div;
  uint64_t frac = units % div;
  std::string r = TwoDigits(static_cast<int>(seconds / 3600)) + ":" + TwoDigits(static_cast<int>(seconds / 60 % 60)) +
                  ":" + TwoDigits(static_cast<int>(seconds % 60));
  if (digits > 0) {
    // Rescale the fraction to `digits` digits.
    for (int i = scale; i < digits; ++i) frac *= 10;
    // At most one of the two loops runs. With scale 7 and 3 digits, frac is divided by 10^4, which
    // truncates it.
    for (int i = digits; i < scale; ++i) frac /= 10;
    std::string f = std::to_string(frac);
    while (static_cast<int>(f.size()) < digits) f = "0" + f;
    r += "." + f;
  }
  return r;
}

// magnitude holds n little-endian bytes. For example, magnitude 12345 with scale 2 gives "123.45".
// Magnitude 5 with scale 4 is padded to "00005" and gives "0.0005".
std::string DecimalText(bool positive, const uint8_t* magnitude, int n, int scale) {
  unsigned __int128 m = 0;
  for (int i = n - 1; i >= 0; --i) m = (m << 8) | magnitude[i];
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
  if (scale > 0) digits.insert(digits.end() - scale, '.');
  return (positive ? "" : "-") + digits;
}

// kind selects which of data/n, d or i is used, and any other kind binds NULL. SQLITE_TRANSIENT
// makes SQLite copy the bytes, so data only needs to live for this call. The result is a
// sqlite3_value_dup copy that outlives the finalized statement and belongs to the caller.
sqlite3_value* MakeValue(sqlite3* scratch, int kind, const void* data, int64_t n, double d, int64_t i) {
  // sqlite3_value objects are made by evaluating a bound "SELECT ?".
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(scratch, "SELECT ?", -1, &s, nullptr);
  switch (kind) {
    case SQLITE_INTEGER: sqlite3_bind_int64(s, 1, i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(s, 1, d); break;
    case SQLITE_TEXT: sqlite3_bind_text64(s, 1, static_cast<const char*>(data), static_cast<sqlite3_uint64>(n), SQLITE_TRANSIENT, SQLITE_UTF8); break;
    case SQLITE_BLOB: sqlite3_bind_blob64(s, 1, data, static_cast<sqlite3_uint64>(n), SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(s, 1);
  }
  sqlite3_step(s);
  sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(s, 0));
  sqlite3_finalize(s);
  return v;
}

// One in-memory connection per thread, opened on the first call and closed when the thread ends.
// It only evaluates "SELECT ?", so it needs no schema.
sqlite3* Scratch() {
  thread_local struct TScratch {
    sqlite3* Db = nullptr;
    TScratch() { sqlite3_open(":memory:", &Db); }
    ~TScratch() { sqlite3_close(Db); }
  } scratch;
  return scratch.Db;
}

// The value is built from text before text is moved into p.Text. Reversing the two steps would
// bind the moved-from string.
void SetText(TRpcParameter& p, std::string text) {
  p.Value.reset(MakeValue(Scratch(), SQLITE_TEXT, text.data(), static_cast<int64_t>(text.size()), 0, 0));
  p.Text = std::move(text);
  p.IsNull = false;
}

// Works in three steps: it reads the raw bytes using the framing chosen by ReadTypeInfo, sets
// TypeName from the kind, then converts the bytes. TypeName is set for NULLs too, so a NULL
// parameter still carries its declared type. Float and binary values, and NULLs, leave Text
// unchanged.
void ReadValue(TReader& r, const TTypeInfo& t, TRpcParameter& p) {
  sqlite3* db = Scratch();
  std::vector<uint8_t> bytes;
  bool isNull = false;
  if (t.Plp) {
    // A PLP value starts with an eight-byte total that is all ones for NULL. Chunks follow, each
    // with a four-byte length, until a chunk of length zero.
    const uint64_t total = r.U64();
    if (total == ~0ULL) {
      isNull = true;
    } else {
      for (;;) {
        const uint32_t chunk = r.U32();
        if (chunk == 0) break;
        const uint8_t* b = r.Bytes(chunk);
        bytes.insert(bytes.end(), b, b + chunk);
      }
    }
  } else if (t.LongLen) {
    const uint32_t n = r.U32();
    // An all-ones four-byte length marks NULL.
    if (n == 0xFFFFFFFF) isNull = true;
    else {
      const uint8_t* b = r.Bytes(n);
      bytes.assign(b, b + n);
    }
  } else if (t.ByteLen) {
    const uint8_t n = r.U8();
    // Legacy byte-length character/binary types have no NULL marker of
    // their own; length 0 means NULL for every BYTELEN type.
    if (n == 0) isNull = true;
    else {
      const uint8_t* b = r.Bytes(n);
      bytes.assign(b, b + n);
    }
  } else if (t.Fixed) {
    // Only the null type has Length 0.
    if (t.Length == 0) isNull = true;
    else {
      const uint8_t* b = r.Bytes(static_cast<size_t>(t.Length));
      bytes.assign(b, b + t.Length);
    }
  } else {
    // This branch covers the two-byte-length types, where 0xFFFF marks NULL.
    const uint16_t n = r.U16();
    if (n == 0xFFFF) isNull = true;
    else {
      const uint8_t* b = r.Bytes(n);
      bytes.assign(b, b + n);
    }
  }
  switch (t.Kind) {
    // A NULL nullable integer has no bytes, so a declared length of 8 still makes it bigint.
    case TKind::Int: p.TypeName = bytes.size() == 8 || t.Length == 8 ? "bigint" : "int"; break;
    case TKind::Float: p.TypeName = "float"; break;
    case TKind::Money: p.TypeName = "money"; break;
    case TKind::Decimal: p.TypeName = "decimal(" + std::to_string(t.Precision) + "," + std::to_string(t.Scale) + ")"; break;
    case TKind::Bit: p.TypeName = "bit"; break;
    case TKind::Guid: p.TypeName = "uniqueidentifier"; break;
    case TKind::DateTime: p.TypeName = "datetime"; break;
    case TKind::Date: p.TypeName = "date"; break;
    case TKind::Time: p.TypeName = "time(" + std::to_string(t.Scale) + ")"; break;
    case TKind::DateTime2: p.TypeName = "datetime2(" + std::to_string(t.Scale) + ")"; break;
    case TKind::DateTimeOffset: p.TypeName = "datetimeoffset(" + std::to_string(t.Scale) + ")"; break;
    // Character and binary types are declared at their largest non-max size whatever length the
    // client declared.
    case TKind::Char: p.TypeName = t.Plp ? "varchar(max)" : "varchar(8000)"; break;
    case TKind::NChar: p.TypeName = t.Plp ? "nvarchar(max)" : "nvarchar(4000)"; break;
    case TKind::Binary: p.TypeName = t.Plp ? "varbinary(max)" : "varbinary(8000)"; break;
    case TKind::Xml: p.TypeName = "xml"; break;
  }
  if (isNull) {
    p.IsNull = true;
    p.Value.reset(MakeValue(db, SQLITE_NULL, nullptr, 0, 0, 0));
    return;
  }
  p.IsNull = false;
  const size_t n = bytes.size();
  // Reads count bytes starting at from as a little-endian unsigned value. It does no bounds check,
  // so each caller checks n first.
  auto le = [&](size_t from, size_t count) {
    uint64_t v = 0;
    for (size_t k = count; k > 0; --k) v = (v << 8) | bytes[from + k - 1];
    return v;
  };
  switch (t.Kind) {
    case TKind::Int: {
      int64_t v = 0;
      // A single byte is read unsigned (0..255); the wider forms are sign-extended through the
      // matching signed type.
      if (n == 1) v = bytes[0];
      else if (n == 2) v = static_cast<int16_t>(le(0, 2));
      else if (n == 4) v = static_cast<int32_t>(le(0, 4));
      else if (n == 8) v = static_cast<int64_t>(le(0, 8));
      else throw TRpcError{"Bad integer parameter length."};
      p.Value.reset(MakeValue(db, SQLITE_INTEGER, nullptr, 0, 0, v));
      p.Text = std::to_string(v);
      break;
    }
    case TKind::Bit:
      // Any nonzero byte counts as 1.
      p.Value.reset(MakeValue(db, SQLITE_INTEGER, nullptr, 0, 0, bytes[0] != 0 ? 1 : 0));
      p.Text = bytes[0] != 0 ? "1" : "0";
      break;
    case TKind::Float: {
      double d;
      if (n == 4) {
        float f;
        std::memcpy(&f, bytes.data(), 4);
        d = f;
      } else if (n == 8) {
        std::memcpy(&d, bytes.data(), 8);
      } else {
        throw TRpcError{"Bad float parameter length."};
      }
      p.Value.reset(MakeValue(db, SQLITE_FLOAT, nullptr, 0, d, 0));
      break;
    }
    case TKind::Money: {
      int64_t v;
      // Eight-byte money sends the high 32 bits first, then the low. The value is in
      // ten-thousandths, so 123456 prints as "12.3456" via DecimalText with scale 4.
      if (n == 8) v = static_cast<int64_t>((le(0, 4) << 32) | le(4, 4));
      else if (n == 4) v = static_cast<int32_t>(le(0, 4));
      else throw TRpcError{"Bad money parameter length."};
      const bool positive = v >= 0;
      // Negating in unsigned arithmetic keeps the most negative value representable.
      uint64_t mag = positive ? static_cast<uint64_t>(v) : 0 - static_cast<uint64_t>(v);
      uint8_t m[8];
      for (int k = 0; k < 8; ++k) m[k] = static_cast<uint8_t>(mag >> (8 * k));
      SetText(p, DecimalText(positive, m, 8, 4));
      break;
    }
    case TKind::Decimal:
      if (n < 2) throw TRpcError{"Bad decimal parameter length."};
      // Byte 0 is the sign, where 1 means positive, and the remaining bytes are the little-endian
      // magnitude.
      SetText(p, DecimalText(bytes[0] == 1, bytes.data() + 1, static_cast<int>(n - 1), t.Scale));
      break;
    case TKind::Guid: {
      if (n != 16) throw TRpcError{"Bad uniqueidentifier parameter length."};
      char buf[37];
      const uint8_t* g = bytes.data();
      // The first three groups are stored little-endian, so their bytes are printed reversed; the
      // last eight bytes are printed in order.
      std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                    g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13],
                    g[14], g[15]);
      SetText(p, buf);
      break;
    }
    case TKind::DateTime: {
      std::string text;
      if (n == 8) {
        const int32_t days = static_cast<int32_t>(le(0, 4));
        const uint32_t ticks = static_cast<uint32_t>(le(4, 4));
        // ticks are 1/300 s, so multiplying by 10 and dividing by 3 gives milliseconds, with +1
        // rounding. For example, 300 ticks give 1000 ms and 1 tick gives 3 ms.
        const uint64_t ms = (static_cast<uint64_t>(ticks) * 10 + 1) / 3;
        text = DateText(DaysFromYearOne(1900, 1, 1) + days) + " " + TimeText(ms, 3, 3);
      } else if (n == 4) {
        // The four-byte form holds unsigned days since 1900-01-01 and minutes of the day, printed
        // without a fraction. For example, 90 minutes gives "01:30:00".
        const uint16_t days = static_cast<uint16_t>(le(0, 2));
        const uint16_t minutes = static_cast<uint16_t>(le(2, 2));
        text = DateText(DaysFromYearOne(1900, 1, 1) + days) + " " + TimeText(minutes * 60ULL, 0, 0);
      } else {
        throw TRpcError{"Bad datetime parameter length."};
      }
      SetText(p, text);
      break;
    }
    case TKind::Date:
      if (n != 3) throw TRpcError{"Bad date parameter length."};
      // A three-byte day count from year one, passed straight to DateText.
      SetText(p, DateText(static_cast<int64_t>(le(0, 3))));
      break;
    case TKind::Time:
    case TKind::DateTime2:
    case TKind::DateTimeOffset: {
      // Time takes 3 bytes for scale 0..2, 4 for 3..4 and 5 above that. datetime2 adds 3 date
      // bytes, and datetimeoffset adds 2 more for the offset, so a datetimeoffset of scale 7 must
      // be 10 bytes.
      const size_t tb = t.Scale <= 2 ? 3 : t.Scale <= 4 ? 4 : 5;
      const size_t expected = tb + (t.Kind == TKind::Time ? 0 : 3) + (t.Kind == TKind::DateTimeOffset ? 2 : 0);
      if (n != expected) throw TRpcError{"Bad date/time parameter length."};
      uint64_t units = le(0, tb);
      std::string text;
      if (t.Kind == TKind::Time) {
        text = TimeText(units, t.Scale, t.Scale);
      } else {
        int64_t days = static_cast<int64_t>(le(tb, 3));
        int offset = 0;
        if (t.Kind == TKind::DateTimeOffset) {
          // Signed offset in minutes.
          offset = static_cast<int16_t>(le(tb + 3, 2));
          // The wire holds UTC; shift to the local time of the offset.
          uint64_t perDay = 86400;
          for (int k = 0; k < t.Scale; ++k) perDay *= 10;
          uint64_t perMinute = perDay / 1440;
          // Example at scale 0: 01:00 UTC (units 3600) with offset -300 gives local = -14400. That
          // wraps to 72000 on the previous day, which prints as 20:00:00.
          int64_t local = static_cast<int64_t>(units) + offset * static_cast<int64_t>(perMinute);
          while (local < 0) {
            local += static_cast<int64_t>(perDay);
            --days;
          }
          while (local >= static_cast<int64_t>(perDay)) {
            local -= static_cast<int64_t>(perDay);
            ++days;
          }
          units = static_cast<uint64_t>(local);
        }
        text = DateText(days) + " " + TimeText(units, t.Scale, t.Scale);
        if (t.Kind == TKind::DateTimeOffset) {
          const int a = offset < 0 ? -offset : offset;
          // An offset of -300 gives the suffix " -05:00".
          text += std::string(" ") + (offset < 0 ? "-" : "+") + TwoDigits(a / 60) + ":" + TwoDigits(a % 60);
        }
      }
      SetText(p, text);
      break;
    }
    case TKind::Char:
      // Single-byte character data is always decoded as CP1252.
      SetText(p, Cp1252ToUtf8(bytes.data(), n));
      break;
    case TKind::NChar:
    case TKind::Xml:
      // An odd trailing byte is dropped before UTF-16 decoding.
      SetText(p, Utf16ToUtf8(bytes.data(), n & ~static_cast<size_t>(1)));
      break;
    case TKind::Binary:
      // Binary values become a BLOB and get no text form.
      p.Value.reset(MakeValue(db, SQLITE_BLOB, bytes.data(), static_cast<int64_t>(n), 0, 0));
      break;
  }
}

}  // namespace

// When tds72 is set, the payload begins with a header block whose first four bytes give its total
// length. That block is skipped only when the length lies between 4 and the payload size;
// otherwise parsing starts at byte 0.
std::vector<TRpcCall> ParseRpcMessage(const std::vector<uint8_t>& payload, bool tds72) {
  size_t start = 0;
  if (tds72 && payload.size() >= 4) {
    const uint32_t headers = static_cast<uint32_t>(payload[0]) | (payload[1] << 8) | (payload[2] << 16) |
                             (static_cast<uint32_t>(payload[3]) << 24);
    if (headers >= 4 && headers <= payload.size()) start = headers;
  }
  TReader r(payload, start);
  std::vector<TRpcCall> calls;
  while (!r.AtEnd()) {
    TRpcCall call;
    const uint16_t nameLength = r.U16();
    // A name length of 0xFFFF means a numeric procedure id follows instead of a name.
    if (nameLength == 0xFFFF) {
      call.ProcId = r.U16();
    } else {
      call.ProcName = r.Utf16(nameLength);
      for (char& c : call.ProcName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // "master..sp_executesql" and "[sp_executesql]" name the same procedure.
      const size_t dot = call.ProcName.rfind('.');
      // For example, "master..sp_executesql" becomes "sp_executesql". "[dbo].[SP_X]" becomes
      // "[sp_x]" and then "sp_x" once the brackets are removed.
      if (dot != std::string::npos) call.ProcName = call.ProcName.substr(dot + 1);
      if (!call.ProcName.empty() && call.ProcName.front() == '[' && call.ProcName.back() == ']') {
        call.ProcName = call.ProcName.substr(1, call.ProcName.size() - 2);
      }
    }
    // The option flags are read and ignored.
    r.U16();  // option flags
    while (!r.AtEnd()) {
      const uint8_t next = r.Peek();
      // A byte of 0x80, 0xFF or 0xFE where a parameter name length would start ends this call. It
      // is consumed, and the outer loop reads the next call.
      if (next == 0x80 || next == 0xFF || next == 0xFE) {
        r.U8();
        break;
      }
      TRpcParameter p;
      // The name length is in characters. Bit 0 of the status byte marks an output parameter.
      p.Name = r.Utf16(r.U8());
      const uint8_t status = r.U8();
      p.Output = (status & 0x01) != 0;
      const TTypeInfo t = ReadTypeInfo(r);
      ReadValue(r, t, p);
      call.Parameters.push_back(std::move(p));
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace rowspill::sampleserver
