/*
 * Points HOME at the temporary folder itself, through the empty sub, and the three XDG variables
 * at folders inside it. Each EnvGuard is kept in guards_.
 */
#include "support/TestHome.h"

#include <filesystem>

namespace rowspill::test {

TestHome::TestHome() {
  namespace fs = std::filesystem;
  const std::pair<const char*, const char*> folders[] = {
      {"HOME", ""}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_DOCUMENTS_DIR", "Documents"}};
  for (const auto& [name, sub] : folders) {
    fs::path p = dir_.Path() / sub;
    fs::create_directories(p);
    guards_.push_back(std::make_unique<EnvGuard>(name, p.string()));
  }
}

}  // namespace rowspill::test
