// Every model test runs against a settings store in a temporary folder:
// sessions write recent-file lists, which must never reach the user's own.
#include <gtest/gtest.h>

#include <memory>

#include "services/SettingsStore.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

class SettingsSandbox : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    SetSettingsStore(CreateFileSettingsStore(dir_->File("settings.ini")));
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<TempDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const sandbox =
    ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

}  // namespace
}  // namespace rowspill::test
