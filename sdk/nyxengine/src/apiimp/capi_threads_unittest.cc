// Callbacks delivered on the main thread while another thread inits and
// uninits rooms and chats: the registries are shared between them.

#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_chat.h"
#include "nyx/nyx_capi_room.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_room.h"

namespace {

using rtcimp::testing::FakeChat;
using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeRoom;

// The callbacks take no context: what they count lives here, and each run
// of the test (--gtest_repeat) starts from zero.
int g_messages = 0;  // main thread only
int g_joins = 0;     // main thread only

TEST(CapiThreadsTest, EventsOnMainWhileAnotherThreadInitsAndUninits) {
  g_messages = 0;
  g_joins = 0;
  FakeEngine::Current()->working = true;
  NYXRoomCallback roomTable;
  memset(&roomTable, 0, sizeof(roomTable));
  roomTable.onJoinResult = [](NYXHandle, int) { ++g_joins; };
  NYXHandle room = nullptr;
  ASSERT_EQ(0, nyx_room_init("main-room", &roomTable, &room));
  const NYXChatCallback chatTable = {
      [](NYXHandle, const NYXMessage*) { ++g_messages; }, nullptr};
  NYXHandle chat = nullptr;
  ASSERT_EQ(0, nyx_chat_init(room, &chatTable, &chat));
  FakeRoom* fakeRoom = static_cast<FakeRoom*>(room);
  FakeChat* fakeChat = static_cast<FakeChat*>(chat);

  std::atomic<bool> stop(false);
  std::atomic<int> cycles(0);
  std::thread other([&] {
    for (int i = 0; i < 200 && !stop; ++i) {
      const std::string id = "other-" + std::to_string(i % 4);
      NYXHandle r = nullptr;
      NYXHandle c = nullptr;
      EXPECT_EQ(0, nyx_room_init(id.c_str(), nullptr, &r));
      EXPECT_EQ(0, nyx_chat_init(r, nullptr, &c));
      _NYXUser user;
      memset(&user, 0, sizeof(user));
      nyx_room_join(r, &user, nullptr, nullptr);
      EXPECT_EQ(0, nyx_chat_uninit(c));
      EXPECT_EQ(0, nyx_room_uninit(r));
      ++cycles;
    }
  });
  vexo::nyx::Message message;
  message.message = "hi";
  _NYXUser user;
  memset(&user, 0, sizeof(user));
  for (int i = 0; i < 2000; ++i) {
    fakeChat->listener->onPublicMessage(message);
    if (i % 100 == 0) {
      nyx_room_join(room, &user, nullptr, nullptr);
      fakeRoom->listener->onJoinResult(0);
    }
  }
  other.join();
  EXPECT_EQ(2000, g_messages);
  EXPECT_EQ(20, g_joins);
  EXPECT_EQ(200, cycles.load());
  EXPECT_EQ(0, nyx_room_uninit(room));
  FakeEngine::Current()->working = false;
}

// Two holders of one room (a window and a helper, say), each on a thread
// of its own, init it, hear it and uninit it, in whichever order they come
// to it: the room stays for the holder that is left and goes with the
// last uninit.
TEST(CapiThreadsTest, TwoThreadsInitAndUninitOneRoomInEitherOrder) {
  FakeEngine::Current()->working = true;
  const int releases = FakeRoom::releases;
  constexpr int kRounds = 200;
  std::atomic<int> failures(0);
  auto holder = [&](int self) {
    for (int i = 0; i < kRounds; ++i) {
      NYXRoomCallback table;
      memset(&table, 0, sizeof(table));
      NYXHandle r = nullptr;
      if (nyx_room_init("shared-room", &table, &r) != 0 || !r) {
        ++failures;
        continue;
      }
      // The room this holder inited is there until its own uninit.
      if (static_cast<FakeRoom*>(r)->roomId != "shared-room")
        ++failures;
      if (i % 2 == self)
        std::this_thread::yield();
      if (nyx_room_uninit(r) != 0)
        ++failures;
    }
  };
  std::thread first(holder, 0);
  std::thread second(holder, 1);
  first.join();
  second.join();
  EXPECT_EQ(0, failures.load());
  // Every release was a last uninit: never more than one per two inits.
  EXPECT_LE(FakeRoom::releases - releases, 2 * kRounds);
  EXPECT_GE(FakeRoom::releases - releases, 1);
  FakeEngine::Current()->working = false;
}

// Two threads that meet at each step of a round (the free-running test
// above rarely has both holders inside the room at once).
class Steps {
 public:
  // Returns once both threads have called it |step| times.
  void Meet(int step) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return arrived_ >= 2 * step; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
};

// Both holders init the room; one uninits it, in turn the first and the
// second, and the other, still holding it, finds it not released; its own
// uninit, the last, releases it: one release a round.
TEST(CapiThreadsTest, TheFirstOfTwoUninitsLeavesTheRoomToTheOtherHolder) {
  FakeEngine::Current()->working = true;
  const int releases = FakeRoom::releases;
  constexpr int kRounds = 50;
  std::atomic<int> failures(0);
  std::atomic<int> releasedWhileHeld(0);
  Steps steps;
  auto holder = [&](int self) {
    int step = 0;
    for (int i = 0; i < kRounds; ++i) {
      NYXRoomCallback table;
      memset(&table, 0, sizeof(table));
      NYXHandle r = nullptr;
      if (nyx_room_init("held-room", &table, &r) != 0 || !r)
        ++failures;
      steps.Meet(++step);
      // Both inits are in; no release since the round began.
      const int atInit = FakeRoom::releases;
      steps.Meet(++step);
      const bool first = i % 2 == self;
      if (first && nyx_room_uninit(r) != 0)
        ++failures;
      steps.Meet(++step);
      if (!first) {
        // A room released under this holder is gone: its uninit would
        // release it again.
        if (FakeRoom::releases != atInit)
          ++releasedWhileHeld;
        else if (nyx_room_uninit(r) != 0)
          ++failures;
      }
      steps.Meet(++step);
    }
  };
  std::thread first(holder, 0);
  std::thread second(holder, 1);
  first.join();
  second.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, releasedWhileHeld.load());
  EXPECT_EQ(kRounds, FakeRoom::releases - releases);
  FakeEngine::Current()->working = false;
}

}  // namespace
