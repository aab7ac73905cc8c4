// Payloads sent through a TURN port's ChannelData path to coturn on
// loopback (allocation, permission and channel bound first), against the
// same payloads sent from a plain rtc::AsyncUDPSocket to the same server.
// The ratio is what the port's framing and lookup cost on top of sendto.

#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "webrtc/base/asyncudpsocket.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/turnentry.h"
#include "webrtc/ice/base/turnport.h"
// Benchmark programs are built from their one file: the launcher comes in
// as source.
#include "webrtc/ice/base/testing/turnserver_launcher.cc"

namespace {

const size_t kPayloadSize = 200;

// Runs the thread's messages while it waits, because the port's socket events are handled on this
// same thread and a plain sleep would stall them. Gives up after 500 rounds of 10 ms, about 5
// seconds; the final call to done() counts a condition met in the last round.
bool WaitUntil(rtc::Thread* thread, const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i)
    thread->ProcessMessages(10);
  return done();
}

// Members are built in declaration order, which matters here: the thread needs pss, and current
// and the factory need the thread.
struct Setup {
  Setup()
      : thread(&pss),
        current(&thread),
        factory(&thread),
        network("lo", "Loopback", rtc::IPAddress(INADDR_LOOPBACK), 8),
        payload(kPayloadSize, 'p') {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    // Each early return leaves ok false and later pointers null, so the benchmarks must test ok
    // before they use any of them.
    if (!turn.Start(cricket::testing::TurnServerLauncher::Options()))
      return;
    peer.reset(factory.CreateUdpSocket(
        rtc::SocketAddress(rtc::IPAddress(INADDR_LOOPBACK), 0), 0, 0));
    port.reset(cricket::TurnPort::Create(
        &thread, &factory, &network, rtc::IPAddress(INADDR_LOOPBACK), 0, 0,
        "ufrag", "password-password-passw",
        cricket::ProtocolAddress(turn.udp_address(), cricket::PROTO_UDP),
        cricket::RelayCredentials(turn.options().username,
                                  turn.options().password),
        0, ""));
    port->PrepareAddress();
    if (!WaitUntil(&thread, [&] { return port->connected(); }))
      return;
    // The peer was bound to port 0, so the real port is known only from the socket.
    peer_addr = peer->GetLocalAddress();
    cricket::Candidate c;
    c.set_protocol("udp");
    c.set_address(peer_addr);
    port->CreateConnection(c, cricket::PortInterface::FROM_MESSAGE);
    // This send starts the channel binding. Without the wait for STATE_BOUND below, the loop could
    // time send indications instead of ChannelData.
    port->SendTo(payload.data(), payload.size(), peer_addr,
                 rtc::PacketOptions(), true);
    ok = WaitUntil(&thread, [&] {
      // The result is used without a null check because CreateConnection for this address came
      // first.
      return port->FindEntry(peer_addr)->state() ==
             cricket::TurnEntry::STATE_BOUND;
    });
    plain.reset(factory.CreateUdpSocket(
        rtc::SocketAddress(rtc::IPAddress(INADDR_LOOPBACK), 0), 0, 0));
  }

  rtc::PhysicalSocketServer pss;
  rtc::Thread thread;
  rtc::ScopedCurrentThread current;
  rtc::BasicPacketSocketFactory factory;
  rtc::Network network;
  cricket::testing::TurnServerLauncher turn;
  std::unique_ptr<rtc::AsyncPacketSocket> peer;
  std::unique_ptr<cricket::TurnPort> port;
  std::unique_ptr<rtc::AsyncPacketSocket> plain;
  rtc::SocketAddress peer_addr;
  std::string payload;
  bool ok = false;
};

// Built on the first call, before either timed loop starts, and shared by both benchmarks, so the
// allocation is made once and not measured.
Setup* World() {
  static Setup* setup = new Setup();
  return setup;
}

void BM_TurnPortChannelData(benchmark::State& state) {
  Setup* w = World();
  if (!w->ok) {
    state.SkipWithError("coturn allocation failed");
    return;
  }
  for (auto _ : state) {
    int sent = w->port->SendTo(w->payload.data(), w->payload.size(),
                               w->peer_addr, rtc::PacketOptions(), true);
    benchmark::DoNotOptimize(sent);
  }
  // One item is one payload, so the reported rate is packets per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TurnPortChannelData);

void BM_PlainUdpSocket(benchmark::State& state) {
  Setup* w = World();
  if (!w->ok) {
    state.SkipWithError("coturn allocation failed");
    return;
  }
  // Fetched before the loop so that only the send is timed.
  const rtc::SocketAddress server = w->turn.udp_address();
  for (auto _ : state) {
    // Sends the bare 200 bytes, where the port's ChannelData adds a 4-byte header and sends 204.
    int sent = w->plain->SendTo(w->payload.data(), w->payload.size(), server,
                                rtc::PacketOptions());
    benchmark::DoNotOptimize(sent);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainUdpSocket);

}  // namespace

BENCHMARK_MAIN();
