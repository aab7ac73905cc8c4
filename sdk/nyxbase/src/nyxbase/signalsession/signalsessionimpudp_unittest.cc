/*
 * Runs a SignalSession over UDP against an in-process KCP server, on a virtual socket server and a
 * fake clock. The fixture creates the session with a listener attached, and Run alternates 10 ms
 * of the client's thread with a tick of the server, so that both ends advance together. The tests
 * cover the states reported on connecting, the handling of incoming packets and the reconnect
 * limit. They judge by what the listener recorded, what the server received and what was logged.
 */
#include "src/nyxbase/signalsession/signalsessionimpudp.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/testing/kcp_server_peer.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using rtcbase::testing::KcpServerPeer;
using rtcbase::testing::RecordingListener;

const rtc::SocketAddress kServer("10.0.0.1", 9000);

std::string Packet(room_pdu::RoomPduType type, int priority,
                   const std::string& body = "") {
  room_pdu::Packet p;
  p.set_type(type);
  p.set_priority(priority);
  p.set_src(0);
  p.set_dst(0);
  if (!body.empty())
    p.set_body(body);
  // The partial variant does not insist on required fields, so a packet that leaves some unset
  // still gives bytes.
  return p.SerializePartialAsString();
}

class UdpSessionTest : public ::testing::Test {
 protected:
  UdpSessionTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_),
        server_(&vss_, kServer) {
    session_ = SignalSession::Create("room-u", "SECRET-ACCESS-UDP", false,
                                     "win_v3.0.2.10", false, false);
    session_->AddListener(&listener_);
  }
  ~UdpSessionTest() override {
    // Removed before disconnecting, so that listener_ is no longer registered when the session
    // closes.
    session_->RemoveListener(&listener_);
    session_->DisConnect();
  }
  // Works in whole steps of 10 ms, rounded up: Run(500) makes 50 rounds and Run(0) none.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      thread_.ProcessMessages(10);
      server_.Tick(clock_.TickMs());
    }
  }
  // Tests |done| before each step and once more at the end, so a condition met in the last step
  // still counts. |done| must therefore be free of side effects.
  template <class F>
  bool RunUntil(F done, int limit_ms) {
    for (int t = 0; t < limit_ms && !done(); t += 10)
      Run(10);
    return done();
  }

  // The order of declaration matters: the socket server needs the clock, the thread needs the
  // socket server, and members are destroyed in reverse, so session_ drops its reference first.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  KcpServerPeer server_;
  RecordingListener listener_;
  rtcbase::scoped_refptr<SignalSession> session_;
};

TEST_F(UdpSessionTest, ReportsConnectedAtOnceAndSendsNothing) {
  EXPECT_EQ(80000, session_->GetServerTimeout());
  ASSERT_EQ(0, session_->Connect("10.0.0.1", 9000));
  ASSERT_TRUE(RunUntil([&] { return !listener_.states.empty(); }, 100));
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  Run(500);
  // Nothing went out in all this time, so the connected state cannot rest on an answer from the
  // server.
  EXPECT_EQ(0u, server_.datagrams_in);
  // Marker values show that GetLocalAddress leaves both arguments as they were.
  std::string ip = "keep";
  int port = 9;
  session_->GetLocalAddress(ip, port);
  EXPECT_EQ("keep", ip);
  EXPECT_EQ(9, port);
}

