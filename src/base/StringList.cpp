/*
 * Implements TStringList over one vector of texts. Name lookups compare the text before the first
 * "=" using SameText. Values and SetValue both go through IndexOfName, so only the first entry of
 * a repeated name is read or changed. Text/SetText and DelimitedText/SetDelimitedText are the two
 * round-trip forms, and both setters clear the list before reading.
 */
#include "base/StringList.h"

#include "base/StrUtils.h"

namespace rowspill {

int TStringList::Add(std::string s) {
  items_.push_back(std::move(s));
  return Count() - 1;
}

void TStringList::Insert(int index, std::string s) {
  items_.insert(items_.begin() + index, std::move(s));
}

void TStringList::Delete(int index) { items_.erase(items_.begin() + index); }

int TStringList::IndexOf(std::string_view s) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i], s)) return static_cast<int>(i);
  return -1;
}

std::string TStringList::Names(int i) const {
  const std::string& s = (*this)[i];
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int i) const {
  const std::string& s = (*this)[i];
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    size_t eq = items_[i].find('=');
    // An entry without "=" has no name and never matches, even when the whole entry equals name.
    if (eq != std::string::npos && SameText(std::string_view(items_[i]).substr(0, eq), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i >= 0)
    items_[static_cast<size_t>(i)] = std::move(line);
  else
    items_.push_back(std::move(line));
}

std::string TStringList::Text() const {
  std::string r;
  for (const auto& s : items_) {
    r += s;
    r += "\r\n";
  }
  return r;
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    // A CR LF pair counts as one break, and a final break adds no empty entry: "a\r\n\nb\r" gives
    // "a", "", "b", and empty text gives no entries.
    size_t e = text.find_first_of("\r\n", pos);
    if (e == std::string_view::npos) {
      items_.emplace_back(text.substr(pos));
      break;
    }
    items_.emplace_back(text.substr(pos, e - pos));
    if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
    pos = e + 1;
  }
}

std::string TStringList::DelimitedText(char delimiter, char quote) const {
  std::string r;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) r += delimiter;
    const std::string& s = items_[i];
    // Empty entries are quoted so that they survive reading back; the entries a b and x"y are
    // written as "a b","x""y" with the defaults.
    bool needQuote = s.empty();
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter) {
        needQuote = true;
        break;
      }
    if (!needQuote) {
      r += s;
      continue;
    }
    r += quote;
    for (char c : s) {
      if (c == quote) r += quote;
      r += c;
    }
    r += quote;
  }
  return r;
}

void TStringList::SetDelimitedText(std::string_view text, char delimiter, char quote) {
  items_.clear();
  // Every control character separates, NUL included: a character that
  // neither starts an item nor separates would stop the scan from moving.
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t p = 0, n = text.size();
  while (p < n && isBlank(text[p])) ++p;
  while (p < n) {
    std::string s;
    // A quoted item runs to its closing quote and keeps blanks and delimiters; a doubled quote
    // inside stands for one quote, and an unclosed quote takes the rest of the text.
    if (text[p] == quote) {
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            s += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += text[p++];
      }
    } else {
      // An unquoted item stops at any byte at or below the blank as well as at the delimiter, so
      // "a b,c" gives three items.
      size_t b = p;
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != delimiter) ++p;
      s.assign(text.substr(b, p - b));
    }
    items_.push_back(std::move(s));
    while (p < n && isBlank(text[p])) ++p;
    // When a delimiter is the text's last byte, an empty item is added, so "a," gives "a" and "".
    // Two delimiters in a row give an empty item through the unquoted branch.
    if (p < n && text[p] == delimiter) {
      if (p + 1 == n) items_.emplace_back();
      do {
        ++p;
      } while (p < n && isBlank(text[p]));
    }
  }
}

}  // namespace rowspill
