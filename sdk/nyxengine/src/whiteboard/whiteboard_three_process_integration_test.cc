// Three processes (one engine each) in one room of the test signalling
// server, which stamps every relayed packet's sender: u1 makes board "b1"
// and each draws on it; after every step the three boards list the same
// objects. u1's background goes up to the fake meeting service and the
// others fetch it into their own download folders.
//
// The other two processes are this program again: started with
// NYX_BOARD_PEER=<user id>, they join before any test runs and answer the
// commands they read, one a line, with one line each.

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_whiteboard.h"
#include "nyx_os/download_folder.h"
#include "nyx_os/virtual_window_presenter.h"
#include "nyx_os/virtual_window_system.h"
#include "nyx_os/window_messages.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "src/room/roomimp.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "src/whiteboard/whiteboardmoduleimp.h"
#include "src/whiteboard/whiteboardtransferfile.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

// Parent and peers run the same program, so this one name brings all three into the same room.
const char kRoom[] = "r-boards";
// Bounds a default Pump() and the wait for a peer's answer in ReadWhilePumping(); the 15 seconds
// stretch with the sanitizer's slowdown.
const int kLimitMs = rtc::testing::SlowdownScaled(15000);

// Carries the join's outcome from the callback to Join(), which polls result(); the lock lets the
// two run on different threads. The other callbacks are empty because the tests read their state
// from the modules instead.
class JoinListener : public vexo::nyx::IRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    std::lock_guard<std::mutex> lock(mutex);
    joined = result;
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onAppDataNotify(const vexo::String&, const vexo::String&) override {}
  void onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType,
                                    std::string,
                                    std::string,
                                    vexo::nyx::OutgoingStatus,
                                    std::string) override {}
  int result() {
    std::lock_guard<std::mutex> lock(mutex);
    return joined;
  }
  std::mutex mutex;
  // -1 means no answer yet. Join() waits for exactly 0, so a refused join is not told apart from a
  // silent one and ends at the time limit.
  int joined = -1;
};

// One participant: its desktop, engine, room and board commands.
class BoardProcess {
 public:
  // The desktop stays for the whole process: the room, its boards and
  // their windows may outlive this object.
  BoardProcess() {
    // Made once and never deleted; a later BoardProcess in the same process takes the same screen
    // and desktop and only adds a window of its own.
    static nyx_os::VirtualWindowPresenter* screen =
        new nyx_os::VirtualWindowPresenter(1920, 1080);
    static nyx_os::VirtualWindowSystem* desktop = [] {
      auto* made = new nyx_os::VirtualWindowSystem();
      made->AddMonitor({0, 0, 1920, 1080}, true);
      return made;
    }();
    nyx_os::SetWindowPresenter(screen);
    nyx_os::SetWindowSystem(desktop);
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"Meeting";
    w.rect = {100, 100, 1000, 800};
    parent_ = desktop->AddWindow(w);
  }

  // Each step needs the one before it: engine, room, listener, modules, join, then the file
  // transfer's address. A false return undoes nothing; what was obtained by then stays in the
  // members, where Leave() finds it.
  bool Join(int port,
            const std::string& user,
            const std::string& restUrl,
            const std::string& downloads) {
    nyx_os::SetDownloadFolder(downloads);
    engine_ = testing::StartRoomEngine(&engineListener_, port, "board-three");
    if (!engine_)
      return false;
    room_ = vexo::nyx::IRoom::obtain(kRoom, user);
    if (!room_)
      return false;
    // Set before join() is called, so that the result cannot arrive with nobody listening.
    room_->setListener(&join_);
    // Made before the join: the room makes its modules unguarded, and its
    // join reads the whiteboard module's slot on the worker.
    wb();
    static_cast<RoomImp*>(room_)->getAnnotationInternalImp();
    vexo::nyx::User self;
    self.userId = user;
    self.userName = "name-" + user;
    // A 0 here only says that the request went out; whether the user is in the room comes later
    // through join_.
    if (room_->join(self, "", nullptr) != 0)
      return false;
    if (!Pump([&] { return join_.result() == 0; }))
      return false;
    wb()->transfer()->InitTransferTo(restUrl, nullptr, nullptr);
    return true;
  }
  // The room goes before the engine. The null checks and resets let this run after a Join() that
  // stopped halfway, and make a second call do nothing.
  void Leave() {
    if (room_) {
      room_->leave(0);
      room_->release();
    }
    if (engine_)
      engine_->release();
    room_ = nullptr;
    engine_ = nullptr;
  }

