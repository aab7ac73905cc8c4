// Two engine processes meet over a bad link: every media datagram, both
// ways, goes through the seeded lossy relay (tests/fixtures/udp_relay.py)
// that the test signalling server puts in front of the address the other
// side uses: in a peer-to-peer room in front of each peer's candidates, in
// a free room in front of the test media server. The relay loses a share
// of the datagrams and delays the rest by 80 to 120 ms. Each participant
// publishes its camera (the virtual camera's barcode carries its pattern
// and the frame's number) and its microphone's tone, and subscribes to the
// other's camera. In most cases the loss starts once each shows the
// other's picture, so that what is measured is the media's way through
// the link; the cases "FromTheStart" set the meeting up over the lossy
// link (the checks, the handshake, the subscription and the first key
// frame each have to get through it), slower but surely. Peers pass each
// other the RTCP reports (through the test media server of a free room as
// well, unless NYX_LINK_REPORTS=0 below), so each publisher fits its rate
// to the loss and each side knows its round trip; the encoder drops
// frames: over a span of media
// each side's render shows
// most of the frames the other sent (the frame numbers zbarimg reads,
// against the frames the other's own statistics say it sent over the span
// they cover, or, where a session's statistics leave the sent frame rate
// out, the span's frames at the step the numbers usually advance by), the
// other's tone is what its speaker plays loudest, and, with a total outage
// of one second, the picture comes back within two seconds of the outage's
// end.
//
// The short form runs some 12 s of media a case; with NYX_LONG_RUN set
// (the long form, nyx_long_test) each case runs two minutes of it. Under a
// sanitizer, whose slowdown starves the codecs and the handshakes over a
// lossy link, each case runs with at most 2 % loss and the share of
// frames is not judged (the figures are the plain build's): what is
// checked there is that the picture moves, shows the other's pattern
// alone, comes back after the outage, and that nothing races.
// Both participants are this program again in the role "lossy-peer"
// (meeting_link_peer.h).

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/virtual_av.h"
#include "src/meeting/testing/meeting_link_peer.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

testing::ChildRole g_peer("lossy-peer", &testing::LinkPeer);

struct LinkCase {
  const char* name;
  bool throughServer;  // else peer to peer
  double loss;
  bool outage;  // a total outage of 1 s after the span of media
  int minPercent;  // of the frames sent, rendered
  bool fromStart;  // the loss is on before the meeting is set up
};

const LinkCase kCases[] = {
    {"PeerToPeerTenPercent", false, 0.10, false, 90, false},
    {"PeerToPeerTwentyPercentAndAnOutage", false, 0.20, true, 75, false},
    {"ServerTenPercent", true, 0.10, false, 90, false},
    {"ServerTwentyPercentAndAnOutage", true, 0.20, true, 75, false},
    {"PeerToPeerTwentyPercentFromTheStart", false, 0.20, false, 75, true},
    {"ServerTwentyPercentFromTheStart", true, 0.20, false, 75, true},
};

// NYX_LINK_LOSS, NYX_LINK_DELAY ("min,max" in ms) and NYX_LINK_SEED
// replace a case's loss, the delay and the relay's seed, to take a run
// apart or to try other runs of chance; NYX_LINK_REPORTS=0 has the media
// server of a free room keep the RTCP reports to itself.
double Loss(double loss) {
  const char* value = getenv("NYX_LINK_LOSS");
  return value && *value ? atof(value) : loss;
}

std::string Delay() {
  const char* value = getenv("NYX_LINK_DELAY");
  int min = 80, max = 120;
  if (value && *value)
    sscanf(value, "%d,%d", &min, &max);
  return "\"delay_min\": " + std::to_string(min) +
         ", \"delay_max\": " + std::to_string(max);
}

std::string Seed() {
  const char* value = getenv("NYX_LINK_SEED");
  return std::to_string(value && *value ? atoi(value) : 4711);
}

bool Reports() {
  const char* value = getenv("NYX_LINK_REPORTS");
  return !value || !*value || std::string(value) != "0";
}

constexpr bool kSanitized = rtc::testing::kSanitizerSlowdown > 1;

// How long a frame that lost a packet waits for its repair before the
// receiver asks for a key frame: the longest pause a lossy link makes.
constexpr int kRepairWaitMs = 2000;

using testing::LongRun;
using testing::Pause;

class MeetingLossyTest : public testing::MeetingRunTest,
                         public ::testing::WithParamInterface<LinkCase> {
 protected:
  // About how many frames |child| sent over the span of its camera's frame
  // numbers that |f| saw, by its own sent frame rate (-1 for none). The
  // camera paints its frames on wall time, so the span lasts (last -
  // first) frame times; it is taken to end when the last of them was
  // shown, the link's delay (some 100 ms, as at its start) aside.
  static int Sent(testing::RoomChild* child, const testing::LinkFrames& f) {
    const long long end = testing::SteadyNowMs() - f.quiet;
    const long long span = (f.last - f.first) * 1000LL /
                           nyx_os::VirtualAvDevices::kFramesPerSecond;
    std::string line;
    int sent = -1;
    EXPECT_TRUE(child->Write("sent " + std::to_string(end - span) + " " +
                             std::to_string(end)));
    EXPECT_TRUE(child->Expect("sent ", &line, ChildLimitMs(60000)));
    EXPECT_EQ(1, sscanf(line.c_str(), "sent %d", &sent)) << line;
    // The frame at each end of the span counts.
    return sent < 0 ? sent : sent + 1;
  }
};

