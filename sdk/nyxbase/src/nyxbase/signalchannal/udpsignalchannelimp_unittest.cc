/*
 * Drives the UDP signal channel against a KCP peer on a virtual network, with a fake clock in
 * place of real time. Run is the engine: it hands the current thread 10 ms slices in which the
 * channel's timer and sockets work, then ticks the server at the same clock. RunUntil and
 * ConnectAndWait build on it, so nothing moves between two such calls and the limits are simulated
 * milliseconds. The tests read their results from the listener's recorded states and records and
 * from the server's record list. Loss, delay and silence are switched on in the simulated link or
 * in the peer.
 */
#include "src/nyxbase/signalchannal/udpsignalchannelimp.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/testing/kcp_server_peer.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"

namespace rtcbase {
namespace {

using testing::KcpServerPeer;
using testing::MakeRecord;
using testing::RecordingListener;

const rtc::SocketAddress kServer("10.0.0.1", 9000);

class UdpChannelTest : public ::testing::Test {
 protected:
  UdpChannelTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_),
        server_(&vss_, kServer) {
    channel_ = UDPSignalChannel::Create("room-u", true);
    channel_->AddListener(&listener_);
  }
  // The listener is removed before DisConnect, so the teardown reports nothing to it. The channel
  // may be null if Create failed.
  ~UdpChannelTest() override {
    if (channel_) {
      channel_->RemoveListener(&listener_);
      channel_->DisConnect();
    }
  }
  void Run(int ms) {
    // The time is rounded up to whole 10 ms slices: Run(25) takes t = 0, 10, 20 and so serves 30
    // ms.
    for (int t = 0; t < ms; t += 10) {
      thread_.ProcessMessages(10);
      server_.Tick(clock_.TickMs());
    }
  }
  template <class F>
  bool RunUntil(F done, int limit_ms) {
    // The condition is tested before each slice, so one that already holds costs no time; a limit
    // of 100 allows at most ten slices.
    for (int t = 0; t < limit_ms && !done(); t += 10)
      Run(10);
    return done();
  }
  bool ConnectAndWait() {
    if (channel_->Connect("10.0.0.1", 9000) != 0)
      return false;
    return RunUntil(
        [&] { return channel_->GetState() == SignalChannel::SS_CONNECTED; },
        100);
  }

