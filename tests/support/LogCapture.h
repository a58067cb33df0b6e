// LogCapture: keeps every line that reaches the "Global" logger while it
// lives, for tests that check what a run logs.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "services/Log.h"

namespace rowspill::test {

class LogCapture {
 public:
  LogCapture() { GlobalLog().AddAppender(&memory_); }
  ~LogCapture() { GlobalLog().RemoveAppender(&memory_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return memory_.Lines; }
  // Whether a line contains `part`.
  bool Has(const std::string& part) const { return Count("", part) > 0; }
  // Lines of the level's tag ("[error]") whose text contains `part`; an
  // empty tag counts lines of every level.
  int Count(const std::string& tag, const std::string& part) const {
    return static_cast<int>(std::count_if(memory_.Lines.begin(), memory_.Lines.end(), [&](const std::string& l) {
      return (tag.empty() || l.find(tag + "\t") != std::string::npos) && l.find(part) != std::string::npos;
    }));
  }
  bool Has(const std::string& tag, const std::string& part) const { return Count(tag, part) > 0; }

 private:
  TMemoryLogAppender memory_;
};

}  // namespace rowspill::test