TEST_P(MeetingLossyTest, MostFramesAndTheToneGetThrough) {
  const LinkCase& c = GetParam();
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  // The meeting is set up over the delayed link; the loss starts once
  // both show pictures (what is measured is the media's way through it),
  // or before, in the cases of a setup over the lossy link.
  const double loss =
      kSanitized ? std::min(0.02, Loss(c.loss)) : Loss(c.loss);
  const std::string lossy = "\"lossy\": {\"seed\": " + Seed() +
                            ", \"loss\": " +
                            std::to_string(c.fromStart ? loss : 0.0) + ", " +
                            Delay() + "}";
  std::string room;
  if (c.throughServer) {
    const std::string program = testing::MediaServerProgram();
    ASSERT_FALSE(program.empty()) << "the media_server program is not built";
    room = "{\"cmd\": \"room\", \"on\": true, \"mode\": \"free\", " +
           std::string(Reports() ? "\"media_reports\": true, " : "") +
           "\"media_server\": \"" + program + "\", " + lossy + "}";
  } else {
    room = "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\", " +
           lossy + "}";
  }
  // The open reply's keep-alive time-out is the room's re-join window: a
  // media connection that does not come up through the lossy link in time
  // is tried again by a re-join, as against a real server.
  ASSERT_TRUE(server_.StartServer(
      room, {"{\"cmd\": \"script\", \"replies\": "
             "[{\"result\": 0, \"timeout\": 30000}]}"}))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  ASSERT_NO_FATAL_FAILURE(Meet("lossy-peer",
                               {{"NYX_MEETING_ROOM", "r-meeting-lossy"}}, false,
                               ChildLimitMs(30000)));
  // Every relay port stands in front of a media address.
  for (const std::string& e : server_.Events("\"ev\": \"lossy"))
    printf("%s: %s\n", c.name, e.c_str());
  EXPECT_LE(1u, server_.Events("\"ev\": \"lossy\"").size());
  // Each side shows the other's picture before the link turns bad (or,
  // over a link lossy from the start, within some 20 s as well): a frame
  // with the other's pattern, since a render that is attached again is
  // first cleared with a black frame, which proves nothing.
  const long long setUp = testing::SteadyNowMs();
  for (testing::RoomChild* child : {&a_, &b_}) {
    SCOPED_TRACE(child == &a_ ? "a's first frames" : "b's first frames");
    testing::LinkFrames f;
    for (int again = 0; again < 20 && f.ofPattern == 0; ++again) {
      if (again > 0)
        Pause(ChildLimitMs(1000));
      f = testing::CountFrames(child);
    }
    ASSERT_GT(f.ofPattern, 0) << f.rendered << " rendered";
  }
  printf("%s: both show pictures %lld ms after subscribing\n", c.name,
         testing::SteadyNowMs() - setUp);
  ASSERT_TRUE(server_.Write(
      "{\"cmd\": \"link\", \"relay\": {\"cmd\": \"loss\", \"value\": " +
      std::to_string(loss) + "}}"));
  ASSERT_EQ(1u, server_.WaitForEvents("\"ev\": \"link\"", 1));

  // The encoder finds its rate first; then the span that is counted.
  Pause(kSanitized ? 6000 : 3000);
  // A peer answers between two batches of barcodes it reads, which a
  // loaded machine makes slow: the same bound as a count's.
  for (testing::RoomChild* child : {&a_, &b_}) {
    ASSERT_TRUE(child->Write("fresh"));
    ASSERT_TRUE(child->Expect("fresh", nullptr, ChildLimitMs(60000)));
  }
  Pause(LongRun() ? 120000 : kSanitized ? 6000 : 12000);
  for (testing::RoomChild* child : {&a_, &b_}) {
    SCOPED_TRACE(child == &a_ ? "a" : "b");
    testing::RoomChild* other = child == &a_ ? &b_ : &a_;
    const testing::LinkFrames f = testing::CountFrames(child);
    // What the other sent over the span of the numbers seen: the frames
    // its encoder dropped, lowering its rate to the link, are no loss.
    const int sent = f.numbers ? Sent(other, f) : -1;
    const int of = sent > 0 ? sent : f.expected;
    printf("%s %s: %d rendered, %d of the pattern, %d frame numbers of %d "
           "in their span, of %d sent (%.1f %% of %s), the last %lld ms "
           "ago, the longest pause %lld ms\n",
           c.name, child == &a_ ? "a" : "b", f.rendered, f.ofPattern,
           f.numbers, f.expected, sent, of ? 100.0 * f.numbers / of : 0.0,
           sent > 0 ? "the sent" : "the span", f.quiet, f.longest);
    EXPECT_GT(f.expected, 0);
    if (kSanitized) {
      EXPECT_GE(f.numbers, 10);
    } else {
      EXPECT_GE(f.numbers * 100, of * c.minPercent) << f.numbers << " of "
                                                     << of;
    }
    // The picture still moves, and it is the other's alone. A count that
    // falls in one of the pauses a lossy link brings (a frame waits up to
    // 2 s for its repair before a key frame is asked for) looks again
    // until a frame came within the last second, for those 2 s and no
    // longer. In two rounds of the six cases run alone (at a 1-min load
    // of 44 to 58 from builds beside them) one count of 24 looked again,
    // once (a frame 1,181 ms ago, then 408 ms); the others found a frame
    // 1 to 521 ms old; the longest pauses were 0.3 to 2.1 s.
    long long quiet = f.quiet;
    for (int looked = 0;
         quiet > ChildLimitMs(1000) && looked < ChildLimitMs(kRepairWaitMs);
         looked += 500) {
      Pause(500);
      quiet = testing::CountFrames(child).quiet;
      printf("%s %s: a frame %lld ms ago, looked again\n", c.name,
             child == &a_ ? "a" : "b", quiet);
    }
    EXPECT_GE(quiet, 0);
    EXPECT_LE(quiet, ChildLimitMs(1000));
    EXPECT_EQ(0, f.foreign);
    ASSERT_NO_FATAL_FAILURE(ExpectTone(child));
  }
  server_.Write("{\"cmd\": \"link\", \"relay\": {\"cmd\": \"stats\"}}");
  EXPECT_EQ(2u, server_.WaitForEvents("\"ev\": \"link\"", 2));
  const std::string stats = server_.Events("\"ev\": \"link\"").back();
  printf("%s: the relay %s\n", c.name, stats.c_str());
  // The media went through the relay, and it lost its share of them.
  long forwarded = 0, dropped = 0;
  const size_t at = stats.find("\"forwarded\": ");
  ASSERT_NE(std::string::npos, at) << stats;
  ASSERT_EQ(2, sscanf(stats.c_str() + at, "\"forwarded\": %ld, \"dropped\": %ld",
                      &forwarded, &dropped))
      << stats;
  EXPECT_GT(forwarded, 1000) << stats;
  EXPECT_GT(dropped * 100, (forwarded + dropped) * loss * 100 / 2) << stats;
  if (c.throughServer) {
    // What the media server saw of each client's media and feedback.
    for (const char* client : {"c1ufrag", "c2ufrag"}) {
      const size_t seen = server_.Events("\"line\": \"counters").size();
      server_.Write(std::string("{\"cmd\": \"media\", \"line\": "
                                "\"counters ") + client + "\"}");
      server_.WaitForEvents("\"line\": \"counters", seen + 1);
      printf("%s: %s\n", c.name,
             server_.Events("\"line\": \"counters").back().c_str());
    }
    // What the server took on each published SSRC, and (in the counters
    // above) how many resends of what it already had each publisher sent.
    for (const std::string& e : server_.Events("\"line\": \"publish ")) {
      const size_t at = e.find("\"line\": \"publish ");
      char client[32] = {0};
      unsigned long ssrc = 0;
      if (sscanf(e.c_str() + at, "\"line\": \"publish %31s %lu", client,
                 &ssrc) != 2)
        continue;
      const size_t seen = server_.Events("\"line\": \"received").size();
      server_.Write("{\"cmd\": \"media\", \"line\": \"received " +
                    std::to_string(ssrc) + "\"}");
      server_.WaitForEvents("\"line\": \"received", seen + 1);
      const std::string reply = server_.Events("\"line\": \"received").back();
      const size_t got = reply.find("rtp_received=");
      printf("%s: %s %lu: %s\n", c.name, client, ssrc,
             got == std::string::npos ? reply.c_str() : reply.c_str() + got);
    }
  }
  if (!c.outage)
    return;

  // A second of total outage: each side's picture is back within two
  // seconds of its end.
  const long long cut = testing::SteadyNowMs();
  ASSERT_TRUE(server_.Write(
      "{\"cmd\": \"link\", \"relay\": {\"cmd\": \"outage\", \"ms\": 1000}}"));
  const long long back = cut + 1000;
  Pause(kSanitized ? 8000 : 6000);
  for (testing::RoomChild* child : {&a_, &b_}) {
    SCOPED_TRACE(child == &a_ ? "a after the outage" : "b after the outage");
    std::string line;
    ASSERT_TRUE(child->Write("since " + std::to_string(back)));
    ASSERT_TRUE(child->Expect("since ", &line));
    long long wait = -1, gap = 0;
    ASSERT_EQ(2, sscanf(line.c_str(), "since %lld %lld", &wait, &gap));
    printf("%s %s: the picture back %lld ms after the outage, then at most "
           "%lld ms between frames\n",
           c.name, child == &a_ ? "a" : "b", wait, gap);
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, ChildLimitMs(2000));
    ASSERT_NO_FATAL_FAILURE(ExpectTone(child));
  }
}

INSTANTIATE_TEST_SUITE_P(Links,
                         MeetingLossyTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rtcimp
