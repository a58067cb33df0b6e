#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include "support/TestHome.h"
#include "ui/MainWindow.h"

namespace rowspill {
namespace {

TEST(MainWindow, TitleAndTabbedWorkspace) {
  TMainForm form;
  EXPECT_EQ(form.windowTitle(), "Rowspill");
  auto* area = qobject_cast<QMdiArea*>(form.centralWidget());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
}

}  // namespace
}  // namespace rowspill

int main(int argc, char** argv) {
  // Interface tests never need a display (test discovery runs them too).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rowspill::test::TestHome home;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
