// Captures what reaches the "Global" logger while a test runs.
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
  // Lines of the level's tag ("[error]") whose text contains `part`.
  int Count(const std::string& tag, const std::string& part) const {
    return static_cast<int>(std::count_if(memory_.Lines.begin(), memory_.Lines.end(), [&](const std::string& l) {
      return l.find(tag + "\t") != std::string::npos && l.find(part) != std::string::npos;
    }));
  }
  bool Has(const std::string& tag, const std::string& part) const { return Count(tag, part) > 0; }

 private:
  TMemoryLogAppender memory_;
};

}  // namespace rowspill::test
