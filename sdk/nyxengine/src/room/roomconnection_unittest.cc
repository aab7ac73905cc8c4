// A joined room's connection: the main channel's states and the events
// they make, the automatic re-join inside its window, the server's re-join
// request, leaving in each state, closing and the notices after leave.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/room_fixture.h"
#include "src/usermanager/usermanagerimp.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using rtcbase::SignalChannel;

// A session whose last reference waits for the SDK thread through another
// thread, as the media stack's stream proxies wait for its signalling
// thread, which may wait for the SDK thread. Dropped on the SDK thread it
// would wait for itself: it gives up after 2 s (scaled to a sanitizer's
// pace) and says so.
struct SdkBound {
  struct Handler : rtcbase::RtMessageHandler {
    void OnMessage(rtcbase::RtMessage*) override {
      std::lock_guard<std::mutex> lock(owner->mutex);
      owner->sdkReached = true;
      owner->changed.notify_all();
    }
    SdkBound* owner = nullptr;
  };
  SdkBound() { handler.owner = this; }

  std::mutex mutex;
  std::condition_variable changed;
  rtcbase::RtThread* sdk = nullptr;
  Handler handler;
  bool sdkReached = false;
  std::string outcome;  // "released", "stalled"; empty while it lives
};

class SdkBoundSession : public testing::FakeStreamSession {
 public:
  explicit SdkBoundSession(std::shared_ptr<SdkBound> bound) : bound_(bound) {}
  ~SdkBoundSession() override {
    std::shared_ptr<SdkBound> bound = bound_;
    std::thread([bound] { bound->sdk->Send(&bound->handler); }).detach();
    std::unique_lock<std::mutex> lock(bound->mutex);
    const bool reached = bound->changed.wait_for(
        lock, std::chrono::milliseconds(rtc::testing::SlowdownScaled(2000)),
        [&] { return bound->sdkReached; });
    bound->outcome = reached ? "released" : "stalled";
    bound->changed.notify_all();
  }

 private:
  const std::shared_ptr<SdkBound> bound_;
};

class SdkBoundManager : public StreamSessionManager {
 public:
  explicit SdkBoundManager(std::shared_ptr<SdkBound> bound)
      : session_(new rtcbase::RefCountedObject<SdkBoundSession>(bound)) {}
  int SetCurrentStreamSesssionType(StreamSesssionType) override { return 0; }
  StreamSesssionType GetCurrentStreamSesssionType() override {
    return SST_P2P;
  }
  rtcbase::scoped_refptr<StreamSession> GetCurrentStreamSession() override {
    return session_;
  }
  rtcbase::scoped_refptr<StreamSession> GetStreamSession(
      StreamSesssionType type) override {
    return type == SST_P2P ? session_ : nullptr;
  }
  int Switch2StreamSession(StreamSesssionType) override { return -1; }

 private:
  rtcbase::scoped_refptr<StreamSession> session_;
};

