// Packets echoed through two P2P transport channels on loopback (a sends,
// b echoes, a receives; 32 packets in flight per round), through two DTLS
// channels over a second P2P pair as SRTP that bypasses DTLS, and through
// two plain rtc::AsyncUDPSocket objects on loopback. The ratios are what
// pairing, the best connection, the port and the bypass test cost on top
// of the socket.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/asyncudpsocket.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/dtlstransportchannel.h"
#include "webrtc/ice/base/p2ptransportchannel.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace {

const size_t kPayloadSize = 200;
const int kBurst = 32;

bool WaitUntil(rtc::Thread* thread, const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); ++i)
    thread->ProcessMessages(1);
  return done();
}

// The loopback network alone.
class LoopbackNetworkManager : public rtc::NetworkManager {
 public:
  LoopbackNetworkManager()
      : network_("lo", "Loopback", rtc::IPAddress(INADDR_LOOPBACK), 32) {
    network_.AddIP(rtc::InterfaceAddress(rtc::IPAddress(INADDR_LOOPBACK)));
  }
  void StartUpdating() override { SignalNetworksChanged(); }
  void StopUpdating() override {}
  void RefreshNetworks() override {}
  void GetNetworks(NetworkList* networks) const override {
    networks->assign(1, const_cast<rtc::Network*>(&network_));
  }

 private:
  rtc::Network network_;
};

struct Side : public sigslot::has_slots<> {
  LoopbackNetworkManager network_manager;
  std::unique_ptr<cricket::BasicPortAllocator> allocator;
  std::unique_ptr<cricket::P2PTransportChannel> channel;
  std::unique_ptr<rtc::SSLIdentity> identity;
  std::unique_ptr<cricket::DtlsTransportChannelWrapper> dtls;
  Side* peer = nullptr;
  bool echo = false;
  int received = 0;

  void OnRequestSignaling(cricket::TransportChannelImpl* ch) {
    ch->OnSignalingReady();
  }
  void OnCandidate(cricket::TransportChannelImpl*,
                   const cricket::Candidate& c) {
    peer->channel->OnCandidate(c);
  }
  void OnRead(cricket::TransportChannel* ch,
              const char* data,
              size_t len,
              const rtc::PacketTime&,
              int flags) {
    ++received;
    if (echo)
      ch->SendPacket(data, len, rtc::PacketOptions(), flags);
  }
};

struct Plain : public sigslot::has_slots<> {
  std::unique_ptr<rtc::AsyncPacketSocket> socket;
  bool echo = false;
  int received = 0;
  void OnRead(rtc::AsyncPacketSocket* s,
              const char* data,
              size_t len,
              const rtc::SocketAddress& from,
              const rtc::PacketTime&) {
    ++received;
    if (echo)
      s->SendTo(data, len, from, rtc::PacketOptions());
  }
};

// Connects two sides; with |dtls| their channels are wrapped in DTLS
// first and the handshake must finish too.
bool ConnectPair(rtc::Thread* thread,
                 rtc::PacketSocketFactory* factory,
                 Side* a,
                 Side* b,
                 bool dtls) {
  a->peer = b;
  b->peer = a;
  b->echo = true;
  int n = 0;
  for (Side* s : {a, b}) {
    s->allocator.reset(new cricket::BasicPortAllocator(
        &s->network_manager, factory, cricket::ServerAddresses()));
    s->allocator->set_flags(cricket::PORTALLOCATOR_DISABLE_RELAY |
                            cricket::PORTALLOCATOR_DISABLE_TCP |
                            cricket::PORTALLOCATOR_DISABLE_STUN |
                            cricket::PORTALLOCATOR_ENABLE_SHARED_UFRAG);
    s->channel.reset(new cricket::P2PTransportChannel("audio", 1, nullptr,
                                                      s->allocator.get()));
    s->channel->SignalRequestSignaling.connect(s, &Side::OnRequestSignaling);
    s->channel->SignalCandidateReady.connect(s, &Side::OnCandidate);
    s->channel->SetIceRole(n == 0 ? cricket::ICE_ROLE_CONTROLLING
                                  : cricket::ICE_ROLE_CONTROLLED);
    s->channel->SetIceTiebreaker(2 - n);
    s->channel->SetIceProtocolType(cricket::ICEPROTO_RFC5245);
    if (dtls) {
      s->identity.reset(rtc::SSLIdentity::Generate(n ? "b" : "a"));
      s->dtls.reset(
          new cricket::DtlsTransportChannelWrapper(nullptr, s->channel.get()));
      s->dtls->SignalReadPacket.connect(s, &Side::OnRead);
      s->dtls->SetSslRole(n ? rtc::SSL_SERVER : rtc::SSL_CLIENT);
      s->dtls->SetSrtpCiphers({"AES_CM_128_HMAC_SHA1_80"});
      s->dtls->SetLocalIdentity(s->identity.get());
    } else {
      s->channel->SignalReadPacket.connect(s, &Side::OnRead);
    }
    ++n;
  }
  if (dtls) {
    for (Side* s : {a, b}) {
      std::unique_ptr<rtc::SSLFingerprint> fp(
          rtc::SSLFingerprint::Create("sha-256", s->peer->identity.get()));
      s->dtls->SetRemoteFingerprint("sha-256", fp->digest.data(),
                                    fp->digest.size());
    }
  }
  a->channel->SetIceCredentials("ufragA", "passwordA-passwordA-pass");
  b->channel->SetIceCredentials("ufragB", "passwordB-passwordB-pass");
  a->channel->SetRemoteIceCredentials("ufragB", "passwordB-passwordB-pass");
  b->channel->SetRemoteIceCredentials("ufragA", "passwordA-passwordA-pass");
  a->channel->Connect();
  b->channel->Connect();
  return WaitUntil(thread, [&] {
    bool ice = a->channel->writable() && b->channel->writable() &&
               b->channel->best_connection();
    return ice && (!dtls || (a->dtls->writable() && b->dtls->writable()));
  });
}

