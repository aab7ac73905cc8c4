// Two sessions with DTLS and BUNDLE whose transports live on a worker
// thread of their own, as in the product: the test thread signals, the
// worker carries SRTP both ways over loopback sockets while a network is
// added and the channels reconnect, and while the caller restarts ICE.
// Run under ThreadSanitizer, this is the check that the signalling and
// worker halves only meet through Invoke and posted messages.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/dtlstransportchannel.h"
#include "webrtc/ice/base/p2ptransportchannel.h"
#include "webrtc/ice/base/transportchannelimpl.h"
#include "webrtc/ice/client/basicportallocator.h"
#include "webrtc/ice/client/testing/loopback_session.h"

namespace cricket {
namespace {

using testing::LoopbackSession;

const char kSrtpProfile[] = "AES_CM_128_HMAC_SHA1_80";
const int kTimeoutMs = 10000;

// Sends an RTP-looking packet around DTLS every few milliseconds on the
// worker thread, and counts what arrives on the other channel.
class Pump : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  Pump(rtc::Thread* worker, TransportChannel* from, TransportChannel* to)
      : worker_(worker), from_(from) {
    to->SignalReadPacket.connect(this, &Pump::OnRead);
  }
  ~Pump() override { worker_->Clear(this); }

  void Start() { worker_->Post(this, 0); }
  int received() const { return received_.load(); }
  int sent() const { return sent_.load(); }

  void OnMessage(rtc::Message*) override {
    std::string packet(100, 'm');
    packet[0] = static_cast<char>(0x80);
    packet[1] = 96;
    if (from_->SendPacket(packet.data(), packet.size(), rtc::PacketOptions(),
                          PF_SRTP_BYPASS) > 0)
      ++sent_;
    worker_->PostDelayed(5, this, 0);
  }

 private:
  void OnRead(TransportChannel*,
              const char* data,
              size_t len,
              const rtc::PacketTime&,
              int flags) {
    if (len == 100 && static_cast<uint8_t>(data[0]) == 0x80 &&
        flags == PF_SRTP_BYPASS)
      ++received_;
  }

  rtc::Thread* worker_;
  TransportChannel* from_;
  std::atomic<int> sent_{0};
  std::atomic<int> received_{0};
};

struct Side {
  std::unique_ptr<rtc::FakeNetworkManager> network_manager;
  std::unique_ptr<BasicPortAllocator> allocator;
  std::unique_ptr<rtc::SSLIdentity> identity;
  std::unique_ptr<LoopbackSession> session;
};

class SessionThreadsTest : public ::testing::Test {
 protected:
  SessionThreadsTest()
      : signaling_(&signaling_ss_), current_(&signaling_),
        worker_(&worker_ss_) {
    worker_.Start();
    worker_.Invoke<void>(
        [this] { factory_.reset(new rtc::BasicPacketSocketFactory(&worker_)); });
    SetUpSide(&caller_, "127.0.0.1", true);
    SetUpSide(&callee_, "127.0.0.1", false);
    LoopbackSession::Wire(caller_.session.get(), callee_.session.get());
  }
  ~SessionThreadsTest() override {
    // The pumps and their slots belong to the worker.
    worker_.Invoke<void>([this] { pumps_.clear(); });
    for (Side* s : {&caller_, &callee_})
      s->session.reset();
    worker_.Invoke<void>([this] {
      for (Side* s : {&caller_, &callee_}) {
        s->allocator.reset();
        s->network_manager.reset();
      }
      factory_.reset();
    });
    worker_.Stop();
  }

