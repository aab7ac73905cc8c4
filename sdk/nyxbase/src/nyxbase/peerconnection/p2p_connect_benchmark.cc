// How long two peer-to-peer sessions take to connect through the
// signalling server's relay (tests/fixtures/signal_server.py) on
// 127.0.0.1: from the first OFFER_REQ, which A sends as soon as the user
// list names B, to both connections' ICE connected. The reference is the
// sum of the round trips that exchange rests on, made on the same loopback
// in the same run: a packet to the peer and its answer through the relay
// (the offer and the answer), an ICE check and a DTLS handshake (our own
// STUN and DTLS code against the test media server).
//
//   p2p_connect_benchmark --benchmark_repetitions=5

#include <poll.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "media_server.h"
#include "src/nyxbase/peerconnection/p2pstreamsession.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/testing/relay_server.h"
#include "src/nyxbase/peerconnection/testing/round_trip_client.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/signalsession/signalsession.h"
#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/test_thread.h"

namespace rtcimp {
namespace {

using Clock = std::chrono::steady_clock;
using testing::JsonInt;
using testing::RelayServer;
using testing::kRelayStartMs;

constexpr int kWaitMs = 20000;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

template <class F>
auto OnSdk(const F& f) -> decltype(f()) {
  return GetSdkThread()->Invoke<decltype(f())>(f);
}

// Polls |done| every millisecond until it holds or the time is up.
template <class F>
bool Until(const F& done) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!done()) {
    if (Clock::now() > end)
      return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

// Notes the channel's opening; |echo|: answers every OFFER_REQ at once with
// an OFFER_REP to its sender; |heard|: when the first OFFER_REP arrived.
class Listener : public rtcbase::SignalChannel::Listener {
 public:
  void OnStateChange(rtcbase::SignalChannel*,
                     rtcbase::SignalChannel::SignalState state,
                     int) override {
    if (state == rtcbase::SignalChannel::SS_CONNECTED)
      open = true;
  }
  void OnReceive(rtcbase::SignalChannel* channel,
                 const char* data,
                 int len) override {
    room_pdu::Packet packet;
    if (!room_pdu::ParseCleanEnvelope(data, static_cast<size_t>(len), &packet))
      return;
    if (echo && packet.type() == room_pdu::OFFER_REQ) {
      const std::string back = room_pdu::SerializeEnvelope(
          room_pdu::OFFER_REP, 0, 0, packet.src(), packet.body());
      channel->Send(back.data(), static_cast<int>(back.size()));
    }
    if (packet.type() == room_pdu::OFFER_REP && !heard_set.load()) {
      heard = Clock::now();
      heard_set = true;
    }
  }
  std::atomic<bool> open{false};
  bool echo = false;
  std::atomic<bool> heard_set{false};
  Clock::time_point heard;
};

// One participant: a signal session to the relay and its node.
struct Member {
  rtcbase::scoped_refptr<SignalSession> signal;
  Listener listener;
  int node = 0;
};

bool Join(RelayServer* server, Member* m) {
  OnSdk([&] {
    m->signal = SignalSession::Create("room-bench", "token", false,
                                      "linux_v3.0.2.9", false, true);
    m->signal->AddListener(&m->listener);
    return m->signal->Connect("127.0.0.1", server->port());
  });
  const std::string open = server->Next("\"ev\": \"open_req\"", kRelayStartMs);
  m->node = static_cast<int>(JsonInt(open, "node"));
  return m->node > 0 && Until([&] { return m->listener.open.load(); });
}

// The server started and A and B on it; what failed, or null.
const char* Open(RelayServer* server, Member* a, Member* b) {
  if (!server->Start())
    return "relay server did not start";
  if (!Join(server, a) || !Join(server, b))
    return "no signal channel";
  return nullptr;
}

void Leave(Member* m) {
  OnSdk([&] {
    m->signal->RemoveListener(&m->listener);
    m->signal->DisConnect();
    return 0;
  });
  m->signal = nullptr;
}


// A learns of B and offers; the clock runs from the moment A's connection
// exists (the task that made it sent the OFFER_REQ) to both connections
// connected. Server, channels and sessions are fresh in each iteration.
void BM_OfferToIceConnected(benchmark::State& state) {
  for (auto _ : state) {
    RelayServer server;
    Member a, b;
    if (const char* error = Open(&server, &a, &b)) {
      state.SkipWithError(error);
      return;
    }
    testing::FakeRoom room_a, room_b;
    testing::RecordingConnectionSink sink_a, sink_b;
    rtcbase::scoped_refptr<P2PStreamSession> sa, sb;
    const bool made = OnSdk([&] {
      sa = P2PStreamSession::Create(&room_a);
      sb = P2PStreamSession::Create(&room_b);
      sa->setParams("ua", a.node, "room-token", false, true, "", "", "", "",
                    "udp", "opus");
      sb->setParams("ub", b.node, "room-token", false, true, "", "", "", "",
                    "udp", "opus");
      if (sa->initlize(&sink_a, false) != 0 || sb->initlize(&sink_b, false))
        return false;
      sa->setSignalChannel(a.signal.get());
      sb->setSignalChannel(b.signal.get());
      return true;
    });
    const room_pdu::UserInfoMsg users =
        testing::UserList({{"ua", a.node}, {"ub", b.node}});
    auto connected = [](P2PStreamSession* s, const char* peer) {
      rtcbase::scoped_refptr<P2PPeerConnection> c = s->FindP2PConnection(peer);
      return c && c->getState() == StreamSession::kStateConnected;
    };
    bool ok = made && server.Send(b.node, room_pdu::USER_INFO_MSG, users) &&
              Until([&] {
                return OnSdk([&] { return sb->FindP2PConnection("ua"); });
              }) &&
              server.Send(a.node, room_pdu::USER_INFO_MSG, users);
    Clock::time_point start;
    ok = ok && Until([&] {
           return OnSdk([&] { return sa->FindP2PConnection("ub"); });
         });
    start = Clock::now();
    ok = ok && Until([&] {
           return OnSdk([&] {
             return connected(sa.get(), "ub") && connected(sb.get(), "ua");
           });
         });
    const Clock::time_point end = Clock::now();
    OnSdk([&] {
      for (P2PStreamSession* s : {sa.get(), sb.get()}) {
        if (s) {
          s->closeConnect();
          s->uninitlize();
        }
      }
      return 0;
    });
    // Released off the SDK thread, as the stream proxies need it free.
    sa = nullptr;
    sb = nullptr;
    Leave(&a);
    Leave(&b);
    if (!ok) {
      state.SkipWithError("the sessions did not connect");
      return;
    }
    state.SetIterationTime(Seconds(start, end));
  }
}
BENCHMARK(BM_OfferToIceConnected)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The reference: a packet from A to B through the relay and B's answer
// back (B answers where it reads it), then an ICE check and a DTLS
// handshake against the test media server.
void BM_RoundTrips(benchmark::State& state) {
  double hops = 0, ice = 0, dtls = 0;
  for (auto _ : state) {
    RelayServer server;
    Member a, b;
    if (const char* error = Open(&server, &a, &b)) {
      state.SkipWithError(error);
      return;
    }
    b.listener.echo = true;
    const std::string offer = room_pdu::SerializeEnvelope(
        room_pdu::OFFER_REQ, 0, a.node, b.node, std::string(1500, 'o'));
    const Clock::time_point start = Clock::now();
    OnSdk([&] {
      return a.signal->Send(offer.data(), static_cast<int>(offer.size()));
    });
    const bool answered = Until([&] { return a.listener.heard_set.load(); });
    const double relay = Seconds(start, a.listener.heard);
    Leave(&a);
    Leave(&b);
    if (!answered) {
      state.SkipWithError("no answer through the relay");
      return;
    }

    media_server::MediaServer media;
    if (!media.Start()) {
      state.SkipWithError("media server did not start");
      return;
    }
    double check = 0, handshake = 0;
    bool ok = false;
    {
      rtc::TestThread thread;
      testing::RoundTripClient client(&thread, media);
      ok = client.Check(&check) && client.Handshake(&handshake);
    }
    media.Stop();
    if (!ok) {
      state.SkipWithError("a reference round trip failed");
      return;
    }
    hops += relay;
    ice += check;
    dtls += handshake;
    state.SetIterationTime(relay + check + handshake);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["relay_ms"] = 1000 * hops / n;
  state.counters["ice_ms"] = 1000 * ice / n;
  state.counters["dtls_ms"] = 1000 * dtls / n;
}
BENCHMARK(BM_RoundTrips)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int status = 0;
  if (!rtcbase::InitNyxBase() || !rtcimp::GetPeerConnectionFactory()) {
    fprintf(stderr, "no media stack\n");
    status = 1;
  } else {
    rtc::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const rtc::MedianReporter::Figures* session =
        reporter.Find("BM_OfferToIceConnected");
    const rtc::MedianReporter::Figures* trips = reporter.Find("BM_RoundTrips");
    if (session && trips && trips->real_time > 0) {
      printf(
          "First offer to ICE connected: %.1f ms, %.1f times the round trips "
          "(%.2f ms: relay there and back %.2f, ICE %.2f, DTLS %.2f)\n",
          session->real_time, session->real_time / trips->real_time,
          trips->real_time, trips->counters.at("relay_ms"),
          trips->counters.at("ice_ms"), trips->counters.at("dtls_ms"));
    }
  }
  rtcimp::FreePeerConnectFactory();
  rtcbase::UninitNyxBase();
  return status;
}
