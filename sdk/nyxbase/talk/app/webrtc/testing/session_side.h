#pragma once

// One side of a call at the session level, over the fake media engines:
// stream signalling, a channel manager, a port allocator over the given
// network manager and a WebRtcSession with an identity service that answers
// on the next turn of the signalling thread. Its ICE observer records
// states and candidates and trickles them to a peer when one is wired.
// Header-only.

#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/dtlsidentityservice.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/testing/fakecapturecontroller.h"
#include "talk/app/webrtc/testing/fakestreamsignalingobserver.h"
#include "talk/app/webrtc/webrtcsession.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace webrtc {
namespace testing {

// RSA key generation is slow: one identity per side for the whole program.
inline rtc::SSLIdentity* SharedTestIdentity(int index) {
  static rtc::SSLIdentity* identities[2] = {nullptr, nullptr};
  if (!identities[index])
    identities[index] = rtc::SSLIdentity::Generate("WebRTC");
  return identities[index];
}

// Answers a request with a copy of |identity| on the next turn of |thread|,
// as the real service answers from its worker.
class PostingIdentityService : public DtlsIdentityServiceInterface,
                               public rtc::MessageHandler {
 public:
  PostingIdentityService(rtc::Thread* thread, rtc::SSLIdentity* identity)
      : thread_(thread), identity_(identity) {}
  bool RequestIdentity(const std::string&,
                       const std::string&,
                       DtlsIdentityRequestObserver* observer) override {
    observer_ = observer;
    thread_->Post(this, 0);
    return true;
  }
  void OnMessage(rtc::Message*) override {
    if (observer_)
      observer_->OnSuccessWithIdentityObj(identity_->GetReference());
    observer_ = nullptr;
  }

 private:
  rtc::Thread* const thread_;
  rtc::SSLIdentity* const identity_;
  rtc::scoped_refptr<DtlsIdentityRequestObserver> observer_;
};

class DescriptionResult : public CreateSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override {
    description.reset(desc);
    done = true;
  }
  void OnFailure(const std::string& text) override {
    error = text;
    done = true;
  }
  bool done = false;
  std::unique_ptr<SessionDescriptionInterface> description;
  std::string error;
};

struct SessionSide;

class RecordingIceObserver : public IceObserver {
 public:
  void OnIceConnectionChange(int state) override {
    connection_states.push_back(state);
  }
  void OnIceGatheringChange(int state) override {
    gathering_states.push_back(state);
  }
  void OnIceCandidate(const IceCandidateInterface* candidate) override;
  void OnIceComplete() override { ++complete; }
  void OnIceConnectionReceivingChange(bool receiving) override {
    receiving_changes.push_back(receiving);
  }

  std::vector<int> connection_states;
  std::vector<int> gathering_states;
  std::vector<bool> receiving_changes;
  // Every local candidate as its trickle text with its m-line.
  std::vector<std::unique_ptr<JsepIceCandidate>> candidates;
  int complete = 0;
  // Trickled to at once when set.
  SessionSide* peer = nullptr;
  std::vector<bool> trickle_results;
  // What the peer refused: m-line id and trickle text.
  std::vector<std::string> refused;
};

