#pragma once

// A peer connection that only answers statistics requests, when the test
// says so: it keeps each request's observer until Answer hands it a report
// list. Everything else does nothing.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/base/refcount.h"

namespace rtcimp {
namespace testing {

class StatsPeerConnection : public webrtc::PeerConnectionInterface {
 public:
  static rtc::scoped_refptr<StatsPeerConnection> Create() {
    return new rtc::RefCountedObject<StatsPeerConnection>();
  }

  int requests() const { return requests_; }
  size_t pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return observers_.size();
  }
  // Answers every request made so far with |reports|.
  void Answer(const webrtc::StatsReports& reports) {
    std::vector<rtc::scoped_refptr<webrtc::StatsObserver>> observers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      observers.swap(observers_);
    }
    for (const auto& o : observers)
      o->OnComplete(reports);
  }

  bool GetStats(webrtc::StatsObserver* observer,
                webrtc::MediaStreamTrackInterface*,
                StatsOutputLevel) override {
    ++requests_;
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.push_back(observer);
    return true;
  }

  rtc::scoped_refptr<webrtc::StreamCollectionInterface> GetLocalStreams()
      override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> GetRemoteStreams()
      override {
    return nullptr;
  }
  bool AddLocalStream(webrtc::MediaStreamInterface*) override { return false; }
  void RemoveLocalStream(webrtc::MediaStreamInterface*) override {}
  rtc::scoped_refptr<webrtc::DtmfSenderInterface> CreateDtmfSender(
      webrtc::AudioTrackInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::DataChannelInterface> CreateDataChannel(
      const std::string&,
      const webrtc::DataChannelInit*) override {
    return nullptr;
  }
  const webrtc::SessionDescriptionInterface* local_description()
      const override {
    return nullptr;
  }
  const webrtc::SessionDescriptionInterface* remote_description()
      const override {
    return nullptr;
  }
  using webrtc::PeerConnectionInterface::CreateOffer;
  void CreateOffer(webrtc::CreateSessionDescriptionObserver*,
                   const webrtc::MediaConstraintsInterface*) override {}
  void CreateAnswer(webrtc::CreateSessionDescriptionObserver*,
                    const webrtc::MediaConstraintsInterface*) override {}
  void SetLocalDescription(webrtc::SetSessionDescriptionObserver*,
                           webrtc::SessionDescriptionInterface* desc) override {
    delete desc;
  }
  void SetRemoteDescription(
      webrtc::SetSessionDescriptionObserver*,
      webrtc::SessionDescriptionInterface* desc) override {
    delete desc;
  }
  bool UpdateIceServers(const webrtc::IceServers&,
                        const webrtc::MediaConstraintsInterface*) override {
    return false;
  }
  bool AddRemoteCandidate(const webrtc::IceCandidateInterface*) override {
    return false;
  }
  void DiscardHeldCandidates() override {}
  void RegisterMetricsObserver(webrtc::MetricsObserverInterface*) override {}
  SignalingState GetSignalingState() override { return kStable; }
  IceState GetIceState() override { return kIceNew; }
  IceConnectionState GetIceConnectionState() override {
    return kIceConnectionNew;
  }
  IceGatheringState GetIceGatheringState() override {
    return kIceGatheringNew;
  }
  void Close() override {}
  void DisConnectTransportChannels() override {}
  int EnableAudioLevelMonitor(bool) override { return 0; }
  bool RegisterVideoEncodedCallback(const std::string&,
                                    webrtc::EncodedFrameObserver*,
                                    bool) override {
    return false;
  }
  int StartRemoteAudioFrameCallback(const std::string&,
                                    webrtc::MixerParticipant*) override {
    return 0;
  }
  int StopRemoteAudioFrameCallback(const std::string&,
                                   webrtc::MixerParticipant*) override {
    return 0;
  }
  int StartLocalAudioFrameCallback(webrtc::MixerParticipant*) override {
    return 0;
  }
  int StopLocalAudioFrameCallback(webrtc::MixerParticipant*) override {
    return 0;
  }
  int SetVideoBitrateRange(const std::string&, int, int, bool) override {
    return 0;
  }
  bool SetVideoChannelFlags(bool, bool) override { return false; }

 protected:
  StatsPeerConnection() {}
  ~StatsPeerConnection() override {}

 private:
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::vector<rtc::scoped_refptr<webrtc::StatsObserver>> observers_;
};

}  // namespace testing
}  // namespace rtcimp
