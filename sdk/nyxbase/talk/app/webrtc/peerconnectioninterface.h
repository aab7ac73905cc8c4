#pragma once

// What the application holds of the media stack: the peer-connection
// factory and the peer connections it makes, with their observers. Every
// object handed out here lives on the factory's signalling thread and is
// reached through a proxy that runs each call there.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/datachannelinterface.h"
#include "talk/app/webrtc/dtmfsenderinterface.h"
#include "talk/app/webrtc/iceservers.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/mediastreamsignaling.h"
#include "talk/app/webrtc/metricsobserverinterface.h"
#include "talk/app/webrtc/statstypes.h"
#include "webrtc/base/platform_file.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace cricket {
class DeviceManagerInterface;
class PortAllocator;
class VideoCapturer;
struct AudioInfo;
}  // namespace cricket

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {

class AudioDeviceModule;
class DtlsIdentityServiceInterface;
class EncodedFrameObserver;
class MixerParticipant;
class PortAllocatorFactoryInterface;

typedef MediaStreamList StreamCollectionInterface;

// The reports of one statistics request. Each observer gets copies of its
// own, which stay valid after later collections.
typedef std::vector<std::shared_ptr<const StatsReport>> StatsReports;

class StatsObserver : public rtc::RefCountInterface {
 public:
  virtual void OnComplete(const StatsReports& reports) = 0;

 protected:
  ~StatsObserver() override {}
};

// The answer to SetLocalDescription and SetRemoteDescription, always later
// on the signalling thread.
class SetSessionDescriptionObserver : public rtc::RefCountInterface {
 public:
  virtual void OnSuccess() = 0;
  virtual void OnFailure(const std::string& error) = 0;

 protected:
  ~SetSessionDescriptionObserver() override {}
};

class PeerConnectionInterface : public rtc::RefCountInterface {
 public:
  enum SignalingState {
    kStable = 0,
    kHaveLocalOffer = 1,
    kHaveLocalPrAnswer = 2,
    kHaveRemoteOffer = 3,
    kHaveRemotePrAnswer = 4,
    kClosed = 5,
  };

  enum IceState {
    kIceNew = 0,
    kIceGathering = 1,
    kIceWaiting = 2,
    kIceChecking = 3,
    kIceConnected = 4,
    kIceCompleted = 5,
    kIceFailed = 6,
    kIceClosed = 7,
  };

  enum IceGatheringState {
    kIceGatheringNew = 0,
    kIceGatheringGathering = 1,
    kIceGatheringComplete = 2,
  };

  enum IceConnectionState {
    kIceConnectionNew = 0,
    kIceConnectionChecking = 1,
    kIceConnectionConnected = 2,
    kIceConnectionCompleted = 3,
    kIceConnectionFailed = 4,
    kIceConnectionDisconnected = 5,
    kIceConnectionClosed = 6,
  };

  enum IceTransportsType { kNone = 0, kRelay = 1, kNoHost = 2, kAll = 3 };
  enum BundlePolicy {
    kBundlePolicyBalanced = 0,
    kBundlePolicyMaxBundle = 1,
    kBundlePolicyMaxCompat = 2,
  };
  enum RtcpMuxPolicy { kRtcpMuxPolicyNegotiate = 0, kRtcpMuxPolicyRequire = 1 };
  enum TcpCandidatePolicy {
    kTcpCandidatePolicyEnabled = 0,
    kTcpCandidatePolicyDisabled = 1,
  };

  // Copied whole whenever a call carries it to the signalling thread.
  struct RTCConfiguration {
    int32_t type = kAll;
    IceServers servers;
    int32_t bundle_policy = kBundlePolicyBalanced;
    int32_t rtcp_mux_policy = kRtcpMuxPolicyNegotiate;
    int32_t tcp_candidate_policy = kTcpCandidatePolicyEnabled;
    int32_t audio_jitter_buffer_max_packets = 50;
    bool audio_jitter_buffer_fast_accelerate = false;
  };

  enum StatsOutputLevel {
    kStatsOutputLevelStandard = 0,
    kStatsOutputLevelDebug = 1,
  };

  virtual rtc::scoped_refptr<StreamCollectionInterface> GetLocalStreams() = 0;
  virtual rtc::scoped_refptr<StreamCollectionInterface> GetRemoteStreams() = 0;
  virtual bool AddLocalStream(MediaStreamInterface* stream) = 0;
  virtual void RemoveLocalStream(MediaStreamInterface* stream) = 0;
  virtual rtc::scoped_refptr<DtmfSenderInterface> CreateDtmfSender(
      AudioTrackInterface* track) = 0;
  virtual bool GetStats(StatsObserver* observer,
                        MediaStreamTrackInterface* track,
                        StatsOutputLevel level) = 0;
  // |config| may be null.
  virtual rtc::scoped_refptr<DataChannelInterface> CreateDataChannel(
      const std::string& label,
      const DataChannelInit* config) = 0;
  virtual const SessionDescriptionInterface* local_description() const = 0;
  virtual const SessionDescriptionInterface* remote_description() const = 0;
  virtual void CreateOffer(CreateSessionDescriptionObserver* observer,
                           const OfferAnswerOptions& options) {
    (void)observer;
    (void)options;
  }
  // |constraints| may be null.
  virtual void CreateOffer(CreateSessionDescriptionObserver* observer,
                           const MediaConstraintsInterface* constraints) = 0;
  virtual void CreateAnswer(CreateSessionDescriptionObserver* observer,
                            const MediaConstraintsInterface* constraints) = 0;
  // Ownership of |desc| passes.
  virtual void SetLocalDescription(SetSessionDescriptionObserver* observer,
                                   SessionDescriptionInterface* desc) = 0;
  virtual void SetRemoteDescription(SetSessionDescriptionObserver* observer,
                                    SessionDescriptionInterface* desc) = 0;
  virtual bool UpdateIceServers(const IceServers& servers,
                                const MediaConstraintsInterface* constraints) = 0;
  virtual bool AddRemoteCandidate(const IceCandidateInterface* candidate) = 0;
  virtual void DiscardHeldCandidates() = 0;
  virtual void RegisterMetricsObserver(MetricsObserverInterface* observer) = 0;
  virtual SignalingState GetSignalingState() = 0;
  virtual IceState GetIceState() = 0;
  virtual IceConnectionState GetIceConnectionState() = 0;
  virtual IceGatheringState GetIceGatheringState() = 0;
  virtual void Close() = 0;

  // Media controls.
  virtual void DisConnectTransportChannels() = 0;
  virtual int EnableAudioLevelMonitor(bool enable) = 0;
  virtual bool RegisterVideoEncodedCallback(const std::string& track_id,
                                            EncodedFrameObserver* callback,
                                            bool continue_decoding) = 0;
  virtual int StartRemoteAudioFrameCallback(const std::string& track_id,
                                            MixerParticipant* participant) = 0;
  virtual int StopRemoteAudioFrameCallback(const std::string& track_id,
                                           MixerParticipant* participant) = 0;
  virtual int StartLocalAudioFrameCallback(MixerParticipant* participant) = 0;
  virtual int StopLocalAudioFrameCallback(MixerParticipant* participant) = 0;
  virtual int SetVideoBitrateRange(const std::string& track_id,
                                   int min_bitrate_kbps,
                                   int max_bitrate_kbps,
                                   bool apply) = 0;
  virtual bool SetVideoChannelFlags(bool first, bool second) = 0;

 protected:
  ~PeerConnectionInterface() override {}
};

// What happens on one peer connection, always on the signalling thread
// except the audio levels, which come from the media threads.
class PeerConnectionObserver {
 public:
  enum StateType { kSignalingState = 0, kIceState = 1 };

  virtual void OnSignalingStateChange(
      PeerConnectionInterface::SignalingState new_state) {
    (void)new_state;
  }
  virtual void OnAnyStateChange(StateType state_changed) { (void)state_changed; }
  virtual void OnAddStream(MediaStreamInterface* stream) = 0;
  virtual void OnRemoveStream(MediaStreamInterface* stream) = 0;
  virtual void OnRemoteDataChannel(DataChannelInterface* data_channel) = 0;
  virtual void OnRenegotiationNeeded() = 0;
  virtual void OnIceConnectionChange(
      PeerConnectionInterface::IceConnectionState new_state) {
    (void)new_state;
  }
  virtual void OnIceGatheringChange(
      PeerConnectionInterface::IceGatheringState new_state) {
    (void)new_state;
  }
  virtual void OnIceCandidate(const IceCandidateInterface* candidate) = 0;
  virtual void OnIceComplete() {}
  virtual void OnIceConnectionReceivingChange(bool receiving) {
    (void)receiving;
  }
  virtual void OnLevelNotice(int a, int b, const std::vector<int>& levels) {
    (void)a;
    (void)b;
    (void)levels;
  }
  virtual void OnAudioLevels(const cricket::AudioInfo& info) { (void)info; }

 protected:
  virtual ~PeerConnectionObserver() {}
};

class PeerConnectionFactoryInterface : public rtc::RefCountInterface {
 public:
  // Handed whole to the session of every new peer connection.
  struct Options {
    bool disable_encryption = false;
    bool disable_sctp_data_channels = false;
    // Adapter types left out of gathering; loopback (16) by default.
    int32_t network_ignore_mask = 16;
    // The highest DTLS version the transports offer (1: DTLS 1.2).
    int32_t ssl_max_version = 1;
  };

  virtual void SetOptions(const Options& options) = 0;
  // |allocator_factory| and |dtls_identity_service| may be null.
  virtual rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const PeerConnectionInterface::RTCConfiguration& configuration,
      const MediaConstraintsInterface* constraints,
      PortAllocatorFactoryInterface* allocator_factory,
      DtlsIdentityServiceInterface* dtls_identity_service,
      PeerConnectionObserver* observer) = 0;
  virtual rtc::scoped_refptr<MediaStreamInterface> CreateLocalMediaStream(
      const std::string& label) = 0;
  virtual rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const MediaConstraintsInterface* constraints) = 0;
  // Null when no source results; the source takes |capturer|.
  virtual rtc::scoped_refptr<VideoSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer,
      const MediaConstraintsInterface* constraints) = 0;
  virtual rtc::scoped_refptr<VideoTrackInterface> CreateVideoTrack(
      const std::string& id,
      VideoSourceInterface* source) = 0;
  virtual rtc::scoped_refptr<AudioTrackInterface> CreateAudioTrack(
      const std::string& id,
      AudioSourceInterface* source) = 0;
  virtual bool StartAecDump(rtc::PlatformFile file) = 0;
  // Neither takes a reference.
  virtual cricket::DeviceManagerInterface* device_manager() = 0;
  virtual AudioDeviceModule* audio_device_module() = 0;
  virtual bool GetCurrentAudioDevices(std::string* input_device,
                                      std::string* output_device) = 0;
  virtual bool SetCurrentAudioDevices(const std::string& input_device,
                                      const std::string& output_device) = 0;
  // Levels run 0..255; a setter refuses anything above.
  virtual bool GetOutputVolume(unsigned int* level) = 0;
  virtual bool SetOutputVolume(unsigned int level) = 0;
  virtual bool GetInputVolume(unsigned int* level) = 0;
  virtual bool SetInputVolume(unsigned int level) = 0;
  virtual bool StartMicTest() = 0;
  virtual bool StopMicTest() = 0;
  virtual bool PlayTestSound(const std::string& file_name,
                             int loop,
                             int file_format) = 0;
  virtual bool StopTestSound() = 0;
  virtual bool IsTestSoundPlaying() = 0;
  virtual int GetInputLevel() = 0;
  virtual int GetOutputLevel() = 0;

 protected:
  ~PeerConnectionFactoryInterface() override {}
};

}  // namespace webrtc

namespace cricket {
class WebRtcVideoEncoderFactory;
class WebRtcVideoDecoderFactory;
}  // namespace cricket

namespace webrtc {

// The factory proxy over |signaling_thread|, or null when the media engine
// or the port allocator factory cannot be made. Every pointer may be null:
// the factory then makes the platform's audio device module (on the worker
// thread) and the stub device manager, and uses only the built-in codecs.
// The device manager and the codec factories are taken; the module gets a
// reference.
rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    AudioDeviceModule* default_adm,
    cricket::WebRtcVideoEncoderFactory* encoder_factory,
    cricket::WebRtcVideoDecoderFactory* decoder_factory,
    cricket::DeviceManagerInterface* device_manager);

}  // namespace webrtc
