// TStringList: an ordered list of texts with the name=value and
// delimited-text behaviour that option objects and session files rely on.
// Name lookups ignore ASCII case, as session-file keys do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rowspill {

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items) : items_(items) {}
  explicit TStringList(std::vector<std::string> items) : items_(std::move(items)) {}

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const std::string& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  std::string& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const std::vector<std::string>& Items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  int Add(std::string s);
  void Insert(int index, std::string s);
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Assign(const TStringList& other) { items_ = other.items_; }
  // Position of the entry equal to s ignoring case, or -1.
  int IndexOf(std::string_view s) const;
  bool operator==(const TStringList& other) const { return items_ == other.items_; }

  // name=value access: the name is the text before the first "=".
  std::string Names(int i) const;
  std::string ValueFromIndex(int i) const;
  int IndexOfName(std::string_view name) const;
  // The value of the first entry with that name, or empty text.
  std::string Values(std::string_view name) const;
  // Replaces the first entry with that name, adds one when missing; an empty
  // value removes the entry.
  void SetValue(std::string_view name, std::string_view value);

  // Entries joined with "\r\n" after each one.
  std::string Text() const;
  // Splits at CR LF, LF or CR.
  void SetText(std::string_view text);

  // Delimited-text form: entries joined by the delimiter; an entry holding a
  // character <= ' ', the quote or the delimiter (or an empty entry) is
  // quoted with inner quotes doubled. Reading splits at delimiters and at
  // unquoted blanks and removes the quoting.
  std::string DelimitedText(char delimiter = ',', char quote = '"') const;
  void SetDelimitedText(std::string_view text, char delimiter = ',', char quote = '"');
  std::string CommaText() const { return DelimitedText(',', '"'); }
  void SetCommaText(std::string_view text) { SetDelimitedText(text, ',', '"'); }

 private:
  std::vector<std::string> items_;
};

}  // namespace rowspill
