#include "src/nyxbase/signalsession/signalsessionimp.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"
#include "src/nyxbase/signalchannal/testing/virtual_signal_server.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using rtcbase::testing::MakeRecord;
using rtcbase::testing::RecordingListener;
using rtcbase::testing::VirtualSignalServer;

const rtc::SocketAddress kServer("10.0.0.1", 7000);
const char kAccessToken[] = "SECRET-ACCESS-4711";
const char kSignalToken[] = "SECRET-SIGNAL-0815";

std::string Packet(room_pdu::RoomPduType type, int priority,
                   const std::string& body = "") {
  room_pdu::Packet p;
  p.set_type(type);
  p.set_priority(priority);
  p.set_src(0);
  p.set_dst(0);
  if (!body.empty())
    p.set_body(body);
  return p.SerializePartialAsString();
}

std::string OpenRep(int result, int interval = 0, int timeout = 0,
                    const std::string& token = "") {
  room_pdu::OpenRep rep;
  rep.set_id(room_pdu::OPEN_REP);
  rep.set_result(result);
  if (interval)
    rep.set_ping_interval(interval);
  if (timeout)
    rep.set_ping_timeout(timeout);
  if (!token.empty())
    rep.set_signal_tocken(token);
  rep.set_version("srv-9");
  rep.set_description(result ? "room closed" : "");
  return Packet(room_pdu::OPEN_REP, 0, rep.SerializePartialAsString());
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_),
        server_(&vss_, kServer) {
    session_ = SignalSession::Create("room-1", kAccessToken, true, "win_v3.0.2.10",
                                     false, true);
    session_->AddListener(&listener_);
  }
  ~SessionTest() override {
    session_->RemoveListener(&listener_);
    session_->DisConnect();
  }

  void Run(int ms) { thread_.ProcessMessages(ms); }
  // Runs until |done| or |limit_ms| of fake time.
  template <class F>
  bool RunUntil(F done, int limit_ms) {
    for (int t = 0; t < limit_ms && !done(); t += 10)
      Run(10);
    return done();
  }
  void Connect() {
    ASSERT_EQ(0, session_->Connect("10.0.0.1", 7000));
    ASSERT_TRUE(RunUntil([&] { return server_.records().size() >= 2; }, 500));
  }
  // The PINGs a connection has received, as their priorities.
  std::vector<int> Pings(int conn = -1) {
    std::vector<int> pings;
    for (const std::string& r : server_.records(conn)) {
      room_pdu::Packet p;
      if (p.ParsePartialFromString(r) && p.type() == room_pdu::PING)
        pings.push_back(p.priority());
    }
    return pings;
  }
  room_pdu::OpenReq OpenRequest(int conn = -1) {
    const std::string first = server_.records(conn).at(0);
    EXPECT_EQ(std::string("Xvexanyx\x02\x01", 10), first.substr(0, 10));
    room_pdu::Packet p;
    EXPECT_TRUE(p.ParseFromString(first.substr(10)));
    EXPECT_EQ(room_pdu::OPEN_REQ, p.type());
    EXPECT_EQ(0, p.priority());
    room_pdu::OpenReq req;
    EXPECT_TRUE(req.ParseFromString(p.body()));
    return req;
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  VirtualSignalServer server_;
  RecordingListener listener_;
  rtcbase::scoped_refptr<SignalSession> session_;
};

TEST_F(SessionTest, OpensWithPrologueAndReportsOnlyAcceptedOpen) {
  Connect();
  // The open record: length 10 + N, the prologue, then the N bytes of the
  // OPEN_REQ packet.
  const std::string& raw = server_.received();
  const std::string open = server_.records().at(0);
  ASSERT_GE(raw.size(), 12u);
  EXPECT_EQ(open.size(), (static_cast<uint8_t>(raw[0]) << 8) |
                             static_cast<uint8_t>(raw[1]));
  EXPECT_EQ(std::string("\x58vexanyx\x02\x01", 10), raw.substr(2, 10));
  room_pdu::Packet open_packet;
  ASSERT_TRUE(open_packet.ParseFromString(open.substr(10)));
  EXPECT_EQ(open.size(), 10 + open_packet.ByteSizeLong());
  const room_pdu::OpenReq req = OpenRequest();
  EXPECT_EQ(7001, req.id());
  EXPECT_EQ(kAccessToken, req.access_tocken());
  EXPECT_EQ("win_v3.0.2.10", req.version());
  EXPECT_TRUE(req.has_signal_tocken());
  EXPECT_EQ("", req.signal_tocken());
  EXPECT_EQ(1, req.is_cluster());
  EXPECT_FALSE(req.has_thread_id());
  EXPECT_EQ(std::vector<int>{0}, Pings());  // the first PING follows at once
  // The TCP connect itself is not reported.
  EXPECT_TRUE(listener_.states.empty());
  EXPECT_EQ(SignalChannel::SS_CONNECTED, session_->GetState());

  server_.Send(MakeRecord(OpenRep(0, 0, 30000, kSignalToken)));
  Run(5);
  ASSERT_EQ(1u, listener_.states.size());
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  EXPECT_EQ(0, listener_.states[0].code);
  EXPECT_TRUE(listener_.records.empty());  // OPEN_REP is consumed
  EXPECT_EQ(30000, session_->GetServerTimeout());
  EXPECT_EQ(0u, session_->GetLostTime());
  std::string ip;
  int port = 0;
  session_->GetLocalAddress(ip, port);
  EXPECT_FALSE(ip.empty());
  EXPECT_NE(0, port);
}

