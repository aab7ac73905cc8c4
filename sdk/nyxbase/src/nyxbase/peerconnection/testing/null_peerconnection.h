/*
 * Stands in for a peer connection with fixed answers and keeps no state at all. Calls can
 * therefore come in any order, and none changes what a later one returns: a description that was
 * set is not readable afterwards, and closing leaves the states as they were. The observers handed
 * in are neither stored nor called, so a derived class must override whatever a test waits on.
 */
#pragma once

// A peer connection that does nothing and answers "no" (or stable, new,
// 0) to every question: test peer connections derive from it and answer
// only the calls their tests are about. A description handed to it is
// deleted at once, as its ownership passes. Reference counting is left to
// the derived class.

#include <string>

#include "talk/app/webrtc/peerconnectioninterface.h"

namespace rtcimp {
namespace testing {

class NullPeerConnection : public webrtc::PeerConnectionInterface {
 public:
  bool GetStats(webrtc::StatsObserver*,
                webrtc::MediaStreamTrackInterface*,
                StatsOutputLevel) override {
    return false;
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
  // Stays null even after SetLocalDescription, which deletes its argument instead of storing it. A
  // derived class that keeps descriptions has to override the setter and this getter together.
  const webrtc::SessionDescriptionInterface* local_description()
      const override {
    return nullptr;
  }
  const webrtc::SessionDescriptionInterface* remote_description()
      const override {
    return nullptr;
  }
  using webrtc::PeerConnectionInterface::CreateOffer;
  // The using-declaration above keeps the base's other CreateOffer overloads visible, since this
  // override would otherwise hide them by name. The observer hears neither success nor failure.
  void CreateOffer(webrtc::CreateSessionDescriptionObserver*,
                   const webrtc::MediaConstraintsInterface*) override {}
  void CreateAnswer(webrtc::CreateSessionDescriptionObserver*,
                    const webrtc::MediaConstraintsInterface*) override {}
  // The caller must not touch the description after this call. A null one is harmless, as deleting
  // null does nothing.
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
  // Unlike a description, the candidate is only lent: it is not deleted here and stays the
  // caller's to free.
  bool AddRemoteCandidate(const webrtc::IceCandidateInterface*) override {
    return false;
  }
  void DiscardHeldCandidates() override {}
  void RegisterMetricsObserver(webrtc::MetricsObserverInterface*) override {}
  // Still stable after Close(), so a derived class whose test checks for the closed state must
  // track it itself.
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
  // Protected, so outside code cannot delete through this type, and the object's end is left to
  // the derived class's counting.
  ~NullPeerConnection() override {}
};

}  // namespace testing
}  // namespace rtcimp
