/*
 * Escapes UTF-8 text for XML and HTML by scanning for runs of bytes that the context's table marks
 * as plain, copying each run in one append and handling one special byte at a time. Bytes from
 * 0x80 start a UTF-8 decode, and ASCII specials get entity or character references. Characters the
 * coverage lacks go through AppendMarkupChar, which writes hexadecimal references.
 */
#include "writers/MarkupText.h"

#include <array>

#include "base/TextCodec.h"

namespace rowspill {

namespace {

// Per context, the bytes that cannot be copied as they are (1) and those
// that can (0). Every byte from 0x80 is looked at so that ill-formed
// sequences and characters outside the encoding are caught.
using TByteTable = std::array<uint8_t, 256>;

constexpr TByteTable MakeTable(TMarkupContext context) {
  TByteTable t{};
  for (int b = 0; b < 256; ++b) t[b] = (b < 0x20 || b >= 0x80) ? 1 : 0;
  if (context == TMarkupContext::XmlCData) {
    t[']'] = 1;
  } else {
    t['&'] = t['<'] = t['>'] = t['"'] = t['\''] = 1;
  }
  // TAB and LF pass raw except in attributes; only HTML text also passes CR, so XML text still
  // escapes it.
  if (context != TMarkupContext::XmlAttribute) t['\t'] = t['\n'] = 0;
  if (context == TMarkupContext::HtmlText) t['\r'] = 0;
  return t;
}

// Indexed by the enum's value, so this order must match the declaration order of TMarkupContext.
constexpr TByteTable kTables[4] = {MakeTable(TMarkupContext::XmlText), MakeTable(TMarkupContext::XmlAttribute),
                                   MakeTable(TMarkupContext::XmlCData), MakeTable(TMarkupContext::HtmlText)};

void AppendReference(std::string& out, uint32_t cp, TMarkupContext context) {
  static const char hex[] = "0123456789ABCDEF";
  char buf[16];
  int n = 0;
  do {
    buf[n++] = hex[cp & 0xF];
    cp >>= 4;
  } while (cp != 0);
  if (context == TMarkupContext::XmlCData) out += "]]>";
  out += "&#x";
  while (n > 0) out += buf[--n];
  out += ';';
  if (context == TMarkupContext::XmlCData) out += "<![CDATA[";
}

}  // namespace

void AppendMarkupChar(std::string& out, uint32_t cp, TMarkupContext context, TCharCoverage& coverage) {
  if (!coverage.Has(cp)) {
    AppendReference(out, cp, context);
    return;
  }
  char buf[4];
  out.append(buf, PutUtf8(cp, buf));
}

void AppendMarkupText(std::string& out, std::string_view value, TMarkupContext context, TCharCoverage& coverage) {
  const TByteTable& table = kTables[static_cast<int>(context)];
  const auto* s = reinterpret_cast<const unsigned char*>(value.data());
  const size_t n = value.size();
  const bool xml = context != TMarkupContext::HtmlText;
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (j < n && !table[s[j]]) ++j;
    out.append(value.data() + i, j - i);
    if (j == n) break;
    const unsigned char c = s[j];
    i = j + 1;
    if (c >= 0x80) {
      uint32_t cp;
      size_t len;
      if (!DecodeUtf8(s, n, j, cp, len)) {
        cp = 0xFFFD;
        // One bad byte becomes one U+FFFD, and scanning resumes at the next byte.
        len = 1;
      } else if (cp == 0xFFFE || cp == 0xFFFF) {
        cp = 0xFFFD;
      }
      i = j + len;
      // A covered character is copied as its original bytes; U+FFFD always goes through
      // AppendMarkupChar because its bytes may not be the ones in the input.
      if (cp != 0xFFFD && coverage.Has(cp))
        out.append(value.data() + j, len);
      else
        AppendMarkupChar(out, cp, context, coverage);
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += xml ? "&apos;" : "&#39;"; break;
      case ']':
        if (j + 2 < n && s[j + 1] == ']' && s[j + 2] == '>') {
          // The first "]]" ends one section and a new one starts before ">"; all three input bytes
          // are consumed.
          out += "]]]]><![CDATA[>";
          i = j + 3;
        } else {
          out += ']';
        }
        break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r':
        if (context == TMarkupContext::XmlCData)
          out += "]]>&#13;<![CDATA[";
        else
          out += "&#13;";
        break;
      default:
        // A control character XML cannot hold even as a reference.
        AppendMarkupChar(out, 0x2400 + c, context, coverage);
        break;
    }
  }
}

}  // namespace rowspill
