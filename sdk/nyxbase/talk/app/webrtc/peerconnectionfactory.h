#pragma once

// The root of the media stack: owns the channel manager (and through it
// the media engine and the device manager), the port allocator factory and
// the DTLS identity store its peer connections share, and makes peer
// connections, local streams, sources and tracks, each behind a proxy on
// the signalling thread.

#include <memory>
#include <string>

#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace cricket {
class ChannelManager;
class MediaEngineInterface;
}  // namespace cricket

namespace webrtc {

class CaptureControllerInterface;
class ChannelManagerCaptureController;
class DtlsIdentityStore;

class PeerConnectionFactory : public PeerConnectionFactoryInterface {
 public:
  void SetOptions(const Options& options) override { options_ = options; }
  rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const PeerConnectionInterface::RTCConfiguration& configuration,
      const MediaConstraintsInterface* constraints,
      PortAllocatorFactoryInterface* allocator_factory,
      DtlsIdentityServiceInterface* dtls_identity_service,
      PeerConnectionObserver* observer) override;
  rtc::scoped_refptr<MediaStreamInterface> CreateLocalMediaStream(
      const std::string& label) override;
  rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const MediaConstraintsInterface* constraints) override;
  rtc::scoped_refptr<VideoSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer,
      const MediaConstraintsInterface* constraints) override;
  rtc::scoped_refptr<VideoTrackInterface> CreateVideoTrack(
      const std::string& id,
      VideoSourceInterface* source) override;
  rtc::scoped_refptr<AudioTrackInterface> CreateAudioTrack(
      const std::string& id,
      AudioSourceInterface* source) override;
  bool StartAecDump(rtc::PlatformFile file) override;
  cricket::DeviceManagerInterface* device_manager() override {
    return device_manager_;
  }
  AudioDeviceModule* audio_device_module() override { return default_adm_; }
  bool GetCurrentAudioDevices(std::string* input_device,
                              std::string* output_device) override;
  bool SetCurrentAudioDevices(const std::string& input_device,
                              const std::string& output_device) override;
  bool GetOutputVolume(unsigned int* level) override;
  bool SetOutputVolume(unsigned int level) override;
  bool GetInputVolume(unsigned int* level) override;
  bool SetInputVolume(unsigned int level) override;
  bool StartMicTest() override;
  bool StopMicTest() override;
  bool PlayTestSound(const std::string& file_name,
                     int loop,
                     int file_format) override;
  bool StopTestSound() override;
  bool IsTestSoundPlaying() override;
  int GetInputLevel() override;
  int GetOutputLevel() override;

  virtual cricket::ChannelManager* channel_manager();
  virtual rtc::Thread* signaling_thread();
  virtual rtc::Thread* worker_thread();

  const Options& options() const { return options_; }
  CaptureControllerInterface* capture_controller();
  // The store shared by the peer connections made without one: made by
  // Initialize, which starts it on its spare identities.
  DtlsIdentityStore* dtls_identity_store() const {
    return dtls_identity_store_.get();
  }

  // On the signalling thread; false leaves a factory that is never used.
  bool Initialize();

 protected:
  friend rtc::scoped_refptr<PeerConnectionFactoryInterface>
  CreatePeerConnectionFactory(rtc::Thread*, rtc::Thread*, AudioDeviceModule*,
                              cricket::WebRtcVideoEncoderFactory*,
                              cricket::WebRtcVideoDecoderFactory*,
                              cricket::DeviceManagerInterface*);

  PeerConnectionFactory(rtc::Thread* worker_thread,
                        rtc::Thread* signaling_thread,
                        AudioDeviceModule* default_adm,
                        cricket::WebRtcVideoEncoderFactory* encoder_factory,
                        cricket::WebRtcVideoDecoderFactory* decoder_factory,
                        cricket::DeviceManagerInterface* device_manager);
  ~PeerConnectionFactory() override;

 private:
  bool CreateMediaEngine_w();
  // Makes the store and its thread, which start on the spares, once.
  void StartDtlsIdentityStore();

  bool owns_threads_ = false;
  bool wraps_current_thread_ = false;
  rtc::Thread* signaling_thread_;
  rtc::Thread* worker_thread_;
  Options options_;
  rtc::scoped_refptr<PortAllocatorFactoryInterface> allocator_factory_;
  AudioDeviceModule* default_adm_;
  std::unique_ptr<cricket::ChannelManager> channel_manager_;
  // Handed to the channel manager, which deletes it.
  cricket::DeviceManagerInterface* device_manager_;
  // Owned; the media engine only borrows them.
  std::unique_ptr<cricket::WebRtcVideoEncoderFactory> encoder_factory_;
  std::unique_ptr<cricket::WebRtcVideoDecoderFactory> decoder_factory_;
  std::unique_ptr<DtlsIdentityStore> dtls_identity_store_;
  // Where the store generates identities, made with it.
  std::unique_ptr<rtc::Thread> identity_thread_;
  // What video sources start and stop their capturers through.
  std::unique_ptr<ChannelManagerCaptureController> capture_controller_;
  // Made on the worker thread by Initialize, taken by the channel manager.
  cricket::MediaEngineInterface* media_engine_ = nullptr;
};

}  // namespace webrtc
