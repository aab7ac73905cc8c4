/*
 * Builds an audio device module whose platform device sits inside an AudioDeviceGenericExt, and
 * hands the application's PCM or encoded audio to that wrapper. Create checks the platform, picks
 * and wraps a device, then attaches the audio buffer, and gives up at the first step that returns
 * -1. CreateForTesting wraps a device handed to it instead of picking one.
 */
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"

#include "webrtc/base/logging.h"
#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/modules/audio_device/audio_device_generic_ext.h"

namespace webrtc {

AudioDeviceModule* AudioDeviceModuleImplExt::Create(int32_t id) {
  AudioDeviceModuleImplExt* module = new AudioDeviceModuleImplExt(id);
  // The || chain stops at the first -1, so the buffer is attached only after set_device has given
  // the module its wrapper.
  if (module->CheckPlatform() == -1 ||
      module->CreatePlatformSpecificObjects() == -1 ||
      module->AttachAudioBuffer() == -1) {
    delete module;
    return nullptr;
  }
  WebRtcSpl_Init();
  return module;
}

AudioDeviceModule* AudioDeviceModuleImplExt::CreateForTesting(
    int32_t id,
    AudioDeviceGeneric* platform_device,
    Clock* clock) {
  AudioDeviceModuleImplExt* module = new AudioDeviceModuleImplExt(id);
  module->CheckPlatform();
  module->set_device(new AudioDeviceGenericExt(platform_device, clock));
  module->AttachAudioBuffer();
  return module;
}

AudioDeviceModuleImplExt::AudioDeviceModuleImplExt(int32_t id)
    : AudioDeviceModuleImpl(id, kPlatformDefaultAudio) {}

AudioDeviceModuleImplExt::~AudioDeviceModuleImplExt() {}

int32_t AudioDeviceModuleImplExt::CreatePlatformSpecificObjects() {
  AudioLayer layer = kPlatformDefaultAudio;
  AudioDeviceGeneric* platform = CreateDeviceForLayer(id(), &layer);
  if (!platform) {
    LOG(LS_ERROR) << this << ": " << RTC_FUNC << ": "
                  << "unable to create the platform specific audio device "
                     "implementation";
    return -1;
  }
  set_device(new AudioDeviceGenericExt(platform));
  return 0;
}

int32_t AudioDeviceModuleImplExt::InputExternalAudio(int32_t sample_rate,
                                                     int32_t channels,
                                                     const uint8_t* data,
                                                     uint32_t size_in_bytes) {
  // Without a device the audio is dropped and the caller still gets 0, not an error.
  if (!device())
    return 0;
  return device()->InputExternalAudio(sample_rate, channels, data,
                                      size_in_bytes);
}

int32_t AudioDeviceModuleImplExt::InputExternalEncodedAudio(
    uint32_t timestamp,
    int32_t payload_type,
    int32_t sample_rate,
    int32_t samples_per_channel,
    int32_t channels,
    const uint8_t* data,
    uint32_t length) {
  if (!device())
    return 0;
  return device()->InputExternalEncodedAudio(timestamp, payload_type,
                                             sample_rate, samples_per_channel,
                                             channels, data, length);
}

AudioDeviceGenericExt* AudioDeviceModuleImplExt::ExtDeviceForTesting() {
  // The cast holds because both creation paths pass an AudioDeviceGenericExt to set_device; before
  // that it yields null.
  return static_cast<AudioDeviceGenericExt*>(device());
}

}  // namespace webrtc
