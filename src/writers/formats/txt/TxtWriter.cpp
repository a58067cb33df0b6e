#include "writers/formats/txt/TxtWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/Errors.h"
#include "base/FieldType.h"

namespace rowspill {

void TTxtWriter::SetDelimiterName(const std::string& name) {
  if (name == "TAB")
    delimiter_ = "\t";
  else if (name == "WHITESPACE")
    delimiter_ = " ";
  else
    delimiter_ = name;
}

void TTxtWriter::BeforeWork() {
  OpenFile();
  if (header_) WriteHeader();
}

void TTxtWriter::WriteHeader() {
  const TStringList& names = GetFieldNames();
  std::string line;
  for (int i = 0; i < names.Count(); ++i) {
    line += quote_;
    line += names[i];
    line += quote_;
    if (i != names.Count() - 1 || trailing_) line += delimiter_;
  }
  line += "\r\n";
  WriteText(line);
}

void TTxtWriter::RefreshColumnKinds() {
  const TStringList& names = GetFieldNames();
  kinds_.assign(static_cast<size_t>(names.Count()), TColumnKind::Text);
  for (int i = 0; i < names.Count(); ++i) {
    if (!FieldTypes().Contains(names[i]))
      kinds_[static_cast<size_t>(i)] = TColumnKind::Unknown;
    else if (IsNumericFieldType(FieldTypes().Get(names[i])))
      kinds_[static_cast<size_t>(i)] = TColumnKind::Numeric;
  }
  kindsVersion_ = FieldsVersion();
}

namespace {

// Copies [p, end) to out up to the first double quote, CR or LF and returns
// where that is (or end); out moves past the copy. Sixteen bytes at a time
// where the processor compares them in one step, then eight, copying while
// it looks: most values hold none of these characters. Every store stays
// within twice the bytes consumed so far plus twice the bytes left, which is
// the room the caller guarantees.
inline const char* CopyPlain(const char* p, const char* end, char*& out) {
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, cr)),
                                     _mm_cmpeq_epi8(v, lf));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) {
      const int n = std::countr_zero(mask);
      out += n;
      return p + n;
    }
    p += 16;
    out += 16;
  }
#endif
  constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto zeroByte = [](uint64_t x) { return (x - ones) & ~x & highs; };
  while (end - p >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if (zeroByte(v ^ (ones * '"')) | zeroByte(v ^ (ones * '\r')) | zeroByte(v ^ (ones * '\n'))) break;
    std::memcpy(out, &v, 8);
    p += 8;
    out += 8;
  }
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '"' || c == '\r' || c == '\n') break;
    *out++ = c;
  }
  return p;
}

inline char* Put(char* out, const std::string& text) {
  if (text.size() == 1) {
    *out = text[0];
    return out + 1;
  }
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

char* TTxtWriter::PutQuotedValue(std::string_view v, char* out) const {
  const bool doubleQuotes = quote_.size() == 1 && quote_[0] == '"';
  const char* p = v.data();
  const char* end = p + v.size();
  while (p < end) {
    p = CopyPlain(p, end, out);
    if (p == end) break;
    const char c = *p++;
    if (c == '"') {
      *out++ = '"';
      if (doubleQuotes) *out++ = '"';
    } else if (!replaceCRLF_) {
      *out++ = c;
    } else if (c == '\r') {
      // CR LF and a lone CR become one space; a lone LF disappears.
      *out++ = ' ';
    }
  }
  return out;
}

void TTxtWriter::SetValue(int index, std::string_view value) {
  if (kindsVersion_ != FieldsVersion()) RefreshColumnKinds();
  const size_t count = kinds_.size();
  const size_t i = static_cast<size_t>(index);
  if (index < 0 || i >= count) throw EConvertError("List index out of bounds (" + std::to_string(index) + ")");
  const TColumnKind kind = kinds_[i];
  const bool delimit = i != count - 1 || trailing_;
  char* out = line_.Ensure(2 * quote_.size() + 2 * value.size() + delimiter_.size());
  if (!quotedNumber_ && kind != TColumnKind::Text) {
    if (kind == TColumnKind::Unknown) throw EConvertError("Item not found");
    std::memcpy(out, value.data(), value.size());
    out += value.size();
  } else {
    out = Put(out, quote_);
    out = PutQuotedValue(value, out);
    out = Put(out, quote_);
  }
  if (delimit) out = Put(out, delimiter_);
  line_.SetEnd(out);
}

void TTxtWriter::Write() {
  char* out = line_.Ensure(2);
  out[0] = '\r';
  out[1] = '\n';
  line_.SetEnd(out + 2);
  WriteText(line_.View());
}

void TLineBuffer::Grow(size_t extra) {
  size_t capacity = std::max({capacity_ * 2, size_ + extra, static_cast<size_t>(1024)});
  auto data = std::make_unique<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace rowspill
