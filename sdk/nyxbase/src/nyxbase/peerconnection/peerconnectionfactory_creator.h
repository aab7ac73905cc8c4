#pragma once

// How the base layer makes the process-wide peer-connection factory. The
// base layer holds the factory through this handle and reaches the device
// manager and the audio device module it was created with; the media stack
// installs the creator that builds the real factory, tests install fakes.

#include <memory>


namespace rtc {
class Thread;
}  // namespace rtc

namespace cricket {
class DeviceManagerInterface;
class WebRtcVideoDecoderFactory;
class WebRtcVideoEncoderFactory;
}  // namespace cricket

namespace webrtc {
class AudioDeviceModule;
class PeerConnectionFactoryInterface;
}  // namespace webrtc

namespace rtcimp {

// Holds one counted reference to a factory; deleting the handle drops it.
class BaseFactoryHandle {
 public:
  virtual ~BaseFactoryHandle() {}
  virtual webrtc::PeerConnectionFactoryInterface* factory() const = 0;
  // The device manager given at creation and the factory's own audio device
  // module.
  virtual cricket::DeviceManagerInterface* device_manager() const = 0;
  virtual webrtc::AudioDeviceModule* audio_device_module() const = 0;
};

struct PeerConnectionFactoryArgs {
  rtc::Thread* worker_thread = nullptr;
  rtc::Thread* signaling_thread = nullptr;
  // Null: the factory makes its own.
  webrtc::AudioDeviceModule* audio_device_module = nullptr;
  cricket::WebRtcVideoEncoderFactory* encoder_factory = nullptr;
  cricket::WebRtcVideoDecoderFactory* decoder_factory = nullptr;
  // The creator takes it, whether or not creation succeeds.
  cricket::DeviceManagerInterface* device_manager = nullptr;
};

// Null when the factory cannot be created.
typedef std::unique_ptr<BaseFactoryHandle> (*PeerConnectionFactoryCreator)(
    const PeerConnectionFactoryArgs& args);

// The media stack's own factory (webrtc::CreatePeerConnectionFactory): the
// creator installed when the library loads.
std::unique_ptr<BaseFactoryHandle> CreateMediaStackFactory(
    const PeerConnectionFactoryArgs& args);

// Installs |creator| (null: none, every creation fails) and returns the one
// it replaces.
PeerConnectionFactoryCreator SetPeerConnectionFactoryCreator(
    PeerConnectionFactoryCreator creator);

}  // namespace rtcimp
