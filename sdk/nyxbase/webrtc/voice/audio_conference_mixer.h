#pragma once

#include <stdint.h>

#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"

namespace webrtc {

// Mixes the 10 ms frames of its participants into one frame per cycle (one
// Process call): at most three registered participants, picked by voice
// activity and energy, plus every anonymous one; fades participants in and
// out over 80 samples, limits sums of several participants, and reports
// the mix and, at an interval, who was in it.
class AudioConferenceMixer : public ProcessModule {
 public:
  enum { kMaximumAmountOfMixedParticipants = 3 };
  enum Frequency {
    kNbInHz = 8000,
    kWbInHz = 16000,
    kSwbInHz = 32000,
    kFbInHz = 48000,
    kLowestPossible = -1,
    kDefaultFrequency = kWbInHz
  };

  // Null when the locks, the limiter or the frame pool cannot be set up.
  static AudioConferenceMixer* Create(int id);
  ~AudioConferenceMixer() override {}

  // ProcessModule: one mixing cycle per Process.
  int64_t NextProcessDelayMs() override = 0;
  int32_t Process() override = 0;
  void OnProcessThreadAttached(ProcessThread* /* process_thread */) override {}

  // -1 when one is registered already.
  virtual int32_t RegisterMixedStreamCallback(AudioMixerOutputReceiver& receiver) = 0;
  // -1 when none was registered.
  virtual int32_t UnRegisterMixedStreamCallback() = 0;

  // Status every |amountOf10MsBetweenCallbacks| + 1 cycles; -1 for 0 or when
  // one is registered already.
  virtual int32_t RegisterMixerStatusCallback(AudioMixerStatusReceiver& receiver,
                                              const uint32_t amountOf10MsBetweenCallbacks) = 0;
  virtual int32_t UnRegisterMixerStatusCallback() = 0;

  // Adds or removes a participant; -1 when it already has that state.
  virtual int32_t SetMixabilityStatus(MixerParticipant& participant, bool mixable) = 0;
  virtual int32_t MixabilityStatus(MixerParticipant& participant, bool& mixable) = 0;

  // Anonymous participants are mixed in every cycle; a participant must be
  // registered before it can become one.
  virtual int32_t SetAnonymousMixabilityStatus(MixerParticipant& participant,
                                               const bool mixable) = 0;
  virtual int32_t AnonymousMixabilityStatus(MixerParticipant& participant,
                                            bool& mixable) = 0;

  // 8000, 16000, 32000 or -1 (12000 and 24000 are raised to 16000 and
  // 32000); -1 for anything else.
  virtual int32_t SetMinimumMixingFrequency(Frequency freq) = 0;

 protected:
  AudioConferenceMixer() {}
};

}  // namespace webrtc