struct Setup {
  Setup()
      : thread(&pss),
        current(&thread),
        factory(&thread),
        payload(kPayloadSize, 'p') {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    ok = ConnectPair(&thread, &factory, &a, &b, false);
    dtls_ok = ConnectPair(&thread, &factory, &da, &db, true);
    // An RTP-looking payload: version 2 in the first byte.
    srtp = payload;
    srtp[0] = static_cast<char>(0x80);

    for (Plain* p : {&pa, &pb}) {
      p->socket.reset(factory.CreateUdpSocket(
          rtc::SocketAddress(rtc::IPAddress(INADDR_LOOPBACK), 0), 0, 0));
      p->socket->SignalReadPacket.connect(p, &Plain::OnRead);
    }
    pb.echo = true;
  }

  rtc::PhysicalSocketServer pss;
  rtc::Thread thread;
  rtc::ScopedCurrentThread current;
  rtc::BasicPacketSocketFactory factory;
  Side a;
  Side b;
  Side da;
  Side db;
  Plain pa;
  Plain pb;
  std::string payload;
  std::string srtp;
  bool ok = false;
  bool dtls_ok = false;
};

Setup* World() {
  static Setup* setup = new Setup();
  return setup;
}

void BM_P2PChannelEcho(benchmark::State& state) {
  Setup* w = World();
  if (!w->ok) {
    state.SkipWithError("the channels did not become writable");
    return;
  }
  for (auto _ : state) {
    int target = w->a.received + kBurst;
    for (int i = 0; i < kBurst; ++i)
      w->a.channel->SendPacket(w->payload.data(), w->payload.size(),
                               rtc::PacketOptions(), 0);
    // Lost packets end the round after the wait bound.
    WaitUntil(&w->thread, [&] { return w->a.received >= target; });
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_P2PChannelEcho);

void BM_DtlsSrtpBypassEcho(benchmark::State& state) {
  Setup* w = World();
  if (!w->dtls_ok) {
    state.SkipWithError("the DTLS channels did not open");
    return;
  }
  for (auto _ : state) {
    int target = w->da.received + kBurst;
    for (int i = 0; i < kBurst; ++i)
      w->da.dtls->SendPacket(w->srtp.data(), w->srtp.size(),
                             rtc::PacketOptions(), cricket::PF_SRTP_BYPASS);
    WaitUntil(&w->thread, [&] { return w->da.received >= target; });
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_DtlsSrtpBypassEcho);

void BM_PlainUdpEcho(benchmark::State& state) {
  Setup* w = World();
  const rtc::SocketAddress to = w->pb.socket->GetLocalAddress();
  for (auto _ : state) {
    int target = w->pa.received + kBurst;
    for (int i = 0; i < kBurst; ++i)
      w->pa.socket->SendTo(w->payload.data(), w->payload.size(), to,
                           rtc::PacketOptions());
    WaitUntil(&w->thread, [&] { return w->pa.received >= target; });
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_PlainUdpEcho);

}  // namespace

BENCHMARK_MAIN();
