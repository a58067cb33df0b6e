// EnvGuard: sets (or removes) one environment variable for the life of the
// object and puts the old value back when it goes out of scope, so a test
// that changes the environment cannot leak the change into later tests.
//
// Only for the test's own thread before it starts others: the environment is
// process-wide and setenv is not thread-safe.
#pragma once

#include <optional>
#include <string>

namespace rowspill::test {

class EnvGuard {
 public:
  // Sets `name` to `value`; std::nullopt removes it.
  EnvGuard(std::string name, const std::optional<std::string>& value);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace rowspill::test