TEST_F(UdpSessionTest, OpenReplyPongAndSequencesWithoutChecks) {
  ASSERT_EQ(0, session_->Connect("10.0.0.1", 9000));
  ASSERT_TRUE(RunUntil([&] { return !listener_.states.empty(); }, 100));
  // The server needs a datagram from the client first, to learn the address it answers to.
  session_->Send(Packet(room_pdu::RoomPduType(3001), 0));
  ASSERT_TRUE(RunUntil([&] { return !server_.records.empty(); }, 1000));

  rtc::LogCapture log(rtc::LS_INFO);
  room_pdu::OpenRep rep;
  rep.set_id(7002);
  rep.set_result(0);
  rep.set_ping_timeout(30000);
  rep.set_ping_interval(6000);
  rep.set_signal_tocken("SECRET-SIGNAL-UDP");
  // The priority falls from 9 to 2, yet both records must reach the listener, in the order sent.
  const std::string p9 = Packet(room_pdu::RoomPduType(3001), 9);
  const std::string p2 = Packet(room_pdu::RoomPduType(3001), 2);
  server_.SendRecord(Packet(room_pdu::OPEN_REP, 0, rep.SerializePartialAsString()));
  server_.SendRecord(Packet(room_pdu::PONG, 0));
  server_.SendRecord(p9);
  server_.SendRecord(p2);
  // Four records were sent but two are expected here: the open reply and the pong are not passed
  // on to the listener.
  ASSERT_TRUE(RunUntil([&] { return listener_.records.size() == 2; }, 1000));
  EXPECT_EQ((std::vector<std::string>{p9, p2}), listener_.records);
  EXPECT_EQ(30000, session_->GetServerTimeout());
  // The log shows half the timeout, 30000 / 2 = 15000, while GetServerTimeout returns the full
  // value.
  EXPECT_TRUE(log.Contains("rtcimp::SignalSessionImpUDP::HandleOpenResponse: "
                           "no error: ping TimeOut=15000,Interval=6000"));
  EXPECT_FALSE(log.Contains("curseq"));
  // The access string given to Create and the token in the reply both contain this word, so
  // neither may show up in what was logged since |log| was set up.
  EXPECT_FALSE(log.Contains("SECRET"));
  ASSERT_EQ(2u, listener_.states.size());
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[1].state);
}

struct LimitCase {
  int limit;
  int attempts_before_refusal;  // -1: never refused here
};

// Failures come from a silent server: KCP finds the link dead, the channel
// reports it, and the session reconnects (each new connection sends a
// record from the listener so that the next failure can be found).
TEST_F(UdpSessionTest, ReconnectLimitZeroIsUnlimited) {
  const LimitCase cases[] = {{0, -1}, {2, 2}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.limit);
    RecordingListener listener;
    rtcbase::scoped_refptr<SignalSession> s =
        SignalSession::Create("r", "a", false, "v", false, false);
    s->AddListener(&listener);
    s->SetReconnectMaxTimes(c.limit);
    listener.on_state = [&](SignalChannel::SignalState st) {
      if (st == SignalChannel::SS_CONNECTED)
        s->Send("ping?");
    };
    server_.silent = true;
    ASSERT_EQ(0, s->Connect("10.0.0.1", 9000));
    const int rounds = 3;
    // Ends at the first check after the third SS_RECONNECTING, so with limit 2 the SS_DISCONNECTED
    // has to come within the same 10 ms step to be seen below.
    ASSERT_TRUE(RunUntil([&] {
      return listener.Count(SignalChannel::SS_RECONNECTING) >= rounds ||
             listener.Count(SignalChannel::SS_DISCONNECTED) > 0;
    }, 1000000));
    if (c.attempts_before_refusal < 0) {
      EXPECT_EQ(0, listener.Count(SignalChannel::SS_DISCONNECTED));
      EXPECT_EQ(rounds, listener.Count(SignalChannel::SS_RECONNECTING));
    } else {
      // With limit 2 the third failure still reports SS_RECONNECTING before the refusal, hence 2 +
      // 1 = 3 reports.
      EXPECT_EQ(c.attempts_before_refusal + 1,
                listener.Count(SignalChannel::SS_RECONNECTING));
      EXPECT_EQ(SignalChannel::SS_DISCONNECTED, listener.states.back().state);
      EXPECT_EQ(0, listener.states.back().code);
    }
    // |listener| and its callback refer to locals of this round, so it is detached before they go
    // out of scope.
    s->RemoveListener(&listener);
    s->DisConnect();
  }
}

}  // namespace
}  // namespace rtcimp