  // The answer to one command line.
  std::string Run(const std::string& line) {
    // The first word picks the branch, which reads its own arguments from the rest. Commands
    // handled before the layer lookup work without an annotation layer for "b1"; those after it,
    // an unknown command included, answer "no layer" when there is none.
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "members") {
      size_t count = 0;
      words >> count;
      vexo::nyx::IMUserManager* users =
          vexo::nyx::IMUserManager::getUserManager(room_);
      // The result of the wait is ignored on purpose: the answer carries the real count, so on a
      // time-out the caller's comparison shows how many were seen.
      Pump([&] {
        return static_cast<size_t>(users->getParticipantsCount()) >= count;
      });
      return "members " + std::to_string(users->getParticipantsCount());
    }
    if (command == "create") {
      vexo::nyx::Whiteboard b;
      b.id = "b1";
      b.ownerId = Self();
      b.title = "Plan";
      b.width = 800;
      b.height = 600;
      return "created " + std::to_string(wb()->createBoard(b));
    }
    if (command == "open") {
      // Only the creator has the board at once; for the others it must first arrive by message. On
      // a time-out the matching log lines travel in the answer, since the parent's failure text
      // has no other view of a peer's log.
      if (!Pump([&] { return !Board().id.empty(); })) {
        std::string why = "open no board:";
        for (const std::string& l : log_.Lines()) {
          if (l.find("Whiteboard") != std::string::npos ||
              l.find("UserManager") != std::string::npos ||
              l.find("2102") != std::string::npos)
            why += " | " + l;
        }
        return why;
      }
      wb()->attachBoard("b1", vexo::nyx::WindowId(parent_));
      const int result = wb()->shareBoard("b1");
      // Handles the window messages posted by attaching and sharing before the started state is
      // checked.
      Drain();
      std::shared_ptr<AnnotationImp> opened =
          static_cast<RoomImp*>(room_)->getAnnotationInternalImp()->boardModule(
              "b1");
      if (!opened || !opened->capture()->isStarted())
        return "opened but not started";
      return "opened " + std::to_string(result);
    }
    if (command == "bgstate") {
      // The condition is never true, so this simply runs 100 ms of the process's work. Repeated
      // "bgstate" calls thus let the message and the download move on as well as looking at them.
      Pump([] { return false; }, 100);
      return "bgstate " + Board().backgroundFile + " " +
             wb()->lastBackgroundFile();
    }
    std::shared_ptr<AnnotationImp> layer =
        static_cast<RoomImp*>(room_)->getAnnotationInternalImp()->boardModule(
            "b1");
    if (!layer)
      return "no layer";
    if (command == "draw" || command == "erase") {
      int y = 0;
      words >> y;
      AnnotationCapture* capture = layer->capture();
      if (command == "draw") {
        layer->setCurrentType(vexo::nyx::att_line);
        capture->TouchDown({20, y});
        capture->MoveTo({300, y});
        capture->TouchUp({300, y});
      } else {
        layer->setCurrentType(vexo::nyx::att_eraser_line);
        // A vertical stroke across the middle of the line that "draw" made from x 20 to 300. For
        // "erase 100" it goes down at y 94, moves one pixel at a time from 95 to 106 and lifts
        // there, crossing y 100 on the way.
        capture->TouchDown({150, y - 6});
        for (int dy = -5; dy <= 6; ++dy)
          capture->MoveTo({150, y + dy});
        capture->TouchUp({150, y + 6});
      }
      Drain();
      return command == "draw" ? "drawn" : "erased";
    }
    vexo::nyx::IMAnnotationInternal* objects =
        static_cast<RoomImp*>(room_)->getAnnotationInternalImp();
    if (command == "addobj" || command == "addstr") {
      // A line given whole, through the object road or the text road.
      int y = 0;
      words >> y;
      // Owned here and freed when the command returns, whichever road is taken.
      std::unique_ptr<AnnotationLine> line(new AnnotationLine());
      line->SetPoints({20, y}, {300, y});
      line->SetDisplayRect(tagRect(0, 0, 800, 600));
      line->SetAnnotationRect(tagRect(0, 0, 800, 600));
      // Dropping "add" leaves the road's name, so "addobj 100" makes the id "obj-100" and "addstr
      // 200" makes "str-200".
      line->SetAnnotationId(command.substr(3) + "-" + std::to_string(y));
      line->SetUserId(Self());
      int result;
      if (command == "addobj") {
        result = objects->addAnnotationObj("b1", line.get());
      } else {
        std::string json;
        if (!line->CopyDataToJson(json))
          return "no json";
        result = objects->addAnnotationStr("b1", json);
      }
      Drain();
      return "added " + std::to_string(result);
    }
    if (command == "undo")
      return "done " + std::to_string(objects->undo("b1"));
    if (command == "clear")
      return "done " + std::to_string(objects->clear("b1"));
    if (command == "list") {
      // Gives messages still on their way 100 ms to be applied before the board is read.
      Pump([] { return false; }, 100);
      std::vector<std::string> texts;
      objects->getAnnotationList("b1", texts);
      std::vector<std::string> ids;
      for (const std::string& text : texts) {
        Json::Value v;
        std::istringstream in(text);
        Json::CharReaderBuilder builder;
        std::string errors;
        if (!Json::parseFromStream(builder, in, &v, &errors))
          continue;
        Json::Value base = v["annotationbase"];
        // The base part may be an object or a string that itself holds JSON; a string is parsed a
        // second time. The stream has its own copy of the text, so base can be overwritten while
        // it is read.
        if (base.isString()) {
          std::istringstream nested(base.asString());
          Json::parseFromStream(builder, nested, &base, &errors);
        }
        ids.push_back(base["user_id_"].asString() + ":" +
                      base["annotation_id_"].asString());
      }
      // The answers are compared as text, so the order must not depend on how each board stores
      // its objects. Equal lists therefore say nothing about stacking order.
      std::sort(ids.begin(), ids.end());
      std::string out = "list";
      for (const std::string& id : ids)
        out += " " + id;
      return out;
    }
    if (command == "bg") {
      std::string file;
      words >> file;
      return "bg " + std::to_string(wb()->setBackground("b1", file));
    }
    return "unknown " + command;
  }

 private:
  WhiteboardModuleImp* wb() {
    return static_cast<RoomImp*>(room_)->getWhiteboardModuleImp();
  }
  std::string Self() { return static_cast<RoomImp*>(room_)->userId(); }
  // A copy of "b1" as the module has it now, or a default board while there is none; "open" takes
  // an empty id as not arrived yet.
  vexo::nyx::Whiteboard Board() {
    std::vector<vexo::nyx::Whiteboard> boards;
    wb()->getWhiteBoards(boards);
    for (const auto& b : boards) {
      if (b.id == "b1")
        return b;
    }
    return vexo::nyx::Whiteboard();
  }
  static void Drain() {
    // The quit message is there to make GetWindowMessage() return false, so the loop handles what
    // is waiting and comes back instead of staying for good.
    nyx_os::PostQuitWindowMessage(0);
    nyx_os::WindowMessage m;
    while (nyx_os::GetWindowMessage(&m))
      nyx_os::DispatchWindowMessage(m);
  }
  bool Pump(const std::function<bool()>& done, int ms = kLimitMs) {
    // Window messages are handled before each look at the condition, because what it waits for may
    // depend on them. False means that the time ran out.
    return rtcbase::testing::PumpMainThreadUntil(
        [&] {
          Drain();
          return done();
        },
        ms);
  }

 private:
  nyx_os::WindowId parent_ = 0;
  // The engine is handed a pointer to this listener and the room one to join_, so Leave() has to
  // come before this object is destroyed.
  testing::NullEngineListener engineListener_;
  NYXEngineImp* engine_ = nullptr;
  vexo::nyx::IRoom* room_ = nullptr;
  JoinListener join_;
  rtcbase::testing::SdkLogCapture log_{rtcbase::LS_INFO};
};

