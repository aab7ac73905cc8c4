/*
 * Runs the TCP channel against a virtual network and a fake clock, so five-second time-outs pass
 * without waiting and no real socket is opened. The fixture's thread is also the channel's owner
 * thread: nothing is delivered or timed out until a test pumps it with Run. The server side
 * records the raw bytes it receives and sends hand-framed streams, while the listener collects
 * states and records. The tests cover argument errors, framing both ways, time-outs, closing, and
 * listeners that disconnect or release the channel from inside a callback.
 */
#include "src/nyxbase/signalchannal/tcpsignalchannelimp.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"
#include "src/nyxbase/signalchannal/testing/virtual_signal_server.h"

namespace rtcbase {
namespace {

using testing::MakeRecord;
using testing::RecordingListener;
using testing::VirtualSignalServer;

const rtc::SocketAddress kServer("10.0.0.1", 7000);

// Puts the channel, the server and the listener on one thread, so the tests need no locking and
// events arrive in a repeatable order.
class TcpChannelTest : public ::testing::Test {
 protected:
  TcpChannelTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_),
        server_(&vss_, kServer) {
    // A window of 4194304 bytes lets the server hand over the 1.2 MB stream of the full-buffer
    // test in a single Send.
    vss_.set_tcp_window(4 << 20);
    // Made in the body, after current_ has installed thread_, because the channel belongs to the
    // thread that creates it.
    channel_ = TCPSignalChannel::Create("room-1", false);
    channel_->AddListener(&listener_);
  }
  ~TcpChannelTest() override {
    // One test releases the channel itself. Otherwise the listener is removed first, so the
    // teardown's DisConnect cannot report to it.
    if (channel_) {
      channel_->RemoveListener(&listener_);
      channel_->DisConnect();
      channel_ = nullptr;
    }
  }

  // Runs the owner thread's loop for |ms| of fake time.
  void Run(int ms) { thread_.ProcessMessages(ms); }
  bool ConnectAndWait() {
    // The address is passed as a literal IP, so no resolver takes part and the connect starts at
    // once.
    if (channel_->Connect(kServer.ipaddr().ToString(), kServer.port()) != 0)
      return false;
    Run(50);
    // Both ends must agree. The count also means this helper suits only the first connection of a
    // test.
    return channel_->GetState() == SignalChannel::SS_CONNECTED &&
           server_.connections() == 1;
  }