  // The allocator and its networks belong to the worker thread.
  void SetUpSide(Side* s, const char* ip, bool initiator) {
    worker_.Invoke<void>([&] {
      s->network_manager.reset(new rtc::FakeNetworkManager());
      s->network_manager->AddInterface(rtc::SocketAddress(ip, 0), "lo");
      s->allocator.reset(new BasicPortAllocator(
          s->network_manager.get(), factory_.get(), ServerAddresses()));
      s->allocator->set_flags(PORTALLOCATOR_DISABLE_RELAY |
                              PORTALLOCATOR_DISABLE_TCP |
                              PORTALLOCATOR_DISABLE_STUN |
                              PORTALLOCATOR_ENABLE_SHARED_UFRAG);
    });
    s->session.reset(new LoopbackSession(&signaling_, &worker_,
                                         s->allocator.get(), initiator));
    s->identity.reset(rtc::SSLIdentity::Generate(initiator ? "a" : "b"));
    ASSERT_TRUE(s->session->SetIdentity(s->identity.get()));
    for (const char* name : {"audio", "video"}) {
      TransportChannel* ch = s->session->CreateChannel(name, 1);
      worker_.Invoke<void>([ch] { ch->SetSrtpCiphers({kSrtpProfile}); });
    }
  }

  SessionDescription* Describe(Side* s,
                               ConnectionRole role,
                               const std::string& ufrag) {
    SessionDescription* desc = new SessionDescription();
    std::unique_ptr<rtc::SSLFingerprint> fp(
        rtc::SSLFingerprint::Create("sha-256", s->identity.get()));
    ContentGroup bundle("BUNDLE");
    for (const char* name : {"audio", "video"}) {
      desc->AddTransportInfo(TransportInfo(
          name, TransportDescription(NS_JINGLE_ICE_UDP, {}, ufrag,
                                     ufrag + "-password-password",
                                     ICE_MODE_FULL, role, fp.get(),
                                     Candidates())));
      bundle.AddContentName(name);
    }
    desc->AddGroup(bundle);
    return desc;
  }

  // An offer from the caller with |caller_ufrag| and the callee's answer.
  void Negotiate(const std::string& caller_ufrag,
                 const std::string& callee_ufrag) {
    std::string error;
    LoopbackSession* a = caller_.session.get();
    LoopbackSession* b = callee_.session.get();
    a->set_local_description(Describe(&caller_, SETUP_ACTPASS, caller_ufrag));
    ASSERT_TRUE(a->PushdownTransportDescription(SOURCE_LOCAL, ACTION_OFFER,
                                                &error)) << error;
    b->set_remote_description(Describe(&caller_, SETUP_ACTPASS, caller_ufrag));
    ASSERT_TRUE(b->PushdownTransportDescription(SOURCE_REMOTE, ACTION_OFFER,
                                                &error)) << error;
    b->set_local_description(Describe(&callee_, SETUP_ACTIVE, callee_ufrag));
    ASSERT_TRUE(b->PushdownTransportDescription(SOURCE_LOCAL, ACTION_ANSWER,
                                                &error)) << error;
    ASSERT_TRUE(b->MaybeEnableMuxingSupport());
    a->set_remote_description(Describe(&callee_, SETUP_ACTIVE, callee_ufrag));
    ASSERT_TRUE(a->PushdownTransportDescription(SOURCE_REMOTE, ACTION_ANSWER,
                                                &error)) << error;
    ASSERT_TRUE(a->MaybeEnableMuxingSupport());
  }

  // Runs the signalling thread's messages until |done| holds.
  bool RunUntil(const std::function<bool()>& done) {
    const uint32_t start = rtc::Time();
    while (!done()) {
      if (static_cast<int>(rtc::Time() - start) > kTimeoutMs)
        return false;
      signaling_.ProcessMessages(5);
    }
    return true;
  }

  // A worker-thread value read from the test thread.
  template <class T>
  T OnWorker(const std::function<T()>& f) {
    return worker_.Invoke<T>(f);
  }

  bool Writable(TransportChannel* ch) {
    return OnWorker<bool>([ch] { return ch->writable(); });
  }

  // Both pumps deliver |n| more packets.
  bool MoreTraffic(int n) {
    std::vector<int> targets;
    for (auto& p : pumps_)
      targets.push_back(p->received() + n);
    return RunUntil([&] {
      for (size_t i = 0; i < pumps_.size(); ++i) {
        if (pumps_[i]->received() < targets[i])
          return false;
      }
      return true;
    });
  }

