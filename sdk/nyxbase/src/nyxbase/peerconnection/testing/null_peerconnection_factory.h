#pragma once

// A peer-connection factory that answers "no" to everything: no media
// objects, no devices, no sound. Test factories derive from it and answer
// only the calls their tests are about. Reference counting is left to the
// derived class (rtc::RefCountedObject, or counting nothing for a factory
// the test owns).

#include <string>

#include "talk/app/webrtc/peerconnectioninterface.h"

namespace rtcimp {
namespace testing {

class NullPeerConnectionFactory : public webrtc::PeerConnectionFactoryInterface {
 public:
  void SetOptions(const Options&) override {}
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> CreatePeerConnection(
      const webrtc::PeerConnectionInterface::RTCConfiguration&,
      const webrtc::MediaConstraintsInterface*,
      webrtc::PortAllocatorFactoryInterface*,
      webrtc::DtlsIdentityServiceInterface*,
      webrtc::PeerConnectionObserver*) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateLocalMediaStream(
      const std::string&) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::AudioSourceInterface> CreateAudioSource(
      const webrtc::MediaConstraintsInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::VideoSourceInterface> CreateVideoSource(
      cricket::VideoCapturer*,
      const webrtc::MediaConstraintsInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string&,
      webrtc::VideoSourceInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::AudioTrackInterface> CreateAudioTrack(
      const std::string&,
      webrtc::AudioSourceInterface*) override {
    return nullptr;
  }
  bool StartAecDump(rtc::PlatformFile) override { return false; }
  cricket::DeviceManagerInterface* device_manager() override {
    return nullptr;
  }
  webrtc::AudioDeviceModule* audio_device_module() override { return nullptr; }
  bool GetCurrentAudioDevices(std::string*, std::string*) override {
    return false;
  }
  bool SetCurrentAudioDevices(const std::string&,
                              const std::string&) override {
    return false;
  }
  bool GetOutputVolume(unsigned int*) override { return false; }
  bool SetOutputVolume(unsigned int) override { return false; }
  bool GetInputVolume(unsigned int*) override { return false; }
  bool SetInputVolume(unsigned int) override { return false; }
  bool StartMicTest() override { return false; }
  bool StopMicTest() override { return false; }
  bool PlayTestSound(const std::string&, int, int) override { return false; }
  bool StopTestSound() override { return false; }
  bool IsTestSoundPlaying() override { return false; }
  int GetInputLevel() override { return 0; }
  int GetOutputLevel() override { return 0; }
};

}  // namespace testing
}  // namespace rtcimp
