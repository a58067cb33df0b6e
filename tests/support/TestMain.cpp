// The main of every test suite: the tests run in a temporary home (see
// TestHome), set up before GoogleTest starts anything.
#include <gtest/gtest.h>

#include "support/TestHome.h"

int main(int argc, char** argv) {
  rowspill::test::TestHome home;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
