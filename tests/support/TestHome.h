// TestHome: a temporary home for one test program. While it lives, HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_DOCUMENTS_DIR point into a fresh
// folder, so no suite reads or writes the settings, config.ini or
// documents of whoever runs it; the old values come back and the folder is
// removed with the object.
//
// REQUIRES: made before the program starts any thread (main does it).
#pragma once

#include <memory>
#include <vector>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace rowspill::test {

class TestHome {
 public:
  TestHome();
  const TempDir& Dir() const { return dir_; }

 private:
  // Declared first so it outlives the guards that point into it.
  TempDir dir_;
  std::vector<std::unique_ptr<EnvGuard>> guards_;
};

}  // namespace rowspill::test