  // The order matters: the socket server takes the clock, the thread takes the socket server, and
  // the peer takes both network and address. Destruction runs backwards, so the channel's
  // reference goes first, while everything it runs on still exists.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  KcpServerPeer server_;
  RecordingListener listener_;
  scoped_refptr<UDPSignalChannel> channel_;
};

TEST_F(UdpChannelTest, ArgumentsLimitsAndConnectedReport) {
  EXPECT_EQ("room-u", channel_->GetId());
  EXPECT_EQ("", channel_->GetServerIp());
  EXPECT_FALSE(channel_->IsHttpsProxy());
  // Bad arguments give 1008 even without a connection; a valid send on an unconnected channel
  // gives 1016.
  EXPECT_EQ(1008, channel_->Send(nullptr, 1));
  EXPECT_EQ(1008, channel_->Send("a", 0));
  EXPECT_EQ(1016, channel_->Send("a", 1));
  EXPECT_EQ(1008, channel_->Connect("", 9000));
  // 65536 is one above the highest port number.
  EXPECT_EQ(1008, channel_->Connect("10.0.0.1", 65536));
  std::string ip = "keep";
  int port = 3;
  // Without a connection the two outputs must keep what the caller put in them.
  channel_->GetLocalAddress(ip, port);
  EXPECT_EQ("keep", ip);
  EXPECT_EQ(3, port);

  ASSERT_TRUE(ConnectAndWait());
  ASSERT_EQ(1u, listener_.states.size());
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  EXPECT_EQ("10.0.0.1", channel_->GetServerIp());

  rtc::LogCapture log(rtc::LS_ERROR);
  // A record travels with two length bytes in front: 32765 + 2 = 32767 is accepted, while 32766 +
  // 2 = 32768 is refused, and that sum is what the log line shows.
  EXPECT_EQ(0, channel_->Send(std::string(32765, 'a')));
  EXPECT_EQ(1016, channel_->Send(std::string(32766, 'b')));
  EXPECT_TRUE(log.Contains("send failed, bufflen = 32768, sent=-1"));
  ASSERT_TRUE(RunUntil([&] { return !server_.records.empty(); }, 1000));
  // Gives a wrongly queued second record time to arrive before the count is checked.
  Run(200);
  ASSERT_EQ(1u, server_.records.size());
  EXPECT_EQ(std::string(32765, 'a'), server_.records[0]);
  // No 20 s check fires once connected.
  Run(21000);
  EXPECT_EQ(1u, listener_.states.size());
}

TEST_F(UdpChannelTest, ServerRecordsHoweverTheMessagesCutThem) {
  ASSERT_TRUE(ConnectAndWait());
  channel_->Send("hello");  // the server learns the client's address
  ASSERT_TRUE(RunUntil([&] { return server_.records.size() == 1; }, 1000));
  // The largest length two bytes can hold, so the receiving side must take records twice as long
  // as Send accepts.
  const std::string big(65535, 'B');
  const std::string two = MakeRecord("r1") + MakeRecord("r2");
  const std::string split = MakeRecord("split-record");
  server_.SendMessage(two);
  server_.SendMessage(split.substr(0, 1));  // a lone length byte
  // With its two length bytes the record is 14 bytes long, cut into 1, 5 and 8: this piece brings
  // the second length byte and "spli".
  server_.SendMessage(split.substr(1, 5));
  server_.SendMessage(split.substr(6));
  // An empty record right behind the largest one must still be delivered, as an empty string,
  // which makes five in total.
  server_.SendMessage(MakeRecord(big) + MakeRecord(""));
  ASSERT_TRUE(RunUntil([&] { return listener_.records.size() == 5; }, 3000));
  EXPECT_EQ((std::vector<std::string>{"r1", "r2", "split-record", big, ""}),
            listener_.records);
  // A datagram of a foreign conversation changes nothing.
  std::string foreign(24, '\0');
  // A KCP header is 24 bytes and begins with the conversation number, low byte first: here 0x11,
  // where the channel uses 0x123456.
  foreign[0] = 0x11;
  foreign[4] = 81;
  server_.SendDatagram(foreign);
  Run(100);
  EXPECT_EQ(5u, listener_.records.size());
}

TEST_F(UdpChannelTest, RecordsBothWaysOverALossyLink) {
  ASSERT_TRUE(ConnectAndWait());
  // A fixed seed here and for the record sizes keeps the run repeatable.
  vss_.set_seed(99);
  vss_.set_drop_probability(0.2);
  vss_.set_reorder(0.1, 30);
  vss_.set_delay(15, 5);
  std::mt19937 rng(5);
  std::vector<std::string> up, down;
  for (int i = 0; i < 60; ++i) {
    // Lengths run from 1 to 32765, the largest Send takes. The letters repeat after 26 records, so
    // the index in the first byte tells record 0 from record 26.
    std::string r(1 + rng() % 32765, static_cast<char>('a' + i % 26));
    r[0] = static_cast<char>(i);
    up.push_back(r);
    ASSERT_EQ(0, channel_->Send(r));
    std::string d(1 + rng() % 32765, static_cast<char>('A' + i % 26));
    d[0] = static_cast<char>(i);
    down.push_back(d);
  }
  // The server can answer only after a datagram from the client has shown it the address.
  ASSERT_TRUE(RunUntil([&] { return server_.records.size() >= 1; }, 5000));
  for (const std::string& d : down)
    ASSERT_EQ(0, server_.SendRecord(d));
  ASSERT_TRUE(RunUntil([&] {
    return server_.records.size() == up.size() &&
           listener_.records.size() == down.size();
  }, 120000));
  EXPECT_EQ(up, server_.records);
  EXPECT_EQ(down, listener_.records);
  // Guards the test itself: without a lost datagram it would prove nothing about retransmission.
  EXPECT_GT(vss_.dropped_datagrams(), 0u);
}

TEST_F(UdpChannelTest, DisConnectRightAfterConnectSilencesEverything) {
  EXPECT_EQ(0, channel_->Connect("10.0.0.1", 9000));
  EXPECT_EQ(0, channel_->DisConnect());
  // Counted after both calls; the 25 s that follow cover the 20 s connect time-out and many 10 ms
  // KCP ticks, and none may report or send.
  const size_t before = vss_.sent_datagrams();
  Run(25000);
  EXPECT_TRUE(listener_.states.empty());
  EXPECT_EQ(before, vss_.sent_datagrams());
}

TEST_F(UdpChannelTest, SilentServerIsReportedDisconnected) {
  ASSERT_TRUE(ConnectAndWait());
  server_.silent = true;
  // KCP needs an unacknowledged segment to find the link dead, so something must be sent. The
  // resend gaps grow, hence the long simulated limit.
  channel_->Send("anyone?");
  ASSERT_TRUE(RunUntil([&] {
    return listener_.Count(SignalChannel::SS_DISCONNECTED) == 1;
  }, 600000));
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, channel_->GetState());
}

