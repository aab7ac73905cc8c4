#include "webrtc/modules/audio_device/win/wave_mixer_manager.h"

#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

using nyx_os::MixerComponent;
using nyx_os::MixerControl;
using nyx_os::MixerControlType;
using nyx_os::MixerLine;

namespace {

bool Usable(const MixerLine& line) {
  return line.connections > 0 && line.active && !line.disconnected;
}

}  // namespace

WaveMixerManager::WaveMixerManager(int32_t /*id*/,
                                   nyx_os::WaveMixerSystem* system)
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      system_(system) {}

WaveMixerManager::~WaveMixerManager() {
  Close();
}

int32_t WaveMixerManager::EnumerateSpeakers() {
  for (Record& r : speakers_)
    r = Record();
  const int mixers = system()->MixerCount();
  if (mixers > kMaxMixers)
    return -1;
  bool found = false;
  for (int mixer = 0; mixer < mixers; ++mixer) {
    const int destinations = system()->DestinationCount(mixer);
    for (int d = 0; d < destinations; ++d) {
      MixerLine line;
      if (!system()->GetDestination(mixer, d, &line))
        continue;
      if (line.controls == 0 || !Usable(line) ||
          (line.component != MixerComponent::kSpeakers &&
           line.component != MixerComponent::kHeadphones))
        continue;
      Record& record = speakers_[mixer];
      record.line_id = line.id;
      record.line_valid = true;
      std::vector<MixerControl> controls;
      if (system()->GetLineControls(mixer, line.id, &controls)) {
        Record taken;
        TakeControls(controls, false, &taken);
        record.volume = taken.volume;
        record.mute = taken.mute;
      }
      found = true;
      break;  // one line per mixer
    }
  }
  return found ? 0 : -1;
}

void WaveMixerManager::TakeControls(const std::vector<MixerControl>& controls,
                                    bool boolean_boost,
                                    Record* record) {
  // The first control of each kind counts; the vector holds every control
  // of the line, however many it has.
  for (const MixerControl& c : controls) {
    Control* target = nullptr;
    switch (c.type) {
      case MixerControlType::kVolume:
        target = &record->volume;
        break;
      case MixerControlType::kMute:
        target = &record->mute;
        break;
      case MixerControlType::kOnOff:
      case MixerControlType::kLoudness:
        target = &record->boost;
        break;
      case MixerControlType::kBoolean:
        if (boolean_boost)
          target = &record->boost;
        break;
      default:
        break;
    }
    if (target && !target->valid) {
      target->valid = true;
      target->description = c;
    }
  }
}

void WaveMixerManager::ScanMicrophoneMixer(int mixer) {
  Record& record = microphones_[mixer];
  const int destinations = system()->DestinationCount(mixer);
  for (int d = 0; d < destinations; ++d) {
    MixerLine line;
    if (!system()->GetDestination(mixer, d, &line))
      continue;
    if (!Usable(line) || line.component != MixerComponent::kWaveIn)
      continue;
    record.line_id = line.id;
    record.line_valid = true;
    std::vector<MixerControl> controls;
    if (line.controls > 0 &&
        system()->GetLineControls(mixer, line.id, &controls)) {
      const bool one_multiplexer =
          controls.size() == 1 &&
          controls[0].type == MixerControlType::kMultiplexer;
      if (!one_multiplexer) {
        if (line.connections == 1) {
          Record taken;
          TakeControls(controls, true, &taken);
          record.volume = taken.volume;
          record.mute = taken.mute;
          record.boost = taken.boost;
        }
        return;
      }
      std::vector<uint32_t> values;
      if (!system()->GetMultiplexerValues(mixer, controls[0].id, &values))
        return;
      // Items are listed in the reverse order of the source lines.
      const int items = static_cast<int>(values.size());
      int source = 0;
      for (int i = 0; i < items; ++i) {
        if (values[i] != 0) {
          source = items - 1 - i;
          break;
        }
      }
      MixerLine source_line;
      std::vector<MixerControl> source_controls;
      if (system()->GetSource(mixer, d, source, &source_line) &&
          source_line.controls > 0 && source_line.active &&
          !source_line.disconnected &&
          system()->GetLineControls(mixer, source_line.id, &source_controls)) {
        Record taken;
        TakeControls(source_controls, false, &taken);
        record.volume = taken.volume;
        record.mute = taken.mute;
        record.boost = taken.boost;
        return;
      }
      continue;
    }
    // No readable controls on the destination: the microphone sources
    // carry them, the last one found winning.
    for (uint32_t s = 0; s < line.connections; ++s) {
      MixerLine source_line;
      if (!system()->GetSource(mixer, d, static_cast<int>(s), &source_line) ||
          source_line.component != MixerComponent::kMicrophone ||
          source_line.controls == 0)
        continue;
      std::vector<MixerControl> source_controls;
      if (!system()->GetLineControls(mixer, source_line.id, &source_controls))
        continue;
      Record taken;
      TakeControls(source_controls, false, &taken);
      if (taken.volume.valid)
        record.volume = taken.volume;
      if (taken.mute.valid)
        record.mute = taken.mute;
      if (taken.boost.valid)
        record.boost = taken.boost;
    }
    return;
  }
}