  // The order of these members matters: each is built from those above it, and they are destroyed
  // in reverse, so the clock and the network outlive the thread, the server and the channel.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  VirtualSignalServer server_;
  RecordingListener listener_;
  scoped_refptr<TCPSignalChannel> channel_;
};

TEST_F(TcpChannelTest, ArgumentAndStateErrors) {
  EXPECT_EQ("room-1", channel_->GetId());
  EXPECT_EQ(SignalChannel::SS_IDLE, channel_->GetState());
  // Arguments are checked before the state, so a bad call gives 1008 even on an idle channel; only
  // a valid one gets as far as 1016.
  EXPECT_EQ(1008, channel_->Send(nullptr, 3));
  EXPECT_EQ(1008, channel_->Send("abc", 0));
  EXPECT_EQ(1016, channel_->Send("abc", 3));  // not connected
  EXPECT_EQ("", channel_->GetServerIp());
  EXPECT_FALSE(channel_->IsHttpsProxy());
  EXPECT_EQ(1008, channel_->Connect("", 7000));
  EXPECT_EQ(1008, channel_->Connect("10.0.0.1", -1));
  EXPECT_EQ(1008, channel_->Connect("10.0.0.1", 65536));
  EXPECT_EQ(1008, channel_->AddListener(nullptr));
  EXPECT_EQ(1021, channel_->AddListener(&listener_));
  std::string ip = "keep";
  int port = -5;
  // The cast is needed because GetLocalEndpoint belongs to the implementation class, not to
  // TCPSignalChannel.
  static_cast<TCPSignalChannelImp*>(channel_.get())->GetLocalEndpoint(ip, port);
  EXPECT_EQ("keep", ip);
  EXPECT_EQ(0, port);
}

TEST_F(TcpChannelTest, ConnectsReportsOnceAndSendsRecords) {
  ASSERT_TRUE(ConnectAndWait());
  ASSERT_EQ(1u, listener_.states.size());
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  EXPECT_EQ(0, listener_.states[0].code);
  EXPECT_EQ("10.0.0.1", channel_->GetServerIp());

  // A second Connect to the same place changes nothing.
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_EQ(0, channel_->Connect("10.0.0.1", 7000));
  EXPECT_TRUE(log.Contains("Channel is connecting or connected: 2"));

  // With its two length bytes this makes a record of 32767 bytes, the largest accepted. One byte
  // more is refused whole, so nothing of the 'X' payload may appear between the neighbouring
  // records.
  const std::string largest(32765, 'L');
  EXPECT_EQ(0, channel_->Send("hello"));
  EXPECT_EQ(0, channel_->Send(largest));
  EXPECT_EQ(1016, channel_->Send(std::string(32766, 'X')));
  EXPECT_EQ(0, channel_->Send("end"));
  Run(20);
  const std::string& got = server_.received();
  ASSERT_GE(got.size(), 9u);
  EXPECT_EQ(MakeRecord("hello") + MakeRecord(largest) + MakeRecord("end"), got);
  // "hello" takes bytes 0 to 6, so 7 and 8 are the next length field: 0x7ffd is 32765.
  EXPECT_EQ('\x7f', got[7]);
  EXPECT_EQ('\xfd', got[8]);
  // The local end is recorded once connected.
  std::string ip;
  int port = 0;
  static_cast<TCPSignalChannelImp*>(channel_.get())->GetLocalEndpoint(ip, port);
  EXPECT_FALSE(ip.empty());
  EXPECT_NE(0, port);

  EXPECT_EQ(0, channel_->DisConnect());
  EXPECT_EQ(1016, channel_->Send("late"));
}

TEST_F(TcpChannelTest, DeliversRecordsSplitAnywhereAndSeveralPerRead) {
  ASSERT_TRUE(ConnectAndWait());
  // The third payload is longer than Send would accept: the receiving side takes the full 16-bit
  // length. In all 7 + 2 + 65537 + 3 = 65549 bytes.
  std::string stream = MakeRecord("first") + MakeRecord("") +
                       MakeRecord(std::string(65535, 'b')) + MakeRecord("x");
  // Pieces: inside the first length field, inside the big payload, and the
  // last two records together.
  const size_t cuts[] = {1, 3, 20000, stream.size() - 4, stream.size()};
  size_t from = 0;
  for (size_t cut : cuts) {
    server_.Send(stream.substr(from, cut - from));
    from = cut;
    Run(5);
  }
  ASSERT_EQ(4u, listener_.records.size());
  EXPECT_EQ("first", listener_.records[0]);
  EXPECT_EQ("", listener_.records[1]);
  EXPECT_EQ(65535u, listener_.records[2].size());
  EXPECT_EQ("x", listener_.records[3]);
}

TEST_F(TcpChannelTest, FullReadBufferDeliversWhatIsCompleteAndGoesOn) {
  ASSERT_TRUE(ConnectAndWait());
  rtc::LogCapture log(rtc::LS_ERROR);
  // 20 records of 60000 bytes: 1.2 MB, more than the 1 MiB buffer.
  std::string stream;
  // Each record is 60002 bytes, 1200040 in all. A buffer of 1048576 filled from empty holds 17
  // whole records and 28542 bytes of the next, which must survive until the rest arrives. A letter
  // per record shows any loss or swap.
  for (int i = 0; i < 20; ++i)
    stream += MakeRecord(std::string(60000, static_cast<char>('a' + i)));
  ASSERT_EQ(static_cast<int>(stream.size()), server_.Send(stream));
  Run(50);
  EXPECT_TRUE(log.Contains("Read Buff is full!"));
  ASSERT_EQ(20u, listener_.records.size());
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(std::string(60000, static_cast<char>('a' + i)),
              listener_.records[i]);
}

TEST_F(TcpChannelTest, NoAnswerReportsDisconnectedAfterFiveSeconds) {
  vss_.BlockAddress(kServer);
  // The network's own connect time-out is set far beyond the channel's 5000 ms, so the report can
  // only come from the channel's check.
  vss_.set_tcp_connect_timeout(60000);
  const uint32_t start = clock_.TickMs();
  EXPECT_EQ(0, channel_->Connect("10.0.0.1", 7000));
  EXPECT_EQ(SignalChannel::SS_CONNECTING, channel_->GetState());
  uint32_t reported = 0;
  // The time is taken inside the callback, because the loop below moves in steps of 100 ms and
  // would only give a rounded value.
  listener_.on_state = [&](SignalChannel::SignalState) {
    reported = clock_.TickMs();
  };
  // Gives up after 7000 ms of fake time, so a missing report fails the test instead of hanging it.
  for (int i = 0; i < 70 && listener_.states.empty(); ++i)
    Run(100);
  ASSERT_EQ(1u, listener_.states.size());
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, listener_.states[0].state);
  EXPECT_GE(reported - start, 5000u);
  EXPECT_LE(reported - start, 5100u);
}

