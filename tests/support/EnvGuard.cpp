/*
 * Swaps one environment variable for the guard's lifetime: the constructor records any prior
 * value, then sets or unsets it, and the destructor restores it through the same Put.
 */
#include "support/EnvGuard.h"

#include <cstdlib>

namespace rowspill::test {

namespace {
void Put(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}
}  // namespace

EnvGuard::EnvGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // An unset variable leaves old_ empty, so the destructor unsets it again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  Put(name_, value);
}

EnvGuard::~EnvGuard() { Put(name_, old_); }

}  // namespace rowspill::test
