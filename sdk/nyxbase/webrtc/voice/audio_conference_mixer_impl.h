#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/utility/include/memory_pool.h"
#include "webrtc/voice/audio_conference_mixer.h"
#include "webrtc/voice/level_indicator.h"
#include "webrtc/voice/time_scheduler.h"

namespace nyx_apm {
class AudioProcessor;
}

namespace webrtc {

typedef std::list<AudioFrame*> AudioFrameList;
typedef std::list<MixerParticipant*> MixerParticipantList;

class AudioConferenceMixerImpl : public AudioConferenceMixer {
 public:
  enum { kProcessPeriodicityInMs = 10 };

  explicit AudioConferenceMixerImpl(int id);
  ~AudioConferenceMixerImpl() override;

  // Sets up the limiter and the frame pool; false when either fails.
  bool Init();

  int64_t NextProcessDelayMs() override;
  int32_t Process() override;

  int32_t RegisterMixedStreamCallback(AudioMixerOutputReceiver& receiver) override;
  int32_t UnRegisterMixedStreamCallback() override;
  int32_t RegisterMixerStatusCallback(AudioMixerStatusReceiver& receiver,
                                      const uint32_t amountOf10MsBetweenCallbacks) override;
  int32_t UnRegisterMixerStatusCallback() override;
  int32_t SetMixabilityStatus(MixerParticipant& participant, bool mixable) override;
  int32_t MixabilityStatus(MixerParticipant& participant, bool& mixable) override;
  int32_t SetMinimumMixingFrequency(Frequency freq) override;
  int32_t SetAnonymousMixabilityStatus(MixerParticipant& participant,
                                       const bool mixable) override;
  int32_t AnonymousMixabilityStatus(MixerParticipant& participant,
                                    bool& mixable) override;

  int32_t SetOutputFrequency(const Frequency frequency);
  Frequency OutputFrequency() const;

  // Cycles owed by the scheduler after a late pass.
  uint32_t MissedPeriodsForTesting() const;
  MemoryPoolImpl<AudioFrame>* FramePoolForTesting() { return _audioFramePool; }

 private:
  // Which participant each gathered frame came from. Keyed by the frame, not
  // its id: participants need not give their frames distinct ids.
  typedef std::map<const AudioFrame*, MixerParticipant*> ParticipantMap;

  // Picks at most |maxAudioFrameCounter| registered participants' frames
  // into |mixList| and the frames to fade out into |rampOutList|. False when
  // the pool ran dry; every frame this call took is back in the pool then.
  bool UpdateToMix(AudioFrameList* mixList,
                   AudioFrameList* rampOutList,
                   ParticipantMap* mixParticipantList,
                   size_t* maxAudioFrameCounter);
  int32_t GetLowestMixingFrequency();
  int32_t GetLowestMixingFrequencyFromList(const MixerParticipantList& list);
  // The anonymous participants' frames; false when the pool ran dry.
  bool GetAdditionalAudio(AudioFrameList* additionalFramesList);
  void UpdateMixedStatus(const ParticipantMap& mixedParticipantsMap);
  void ClearAudioFrameList(AudioFrameList* audioFrameList);
  void UpdateVADPositiveParticipants(AudioFrameList* mixList);
  bool IsParticipantInList(MixerParticipant& participant,
                           const MixerParticipantList& participantList) const;
  bool AddParticipantToList(MixerParticipant& participant,
                            MixerParticipantList* participantList);
  bool RemoveParticipantFromList(MixerParticipant& participant,
                                 MixerParticipantList* participantList);
  int32_t MixFromList(AudioFrame& mixedAudio, const AudioFrameList* audioFrameList);
  int32_t MixAnonomouslyFromList(AudioFrame& mixedAudio,
                                 const AudioFrameList* audioFrameList);
  bool LimitMixedAudio(AudioFrame& mixedAudio);
  void ReturnToPool(AudioFrame* frame);

  size_t _scratchParticipantsToMixAmount;
  ParticipantStatistics _scratchMixedParticipants[kMaximumAmountOfMixedParticipants];
  uint32_t _scratchVadPositiveParticipantsAmount;
  ParticipantStatistics _scratchVadPositiveParticipants[kMaximumAmountOfMixedParticipants];

  // Guards the mixing state; never held while |_cbCrit| is taken.
  mutable rtc::CriticalSection _crit;
  // Guards the participant lists and the receivers; held while participants
  // and receivers are called.
  mutable rtc::CriticalSection _cbCrit;

  int32_t _id;
  std::atomic<int32_t> _minimumMixingFreq;

  AudioMixerOutputReceiver* _mixReceiver;
  AudioMixerStatusReceiver* _mixerStatusCallback;
  uint32_t _amountOf10MsBetweenCallbacks;
  uint32_t _amountOf10MsUntilNextCallback;
  bool _mixerStatusCb;

  Frequency _outputFrequency;
  uint16_t _sampleSize;

  MemoryPoolImpl<AudioFrame>* _audioFramePool;

  MixerParticipantList _participantList;
  MixerParticipantList _additionalParticipantList;

  size_t _numMixedParticipants;
  bool use_limiter_;

  uint32_t _timeStamp;
  TimeScheduler _timeScheduler;
  LevelIndicator _mixedAudioLevel;

  std::unique_ptr<nyx_apm::AudioProcessor> _limiter;
};

}  // namespace webrtc