struct IntervalCase {
  int offered;
  int expected;
};

TEST_F(SessionTest, AdoptsOnlyIntervalsBelowHalfThePingTimeout) {
  const IntervalCase cases[] = {{3000, 3000}, {5000, 1000}, {4000, 1000},
                                {0, 1000}};
  for (const IntervalCase& c : cases) {
    SCOPED_TRACE(c.offered);
    rtcbase::scoped_refptr<SignalSession> s =
        SignalSession::Create("r", "a", false, "v", false, true);
    ASSERT_EQ(0, s->Connect("10.0.0.1", 7000));
    ASSERT_TRUE(RunUntil([&] { return Pings().size() == 1; }, 500));
    server_.Send(MakeRecord(OpenRep(0, c.offered)));
    // PONG every PING, so the interval stays in force.
    size_t answered = 1;
    server_.Send(MakeRecord(Packet(room_pdu::PONG, 0)));
    const uint32_t start = clock_.TickMs();
    std::vector<uint32_t> at;
    while (at.size() < 2 && clock_.TickMs() - start < 20000) {
      Run(10);
      if (Pings().size() > answered) {
        answered = Pings().size();
        at.push_back(clock_.TickMs());
        server_.Send(MakeRecord(Packet(room_pdu::PONG, 0)));
      }
    }
    ASSERT_EQ(2u, at.size());
    EXPECT_NEAR(c.expected, static_cast<int>(at[1] - at[0]), 20);
    s->DisConnect();
  }
}

TEST_F(SessionTest, PassesRoomPacketsOnAndCarriesTheLastSequence) {
  Connect();
  server_.Send(MakeRecord(OpenRep(0)));
  const std::string p5 = Packet(room_pdu::RoomPduType(3001), 5);
  const std::string p3 = Packet(room_pdu::RoomPduType(3001), 3);
  const std::string server_ping = Packet(room_pdu::PING, 6);
  const std::string junk = "\xff\xff\xff";
  rtc::LogCapture log(rtc::LS_INFO);
  server_.Send(MakeRecord(p5) + MakeRecord(Packet(room_pdu::PONG, 99)) +
               MakeRecord(p3) + MakeRecord(junk) + MakeRecord(server_ping));
  Run(5);
  // PONG never reaches listeners; the rest does, unchanged.
  EXPECT_EQ((std::vector<std::string>{p5, p3, junk, server_ping}),
            listener_.records);
  EXPECT_TRUE(log.Contains(",curseq=3,last seq=5"));
  // The junk reads type 0 and priority 0: lower than 5, not recorded; the
  // server's PING carries 6.
  ASSERT_TRUE(RunUntil([&] { return Pings().size() >= 2; }, 1100));
  EXPECT_EQ(6, Pings().back());
}

