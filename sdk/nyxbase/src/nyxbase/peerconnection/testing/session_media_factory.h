#pragma once

// The seam through which a stream session under test gets a
// FakePeerConnection: a media factory (real streams and tracks over
// recording sources, as RecordingMediaFactory) whose CreatePeerConnection
// hands out a new FakePeerConnection observed by the caller, and records
// the configuration and constraints it was given. Install it with
// FakeFactoryScope::set_factory; the test owns it.
//
//   SessionMediaFactory media;
//   scope.set_factory(&media);
//   media.set_on_create([](FakePeerConnection* pc) {
//     pc->SetDefault(FakePeerConnection::kSetRemote, StepOutcome::Silent());
//   });
//   session->reconnect(&sink, false);
//   EXPECT_EQ(1u, media.connections().size());

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/recording_media_factory.h"
#include "talk/app/webrtc/peerconnectioninterface.h"

namespace rtcimp {
namespace testing {

class SessionMediaFactory : public RecordingMediaFactory {
 public:
  struct ConnectionCall {
    webrtc::PeerConnectionInterface::RTCConfiguration config;
    webrtc::MediaConstraintsInterface::Constraints mandatory;
    webrtc::MediaConstraintsInterface::Constraints optional;
    bool had_constraints = false;
    webrtc::PeerConnectionObserver* observer = nullptr;
  };

  // While set, CreatePeerConnection answers null (after recording).
  void set_fail(bool fail) {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    fail_ = fail;
  }
  // Runs on each new connection before it is handed out.
  void set_on_create(std::function<void(FakePeerConnection*)> f) {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    on_create_ = std::move(f);
  }

  std::vector<ConnectionCall> calls() {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    return calls_;
  }
  std::vector<rtc::scoped_refptr<FakePeerConnection>> connections() {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    return connections_;
  }
  // The newest connection, or null.
  rtc::scoped_refptr<FakePeerConnection> last() {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    return connections_.empty() ? nullptr : connections_.back();
  }

  rtc::scoped_refptr<webrtc::PeerConnectionInterface> CreatePeerConnection(
      const webrtc::PeerConnectionInterface::RTCConfiguration& config,
      const webrtc::MediaConstraintsInterface* constraints,
      webrtc::PortAllocatorFactoryInterface*,
      webrtc::DtlsIdentityServiceInterface*,
      webrtc::PeerConnectionObserver* observer) override {
    ConnectionCall call;
    call.config = config;
    call.observer = observer;
    if (constraints) {
      call.had_constraints = true;
      call.mandatory = constraints->GetMandatory();
      call.optional = constraints->GetOptional();
    }
    std::function<void(FakePeerConnection*)> on_create;
    {
      std::lock_guard<std::mutex> lock(connections_mutex_);
      calls_.push_back(call);
      if (fail_)
        return nullptr;
      on_create = on_create_;
    }
    rtc::scoped_refptr<FakePeerConnection> pc =
        FakePeerConnection::Create(observer);
    if (on_create)
      on_create(pc.get());
    std::lock_guard<std::mutex> lock(connections_mutex_);
    connections_.push_back(pc);
    return pc;
  }

  // Drops the connections it keeps and what it recorded.
  void Clear() {
    {
      std::lock_guard<std::mutex> lock(connections_mutex_);
      connections_.clear();
      calls_.clear();
    }
    RecordingMediaFactory::Clear();
  }

 private:
  std::mutex connections_mutex_;
  bool fail_ = false;
  std::function<void(FakePeerConnection*)> on_create_;
  std::vector<ConnectionCall> calls_;
  std::vector<rtc::scoped_refptr<FakePeerConnection>> connections_;
};

}  // namespace testing
}  // namespace rtcimp
