/*
 * Each participant owns a one-flag history from construction to destruction, clear at first; the
 * mixer writes the flag through its friend access and IsMixed reads it back, returning 0 in every
 * case.
 */
#include "webrtc/voice/audio_conference_mixer_defines.h"

namespace webrtc {

MixerParticipant::MixerParticipant() : _mixHistory(new MixHistory()) {}

MixerParticipant::~MixerParticipant() {
  delete _mixHistory;
}

int32_t MixerParticipant::IsMixed(bool& mixed) const {
  return _mixHistory->WasMixed(mixed);
}

MixHistory::MixHistory() : _isMixed(false) {}

MixHistory::~MixHistory() {}

int32_t MixHistory::WasMixed(bool& wasMixed) const {
  wasMixed = _isMixed;
  return 0;
}

int32_t MixHistory::SetIsMixed(const bool mixed) {
  _isMixed = mixed;
  return 0;
}

void MixHistory::ResetMixedStatus() {
  _isMixed = false;
}

}  // namespace webrtc