// The other participants: this program started again as "board-peer".
testing::ChildRole g_peer("board-peer", [](testing::ChildSide& side) {
  BoardProcess process;
  if (!process.Join(side.port(), side.Get("NYX_BOARD_PEER"),
                    side.Get("NYX_BOARD_REST_URL"),
                    side.Get("NYX_BOARD_DOWNLOADS"))) {
    // Shares the "joined " prefix with the success line, so SetUp() stops reading and fails at
    // once rather than waiting out its limit.
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  std::string line;
  // Without a command within the limit the loop ends and the peer still leaves the room, so it
  // does not linger after a parent that has gone quiet.
  while (side.NextCommand(&line, testing::ChildLimitMs(120000))) {
    if (line == "leave") {
      process.Leave();
      side.Say("left");
      return 0;
    }
    side.Say(process.Run(line));
  }
  process.Leave();
  return 0;
});

// Participant 0 is this process (u1, self_); 1 and 2 are the child processes u2 and u3 in peers_.
// Ask() waits for each answer before the next command goes out, so steps run strictly one after
// another and only the relayed messages are asynchronous.
class ThreeBoardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rest_.ok()) << rest_.error();
    ASSERT_TRUE(room_.StartServer(
        "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"));
    root_ = ::testing::TempDir() + "three_boards_XXXXXX";
    // mkdtemp() replaces the X's in place, hence the writable pointer. Each participant gets its
    // own download path below this folder, which lets the background test tell the copies apart.
    ASSERT_NE(nullptr, mkdtemp(&root_[0]));
    ASSERT_TRUE(self_.Join(room_.port(), "u1", rest_.url(), root_ + "/u1"));
    for (int i = 0; i < 2; ++i) {
      const std::string user = i == 0 ? "u2" : "u3";
      ASSERT_TRUE(room_.StartChild("board-peer", &peers_[i],
                                   {{"NYX_BOARD_PEER", user},
                                    {"NYX_BOARD_REST_URL", rest_.url()},
                                    {"NYX_BOARD_DOWNLOADS", root_ + "/" + user}}));
      // The test program's own banner comes first.
      std::string line;
      do {
        ASSERT_TRUE(ReadWhilePumping(&peers_[i], &line));
      } while (line.compare(0, 7, "joined ") != 0);
      ASSERT_EQ("joined 0", line) << user;
    }
    // Every member has heard of the others before the first board message.
    for (int who = 1; who <= 2; ++who)
      ASSERT_EQ("members 2", Ask(who, "members 2"));
    ASSERT_EQ("members 2", self_.Run("members 2"));
  }
  // The peers go while the server still runs, and each answer is awaited so that a peer can finish
  // leaving before Stop(). The answer itself is not checked.
  void TearDown() override {
    for (auto& peer : peers_) {
      std::string line;
      peer.Write("leave");
      ReadWhilePumping(&peer, &line);
      peer.Stop();
    }
    self_.Leave();
    NYXEngineImp::setOemPartnerName("");
    room_.Stop();
  }

  // A peer's answer; the local engine's work runs meanwhile.
  bool ReadWhilePumping(testing::RoomChild* peer, std::string* line) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(kLimitMs);
    while (std::chrono::steady_clock::now() < end) {
      // u1's engine needs this thread to make progress, and a peer's answer may depend on u1. So
      // reads are cut into 10 ms slices with pending work run in between.
      rtcbase::testing::PumpMainThreadPending();
      if (peer->process()->ReadLine(line, 10))
        return true;
    }
    return false;
  }
  std::string Ask(int who, const std::string& command) {
    if (who == 0)
      return self_.Run(command);
    std::string line;
    // Peer numbers start at 1, the array at 0. The text given on failure equals no expected
    // answer, so the calling check fails and shows it.
    if (!peers_[who - 1].Write(command) ||
        !ReadWhilePumping(&peers_[who - 1], &line))
      return "<no answer>";
    return line;
  }
  // Until the three lists agree (the messages are on their way); the
  // list they agree on, or "" when they never do.
  std::string SameLists() {
    // Each "list" runs its process for about 100 ms, one after another, so a round takes some 300
    // ms and the 50 tries about 15 seconds.
    for (int tries = 0; tries < 50; ++tries) {
      const std::string a = Ask(0, "list");
      const std::string b = Ask(1, "list");
      const std::string c = Ask(2, "list");
      if (a == b && b == c)
        return a;
    }
    // Asks again, so the message shows the boards at the time of failure, which may be later than
    // the last comparison.
    ADD_FAILURE() << Ask(0, "list") << " / " << Ask(1, "list") << " / "
                  << Ask(2, "list");
    return "";
  }
  // Each id is preceded by one space: "list u1:obj-100 u1:str-200" gives 2, while a bare "list"
  // and the "" of a failed SameLists() give 0. Ids must not contain spaces.
  static size_t Count(const std::string& list) {
    return std::count(list.begin(), list.end(), ' ');
  }

  testing::RestServiceFixture rest_{testing::RestServiceFixture::kHttp};
  testing::TwoProcessRoom room_;
  std::string root_;
  BoardProcess self_;
  testing::RoomChild peers_[2];
};

