// The room as applications drive it from threads of their own, round
// after round against the test signalling server: join, take every module
// as soon as the join result is heard (while the worker still dispatches
// the server's first messages), send room data and chat from the listener,
// leave, join again, leave and release. Run under the thread and address
// checkers, this is where races between the application's thread, the
// worker and the main thread show.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_annotation.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_chat.h"
#include "nyx/nyx_local_record.h"
#include "nyx/nyx_remote_ctrl.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_whiteboard.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

// Application threads, each in a room of its own, and the rounds of each.
// Under the thread checker, where the races show, the run has 200 rounds in
// all: 46 s alone and 49 s beside a ctest -j4 of other checked tests
// (measured on a shared 15-core machine at a load of 30 to 38), inside a
// minute. The plain build runs 20; NYX_ROOM_THREADS_ROUNDS sets the rounds
// of each thread for a longer run by hand.
constexpr int kThreads = 4;
#if defined(__SANITIZE_THREAD__)
constexpr int kDefaultRounds = 50;
#else
constexpr int kDefaultRounds = 5;
#endif
int Rounds() {
  const char* rounds = getenv("NYX_ROOM_THREADS_ROUNDS");
  return rounds && atoi(rounds) > 0 ? atoi(rounds) : kDefaultRounds;
}
constexpr int kJoinLimitMs = 10000;

// Hears the join results on the main thread and sends from there, as an
// application's listener does; the application thread waits on it.
class JoiningListener : public vexo::nyx::IRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    vexo::nyx::IRoom* room;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      room = room_;
    }
    if (result == 0 && room) {
      room->sendPublicData("d", 1);
      if (vexo::nyx::IMChat* chat = vexo::nyx::IMChat::getChat(room))
        chat->sendPublicMessage("hello");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(result);
    heard_.notify_all();
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void Expect(vexo::nyx::IRoom* room) {
    std::lock_guard<std::mutex> lock(mutex_);
    room_ = room;
    results_.clear();
  }
  // The join's result, or -1 when none came within the limit.
  int Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!heard_.wait_for(lock, std::chrono::milliseconds(kJoinLimitMs),
                         [&] { return !results_.empty(); }))
      return -1;
    return results_.front();
  }

 private:
  std::mutex mutex_;
  std::condition_variable heard_;
  vexo::nyx::IRoom* room_ = nullptr;
  std::vector<int> results_;
};

void TakeEveryModule(vexo::nyx::IRoom* room) {
  vexo::nyx::IMUserManager::getUserManager(room);
  vexo::nyx::IMChat::getChat(room);
  vexo::nyx::IMAudio::getAudio(room);
  vexo::nyx::IMVideo::getVideo(room);
  vexo::nyx::IMScreen::getScreen(room);
  vexo::nyx::IMWhiteboardModule::getWhiteboard(room);
  vexo::nyx::IMAnnotationInternal::getAnnotationInternal(room);
  vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(room);
  vexo::nyx::IMLocalRecord::getRecord(room);
  // What the room tells about itself, read while the worker writes it.
  room->getRoomInfo();
  room->getRoomStats();
}

int JoinAndWait(vexo::nyx::IRoom* room, JoiningListener* listener) {
  listener->Expect(room);
  vexo::nyx::User user;
  user.userId = "u1";
  user.userName = "Una";
  if (room->join(user, "", nullptr) != 0)
    return -2;
  return listener->Wait();
}

TEST(RoomThreadsTest, AnApplicationThreadJoinsUsesLeavesAndReleasesRooms) {
  testing::TwoProcessRoom server;
  // Without the server's decoding of each request, a join takes a few
  // milliseconds.
  ASSERT_TRUE(server.StartServer("{\"cmd\": \"room\", \"on\": true}",
                                 {"{\"cmd\": \"decode\", \"on\": false}"}));
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, server.port(), "room-threads");
  ASSERT_NE(nullptr, engine);

  std::mutex mutex;
  std::string failure;
  int done = 0;
  auto application = [&](int self) {
    JoiningListener listener;
    std::string failed;
    const std::string id = "r-threads-" + std::to_string(self);
    const int rounds = Rounds();
    for (int round = 0; round < rounds && failed.empty(); ++round) {
      vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(id, "u1");
      if (!room) {
        failed = id + ": no room in round " + std::to_string(round) + ". ";
        break;
      }
      room->setListener(&listener);
      int result = JoinAndWait(room, &listener);
      if (result == 0) {
        TakeEveryModule(room);
        room->leave(0);
        result = JoinAndWait(room, &listener);
        if (result == 0)
          TakeEveryModule(room);
      }
      if (result != 0)
        failed = id + ": join " + std::to_string(result) + " in round " +
                 std::to_string(round) + ". ";
      room->leave(0);
      listener.Expect(nullptr);
      room->release();
    }
    std::lock_guard<std::mutex> lock(mutex);
    failure += failed;
    ++done;
  };
  std::vector<std::thread> applications;
  for (int i = 0; i < kThreads; ++i)
    applications.emplace_back(application, i);
  // The listeners run here. A join takes up to some hundred milliseconds;
  // the bound is far above the whole run, and catches a hang.
  const bool finished = rtcbase::testing::PumpMainThreadUntil(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return done == kThreads;
      },
      600000);
  if (!finished) {
    // Its frames hold this test's objects: the run ends here.
    ADD_FAILURE() << "an application thread hangs";
    for (std::thread& thread : applications)
      thread.detach();
    _exit(1);
  }
  for (std::thread& thread : applications)
    thread.join();
  EXPECT_EQ("", failure);
  engine->release();
  NYXEngineImp::setOemPartnerName("");
  server.Stop();
}

}  // namespace
}  // namespace rtcimp
