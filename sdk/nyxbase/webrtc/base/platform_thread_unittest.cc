#include "webrtc/base/platform_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(PlatformThreadTest, IdsAreTheKernelsThreadIds) {
  // The main thread's kernel id is the process id.
  EXPECT_EQ(getpid(), CurrentThreadId());
  EXPECT_EQ(CurrentThreadId(), CurrentThreadId());

  PlatformThreadId other_id = 0;
  PlatformThreadRef other_ref;
  std::thread([&] {
    other_id = CurrentThreadId();
    other_ref = CurrentThreadRef();
  }).join();
  EXPECT_NE(0, other_id);
  EXPECT_NE(CurrentThreadId(), other_id);
  EXPECT_TRUE(IsThreadRefEqual(CurrentThreadRef(), CurrentThreadRef()));
  EXPECT_FALSE(IsThreadRefEqual(CurrentThreadRef(), other_ref));
}

TEST(PlatformThreadTest, NamesAreCutToFifteenBytes) {
  struct Case {
    const char* name;
    const char* seen;
  } cases[] = {
      {"worker", "worker"},
      {"exactly15bytes!", "exactly15bytes!"},
      {"PeerConnectionFactory worker", "PeerConnectionF"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char seen[64] = "unset";
    // On a thread of its own, so that the test runner keeps its name.
    std::thread([&] {
      SetCurrentThreadName(c.name);
      pthread_getname_np(pthread_self(), seen, sizeof(seen));
    }).join();
    EXPECT_EQ(std::string(c.seen), seen);
  }
}

}  // namespace
}  // namespace rtc