// The lines lie 100 pixels apart, so the eraser's 12-pixel stroke meets only the one at y 100:
// four objects become three, and the undo brings back four. u2 drew one of them, and its clear
// takes only that one, leaving three.
TEST_F(ThreeBoardsTest, DrawingsErasesUndosAndClearsLeaveTheThreeEqual) {
  ASSERT_EQ("created 0", Ask(0, "create"));
  ASSERT_EQ("opened 0", Ask(0, "open"));
  ASSERT_EQ("opened 0", Ask(1, "open"));
  ASSERT_EQ("opened 0", Ask(2, "open"));
  EXPECT_EQ("drawn", Ask(0, "draw 100"));
  EXPECT_EQ("drawn", Ask(1, "draw 200"));
  EXPECT_EQ("drawn", Ask(2, "draw 300"));
  EXPECT_EQ("drawn", Ask(0, "draw 400"));
  EXPECT_EQ(4u, Count(SameLists()));
  EXPECT_EQ("erased", Ask(0, "erase 100"));
  EXPECT_EQ(3u, Count(SameLists())) << "erase";
  EXPECT_EQ("done 0", Ask(0, "undo"));
  EXPECT_EQ(4u, Count(SameLists())) << "undo of the erase";
  EXPECT_EQ("done 0", Ask(1, "clear"));
  EXPECT_EQ(3u, Count(SameLists())) << "u2's clear";
}

