// The main of the interface suite: a temporary home, the offscreen
// platform, the program's own Qt application class, the application object (its factories and class registrations,
// as the program makes them) and one Qt application for every test.
#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>

#include "app/RowspillApp.h"
#include "support/TestHome.h"
#include "ui/RowspillApplication.h"

int main(int argc, char** argv) {
  // Interface tests never need a display (test discovery runs them too).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rowspill::test::TestHome home;
  rowspill::TRowspillApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  rowspill::TRowspill::Create(argv[0], {});
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  rowspill::TRowspill::Release();
  return rc;
}
