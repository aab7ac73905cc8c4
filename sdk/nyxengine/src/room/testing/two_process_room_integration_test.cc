// The multi-process helper itself: a child that ends with a sanitizer's
// exit code, or whose stderr holds a sanitizer's report, fails the test
// that ran it; a clean child does not.

#include "src/room/testing/two_process_room.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest-spi.h"
#include "gtest/gtest.h"

namespace rtcimp {
namespace testing {
namespace {

// Each child says "ready", waits for its stdin to close and ends as its
// role says.
int Ready(ChildSide& side) {
  side.Say("ready");
  std::string command;
  while (side.NextCommand(&command)) {
  }
  return 0;
}

ChildRole g_clean("helper-clean", &Ready);
ChildRole g_exit66("helper-exit-66", [](ChildSide& side) {
  Ready(side);
  // ThreadSanitizer's exit code after a report.
  return 66;
});
ChildRole g_failing("helper-exit-1", [](ChildSide& side) {
  Ready(side);
  return 1;
});
ChildRole g_reporting("helper-report", [](ChildSide& side) {
  Ready(side);
  // What a sanitizer running with exitcode=0 leaves: only its text.
  fprintf(stderr,
          "==================\n"
          "WARNING: ThreadSanitizer: data race (pid=%d)\n"
          "==================\n",
          static_cast<int>(getpid()));
  return 0;
});

// Starts |role| and ends it as a test does, its stderr into a file of
// the test (so that the made-up report stays out of this program's
// output); static, as the failure checks below take no locals.
void RunChild(const char* role) {
  char path[] = "/tmp/two_process_room_test_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    TwoProcessRoom room;
    RoomChild child;
    ASSERT_TRUE(room.StartChild(role, &child, {}, path));
    ASSERT_TRUE(child.Expect("ready"));
    child.Stop();
  }
  unlink(path);
}

TEST(TwoProcessRoomTest, AChildsSanitizerReportOrFailingExitFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      RunChild("helper-exit-66"),
      "exited with 66 (ThreadSanitizer's code for a report)");
  EXPECT_NONFATAL_FAILURE(RunChild("helper-exit-1"), "exited with 1");
  EXPECT_NONFATAL_FAILURE(RunChild("helper-report"),
                          "reported \"WARNING: ThreadSanitizer:\"");
}

TEST(TwoProcessRoomTest, ACleanChildEndsTheTestClean) {
  RunChild("helper-clean");
}

}  // namespace
}  // namespace testing
}  // namespace rtcimp
