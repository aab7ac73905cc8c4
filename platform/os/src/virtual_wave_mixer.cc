/*
 * Simulates mixer devices from descriptions that a test supplies through AddMixer. Lines and
 * controls are looked up in those descriptions, while current control values and open flags are
 * kept separately per mixer index. Callers normally find a mixer with MixerOfWaveDevice, open it,
 * and then read or set control values, which fails on a mixer that is not open. ValidMixer,
 * FindLine and HasControl take no lock and count on the caller holding mutex_.
 */
#include "nyx_os/virtual_wave_mixer.h"

namespace nyx_os {

VirtualWaveMixerSystem::VirtualWaveMixerSystem() = default;
VirtualWaveMixerSystem::~VirtualWaveMixerSystem() = default;

// Returns the new mixer's index. Mixers are only appended, so an index stays good once handed out.
int VirtualWaveMixerSystem::AddMixer(const Mixer& mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  mixers_.push_back(mixer);
  return static_cast<int>(mixers_.size()) - 1;
}

// Input and output devices are numbered separately, so the direction picks the map. Mapping a
// device again replaces its earlier mixer.
void VirtualWaveMixerSystem::MapWaveDevice(bool output, int device,
                                           int mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  (output ? wave_out_ : wave_in_)[device] = mixer;
}

// Goes straight to the stored value, skipping the checks for an open mixer, a known control and
// failing_values that GetControlValue makes. SetValue does likewise, so a test can prepare or
// inspect values at any time.
uint32_t VirtualWaveMixerSystem::Value(int mixer, uint32_t control_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_[mixer][control_id];
}

void VirtualWaveMixerSystem::SetValue(int mixer, uint32_t control_id,
                                      uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[mixer][control_id] = value;
}

bool VirtualWaveMixerSystem::IsOpen(int mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_[mixer];
}

// Must not lock: its callers already hold mutex_, which cannot be taken twice by one thread.
bool VirtualWaveMixerSystem::ValidMixer(int mixer) const {
  return mixer >= 0 && mixer < static_cast<int>(mixers_.size());
}

int VirtualWaveMixerSystem::MixerCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(mixers_.size());
}

int VirtualWaveMixerSystem::DestinationCount(int mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ValidMixer(mixer)
             ? static_cast<int>(mixers_[mixer].destinations.size())
             : 0;
}

bool VirtualWaveMixerSystem::GetDestination(int mixer, int destination,
                                            MixerLine* line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ValidMixer(mixer) || destination < 0 ||
      destination >= static_cast<int>(mixers_[mixer].destinations.size()))
    return false;
  *line = mixers_[mixer].destinations[destination].line.line;
  return true;
}

bool VirtualWaveMixerSystem::GetSource(int mixer, int destination, int source,
                                       MixerLine* line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ValidMixer(mixer) || destination < 0 ||
      destination >= static_cast<int>(mixers_[mixer].destinations.size()))
    return false;
  // Taken only after the destination index has passed, and then used to check the source index.
  const Destination& d = mixers_[mixer].destinations[destination];
  if (source < 0 || source >= static_cast<int>(d.sources.size()))
    return false;
  *line = d.sources[source].line;
  return true;
}

// Searches each destination's own line before its sources, so the first match wins if an id occurs
// twice. The pointer leads into mixers_, where AddMixer may move things, so it must not outlive
// the lock.
const VirtualWaveMixerSystem::Line* VirtualWaveMixerSystem::FindLine(
    int mixer, uint32_t line_id) const {
  if (!ValidMixer(mixer))
    return nullptr;
  for (const Destination& d : mixers_[mixer].destinations) {
    if (d.line.line.id == line_id)
      return &d.line;
    for (const Line& s : d.sources) {
      if (s.line.id == line_id)
        return &s;
    }
  }
  return nullptr;
}

// Looks through destination lines and source lines alike. It ignores controls_readable, so a
// control whose line refuses to list it can still be used by id.
bool VirtualWaveMixerSystem::HasControl(int mixer, uint32_t control_id) const {
  if (!ValidMixer(mixer))
    return false;
  for (const Destination& d : mixers_[mixer].destinations) {
    for (const MixerControl& c : d.line.controls) {
      if (c.id == control_id)
        return true;
    }
    for (const Line& s : d.sources) {
      for (const MixerControl& c : s.controls) {
        if (c.id == control_id)
          return true;
      }
    }
  }
  return false;
}

bool VirtualWaveMixerSystem::GetLineControls(
    int mixer, uint32_t line_id, std::vector<MixerControl>* controls) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Line* line = FindLine(mixer, line_id);
  // An unknown line and an unreadable one fail alike, and the caller's vector is left as it was.
  if (!line || !line->controls_readable)
    return false;
  *controls = line->controls;
  return true;
}

bool VirtualWaveMixerSystem::GetMultiplexerValues(
    int mixer, uint32_t control_id, std::vector<uint32_t>* values) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ValidMixer(mixer) || !mixers_[mixer].multiplexer_readable)
    return false;
  // A control without an entry fails, whereas an entry with an empty list succeeds.
  auto it = mixers_[mixer].multiplexer_values.find(control_id);
  if (it == mixers_[mixer].multiplexer_values.end())
    return false;
  *values = it->second;
  return true;
}

int VirtualWaveMixerSystem::MixerOfWaveDevice(bool output, int device,
                                              int /*channels*/) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Searched with find, so asking about an unmapped device adds nothing and gives -1.
  const std::map<int, int>& map = output ? wave_out_ : wave_in_;
  auto it = map.find(device);
  return it == map.end() ? -1 : it->second;
}

bool VirtualWaveMixerSystem::OpenMixer(int mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ValidMixer(mixer))
    return false;
  // A flag and not a count: one CloseMixer undoes any number of opens.
  open_[mixer] = true;
  return true;
}

void VirtualWaveMixerSystem::CloseMixer(int mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_[mixer] = false;
}

bool VirtualWaveMixerSystem::GetControlValue(int mixer, uint32_t control_id,
                                             uint32_t* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The order matters: HasControl also rejects a bad mixer index, so mixers_ is indexed only after
  // it has passed.
  if (!open_[mixer] || !HasControl(mixer, control_id) ||
      mixers_[mixer].failing_values)
    return false;
  *value = values_[mixer][control_id];
  return true;
}

bool VirtualWaveMixerSystem::SetControlValue(int mixer, uint32_t control_id,
                                             uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_[mixer] || !HasControl(mixer, control_id) ||
      mixers_[mixer].failing_values)
    return false;
  // Stored as given, with no check against the control's range.
  values_[mixer][control_id] = value;
  return true;
}

}  // namespace nyx_os