// Whether UDP toward the server is blocked, on the simulated link: only a
// channel that sent and never heard back says so, and a reply ends it.
TEST_F(UdpChannelTest, UdpIsBlockedWhileNoDatagramEverCameBack) {
  const int wait = static_cast<int>(UDPSignalChannelImp::kNoReplyBlockedMs);
  EXPECT_FALSE(channel_->IsUdpBlocked());
  ASSERT_TRUE(ConnectAndWait());
  // Connected, and nothing sent: no evidence either way.
  Run(wait + 100);
  EXPECT_FALSE(channel_->IsUdpBlocked());

  vss_.set_drop_probability(1.0);
  channel_->Send("anyone?");
  // Brackets the 3000 ms threshold: 2950 ms after the send the answer is still no, at 3050 ms it
  // is yes.
  Run(wait - 50);
  EXPECT_FALSE(channel_->IsUdpBlocked());
  Run(100);
  EXPECT_TRUE(channel_->IsUdpBlocked());
  // Across a reconnect too: the new conversation has not been answered.
  EXPECT_EQ(0, channel_->ReConnect());
  // Only 100 ms into the new connection the answer is still yes, because the time of the first
  // datagram survives a reconnect.
  Run(100);
  EXPECT_TRUE(channel_->IsUdpBlocked());

  // The link heals: the first answer settles it for good.
  vss_.set_drop_probability(0.0);
  channel_->Send("now?");
  ASSERT_TRUE(RunUntil([&] { return !channel_->IsUdpBlocked(); }, 2000));
  vss_.set_drop_probability(1.0);
  channel_->Send("and again?");
  Run(2 * wait);
  EXPECT_FALSE(channel_->IsUdpBlocked());
}

TEST_F(UdpChannelTest, AnAnsweredChannelIsNeverBlocked) {
  ASSERT_TRUE(ConnectAndWait());
  channel_->Send("hello");
  ASSERT_TRUE(RunUntil([&] { return server_.records.size() == 1; }, 1000));
  Run(2 * static_cast<int>(UDPSignalChannelImp::kNoReplyBlockedMs));
  EXPECT_FALSE(channel_->IsUdpBlocked());
}

TEST_F(UdpChannelTest, ReconnectStartsAFreshConversation) {
  ASSERT_TRUE(ConnectAndWait());
  channel_->Send("one");
  channel_->Send("two");
  ASSERT_TRUE(RunUntil([&] { return server_.records.size() == 2; }, 1000));
  server_.NewConversation();
  // A marker no fresh conversation starts with, so the 0 expected at the end must come from a
  // segment seen after the reconnect.
  server_.first_sn_seen = 0xffffffff;
  EXPECT_EQ(0, channel_->ReConnect());
  ASSERT_TRUE(RunUntil(
      [&] { return channel_->GetState() == SignalChannel::SS_CONNECTED; },
      100));
  channel_->Send("three");
  ASSERT_TRUE(RunUntil([&] { return server_.records.size() == 3; }, 1000));
  EXPECT_EQ("three", server_.records[2]);
  EXPECT_EQ(0u, server_.first_sn_seen);
}

}  // namespace
}  // namespace rtcbase
