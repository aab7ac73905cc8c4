// A test program for the thread watch itself: each case does what its name
// says, and the ctest entries beside it (tests/threads/CMakeLists.txt) run
// them as declared threadless, expecting the watch's verdict or none.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

TEST(ThreadWatchCheck, StartsAThread) {
  std::thread t([] {});
  t.join();
}

TEST(ThreadWatchCheck, StartsAnOutsideProgram) {
  EXPECT_EQ(0, system("true"));
}

TEST(ThreadWatchCheck, StartsNothing) {
  EXPECT_EQ(2, 1 + 1);
}
