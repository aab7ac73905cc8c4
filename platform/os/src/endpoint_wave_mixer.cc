#include "nyx_os/endpoint_wave_mixer.h"

#include <algorithm>

namespace nyx_os {

namespace {

constexpr uint32_t kVolumeMax = 65535;

MixerControl Describe(uint32_t id) {
  MixerControl c;
  c.id = id;
  if (id == EndpointWaveMixerSystem::kVolumeControl) {
    c.type = MixerControlType::kVolume;
    c.maximum = kVolumeMax;
    c.steps = kVolumeMax;
  } else {
    c.type = MixerControlType::kMute;
    c.maximum = 1;
  }
  return c;
}

}  // namespace

EndpointWaveMixerSystem::EndpointWaveMixerSystem(AudioSystem* system)
    : system_(system) {}

EndpointWaveMixerSystem::~EndpointWaveMixerSystem() = default;

AudioSystem* EndpointWaveMixerSystem::system() const {
  return system_ ? system_ : CurrentAudioSystem();
}

bool EndpointWaveMixerSystem::Resolve(int mixer, Target* target) {
  if (mixer < 0)
    return false;
  const std::vector<AudioEndpointInfo> render =
      system()->Endpoints(AudioDirection::kRender);
  if (mixer < static_cast<int>(render.size())) {
    target->direction = AudioDirection::kRender;
    target->id = render[mixer].id;
    return true;
  }
  const std::vector<AudioEndpointInfo> capture =
      system()->Endpoints(AudioDirection::kCapture);
  const size_t index = static_cast<size_t>(mixer) - render.size();
  if (index >= capture.size())
    return false;
  target->direction = AudioDirection::kCapture;
  target->id = capture[index].id;
  return true;
}

int EndpointWaveMixerSystem::MixerCount() {
  return static_cast<int>(system()->Endpoints(AudioDirection::kRender).size() +
                          system()->Endpoints(AudioDirection::kCapture).size());
}

int EndpointWaveMixerSystem::DestinationCount(int mixer) {
  Target target;
  return Resolve(mixer, &target) ? 1 : 0;
}

bool EndpointWaveMixerSystem::GetDestination(int mixer,
                                             int destination,
                                             MixerLine* line) {
  Target target;
  if (destination != 0 || !Resolve(mixer, &target))
    return false;
  *line = MixerLine();
  line->id = kDestinationLine;
  line->connections = 1;
  if (target.direction == AudioDirection::kRender) {
    line->component = MixerComponent::kSpeakers;
    line->controls = 2;
  } else {
    // The controls sit on the microphone feeding the wave input.
    line->component = MixerComponent::kWaveIn;
    line->controls = 0;
  }
  return true;
}

bool EndpointWaveMixerSystem::GetSource(int mixer,
                                        int destination,
                                        int source,
                                        MixerLine* line) {
  Target target;
  if (destination != 0 || source != 0 || !Resolve(mixer, &target) ||
      target.direction != AudioDirection::kCapture) {
    return false;
  }
  *line = MixerLine();
  line->id = kMicrophoneLine;
  line->component = MixerComponent::kMicrophone;
  line->controls = 2;
  return true;
}

bool EndpointWaveMixerSystem::GetLineControls(
    int mixer,
    uint32_t line_id,
    std::vector<MixerControl>* controls) {
  Target target;
  if (!Resolve(mixer, &target))
    return false;
  const uint32_t wanted = target.direction == AudioDirection::kRender
                              ? kDestinationLine
                              : kMicrophoneLine;
  if (line_id != wanted)
    return false;
  *controls = {Describe(kVolumeControl), Describe(kMuteControl)};
  return true;
}

bool EndpointWaveMixerSystem::GetMultiplexerValues(int,
                                                   uint32_t,
                                                   std::vector<uint32_t>*) {
  return false;  // no line here chooses among sources
}

int EndpointWaveMixerSystem::MixerOfWaveDevice(bool output,
                                               int device,
                                               int /*channels*/) {
  const AudioDirection direction =
      output ? AudioDirection::kRender : AudioDirection::kCapture;
  const std::vector<AudioEndpointInfo> list = system()->Endpoints(direction);
  int index = device;
  if (device == kWaveMapperDefault || device == kWaveMapperCommunications) {
    AudioEndpointInfo chosen;
    if (!system()->DefaultEndpoint(direction,
                                   device == kWaveMapperDefault
                                       ? AudioRole::kConsole
                                       : AudioRole::kCommunications,
                                   &chosen)) {
      return -1;
    }
    index = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].id == chosen.id)
        index = static_cast<int>(i);
    }
  }
  if (index < 0 || index >= static_cast<int>(list.size()))
    return -1;
  if (output)
    return index;
  return index +
         static_cast<int>(system()->Endpoints(AudioDirection::kRender).size());
}

bool EndpointWaveMixerSystem::OpenMixer(int mixer) {
  Target target;
  if (!Resolve(mixer, &target))
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  open_.insert(mixer);
  return true;
}

void EndpointWaveMixerSystem::CloseMixer(int mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(mixer);
}

bool EndpointWaveMixerSystem::GetControlValue(int mixer,
                                              uint32_t control_id,
                                              uint32_t* value) {
  Target target;
  if (!Resolve(mixer, &target))
    return false;
  if (control_id == kVolumeControl) {
    float scalar = 0;
    if (!system()->GetVolume(target.id, target.direction, &scalar))
      return false;
    *value = static_cast<uint32_t>(
        std::min(1.0f, std::max(0.0f, scalar)) * kVolumeMax + 0.5f);
    return true;
  }
  if (control_id == kMuteControl) {
    bool mute = false;
    if (!system()->GetMute(target.id, target.direction, &mute))
      return false;
    *value = mute ? 1 : 0;
    return true;
  }
  return false;
}

bool EndpointWaveMixerSystem::SetControlValue(int mixer,
                                              uint32_t control_id,
                                              uint32_t value) {
  Target target;
  if (!Resolve(mixer, &target))
    return false;
  if (control_id == kVolumeControl) {
    if (value > kVolumeMax)
      return false;
    return system()->SetVolume(target.id, target.direction,
                               static_cast<float>(value) / kVolumeMax);
  }
  if (control_id == kMuteControl)
    return system()->SetMute(target.id, target.direction, value != 0);
  return false;
}

}  // namespace nyx_os
