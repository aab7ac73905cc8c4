#pragma once

// A peer-connection factory whose media calls build real in-process
// streams (and, when given, sources and tracks) and count the calls; the
// device and sound calls answer "no". For tests of the stream-control
// classes that need no engines.
//
//   rtc::scoped_refptr<FakeMediaFactory> factory(
//       new rtc::RefCountedObject<FakeMediaFactory>());
//   ... StreamManager over factory.get() ...
//   EXPECT_EQ(1, factory->streams_created);

#include <string>

#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/base/refcount.h"

namespace rtcimp {
namespace testing {

class FakeMediaFactory : public webrtc::PeerConnectionFactoryInterface {
 public:
  int streams_created = 0;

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
      const std::string& label) override {
    ++streams_created;
    return webrtc::MediaStream::Create(label);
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
