#include "src/nyxbase/peerconnection/peerconnectionfactory_creator.h"

#include "talk/app/webrtc/peerconnectionfactory.h"
#include "talk/app/webrtc/peerconnectioninterface.h"

namespace rtcimp {

namespace {

// The media stack's factory. Its device manager and audio device module
// are read once here: the getters run under the base layer's lock, and a
// call through the factory's proxy would wait for the signalling thread.
class MediaStackFactoryHandle : public BaseFactoryHandle {
 public:
  explicit MediaStackFactoryHandle(
      const rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>&
          factory)
      : factory_(factory),
        device_manager_(factory->device_manager()),
        audio_device_module_(factory->audio_device_module()) {}

  webrtc::PeerConnectionFactoryInterface* factory() const override {
    return factory_.get();
  }
  cricket::DeviceManagerInterface* device_manager() const override {
    return device_manager_;
  }
  webrtc::AudioDeviceModule* audio_device_module() const override {
    return audio_device_module_;
  }

 private:
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
  cricket::DeviceManagerInterface* const device_manager_;
  webrtc::AudioDeviceModule* const audio_device_module_;
};

}  // namespace

std::unique_ptr<BaseFactoryHandle> CreateMediaStackFactory(
    const PeerConnectionFactoryArgs& args) {
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      webrtc::CreatePeerConnectionFactory(
          args.worker_thread, args.signaling_thread, args.audio_device_module,
          args.encoder_factory, args.decoder_factory, args.device_manager);
  if (!factory)
    return nullptr;
  return std::unique_ptr<BaseFactoryHandle>(
      new MediaStackFactoryHandle(factory));
}

}  // namespace rtcimp