  std::vector<uint8_t> Keys(TransportChannel* ch) {
    return OnWorker<std::vector<uint8_t>>([ch] {
      std::vector<uint8_t> key(60);
      if (!ch->ExportKeyingMaterial("EXTRACTOR-dtls_srtp", nullptr, 0, false,
                                    key.data(), key.size()))
        key.clear();
      return key;
    });
  }

  rtc::PhysicalSocketServer signaling_ss_;
  rtc::Thread signaling_;
  rtc::ScopedCurrentThread current_;
  rtc::PhysicalSocketServer worker_ss_;
  rtc::Thread worker_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> factory_;
  Side caller_;
  Side callee_;
  std::vector<std::unique_ptr<Pump>> pumps_;
};

TEST_F(SessionThreadsTest, TrafficSurvivesANetworkChangeAndAnIceRestart) {
  ASSERT_NO_FATAL_FAILURE(Negotiate("callr", "calle"));
  LoopbackSession* a = caller_.session.get();
  LoopbackSession* b = callee_.session.get();
  a->SetState(BaseSession::STATE_RECEIVEDACCEPT);
  b->SetState(BaseSession::STATE_SENTACCEPT);
  TransportChannel* audio_a = a->GetChannel("audio", 1);
  TransportChannel* video_b = b->GetChannel("video", 1);
  ASSERT_TRUE(RunUntil([&] { return Writable(audio_a) && Writable(video_b); }));
  const std::vector<uint8_t> keys = Keys(audio_a);
  ASSERT_EQ(60u, keys.size());
  EXPECT_EQ(keys, Keys(video_b));

  // SRTP both ways on the worker from now on.
  pumps_.emplace_back(new Pump(&worker_, audio_a, video_b));
  pumps_.emplace_back(new Pump(&worker_, video_b, audio_a));
  for (auto& p : pumps_)
    p->Start();
  ASSERT_TRUE(MoreTraffic(20));

  // A network change: the caller gains an address, gathers on it, and the
  // session drops every content's connections; the pair comes back.
  worker_.Invoke<void>([this] {
    caller_.network_manager->AddInterface(
        rtc::SocketAddress("127.0.0.2", 0), "lo2");
  });
  EXPECT_TRUE(a->DisConnectChannels());
  ASSERT_TRUE(MoreTraffic(20));
  EXPECT_TRUE(Writable(audio_a));

  // An ICE restart from the caller during the traffic: new credentials on
  // both sides, a new allocator session of generation 1, the same DTLS.
  Transport* transport_a = a->GetTransport("audio");
  P2PTransportChannel* ice_a = OnWorker<P2PTransportChannel*>([transport_a] {
    return static_cast<P2PTransportChannel*>(
        static_cast<DtlsTransportChannelWrapper*>(transport_a->GetChannel(1))
            ->channel());
  });
  ASSERT_NO_FATAL_FAILURE(Negotiate("callr2", "calle2"));
  ASSERT_TRUE(MoreTraffic(40));
  // The new allocator session's ports met the callee's new candidates.
  // The old pair keeps the media: while the channel is writable only the
  // best connection and triggered checks are pinged.
  ASSERT_TRUE(RunUntil([&] {
    return OnWorker<bool>([ice_a] {
      if (ice_a->allocator_sessions().size() != 2)
        return false;
      for (const Connection* conn : ice_a->connections()) {
        if (conn->LocalCandidate().generation() == 1 &&
            conn->remote_candidate().generation() == 1)
          return true;
      }
      return false;
    });
  }));
  ASSERT_TRUE(MoreTraffic(20));
  EXPECT_EQ(keys, Keys(audio_a));
  EXPECT_TRUE(a->candidate_errors().empty());
  EXPECT_TRUE(b->candidate_errors().empty());
}

}  // namespace
}  // namespace cricket