TEST_F(TcpChannelTest, DisConnectRightAfterConnectReportsNothing) {
  EXPECT_EQ(0, channel_->Connect("10.0.0.1", 7000));
  EXPECT_EQ(0, channel_->DisConnect());
  // Runs past the 5000 ms check that Connect posted, which must stay silent after the DisConnect.
  Run(6000);
  EXPECT_TRUE(listener_.states.empty());
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, channel_->GetState());
}

// The time-out check of a connection that came up is void: a close within
// the first five seconds is reported once, not again by the check.
TEST_F(TcpChannelTest, PeerCloseReportsDisconnectedOnce) {
  ASSERT_TRUE(ConnectAndWait());
  server_.CloseConnection();
  // The first run brings the close itself; the second passes the time at which the connect check
  // would fall due.
  Run(50);
  Run(6000);
  EXPECT_EQ(1, listener_.Count(SignalChannel::SS_DISCONNECTED));
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, channel_->GetState());
  // A reconnect reaches the server again.
  EXPECT_EQ(0, channel_->ReConnect());
  Run(50);
  EXPECT_EQ(SignalChannel::SS_CONNECTED, channel_->GetState());
  // The server counts connections made in total, so 2 means that ReConnect opened a new one.
  EXPECT_EQ(2u, server_.connections());
}

TEST_F(TcpChannelTest, ListenerDisconnectingInsideReceiveEndsTheLoop) {
  ASSERT_TRUE(ConnectAndWait());
  // The three records are sent together, so the last two are normally in the buffer when the first
  // is delivered; the disconnect must keep them from the listener.
  listener_.on_receive = [this](const std::string&) { channel_->DisConnect(); };
  server_.Send(MakeRecord("one") + MakeRecord("two") + MakeRecord("three"));
  Run(20);
  EXPECT_EQ(std::vector<std::string>{"one"}, listener_.records);
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, channel_->GetState());
}

TEST_F(TcpChannelTest, ListenerReleasingTheChannelInsideReceiveIsSafe) {
  ASSERT_TRUE(ConnectAndWait());
  // The object is released while its own OnRead is still running, and only the reference OnRead
  // holds on itself carries it to the end of that call. The listener is removed first, so the
  // DisConnect is not reported to it.
  listener_.on_receive = [this](const std::string&) {
    channel_->RemoveListener(&listener_);
    channel_->DisConnect();
    channel_ = nullptr;  // the last reference
  };
  server_.Send(MakeRecord("one") + MakeRecord("two"));
  Run(20);
  EXPECT_EQ(std::vector<std::string>{"one"}, listener_.records);
  EXPECT_EQ(nullptr, channel_.get());
}

}  // namespace
}  // namespace rtcbase