int32_t WaveMixerManager::EnumerateMicrophones() {
  for (Record& r : microphones_)
    r = Record();
  const int mixers = system()->MixerCount();
  if (mixers > kMaxMixers)
    return -1;
  bool found = false;
  for (int mixer = 0; mixer < mixers; ++mixer) {
    ScanMicrophoneMixer(mixer);
    found = found || microphones_[mixer].line_valid;
  }
  return found ? 0 : -1;
}

int32_t WaveMixerManager::Open(bool speaker, int device) {
  if (speaker ? speaker_mixer_ >= 0 : microphone_mixer_ >= 0)
    speaker ? CloseSpeaker() : CloseMicrophone();
  const int channels = speaker ? 2 : 1;
  int mixer = system()->MixerOfWaveDevice(speaker, device, channels);
  if (mixer < 0 && device == nyx_os::kWaveMapperCommunications)
    mixer = system()->MixerOfWaveDevice(speaker, nyx_os::kWaveMapperDefault,
                                       channels);
  if (mixer < 0)
    mixer = 0;
  if (mixer >= kMaxMixers)
    return -1;
  const Record& record = speaker ? speakers_[mixer] : microphones_[mixer];
  if (!record.line_valid || !system()->OpenMixer(mixer))
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  (speaker ? speaker_mixer_ : microphone_mixer_) = mixer;
  return 0;
}

int32_t WaveMixerManager::OpenSpeaker(
    AudioDeviceModule::WindowsDeviceType device) {
  return Open(true, device == AudioDeviceModule::kDefaultCommunicationDevice
                        ? nyx_os::kWaveMapperCommunications
                        : nyx_os::kWaveMapperDefault);
}

int32_t WaveMixerManager::OpenSpeaker(uint16_t index) {
  return Open(true, index);
}

int32_t WaveMixerManager::OpenMicrophone(
    AudioDeviceModule::WindowsDeviceType device) {
  return Open(false, device == AudioDeviceModule::kDefaultCommunicationDevice
                         ? nyx_os::kWaveMapperCommunications
                         : nyx_os::kWaveMapperDefault);
}

int32_t WaveMixerManager::OpenMicrophone(uint16_t index) {
  return Open(false, index);
}

int32_t WaveMixerManager::CloseSpeaker() {
  CriticalSectionScoped lock(crit_sect_.get());
  if (speaker_mixer_ < 0)
    return -1;
  speakers_[speaker_mixer_] = Record();
  system()->CloseMixer(speaker_mixer_);
  speaker_mixer_ = -1;
  return 0;
}

int32_t WaveMixerManager::CloseMicrophone() {
  CriticalSectionScoped lock(crit_sect_.get());
  if (microphone_mixer_ < 0)
    return -1;
  microphones_[microphone_mixer_] = Record();
  system()->CloseMixer(microphone_mixer_);
  microphone_mixer_ = -1;
  return 0;
}

int32_t WaveMixerManager::Close() {
  CriticalSectionScoped lock(crit_sect_.get());
  if (speaker_mixer_ >= 0)
    system()->CloseMixer(speaker_mixer_);
  if (microphone_mixer_ >= 0)
    system()->CloseMixer(microphone_mixer_);
  speaker_mixer_ = -1;
  microphone_mixer_ = -1;
  return 0;
}

bool WaveMixerManager::SpeakerIsInitialized() const {
  return speaker_mixer_ >= 0;
}

bool WaveMixerManager::MicrophoneIsInitialized() const {
  return microphone_mixer_ >= 0;
}

const WaveMixerManager::Record* WaveMixerManager::OpenRecord(
    bool speaker) const {
  const int mixer = speaker ? speaker_mixer_ : microphone_mixer_;
  if (mixer < 0)
    return nullptr;
  return speaker ? &speakers_[mixer] : &microphones_[mixer];
}

int32_t WaveMixerManager::Available(bool speaker,
                                    Control Record::*control,
                                    bool& available) {
  const Record* record = OpenRecord(speaker);
  if (!record)
    return -1;
  available = (record->*control).valid;
  return 0;
}

int32_t WaveMixerManager::SetValue(bool speaker,
                                   Control Record::*control,
                                   uint32_t value) {
  CriticalSectionScoped lock(crit_sect_.get());
  const Record* record = OpenRecord(speaker);
  if (!record || !(record->*control).valid)
    return -1;
  const int mixer = speaker ? speaker_mixer_ : microphone_mixer_;
  return system()->SetControlValue(mixer, (record->*control).description.id,
                                  value)
             ? 0
             : -1;
}