// An object the application adds whole reaches the others through either
// road: the object road (which leaves the object to its caller) and the
// text road (which keeps it on the board too).
TEST_F(ThreeBoardsTest, AnObjectAddedThroughEitherRoadReachesTheOthers) {
  ASSERT_EQ("created 0", Ask(0, "create"));
  for (int who = 0; who <= 2; ++who)
    ASSERT_EQ("opened 0", Ask(who, "open")) << who;
  EXPECT_EQ("added 0", Ask(0, "addobj 100"));
  EXPECT_EQ("added 0", Ask(0, "addstr 200"));
  // In sorted order, as "list" answers. SameLists() cannot serve here because u1's own list is
  // meant to differ from the other two, so each peer is polled separately.
  const std::string both = "list u1:obj-100 u1:str-200";
  for (int who = 1; who <= 2; ++who) {
    std::string list;
    for (int tries = 0; tries < 50 && list != both; ++tries)
      list = Ask(who, "list");
    EXPECT_EQ(both, list) << "u" << who + 1;
  }
  EXPECT_EQ("list u1:str-200", Ask(0, "list"));
}

TEST_F(ThreeBoardsTest, ABackgroundGoesUpOnceAndDownIntoEachDownloadFolder) {
  ASSERT_EQ("created 0", Ask(0, "create"));
  ASSERT_EQ("opened 0", Ask(0, "open"));
  const std::string picture = root_ + "/sea.png";
  // The length is given explicitly: eight bytes of PNG signature and "sea" make 11, without the
  // terminating zero.
  const std::string bytes("\x89PNG\r\n\x1a\nsea", 11);
  FILE* f = fopen(picture.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  // Closing flushes the buffered bytes, which must be in the file before "bg" hands over its path.
  fclose(f);
  EXPECT_EQ("bg 0", Ask(0, "bg " + picture));
  for (int who = 1; who <= 2; ++who) {
    const std::string local =
        root_ + (who == 1 ? "/u2" : "/u3") + "/sea.png";
    std::string state;
    // The peers never open the board here; "bgstate" needs no layer. Each try runs the peer for
    // about 100 ms, so the download has roughly 10 seconds, and u1's upload goes on while the
    // answer is awaited.
    for (int tries = 0; tries < 100; ++tries) {
      state = Ask(who, "bgstate");
      if (state == "bgstate " + local + " " + local)
        break;
    }
    // Repeats the loop's condition so that a time-out reports the last state seen. Both fields
    // must name the peer's own copy, for u2 "/u2/sea.png" below the root.
    EXPECT_EQ("bgstate " + local + " " + local, state);
    FILE* in = fopen(local.c_str(), "rb");
    ASSERT_NE(nullptr, in) << local;
    // Larger than the 11 bytes expected, so a copy with extra bytes at its end also fails the
    // comparison.
    char got[64];
    const size_t n = fread(got, 1, sizeof(got), in);
    fclose(in);
    EXPECT_EQ(bytes, std::string(got, n));
  }
}

}  // namespace
}  // namespace rtcimp
