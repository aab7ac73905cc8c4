// The UDP signal session over real sockets on 127.0.0.1, through a seeded
// user-space relay that loses, duplicates, delays and reorders datagrams,
// to a KCP server end of the test.

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/signalchannal/testing/kcp_server_peer.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"
#include "src/nyxbase/signalsession/signalsession.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using rtcbase::testing::FixtureProcess;
using rtcbase::testing::KcpServerPeer;
using rtcbase::testing::RecordingListener;

TEST(UdpRelayTest, FiveHundredRecordsEachWayAtTwentyPercentLoss) {
  const char* dir = getenv("NYX_FIXTURES_DIR");
  ASSERT_NE(nullptr, dir);
  rtc::PhysicalSocketServer ss;
  rtc::Thread thread(&ss);
  rtc::ScopedCurrentThread current(&thread);
  KcpServerPeer server(&ss, rtc::SocketAddress("127.0.0.1", 0));

  FixtureProcess relay;
  ASSERT_TRUE(relay.Start({"/usr/bin/python3",
                           std::string(dir) + "/udp_relay.py",
                           std::to_string(server.address().port()), "20231",
                           "0.2", "0.05", "0.1", "1", "8"}));
  std::string line;
  ASSERT_TRUE(relay.ReadLine(&line, 8000));
  const int relay_port = std::stoi(line.substr(line.find(':') + 1));

  RecordingListener listener;
  rtcbase::scoped_refptr<SignalSession> session =
      SignalSession::Create("room-udp", "a", false, "v", false, false);
  session->AddListener(&listener);
  ASSERT_EQ(0, session->Connect("127.0.0.1", relay_port));

  // Sizes spread evenly over the logarithm of 1 ... 32765 bytes, the
  // largest included, so that the run holds many small records and some
  // that fill 24 fragments.
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> lg(0, std::log(32765.0));
  std::vector<std::string> up, down;
  for (int i = 0; i < 500; ++i) {
    const size_t n = i % 100 == 0 ? 32765 : static_cast<size_t>(std::exp(lg(rng)));
    std::string r(n, '\0');
    for (size_t k = 0; k < n; ++k)
      r[k] = static_cast<char>(rng());
    up.push_back(r);
    std::string d = r;
    std::reverse(d.begin(), d.end());
    down.push_back(d);
  }

  // The transfer is bound by the link, not by our code: with the channel's
  // settings (no fast retransmission, the congestion window on, a time-out
  // of at least 100 ms) every segment lost at 20 % drops the window to one
  // segment and stalls the stream for a time-out, so the 1.8 MB each way
  // take some 60 to 75 s of wall time on an idle machine in any build (the
  // same run on a simulated clock takes 74 s), and longer when a loaded
  // machine stretches the relay's round trip and with it the time-out. A
  // sanitizer's slowdown does not scale it; the bound stays inside the test
  // runner's own limit of 300 s.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(250);
  auto serve = [&](const std::function<bool()>& done) {
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      thread.ProcessMessages(2);
      server.Tick(rtc::Time());
    }
    return done();
  };
  ASSERT_TRUE(serve([&] { return !listener.states.empty(); }));
  ASSERT_EQ(SignalChannel::SS_CONNECTED, listener.states[0].state);
  for (const std::string& r : up)
    ASSERT_EQ(0, session->Send(r));
  // The server answers once it knows the client's address.
  ASSERT_TRUE(serve([&] { return !server.client().IsNil(); }));
  for (const std::string& d : down)
    ASSERT_EQ(0, server.SendRecord(d));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(serve([&] {
    return server.records.size() >= up.size() &&
           listener.records.size() >= down.size();
  }));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_EQ(up, server.records);
  EXPECT_EQ(down, listener.records);
  EXPECT_EQ(1u, listener.states.size());  // no failure reported meanwhile
  relay.Stop();
  RecordProperty("transfer_ms", static_cast<int>(took.count()));
  printf("500 records each way in %lld ms\n",
         static_cast<long long>(took.count()));
  session->RemoveListener(&listener);
  session->DisConnect();
}

}  // namespace
}  // namespace rtcimp
