// The UDP channel over real sockets on 127.0.0.1, through the tests' UDP
// relay, to a KCP server end of the test: with every datagram dropped on
// the way the channel finds UDP blocked, and the first answer after the
// relay lets them through again ends it.

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/signalchannal/testing/kcp_server_peer.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"
#include "src/nyxbase/signalchannal/udpsignalchannelimp.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtcbase {
namespace {

using testing::FixtureProcess;
using testing::KcpServerPeer;
using testing::RecordingListener;

TEST(UdpChannelRelayTest, AllDatagramsDroppedIsUdpBlockedUntilOneAnswer) {
  const char* dir = getenv("NYX_FIXTURES_DIR");
  ASSERT_NE(nullptr, dir);
  rtc::PhysicalSocketServer ss;
  rtc::Thread thread(&ss);
  rtc::ScopedCurrentThread current(&thread);
  KcpServerPeer server(&ss, rtc::SocketAddress("127.0.0.1", 0));

  FixtureProcess relay;
  ASSERT_TRUE(
      relay.Start({"/usr/bin/python3", std::string(dir) + "/udp_relay.py",
                   std::to_string(server.address().port()), "7", "1.0"}));
  std::string line;
  ASSERT_TRUE(relay.ReadLine(&line, 8000));
  const int relay_port = std::stoi(line.substr(line.find(':') + 1));

  RecordingListener listener;
  scoped_refptr<UDPSignalChannel> channel =
      UDPSignalChannel::Create("room-udp", false);
  ASSERT_TRUE(channel);
  channel->AddListener(&listener);
  ASSERT_EQ(0, channel->Connect("127.0.0.1", relay_port));

  // Real time: the relay and the server run on it.
  auto serve = [&](const std::function<bool()>& done, int ms) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      thread.ProcessMessages(2);
      server.Tick(rtc::Time());
    }
    return done();
  };
  ASSERT_TRUE(serve([&] { return !listener.states.empty(); }, 2000));
  ASSERT_EQ(SignalChannel::SS_CONNECTED, listener.states[0].state);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(0, channel->Send("anyone?"));
  const int wait = static_cast<int>(UDPSignalChannelImp::kNoReplyBlockedMs);
  // Told no earlier than the wait after the first datagram, and soon after
  // it: the first datagram leaves with the channel's next 10 ms flush.
  ASSERT_TRUE(serve([&] { return channel->IsUdpBlocked(); }, wait + 2000));
  EXPECT_GE(std::chrono::steady_clock::now() - sent,
            std::chrono::milliseconds(wait));
  EXPECT_TRUE(server.records.empty());

  // The relay lets everything through: KCP's next retransmission reaches
  // the server, whose acknowledgement answers it (the whole test takes 3.12
  // to 3.16 s, 5 runs at load 30 on 15 cores; the bound is the time-out's
  // worst case, which grows to seconds once KCP has backed off).
  ASSERT_TRUE(relay.Write("{\"cmd\": \"loss\", \"value\": 0}"));
  ASSERT_TRUE(relay.ReadLine(&line, 2000));
  ASSERT_TRUE(serve([&] { return !channel->IsUdpBlocked(); }, 6000));
  EXPECT_TRUE(serve([&] { return server.records.size() == 1; }, 1000));
  EXPECT_EQ("anyone?", server.records.empty() ? "" : server.records[0]);
  // No failure reported meanwhile.
  EXPECT_EQ(1u, listener.states.size());
  channel->RemoveListener(&listener);
  channel->DisConnect();
  relay.Stop();
}

}  // namespace
}  // namespace rtcbase