class RoomConnectionTest : public testing::RoomFixture {
 protected:
  void JoinRoom() {
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree, 11));
    ASSERT_TRUE(PumpUntilEvents(1));
  }
  rtcbase::scoped_refptr<testing::FakeStreamSession> stream() {
    return manager_->session(StreamSessionManager::SST_P2P);
  }
  void State(SignalChannel::SignalState state, int code = 0) {
    main()->DeliverState(state, code);
    SyncWorker();
    SyncWorker();  // what the first step posted
  }
  void Send(room_pdu::RoomPduType type, const std::string& body, int src = 0) {
    main()->Deliver(room_pdu::SerializeEnvelope(type, 0, src, 0, body));
    SyncWorker();
  }
  bool Called(const std::string& call) {
    const Lines calls = stream()->Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

TEST_F(RoomConnectionTest, AJoinedRoomReportsItsChannelComingAndGoing) {
  JoinRoom();
  State(SignalChannel::SS_RECONNECTING);
  EXPECT_FALSE(room_->isWorking());
  State(SignalChannel::SS_CONNECTED);
  EXPECT_TRUE(room_->isWorking());
  EXPECT_EQ((Lines{"join 0", "status 1", "status 2"}), EventsAfterQuiet());
  // The same state again reports nothing.
  State(SignalChannel::SS_CONNECTED);
  EXPECT_EQ(3u, EventsAfterQuiet().size());
}

TEST_F(RoomConnectionTest, TheMediaHearsWhetherTheUdpChannelsFoundUdpBlocked) {
  JoinRoom();
  EXPECT_TRUE(Called("setRemoteICEaddr 127.0.0.1"));
  EXPECT_FALSE(Called("setRemoteICEaddr 127.0.0.1 blocked"));
  // The statistics and log channel tried UDP and heard nothing back: the
  // reconnect hands the media the flag.
  auto udp = testing::FakeSignalSession::Create();
  udp->SetUdpBlocked(true);
  room_->setSignalSessions(main(), udp, udp);
  State(SignalChannel::SS_RECONNECTING);
  EXPECT_TRUE(Called("setRemoteICEaddr 127.0.0.1 blocked"));
}

TEST_F(RoomConnectionTest, ALostChannelRejoinsInsideTheWindowAndFailsOutside) {
  struct Case {
    const char* name;
    bool autoRejoin;
    uint32_t awayMs;  // since the channel began failing
    Lines events;
    size_t mains;  // sessions made: a re-join makes another
  };
  const Case cases[] = {
      {"inside", true, 1000, {"join 0", "status 1", "status 1"}, 2},
      {"outside", true, 40000, {"join 0", "status 1", "status 3"}, 1},
      {"no auto re-join", false, 1000, {"join 0", "status 1", "status 3"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.SetTickMs(0xFFFFFF00u);  // near the wrap
    FreshRoom(c.name);
    JoinRoom();
    // The window came from the session's keep-alive time-out at the open.
    EXPECT_EQ(30000, room_->options().ro_rejoin_timeout.value_or(-1));
    if (!c.autoRejoin)
      room_->setAutoRejoinForTest(false);
    State(SignalChannel::SS_RECONNECTING);  // the failure starts now
    clock_.AdvanceMs(c.awayMs);
    State(SignalChannel::SS_DISCONNECTED);
    EXPECT_EQ(c.events, EventsAfterQuiet());
    EXPECT_EQ(c.mains, mainCount());
    if (c.mains == 2) {
      EXPECT_EQ(RoomImp::cs_rejoining, room_->clientState());
    } else {
      EXPECT_EQ(vexo::nyx::cs_connection_failed, room_->connectionState());
    }
    room_->leave(0);
    RoomManager::Instance()->closeAllRoom();
    room_ = nullptr;
  }
}

// The media check 10 s after the stream session began connecting.
TEST_F(RoomConnectionTest, MediaNotUpInTenSecondsRejoinsOrFails) {
  struct Case {
    const char* name;
    uint32_t lostBeforeMs;  // the channel began failing this long before
    bool connects;          // the media comes up after 5 s
    bool unheardJoin;       // nobody listened when the join completed
    Lines events;
    size_t mains;
    bool stopped;  // the stream session closed and uninitialised
  };
  const Case cases[] = {
      {"up in time", 0, true, false, {"join 0"}, 1, false},
      // No loss before: the window opens at the failed check.
      {"window open", 0, false, false, {"join 0"}, 2, false},
      {"window closed",
       25000,
       false,
       false,
       {"join 0", "status 1", "status 3"},
       1,
       true},
      {"window closed, no result heard yet",
       25000,
       false,
       true,
       {"status 1", "status 3", "join 1030"},
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Far from the clock's origin, as on a machine that runs for a while.
    clock_.SetTickMs(0x70000000u);
    FreshRoom(c.name);
    if (c.unheardJoin) {
      room_->setListener(nullptr);
      ASSERT_EQ(0, Join());
      OpenMainChannel();
      Reply(ReplyBody(0, room_pdu::p2pfree, 11));
      SyncWorker();
      ASSERT_EQ(RoomImp::cs_joinComplete, room_->clientState());
      room_->setListener(&listener_);
    } else {
      JoinRoom();
    }
    stream()->ClearCalls();
    if (c.lostBeforeMs) {
      State(SignalChannel::SS_RECONNECTING);
      clock_.AdvanceMs(c.lostBeforeMs);
    }
    stream()->FireState(StreamSession::kStateChecking);
    SyncWorker();
    clock_.AdvanceMs(5000);
    if (c.connects)
      stream()->FireState(StreamSession::kStateConnected);
    SyncWorker();
    clock_.AdvanceMs(4999);
    SyncWorker();
    EXPECT_EQ(1u, mainCount());
    clock_.AdvanceMs(1);
    SyncWorker();
    SyncWorker();  // what the check posted
    EXPECT_EQ(c.events, EventsAfterQuiet());
    EXPECT_EQ(c.mains, mainCount());
    EXPECT_EQ(c.stopped, Called("closeConnect") && Called("uninitlize"));
    if (c.mains == 2) {
      EXPECT_EQ(RoomImp::cs_rejoining, room_->clientState());
    }
    stream()->FireState(StreamSession::kStateNew);
    room_->leave(0);
    RoomManager::Instance()->closeAllRoom();
    room_ = nullptr;
  }
}

// A loss after a completed re-join opens a window of its own.
TEST_F(RoomConnectionTest, ALossAfterACompletedRejoinRejoinsAgain) {
  clock_.SetTickMs(0x70000000u);
  JoinRoom();
  State(SignalChannel::SS_RECONNECTING);
  clock_.AdvanceMs(1000);
  State(SignalChannel::SS_DISCONNECTED);
  ASSERT_EQ(2u, mainCount());
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree, 11));
  SyncWorker();
  ASSERT_EQ(RoomImp::cs_joinComplete, room_->clientState());
  clock_.AdvanceMs(60000);  // long after the first window closed
  State(SignalChannel::SS_RECONNECTING);
  clock_.AdvanceMs(1000);
  State(SignalChannel::SS_DISCONNECTED);
  EXPECT_EQ(3u, mainCount());
  EXPECT_EQ(RoomImp::cs_rejoining, room_->clientState());
}

// The room lets go of a running session on the SDK thread, where it
// works: leaving there, or on the server's closing notice (left from the
// event thread), the session's release still ends.
TEST_F(RoomConnectionTest, ASessionLetGoOnTheSdkThreadIsReleasedElsewhere) {
  for (const bool serverCloses : {false, true}) {
    SCOPED_TRACE(serverCloses ? "the server closes" : "left on the SDK thread");
    FreshRoom(serverCloses ? "closed" : "left");
    auto bound = std::make_shared<SdkBound>();
    bound->sdk = room_->worker();
    room_->setStreamSessionManagerFactory([bound] {
      return rtcbase::scoped_refptr<StreamSessionManager>(
          new rtcbase::RefCountedObject<SdkBoundManager>(bound));
    });
    JoinRoom();
    if (serverCloses) {
      room_pdu::CloseRoomMsg notice;
      notice.set_room_id("r1");  // the real id the join reply named
      notice.set_reason(810);
      Send(room_pdu::CLOSE_ROOM_MSG, room_pdu::SerializeBody(notice));
      // Heard on the event thread, which leaves.
      ASSERT_TRUE(PumpUntilEvents(2));
    } else {
      rtcbase::scoped_refptr<RoomImp> room = room_;
      auto leave = [room] { room->leave(0); };
      rtcbase::RtFunctorMessageHandler<void, decltype(leave)> handler(leave);
      room_->worker()->Send(&handler);
    }
    ASSERT_EQ(RoomImp::cs_leave, room_->clientState());
    {
      std::unique_lock<std::mutex> lock(bound->mutex);
      ASSERT_TRUE(bound->changed.wait_for(
          lock, std::chrono::milliseconds(rtc::testing::SlowdownScaled(10000)),
          [&] { return !bound->outcome.empty(); }));
      EXPECT_EQ("released", bound->outcome);
    }
    RoomManager::Instance()->closeAllRoom();
    room_ = nullptr;
  }
}

TEST_F(RoomConnectionTest, AReJoinSendsANewRequestAndCompletesAsConnected) {
  JoinRoom();
  Send(room_pdu::REJOIN_ROOM_MSG, "x", 0);
  SyncWorker();
  EXPECT_EQ(RoomImp::cs_rejoining, room_->clientState());
  ASSERT_EQ(2u, mainCount());
  OpenMainChannel();
  EXPECT_EQ(2u, Invites().size());
  Reply(ReplyBody(0, room_pdu::p2pfree, 11));
  SyncWorker();
  EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
  // Connected again, reported as a status, not as a second join result.
  EXPECT_EQ((Lines{"join 0", "status 1", "status 2"}), EventsAfterQuiet());
  const Lines calls = stream()->Calls();
  EXPECT_NE(calls.end(),
            std::find(calls.begin(), calls.end(), "reconnect drop=0"));
}

TEST_F(RoomConnectionTest, ServerOnlyNoticesFromAParticipantAreIgnored) {
  JoinRoom();
  room_pdu::CloseRoomMsg close;
  close.set_room_id("r1");
  close.set_reason(810);
  Send(room_pdu::REJOIN_ROOM_MSG, "x", 5);
  Send(room_pdu::CLOSE_ROOM_MSG, room_pdu::SerializeBody(close), 5);
  Send(room_pdu::CLOSE_ROOM_REP, "x", 5);
  EXPECT_EQ((Lines{"join 0"}), EventsAfterQuiet());
  EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
  EXPECT_EQ(1u, mainCount());
}

TEST_F(RoomConnectionTest, TheServersCloseNoticeLeavesTheRoomFirst) {
  JoinRoom();
  room_pdu::CloseRoomMsg other;
  other.set_room_id("another");
  other.set_reason(810);
  Send(room_pdu::CLOSE_ROOM_MSG, room_pdu::SerializeBody(other));
  EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
  room_pdu::CloseRoomMsg mine;
  mine.set_room_id("r1");
  mine.set_reason(810);
  Send(room_pdu::CLOSE_ROOM_MSG, room_pdu::SerializeBody(mine));
  ASSERT_TRUE(PumpUntilEvents(2));
  EXPECT_EQ((Lines{"join 0", "leave 810 "}), listener_.events());
  EXPECT_EQ(RoomImp::cs_leave, room_->clientState());
  // Anything after the leave is dropped at the door.
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  room_->OnReceive(nullptr, "\x08\x84\x10", 3);
  EXPECT_TRUE(log.Contains("Drop receive data.type=2052"));
}

TEST_F(RoomConnectionTest, CloseAsksTheServerAndItsReplyLeaves) {
  EXPECT_EQ(1015, room_->close());  // no stream session yet
  JoinRoom();
  EXPECT_EQ(0, room_->close());
  const Lines calls = stream()->Calls();
  EXPECT_EQ("sendPdu 2019 0 11 0", calls.back());
  room_pdu::CloseRoomReq request;
  ASSERT_TRUE(request.ParseFromString(stream()->Pdus().back()));
  EXPECT_EQ(11, request.node_id());
  EXPECT_EQ("r1", request.room_id());
  Send(room_pdu::CLOSE_ROOM_REP, "");
  Send(room_pdu::CLOSE_ROOM_REP, "x");
  ASSERT_TRUE(PumpUntilEvents(2));
  EXPECT_EQ((Lines{"join 0", "leave 808 "}), EventsAfterQuiet());
}

TEST_F(RoomConnectionTest, LeavingSendsTheLeaveOnlyWhenJoined) {
  struct Case {
    const char* name;
    int steps;  // 0 none, 1 joining, 2 joined
    bool sent;
  };
  const Case cases[] = {
      {"never joined", 0, false},
      {"joining", 1, false},
      {"joined", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stream()->ClearCalls();
    if (c.steps >= 1) {
      ASSERT_EQ(0, Join());
    }
    if (c.steps >= 2) {
      OpenMainChannel();
      Reply(ReplyBody(0, room_pdu::p2pfree, 11));
      SyncWorker();
    }
    EXPECT_EQ(0, room_->leave(3));
    const Lines calls = stream()->Calls();
    EXPECT_EQ(c.sent, std::find(calls.begin(), calls.end(),
                                "sendPdu 2052 0 11 0") != calls.end());
    if (c.sent) {
      room_pdu::UserMsg leave;
      ASSERT_TRUE(leave.ParseFromString(stream()->Pdus().back()));
      EXPECT_EQ(room_pdu::leave, leave.opt());
      EXPECT_EQ(0, leave.reason());
      EXPECT_EQ(11, leave.opt_node_id());
    }
    if (c.steps >= 1) {
      EXPECT_EQ(RoomImp::cs_leave, room_->clientState());
      EXPECT_EQ("DisConnect", main()->Calls().back());
    } else {
      EXPECT_EQ(RoomImp::cs_init, room_->clientState());
    }
    EXPECT_FALSE(room_->modulesCreated());
  }
  // A join from cs_leave starts over with new sessions.
  const size_t made = mainCount();
  ASSERT_EQ(0, Join());
  EXPECT_LT(made, mainCount());
}

TEST_F(RoomConnectionTest, PublicReJoinAndReConnect) {
  EXPECT_EQ(1015, room_->reJoin());     // never joined
  EXPECT_EQ(1015, room_->reConnect());  // nothing connected
  JoinRoom();
  EXPECT_EQ(0, room_->reJoin());  // joined and connected: the result again
  ASSERT_TRUE(PumpUntilEvents(2));
  EXPECT_EQ((Lines{"join 0", "join 0"}), listener_.events());
  main()->SetReconnectResult(1016);
  EXPECT_EQ(1016, room_->reConnect());
  room_->leave(0);
  EXPECT_EQ(0, room_->reJoin());
  EXPECT_EQ(RoomImp::cs_joining, room_->clientState());
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree, 11));
  ASSERT_TRUE(PumpUntilEvents(3));
  EXPECT_EQ("join 0", listener_.events().back());
}

// A kick-out or a close that reaches a room still joining ends the join:
// the application hears the join's result, a failure, before the leave,
// and nothing after. A kick without a reason still fails the join.
TEST_F(RoomConnectionTest, AKickWhileJoiningGivesTheJoinResultFirst) {
  enum Notice { kServerKick, kParticipantKick, kServerClose };
  struct Case {
    const char* name;
    bool publicReJoin;  // the own node known from an earlier join
    Notice notice;
    int reason;
    Lines heard;
  };
  const Case cases[] = {
      {"server kick of the own node during a re-join", true, kServerKick, 804,
       {"join 804", "leave 804 "}},
      {"server kick without a reason", true, kServerKick, 0,
       {"join 808", "leave 0 "}},
      {"kick-out passed on by the server during the first join", false,
       kParticipantKick, 808, {"join 808", "leave 808 "}},
      {"kick-out during a re-join", true, kParticipantKick, 807,
       {"join 807", "leave 807 "}},
      {"the room closed during the first join", false, kServerClose, 810,
       {"join 810", "leave 810 "}},
      {"the room closed without a reason", false, kServerClose, 0,
       {"join 810", "leave 0 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshRoom("r1");
    if (c.publicReJoin) {
      JoinRoom();
      room_->leave(0);
      SyncWorker();
      listener_.Clear();
      ASSERT_EQ(0, room_->reJoin());
    } else {
      ASSERT_EQ(0, Join());
    }
    OpenMainChannel();
    ASSERT_EQ(RoomImp::cs_joining, room_->clientState());
    switch (c.notice) {
      case kServerKick: {
        room_pdu::UserMsg kick;
        kick.set_node_id(11);
        kick.set_opt(room_pdu::server_kickoff);
        kick.set_reason(c.reason);
        Send(room_pdu::USER_MSG, room_pdu::SerializeBody(kick));
        break;
      }
      case kParticipantKick: {
        room_pdu::UserMsg kick;
        kick.set_node_id(0);
        kick.set_opt(room_pdu::kickoff);
        kick.set_reason(c.reason);
        room_pdu::UserIndiction indiction;
        indiction.set_operator_id(22);  // a host the room does not list yet
        indiction.set_type(room_pdu::USER_MSG);
        indiction.set_body(room_pdu::SerializeBody(kick));
        Send(room_pdu::USER_INDICTION, room_pdu::SerializeBody(indiction));
        break;
      }
      case kServerClose: {
        room_pdu::CloseRoomMsg close;
        close.set_room_id("r1");
        close.set_reason(c.reason);
        Send(room_pdu::CLOSE_ROOM_MSG, room_pdu::SerializeBody(close));
        break;
      }
    }
    // A join reply that was on its way reaches the worker before the leave
    // has run on the main thread: the application hears nothing of it.
    Reply(ReplyBody(0, room_pdu::p2pfree, 11));
    SyncWorker();
    PumpUntilEvents(2);
    EXPECT_EQ(c.heard, EventsAfterQuiet());
    EXPECT_EQ(RoomImp::cs_leave, room_->clientState());
  }
}

TEST_F(RoomConnectionTest, FramesKeepArrivingWhileTheRoomJoinsAndLeaves) {
  std::atomic<bool> stop{false};
  room_pdu::UserInfoMsg users;
  room_pdu::UserInfo* info = users.add_user();
  info->set_user_id("b");
  info->set_user_name("b");
  info->set_role(room_pdu::attendee);
  info->set_privileges(0);
  info->set_status(room_pdu::online);
  info->set_node_id(22);
  const std::string frame = room_pdu::SerializeEnvelope(
      room_pdu::USER_INFO_MSG, 0, 0, 0, room_pdu::SerializeBody(users));
  // Each session the room makes gets frames from its own network thread
  // until the end, closed or not.
  std::thread feeder([&] {
    while (!stop) {
      rtcbase::scoped_refptr<testing::FakeSignalSession> session = main();
      if (session)
        session->Deliver(frame);
    }
  });
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree, 11));
    SyncWorker();
    EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
    EXPECT_EQ(0, room_->leave(0));
  }
  stop = true;
  feeder.join();
  EXPECT_EQ(RoomImp::cs_leave, room_->clientState());
}

}  // namespace
}  // namespace rtcimp
