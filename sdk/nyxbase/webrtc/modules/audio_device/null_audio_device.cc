/*
 * Implements a device with no hardware behind it through constant answers. Init and Terminate
 * succeed, while the other status and count methods return -1. State queries return false, except
 * Initialized. Nothing is stored between calls, so no order of calls is needed and the answers do
 * not change. Reference outputs are left as the caller had them, so the return value must be
 * checked before they are read.
 */
#include "webrtc/modules/audio_device/null_audio_device.h"

#include <string.h>

namespace webrtc {

// Fails rather than naming a layer; audio_layer keeps whatever value it had.
int32_t NullAudioDevice::ActiveAudioLayer(AudioLayer& /*audio_layer*/) const {
  return -1;
}

int32_t NullAudioDevice::Init() {
  return 0;
}

int32_t NullAudioDevice::Terminate() {
  return 0;
}

// True even before Init and after Terminate, because no state is tracked.
bool NullAudioDevice::Initialized() const {
  return true;
}

// -1 signals failure, not an empty list, which would be 0. A loop counting up from 0 to this value
// with signed arithmetic does not run.
int16_t NullAudioDevice::PlayoutDevices() {
  return -1;
}

int16_t NullAudioDevice::RecordingDevices() {
  return -1;
}

// Does not touch the two buffers, so they may hold old text after the call.
// CurrentRecordingDeviceName differs in that it clears them.
int32_t NullAudioDevice::PlayoutDeviceName(uint16_t /*index*/,
                                           char* /*name*/,
                                           char* /*guid*/) {
  return -1;
}

int32_t NullAudioDevice::RecordingDeviceName(uint16_t /*index*/,
                                             char* /*name*/,
                                             char* /*guid*/) {
  return -1;
}

int32_t NullAudioDevice::SetPlayoutDevice(WindowsDeviceType /*device*/) {
  return -1;
}

int32_t NullAudioDevice::SetPlayoutDevice(uint16_t /*index*/) {
  return -1;
}

int32_t NullAudioDevice::SetRecordingDevice(WindowsDeviceType /*device*/) {
  return -1;
}

int32_t NullAudioDevice::SetRecordingDevice(uint16_t /*index*/) {
  return -1;
}

// Reports a failed query instead of success with available set to false, so a caller that ignores
// the status reads its own earlier value.
int32_t NullAudioDevice::PlayoutIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::InitPlayout() {
  return -1;
}

bool NullAudioDevice::PlayoutIsInitialized() const {
  return false;
}

int32_t NullAudioDevice::RecordingIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::InitRecording() {
  return -1;
}

bool NullAudioDevice::RecordingIsInitialized() const {
  return false;
}

int32_t NullAudioDevice::StartPlayout() {
  return -1;
}

// Fails even though nothing is playing. Teardown code that treats a failed stop as fatal would
// trip over this device; StopRecording behaves the same way.
int32_t NullAudioDevice::StopPlayout() {
  return -1;
}

bool NullAudioDevice::Playing() const {
  return false;
}

int32_t NullAudioDevice::StartRecording() {
  return -1;
}

int32_t NullAudioDevice::StopRecording() {
  return -1;
}

bool NullAudioDevice::Recording() const {
  return false;
}

int32_t NullAudioDevice::SetAGC(bool /*enable*/) {
  return -1;
}

// Stays false, in line with SetAGC refusing both true and false.
bool NullAudioDevice::AGC() const {
  return false;
}

int32_t NullAudioDevice::SetWaveOutVolume(uint16_t /*volume_left*/,
                                          uint16_t /*volume_right*/) {
  return -1;
}

int32_t NullAudioDevice::WaveOutVolume(uint16_t& /*volume_left*/,
                                       uint16_t& /*volume_right*/) const {
  return -1;
}

int32_t NullAudioDevice::InitSpeaker() {
  return -1;
}

bool NullAudioDevice::SpeakerIsInitialized() const {
  return false;
}

int32_t NullAudioDevice::InitMicrophone() {
  return -1;
}

bool NullAudioDevice::MicrophoneIsInitialized() const {
  return false;
}

int32_t NullAudioDevice::SpeakerVolumeIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::SetSpeakerVolume(uint32_t /*volume*/) {
  return -1;
}

int32_t NullAudioDevice::SpeakerVolume(uint32_t& /*volume*/) const {
  return -1;
}

// Leaves max_volume unset, and MinSpeakerVolume does likewise, so no range can be computed for
// scaling a volume.
int32_t NullAudioDevice::MaxSpeakerVolume(uint32_t& /*max_volume*/) const {
  return -1;
}

int32_t NullAudioDevice::MinSpeakerVolume(uint32_t& /*min_volume*/) const {
  return -1;
}

int32_t NullAudioDevice::SpeakerVolumeStepSize(uint16_t& /*step_size*/) const {
  return -1;
}

int32_t NullAudioDevice::MicrophoneVolumeIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::SetMicrophoneVolume(uint32_t /*volume*/) {
  return -1;
}

int32_t NullAudioDevice::MicrophoneVolume(uint32_t& /*volume*/) const {
  return -1;
}

int32_t NullAudioDevice::MaxMicrophoneVolume(uint32_t& /*max_volume*/) const {
  return -1;
}

int32_t NullAudioDevice::MinMicrophoneVolume(uint32_t& /*min_volume*/) const {
  return -1;
}

int32_t NullAudioDevice::MicrophoneVolumeStepSize(
    uint16_t& /*step_size*/) const {
  return -1;
}

int32_t NullAudioDevice::SpeakerMuteIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::SetSpeakerMute(bool /*enable*/) {
  return -1;
}

int32_t NullAudioDevice::SpeakerMute(bool& /*enabled*/) const {
  return -1;
}

int32_t NullAudioDevice::MicrophoneMuteIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::SetMicrophoneMute(bool /*enable*/) {
  return -1;
}

int32_t NullAudioDevice::MicrophoneMute(bool& /*enabled*/) const {
  return -1;
}

int32_t NullAudioDevice::MicrophoneBoostIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::SetMicrophoneBoost(bool /*enable*/) {
  return -1;
}

int32_t NullAudioDevice::MicrophoneBoost(bool& /*enabled*/) const {
  return -1;
}

// As with the other availability queries, the refusal is in the status and not in the bool.
int32_t NullAudioDevice::StereoPlayoutIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::SetStereoPlayout(bool /*enable*/) {
  return -1;
}

int32_t NullAudioDevice::StereoPlayout(bool& /*enabled*/) const {
  return -1;
}

int32_t NullAudioDevice::StereoRecordingIsAvailable(bool& /*available*/) {
  return -1;
}

int32_t NullAudioDevice::SetStereoRecording(bool /*enable*/) {
  return -1;
}

int32_t NullAudioDevice::StereoRecording(bool& /*enabled*/) const {
  return -1;
}

int32_t NullAudioDevice::SetPlayoutBuffer(const BufferType /*type*/,
                                          uint16_t /*size_ms*/) {
  return -1;
}

int32_t NullAudioDevice::PlayoutBuffer(BufferType& /*type*/,
                                       uint16_t& /*size_ms*/) const {
  return -1;
}

// No delay is written. A caller adding it to a total has to start from its own default, such as 0.
int32_t NullAudioDevice::PlayoutDelay(uint16_t& /*delay_ms*/) const {
  return -1;
}

int32_t NullAudioDevice::RecordingDelay(uint16_t& /*delay_ms*/) const {
  return -1;
}

int32_t NullAudioDevice::CpuLoad(uint16_t& /*load*/) const {
  return -1;
}

// The four warning and error queries are constantly false, so polling this device gives an
// observer nothing to report, even though starting it fails.
bool NullAudioDevice::PlayoutWarning() const {
  return false;
}

bool NullAudioDevice::PlayoutError() const {
  return false;
}

bool NullAudioDevice::RecordingWarning() const {
  return false;
}

bool NullAudioDevice::RecordingError() const {
  return false;
}

// The four clear methods are empty because there is no flag behind the queries to reset.
void NullAudioDevice::ClearPlayoutWarning() {}

void NullAudioDevice::ClearPlayoutError() {}

void NullAudioDevice::ClearRecordingWarning() {}

void NullAudioDevice::ClearRecordingError() {}

int32_t NullAudioDevice::CurrentRecordingDeviceName(
    char name[kAdmMaxDeviceNameSize],
    char guid[kAdmMaxGuidSize]) {
  // Both buffers are zeroed in full, so they read as empty strings despite the failure. The
  // constants are needed because sizeof on an array parameter gives the size of a pointer. A
  // shorter buffer would be overrun.
  memset(name, 0, kAdmMaxDeviceNameSize);
  memset(guid, 0, kAdmMaxGuidSize);
  return -1;
}

// The pointer is dropped, so this device neither delivers to the buffer nor draws from it.
void NullAudioDevice::AttachAudioBuffer(AudioDeviceBuffer* /*audio_buffer*/) {}

}  // namespace webrtc
