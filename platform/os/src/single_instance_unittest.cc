/*
 * Exercises the lock file with real files in a fresh temporary folder for each test. Contention is
 * tried inside one process and against a forked child that gets killed. A lock won here stays held
 * until its process ends, so the tests use a new name for each lock they expect to win.
 */
#include "nyx_os/single_instance.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

namespace platform {
namespace {

using Result = SingleInstance::Result;

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into the array, so it has to be writable.
    char tmpl[] = "/tmp/single_instance_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    folder_ = tmpl;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + folder_ + "'";
    (void)system(command.c_str());
  }
  std::string folder_;
};

TEST_F(SingleInstanceTest, FirstThenAlreadyRunningThenAnotherNameIsFree) {
  EXPECT_EQ(Result::First, SingleInstance::acquireIn(folder_, "APP_ONE"));
  // A second holder in the same process is another open of the file, as a
  // second program would be.
  EXPECT_EQ(Result::AlreadyRunning,
            SingleInstance::acquireIn(folder_, "APP_ONE"));
  // A trailing slash is accepted and not doubled.
  EXPECT_EQ(Result::First, SingleInstance::acquireIn(folder_ + "/", "APP_TWO"));
  struct stat st;
  ASSERT_EQ(0, stat((folder_ + "/APP_ONE.lock").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(SingleInstanceTest, AFolderThatCannotHoldTheLockFails) {
  EXPECT_EQ(Result::Failed,
            SingleInstance::acquireIn(folder_ + "/missing", "APP"));
  // A plain file where the folder should be: even root cannot make it.
  const std::string file = folder_ + "/file";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  EXPECT_EQ(Result::Failed, SingleInstance::acquireIn(file, "APP"));
}

TEST_F(SingleInstanceTest, AKilledHoldersLockIsFree) {
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The answer is sent after the attempt, so the parent's read returns only once the lock is
    // held.
    const char answer =
        SingleInstance::acquireIn(folder_, "HELD") == Result::First ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    // Keeps the child, and with it the open descriptor, alive until the kill.
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(1, read(ready[0], &answer, 1));
  EXPECT_EQ('y', answer);
  EXPECT_EQ(Result::AlreadyRunning, SingleInstance::acquireIn(folder_, "HELD"));
  kill(child, SIGKILL);
  int status = 0;
  // Waiting for the child's end ensures its descriptors are closed, and the lock with them, before
  // the next attempt.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_EQ(Result::First, SingleInstance::acquireIn(folder_, "HELD"));
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SingleInstanceTest, LooksInTheRuntimeFolderElseTheFallback) {
  const char* saved = getenv("XDG_RUNTIME_DIR");
  // Copied, because setenv may invalidate the pointer from getenv.
  const std::string previous = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  EXPECT_EQ(folder_ + "/", SingleInstance::lockFolder("/data/root"));
  EXPECT_EQ(Result::First, SingleInstance::acquire("VIA_RUNTIME", "/nowhere"));
  // Set but empty counts the same as unset.
  setenv("XDG_RUNTIME_DIR", "", 1);
  EXPECT_EQ("/data/root/", SingleInstance::lockFolder("/data/root"));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(folder_ + "/", SingleInstance::lockFolder(folder_));
  EXPECT_EQ(Result::First, SingleInstance::acquire("VIA_FALLBACK", folder_));
  if (saved)
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}

}  // namespace
}  // namespace platform