int32_t WaveMixerManager::GetValue(bool speaker,
                                   Control Record::*control,
                                   uint32_t& value) const {
  CriticalSectionScoped lock(crit_sect_.get());
  const Record* record = OpenRecord(speaker);
  if (!record || !(record->*control).valid)
    return -1;
  const int mixer = speaker ? speaker_mixer_ : microphone_mixer_;
  uint32_t read = 0;
  if (!system()->GetControlValue(mixer, (record->*control).description.id,
                                &read))
    return -1;
  value = read;
  return 0;
}

int32_t WaveMixerManager::SpeakerVolumeIsAvailable(bool& available) {
  return Available(true, &Record::volume, available);
}
int32_t WaveMixerManager::SpeakerMuteIsAvailable(bool& available) {
  return Available(true, &Record::mute, available);
}
int32_t WaveMixerManager::MicrophoneVolumeIsAvailable(bool& available) {
  return Available(false, &Record::volume, available);
}
int32_t WaveMixerManager::MicrophoneMuteIsAvailable(bool& available) {
  return Available(false, &Record::mute, available);
}
int32_t WaveMixerManager::MicrophoneBoostIsAvailable(bool& available) {
  return Available(false, &Record::boost, available);
}

int32_t WaveMixerManager::SetSpeakerVolume(uint32_t volume) {
  return SetValue(true, &Record::volume, volume);
}
int32_t WaveMixerManager::SpeakerVolume(uint32_t& volume) const {
  return GetValue(true, &Record::volume, volume);
}
int32_t WaveMixerManager::SetMicrophoneVolume(uint32_t volume) {
  return SetValue(false, &Record::volume, volume);
}
int32_t WaveMixerManager::MicrophoneVolume(uint32_t& volume) const {
  return GetValue(false, &Record::volume, volume);
}

namespace {

template <typename T, typename F>
int32_t Describe(const void* record_ok, bool valid, F field, T& out) {
  if (!record_ok || !valid)
    return -1;
  out = static_cast<T>(field());
  return 0;
}

}  // namespace

int32_t WaveMixerManager::MaxSpeakerVolume(uint32_t& max_volume) const {
  const Record* r = OpenRecord(true);
  return Describe(r, r && r->volume.valid,
                  [r] { return r->volume.description.maximum; }, max_volume);
}
int32_t WaveMixerManager::MinSpeakerVolume(uint32_t& min_volume) const {
  const Record* r = OpenRecord(true);
  return Describe(r, r && r->volume.valid,
                  [r] { return r->volume.description.minimum; }, min_volume);
}
int32_t WaveMixerManager::SpeakerVolumeStepSize(uint16_t& step_size) const {
  const Record* r = OpenRecord(true);
  return Describe(r, r && r->volume.valid,
                  [r] { return r->volume.description.steps; }, step_size);
}
int32_t WaveMixerManager::MaxMicrophoneVolume(uint32_t& max_volume) const {
  const Record* r = OpenRecord(false);
  return Describe(r, r && r->volume.valid,
                  [r] { return r->volume.description.maximum; }, max_volume);
}
int32_t WaveMixerManager::MinMicrophoneVolume(uint32_t& min_volume) const {
  const Record* r = OpenRecord(false);
  return Describe(r, r && r->volume.valid,
                  [r] { return r->volume.description.minimum; }, min_volume);
}
int32_t WaveMixerManager::MicrophoneVolumeStepSize(uint16_t& step_size) const {
  const Record* r = OpenRecord(false);
  return Describe(r, r && r->volume.valid,
                  [r] { return r->volume.description.steps; }, step_size);
}

int32_t WaveMixerManager::SetSpeakerMute(bool enable) {
  return SetValue(true, &Record::mute, enable ? 1 : 0);
}
int32_t WaveMixerManager::SpeakerMute(bool& enabled) const {
  uint32_t v = 0;
  if (GetValue(true, &Record::mute, v) != 0)
    return -1;
  enabled = v != 0;
  return 0;
}
int32_t WaveMixerManager::SetMicrophoneMute(bool enable) {
  return SetValue(false, &Record::mute, enable ? 1 : 0);
}
int32_t WaveMixerManager::MicrophoneMute(bool& enabled) const {
  uint32_t v = 0;
  if (GetValue(false, &Record::mute, v) != 0)
    return -1;
  enabled = v != 0;
  return 0;
}
int32_t WaveMixerManager::SetMicrophoneBoost(bool enable) {
  return SetValue(false, &Record::boost, enable ? 1 : 0);
}
int32_t WaveMixerManager::MicrophoneBoost(bool& enabled) const {
  uint32_t v = 0;
  if (GetValue(false, &Record::boost, v) != 0)
    return -1;
  enabled = v != 0;
  return 0;
}

}  // namespace webrtc
