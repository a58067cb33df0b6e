#include "writers/formats/txt/TxtWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// The first double quote, CR or LF in [p, end), or end. Eight bytes at a
// time: most values hold none of them.
inline const char* FindSpecial(const char* p, const char* end) {
  constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto zeroByte = [](uint64_t x) { return (x - ones) & ~x & highs; };
  while (end - p >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if (zeroByte(v ^ (ones * '"')) | zeroByte(v ^ (ones * '\r')) | zeroByte(v ^ (ones * '\n'))) break;
    p += 8;
  }
  while (p < end && *p != '"' && *p != '\r' && *p != '\n') ++p;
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
    // Copy the plain stretch up to the next character that needs care.
    const char* q = FindSpecial(p, end);
    std::memcpy(out, p, static_cast<size_t>(q - p));
    out += q - p;
    if (q == end) break;
    char c = *q;
    if (c == '"') {
      *out++ = '"';
      if (doubleQuotes) *out++ = '"';
    } else if (!replaceCRLF_) {
      *out++ = c;
    } else if (c == '\r') {
      // CR LF and a lone CR become one space; a lone LF disappears.
      *out++ = ' ';
    }
    p = q + 1;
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
