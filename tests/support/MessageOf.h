// The message of the exception a call raises, or "(no error)" when it
// raises none, so tests can compare error texts exactly.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace rowspill::test {

inline std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace rowspill::test