TEST_F(SessionTest, SilentServerIsDeadAtTheTenthRunAndTokenCarriesOver) {
  Connect();
  server_.Send(MakeRecord(OpenRep(0, 0, 0, kSignalToken)));
  Run(5);
  const uint32_t first_ping = clock_.TickMs() - 5;
  rtc::LogCapture log(rtc::LS_INFO);
  uint32_t dead_at = 0;
  listener_.on_state = [&](SignalChannel::SignalState s) {
    if (s == SignalChannel::SS_RECONNECTING && !dead_at)
      dead_at = clock_.TickMs();
  };
  ASSERT_TRUE(RunUntil([&] { return dead_at != 0; }, 12000));
  EXPECT_TRUE(log.Contains("rtcimp::SignalSessionImp::KeepLiving: "
                           "TCPSignalChannel Timeout"));
  EXPECT_NEAR(9000, static_cast<int>(dead_at - first_ping), 30);
  EXPECT_EQ(0, listener_.states.back().code);
  EXPECT_EQ(9u, Pings(0).size());
  EXPECT_NE(0u, session_->GetLostTime());
  // The reconnect runs at once; the new open carries the token.
  ASSERT_TRUE(RunUntil([&] { return server_.connections() == 2 &&
                                    !server_.records(1).empty(); }, 500));
  EXPECT_EQ(kSignalToken, OpenRequest(1).signal_tocken());
  // A reply without token keeps it.
  server_.Send(MakeRecord(OpenRep(0)), 1);
  Run(5);
  EXPECT_EQ(0u, session_->GetLostTime());
  server_.CloseConnection(1);
  ASSERT_TRUE(RunUntil([&] { return server_.connections() == 3 &&
                                    !server_.records(2).empty(); }, 4000));
  EXPECT_EQ(kSignalToken, OpenRequest(2).signal_tocken());
}

TEST_F(SessionTest, RefusedOpenGivesUpForGood) {
  Connect();
  server_.Send(MakeRecord(OpenRep(403)));
  Run(5);
  ASSERT_EQ(1u, listener_.states.size());
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, listener_.states[0].state);
  EXPECT_EQ(403, listener_.states[0].code);
  server_.CloseConnection();
  Run(10000);
  EXPECT_EQ(1u, listener_.states.size());
  EXPECT_EQ(1u, server_.connections());
  EXPECT_EQ(1016, session_->ReConnect());
}

TEST_F(SessionTest, UnreadableOpenReplyIsAFailedOpen) {
  Connect();
  server_.Send(MakeRecord(Packet(room_pdu::OPEN_REP, 0, "\x08\xff\xff")));
  Run(5);
  ASSERT_EQ(1u, listener_.states.size());
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, listener_.states[0].state);
  EXPECT_EQ(1016, listener_.states[0].code);
}

struct LimitCase {
  int limit;
  // Connections made before the session gives up (0: it never does here).
  size_t connections;
};

TEST_F(SessionTest, ReconnectLimits) {
  const LimitCase cases[] = {{0, 1}, {2, 3}, {-1, 0}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.limit);
    VirtualSignalServer server(&vss_, rtc::SocketAddress("10.0.0.2", 7000));
    RecordingListener listener;
    rtcbase::scoped_refptr<SignalSession> s =
        SignalSession::Create("r", "a", false, "v", false, true);
    s->AddListener(&listener);
    s->SetReconnectMaxTimes(c.limit);
    s->SetReconnectDelay(100);
    ASSERT_EQ(0, s->Connect("10.0.0.2", 7000));
    for (int round = 0; round < 6; ++round) {
      if (!RunUntil([&] { return server.connections() == size_t(round + 1); },
                    1000))
        break;
      Run(5);
      server.CloseConnection();
    }
    Run(1000);
    if (c.connections == 0) {
      EXPECT_GE(server.connections(), 6u);
      EXPECT_EQ(0, listener.Count(SignalChannel::SS_DISCONNECTED));
    } else {
      EXPECT_EQ(c.connections, server.connections());
      ASSERT_FALSE(listener.states.empty());
      EXPECT_EQ(SignalChannel::SS_DISCONNECTED, listener.states.back().state);
      EXPECT_EQ(0, listener.states.back().code);
    }
    EXPECT_GE(listener.Count(SignalChannel::SS_RECONNECTING), 1);
    s->RemoveListener(&listener);
    s->DisConnect();
  }
}

TEST_F(SessionTest, LogOfAWholeRunHoldsNoToken) {
  rtc::LogCapture log(rtc::LS_SENSITIVE);
  Connect();
  server_.Send(MakeRecord(OpenRep(0, 0, 0, kSignalToken)));
  Run(5);
  server_.CloseConnection();
  ASSERT_TRUE(RunUntil([&] { return server_.connections() == 2 &&
                                    !server_.records(1).empty(); }, 4000));
  server_.Send(MakeRecord(OpenRep(0)), 1);
  Run(12000);
  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("signalVer=win_v3.0.2.10"));
  EXPECT_EQ(std::string::npos, text.find(kAccessToken));
  EXPECT_EQ(std::string::npos, text.find(kSignalToken));
}

}  // namespace
}  // namespace rtcimp