struct SessionSide {
  // |network| is owned. |data_type| -1: the channel manager's own data
  // engines (RTP and real SCTP); else a fake data engine of that type.
  SessionSide(rtc::Thread* thread,
              rtc::Thread* worker,
              rtc::PacketSocketFactory* socket_factory,
              rtc::NetworkManager* network,
              int data_type = cricket::DCT_SCTP)
      : signaling(thread, &stream_observer, &capture),
        engine(new cricket::FakeMediaEngine()),
        data_engine(data_type < 0 ? nullptr : new cricket::FakeDataEngine(
            static_cast<cricket::DataChannelType>(data_type),
            data_type == cricket::DCT_SCTP
                ? cricket::DataCodec(108, "google-sctp-data", 0)
                : cricket::DataCodec(101, "google-data", 0))),
        manager(data_type < 0
                    ? new cricket::ChannelManager(
                          engine, new cricket::StubDeviceManager(), worker)
                    : new cricket::ChannelManager(
                          engine, data_engine,
                          new cricket::StubDeviceManager(), worker)),
        thread(thread),
        worker(worker),
        network(network) {
    manager->Init();
    allocator.reset(new cricket::BasicPortAllocator(
        this->network.get(), socket_factory, cricket::ServerAddresses()));
    allocator->set_flags(cricket::PORTALLOCATOR_DISABLE_RELAY |
                         cricket::PORTALLOCATOR_DISABLE_TCP |
                         cricket::PORTALLOCATOR_DISABLE_STUN |
                         cricket::PORTALLOCATOR_ENABLE_SHARED_UFRAG);
    session.reset(new WebRtcSession(manager.get(), thread, worker,
                                    allocator.get(), &signaling));
    session->RegisterIceObserver(&ice);
  }
  // Single-threaded, over a fake network with one interface at |address|.
  SessionSide(rtc::Thread* thread,
              rtc::PacketSocketFactory* socket_factory,
              const rtc::SocketAddress& address,
              int data_type = cricket::DCT_SCTP)
      : SessionSide(thread, thread, socket_factory, FakeNetwork(address),
                    data_type) {}
  ~SessionSide() {
    session.reset();
    manager.reset();
  }

  static rtc::NetworkManager* FakeNetwork(const rtc::SocketAddress& address) {
    rtc::FakeNetworkManager* network = new rtc::FakeNetworkManager();
    network->AddInterface(address);
    return network;
  }

  // |identity| -1: no identity service.
  void Initialize(const MediaConstraintsInterface* constraints = nullptr,
                  int identity = 0,
                  const WebRtcSessionFactoryOptions& options =
                      WebRtcSessionFactoryOptions(),
                  const WebRtcSessionConfiguration& config =
                      WebRtcSessionConfiguration()) {
    session->Initialize(
        options, constraints,
        identity < 0 ? nullptr
                     : new PostingIdentityService(
                           thread, SharedTestIdentity(identity)),
        config);
  }

  FakeStreamSignalingObserver stream_observer;
  FakeCaptureController capture;
  MediaStreamSignaling signaling;
  cricket::FakeMediaEngine* engine;      // owned by the manager
  cricket::FakeDataEngine* data_engine;  // owned by the manager; may be null
  std::unique_ptr<cricket::ChannelManager> manager;
  rtc::Thread* thread;
  rtc::Thread* worker;
  std::unique_ptr<rtc::NetworkManager> network;
  std::unique_ptr<cricket::BasicPortAllocator> allocator;
  RecordingIceObserver ice;
  std::unique_ptr<WebRtcSession> session;
};

inline void RecordingIceObserver::OnIceCandidate(
    const IceCandidateInterface* candidate) {
  candidates.emplace_back(new JsepIceCandidate(candidate->sdp_mid(),
                                               candidate->sdp_mline_index(),
                                               candidate->candidate()));
  if (peer) {
    std::string text;
    candidate->ToString(&text);
    std::unique_ptr<IceCandidateInterface> copy(CreateIceCandidate(
        candidate->sdp_mid(), candidate->sdp_mline_index(), text));
    const bool accepted =
        copy && peer->session->ProcessIceMessage(copy.get());
    trickle_results.push_back(accepted);
    if (!accepted)
      refused.push_back(candidate->sdp_mid() + " " + text);
  }
}

// The description as the peer reads it: through its SDP text.
inline SessionDescriptionInterface* ThroughText(
    const SessionDescriptionInterface* desc) {
  std::string sdp;
  if (!desc || !desc->ToString(&sdp))
    return nullptr;
  return CreateSessionDescription(desc->type(), sdp);
}

}  // namespace testing
}  // namespace webrtc
