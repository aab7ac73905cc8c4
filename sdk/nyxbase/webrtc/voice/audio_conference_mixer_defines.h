#pragma once

#include <stdint.h>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

class AudioFrame;
class MixHistory;

// A source the conference mixer pulls 10 ms from each cycle: the voice
// channels, and the SDK mixer's own inputs.
class MixerParticipant {
 public:
  // Fills |audioFrame| with the next 10 ms at its sample_rate_hz_ (set by
  // the mixer); 0 on success.
  virtual int32_t GetAudioFrame(int32_t id, AudioFrame* audioFrame) = 0;
  // The rate the participant needs, in Hz.
  virtual int32_t NeededSampleRate(int32_t id) = 0;

  // Whether the mixer mixed this participant in its last cycle.
  int32_t IsMixed(bool& mixed) const;

 protected:
  MixerParticipant();
  virtual ~MixerParticipant();

 private:
  friend class AudioConferenceMixerImpl;
  MixHistory* _mixHistory;

  RTC_DISALLOW_COPY_AND_ASSIGN(MixerParticipant);
};

// Whether a participant was mixed in the last cycle; reset whenever it
// enters or leaves one of the mixer's lists.
class MixHistory {
 public:
  MixHistory();
  ~MixHistory();

  int32_t WasMixed(bool& wasMixed) const;
  int32_t SetIsMixed(bool mixed);
  void ResetMixedStatus();

 private:
  bool _isMixed;
};

struct ParticipantStatistics {
  int32_t participant;
  // Always 0.
  uint32_t level;
};

class AudioMixerStatusReceiver {
 public:
  virtual void MixedParticipants(const int32_t id,
                                 const ParticipantStatistics* participantStatistics,
                                 const uint32_t size) = 0;
  virtual void VADPositiveParticipants(const int32_t id,
                                       const ParticipantStatistics* participantStatistics,
                                       const uint32_t size) = 0;
  // 0..9.
  virtual void MixedAudioLevel(const int32_t id, const uint32_t level) = 0;

 protected:
  virtual ~AudioMixerStatusReceiver() {}
};

class AudioMixerOutputReceiver {
 public:
  // |uniqueAudioFrames| is always null and |size| 0.
  virtual void NewMixedAudio(const int32_t id,
                             const AudioFrame& generalAudioFrame,
                             const AudioFrame** uniqueAudioFrames,
                             const uint32_t size) = 0;

 protected:
  virtual ~AudioMixerOutputReceiver() {}
};

}  // namespace webrtc
