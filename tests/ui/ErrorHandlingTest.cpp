/*
 * Checks that an exception thrown from a queued event handler reaches both the error presenter and
 * the log, while the event loop keeps running long enough to fire a later timer.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "UiTestSupport.h"
#include "base/Errors.h"
#include "services/RunMode.h"
#include "support/LogCapture.h"

namespace rowspill::test {
namespace {

TEST(ApplicationErrors, AnErrorEscapingAnEventHandlerIsLoggedShownAndTheLoopGoesOn) {
  std::vector<std::string> shown;
  SetGUIMode(true);  // errors are shown only in the interactive run
  SetErrorPresenter([&](const std::string& m) { shown.push_back(m); });
  LogCapture log;
  bool later = false;
  QTimer::singleShot(0, [] { throw EConvertError("Can not find 'x' in 'y'"); });
  // The 5 ms timer firing proves the loop survived the throw; WaitFor gives up and returns false
  // after 5000 ms if it never fires.
  QTimer::singleShot(5, [&] { later = true; });
  EXPECT_TRUE(WaitFor([&] { return later; }, 5000));
  SetErrorPresenter(nullptr);
  SetGUIMode(false);
  EXPECT_EQ(shown, std::vector<std::string>{"Can not find 'x' in 'y'"});
  EXPECT_TRUE(log.Has("[error]", "Can not find 'x' in 'y'"));
}

}  // namespace
}  // namespace rowspill::test
