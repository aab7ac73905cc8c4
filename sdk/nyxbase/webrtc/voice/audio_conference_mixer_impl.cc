/*
 * Runs one mixing cycle per Process call in three locked stages. Under _cbCrit it settles the
 * output rate, pulls pooled frames from the participants, chooses which to mix and records the
 * choice in their histories; under _crit it sums, limits and measures the frames; under _cbCrit
 * again it hands the result to the receivers. Frames travel between the stages in lists local to
 * Process and go back to the pool on success and failure alike. Where both locks are held, _cbCrit
 * is taken first, because the first stage calls SetOutputFrequency and OutputFrequency, which take
 * _crit.
 */
#include "webrtc/voice/audio_conference_mixer_impl.h"

#include <algorithm>
#include <vector>

#include "nyx_apm/audio_processor.h"
#include "webrtc/voice/audio_frame_manipulator.h"
#include "webrtc/voice/audio_frame_tools.h"

namespace webrtc {

namespace {

typedef std::list<std::pair<AudioFrame*, MixerParticipant*>> AudioFrameParticipantList;

// The lists are walked from copies: a participant may add or remove itself
// (or another) from inside GetAudioFrame or NeededSampleRate.
std::vector<MixerParticipant*> Snapshot(const MixerParticipantList& list) {
  return std::vector<MixerParticipant*>(list.begin(), list.end());
}

}  // namespace

AudioConferenceMixer* AudioConferenceMixer::Create(int id) {
  AudioConferenceMixerImpl* mixer = new AudioConferenceMixerImpl(id);
  if (!mixer->Init()) {
    delete mixer;
    return nullptr;
  }
  return mixer;
}

// _sampleSize stays 0 until Init calls SetOutputFrequency, so a mixer is not ready to process
// before Init has succeeded.
AudioConferenceMixerImpl::AudioConferenceMixerImpl(int id)
    : _scratchParticipantsToMixAmount(0),
      _scratchMixedParticipants(),
      _scratchVadPositiveParticipantsAmount(0),
      _scratchVadPositiveParticipants(),
      _id(id),
      _minimumMixingFreq(kLowestPossible),
      _mixReceiver(nullptr),
      _mixerStatusCallback(nullptr),
      _amountOf10MsBetweenCallbacks(1),
      _amountOf10MsUntilNextCallback(0),
      _mixerStatusCb(false),
      _outputFrequency(kDefaultFrequency),
      _sampleSize(0),
      _audioFramePool(nullptr),
      _numMixedParticipants(0),
      use_limiter_(true),
      _timeStamp(0),
      _timeScheduler(kProcessPeriodicityInMs) {}

bool AudioConferenceMixerImpl::Init() {
  // The limiter: fixed digital gain control at a 7 dBFS target without
  // compression gain, the limiter on.
  nyx_apm::Settings limiter;
  limiter.gain_control = true;
  limiter.gain_control_mode = 2;
  // The limiter works on a halved sum, and doubling adds 6 dB afterwards: 7 dB below full scale
  // becomes about 1 dB below.
  limiter.target_level_dbfs = 7;
  limiter.compression_gain_db = 0;
  limiter.limiter = true;
  limiter.experimental_agc = false;
  _limiter = nyx_apm::AudioProcessor::Create(limiter);
  if (!_limiter)
    return false;
  if (MemoryPoolImpl<AudioFrame>::CreateMemoryPool(
          _audioFramePool, kMaximumAmountOfMixedParticipants) == -1) {
    return false;
  }
  return SetOutputFrequency(kDefaultFrequency) != -1;
}

AudioConferenceMixerImpl::~AudioConferenceMixerImpl() {
  MemoryPoolImpl<AudioFrame>::DeleteMemoryPool(_audioFramePool);
}

int64_t AudioConferenceMixerImpl::NextProcessDelayMs() {
  int64_t timeUntilNextProcess = 0;
  rtc::CritScope cs(&_crit);
  _timeScheduler.TimeToNextUpdate(timeUntilNextProcess);
  return timeUntilNextProcess;
}

// Returns -1 when the needed rate has no case below, when the pool has no frame to give or when
// the limiter reports an error; only in the last case is the mix still delivered. The schedule is
// advanced first, so a failed cycle counts as run.
int32_t AudioConferenceMixerImpl::Process() {
  size_t remainingParticipantsAllowedToMix = kMaximumAmountOfMixedParticipants;
  {
    rtc::CritScope cs(&_crit);
    _timeScheduler.UpdateScheduler();
  }

  AudioFrameList mixList;
  AudioFrameList rampOutList;
  AudioFrameList additionalFramesList;
  ParticipantMap mixedParticipantsMap;
  bool gathered = true;
  {
    rtc::CritScope cs(&_cbCrit);

    int32_t lowFreq = GetLowestMixingFrequency();
    // Rates the limiter has no mode for are mixed at the next one up.
    if (lowFreq == 12000) {
      lowFreq = 16000;
    } else if (lowFreq == 24000) {
      lowFreq = 32000;
    }
    if (lowFreq <= 0)
      return 0;
    switch (lowFreq) {
      case 8000:
      case 16000:
      case 32000:
      case 44100:
      case 48000:
        // The rate follows the participants' needs up and down from cycle to cycle. It is set
        // before any frame is pulled, because each frame is requested at OutputFrequency.
        if (OutputFrequency() != lowFreq)
          SetOutputFrequency(static_cast<Frequency>(lowFreq));
        break;
      default:
        return -1;
    }

    gathered = UpdateToMix(&mixList, &rampOutList, &mixedParticipantsMap,
                           &remainingParticipantsAllowedToMix) &&
               GetAdditionalAudio(&additionalFramesList);
    // The histories change only when both lists were gathered; after a failure they still describe
    // the last cycle that got this far.
    if (gathered) {
      UpdateMixedStatus(mixedParticipantsMap);
      _scratchParticipantsToMixAmount = mixedParticipantsMap.size();
    }
  }

  AudioFrame* mixedAudio = nullptr;
  if (!gathered || _audioFramePool->PopMemory(mixedAudio) == -1) {
    ClearAudioFrameList(&mixList);
    ClearAudioFrameList(&rampOutList);
    ClearAudioFrameList(&additionalFramesList);
    return -1;
  }

  int retval = 0;
  bool reportStatus = false;
  uint32_t level = 0;
  {
    rtc::CritScope cs(&_crit);

    int num_mixed_channels = 1;
    // The widest frame sets the channel count: one stereo frame among mono ones makes the mix
    // stereo, and the mono frames are widened as they are added.
    for (const AudioFrameList* list : {&mixList, &additionalFramesList, &rampOutList}) {
      for (const AudioFrame* frame : *list)
        num_mixed_channels = std::max(num_mixed_channels, frame->num_channels_);
    }

    mixedAudio->id_ = -1;
    mixedAudio->timestamp_ = _timeStamp;
    // A pooled frame keeps the times of its last use.
    mixedAudio->elapsed_time_ms_ = -1;
    mixedAudio->ntp_time_ms_ = -1;
    // Zero marks the mix as empty, and is how the test after the mixing recognises a cycle in
    // which no frame was added.
    mixedAudio->samples_per_channel_ = 0;
    mixedAudio->sample_rate_hz_ = _outputFrequency;
    mixedAudio->speech_type_ = AudioFrame::kNormalSpeech;
    mixedAudio->vad_activity_ = AudioFrame::kVadPassive;
    mixedAudio->energy_ = 0xffffffff;
    mixedAudio->num_channels_ = num_mixed_channels;
    _timeStamp += _sampleSize;

    // The library's gain control takes 8, 16 and 32 kHz only.
    use_limiter_ = _numMixedParticipants > 1 && _outputFrequency <= 32000;

    // The mixing calls read use_limiter_ to decide on halving and LimitMixedAudio reads it to
    // decide on doubling, so it must be settled before the first of them and stay the same to the
    // end. A lone participant needs no headroom and passes at full level.
    MixFromList(*mixedAudio, &mixList);
    MixAnonomouslyFromList(*mixedAudio, &additionalFramesList);
    MixAnonomouslyFromList(*mixedAudio, &rampOutList);

    if (mixedAudio->samples_per_channel_ == 0) {
      // Nothing was mixed: a cycle of silence.
      mixedAudio->samples_per_channel_ = _sampleSize;
      AudioFrameTools::Mute(mixedAudio);
    } else if (!LimitMixedAudio(*mixedAudio)) {
      retval = -1;
    }

    _mixedAudioLevel.ComputeLevel(mixedAudio->data_, _sampleSize);
    level = static_cast<uint32_t>(_mixedAudioLevel.GetLevel());

    if (_mixerStatusCb) {
      _scratchVadPositiveParticipantsAmount = 0;
      UpdateVADPositiveParticipants(&mixList);
      // The post-decrement gives one report every interval + 1 cycles: with 2, the counter goes 0
      // (report, back to 2), 2, 1, 0 (report). The wrap below zero is overwritten at once.
      if (_amountOf10MsUntilNextCallback-- == 0) {
        _amountOf10MsUntilNextCallback = _amountOf10MsBetweenCallbacks;
        reportStatus = true;
      }
    }
  }

  {
    // The callbacks run under _cbCrit, so once an unregistering call from another thread returns,
    // its receiver is no longer being called. The mix goes back to the pool afterwards, so a
    // receiver must copy what it wants to keep.
    rtc::CritScope cs(&_cbCrit);
    if (_mixReceiver)
      _mixReceiver->NewMixedAudio(_id, *mixedAudio, nullptr, 0);
    if (_mixerStatusCallback && reportStatus) {
      _mixerStatusCallback->MixedParticipants(
          _id, _scratchMixedParticipants,
          static_cast<uint32_t>(_scratchParticipantsToMixAmount));
      _mixerStatusCallback->VADPositiveParticipants(
          _id, _scratchVadPositiveParticipants, _scratchVadPositiveParticipantsAmount);
      _mixerStatusCallback->MixedAudioLevel(_id, level);
    }
  }

  ReturnToPool(mixedAudio);
  ClearAudioFrameList(&mixList);
  ClearAudioFrameList(&rampOutList);
  ClearAudioFrameList(&additionalFramesList);
  return retval;
}

int32_t AudioConferenceMixerImpl::RegisterMixedStreamCallback(
    AudioMixerOutputReceiver& receiver) {
  rtc::CritScope cs(&_cbCrit);
  if (_mixReceiver != nullptr)
    return -1;
  _mixReceiver = &receiver;
  return 0;
}

int32_t AudioConferenceMixerImpl::UnRegisterMixedStreamCallback() {
  rtc::CritScope cs(&_cbCrit);
  if (_mixReceiver == nullptr)
    return -1;
  _mixReceiver = nullptr;
  return 0;
}

int32_t AudioConferenceMixerImpl::SetOutputFrequency(const Frequency frequency) {
  rtc::CritScope cs(&_crit);
  _outputFrequency = frequency;
  // Samples per channel in one cycle: 32000 Hz gives 320, 44100 Hz gives 441.
  _sampleSize = static_cast<uint16_t>((_outputFrequency * kProcessPeriodicityInMs) / 1000);
  return 0;
}

AudioConferenceMixer::Frequency AudioConferenceMixerImpl::OutputFrequency() const {
  rtc::CritScope cs(&_crit);
  return _outputFrequency;
}

// The pointer is stored before the flag is raised, so a cycle that sees the flag finds the
// receiver in place. A countdown of 0 makes the very next cycle report.
int32_t AudioConferenceMixerImpl::RegisterMixerStatusCallback(
    AudioMixerStatusReceiver& receiver,
    const uint32_t amountOf10MsBetweenCallbacks) {
  if (amountOf10MsBetweenCallbacks == 0)
    return -1;
  {
    rtc::CritScope cs(&_cbCrit);
    if (_mixerStatusCallback != nullptr)
      return -1;
    _mixerStatusCallback = &receiver;
  }
  {
    rtc::CritScope cs(&_crit);
    _amountOf10MsBetweenCallbacks = amountOf10MsBetweenCallbacks;
    _amountOf10MsUntilNextCallback = 0;
    _mixerStatusCb = true;
  }
  return 0;
}

// Works in the same spirit as registration but in reverse: the flag drops first, so no new report
// is prepared, then the pointer goes once any callback under way has finished.
int32_t AudioConferenceMixerImpl::UnRegisterMixerStatusCallback() {
  {
    rtc::CritScope cs(&_crit);
    if (!_mixerStatusCb)
      return -1;
    _mixerStatusCb = false;
  }
  {
    rtc::CritScope cs(&_cbCrit);
    _mixerStatusCallback = nullptr;
  }
  return 0;
}

// When a removal made from another thread returns, the mixer no longer uses the participant, so it
// can be destroyed; frames already filled by it belong to the pool.
int32_t AudioConferenceMixerImpl::SetMixabilityStatus(MixerParticipant& participant,
                                                      bool mixable) {
  if (!mixable) {
    // An anonymous participant goes back to the participant list first, so
    // that it is removed from there.
    SetAnonymousMixabilityStatus(participant, false);
  }
  size_t numMixedParticipants;
  {
    rtc::CritScope cs(&_cbCrit);
    const bool isMixed = IsParticipantInList(participant, _participantList);
    if (isMixed == mixable)
      return -1;
    const bool success = mixable ? AddParticipantToList(participant, &_participantList)
                                 : RemoveParticipantFromList(participant, &_participantList);
    if (!success)
      return -1;
    // Only three registered participants can be mixed at once but every anonymous one is: 5
    // registered and 2 anonymous give 3 + 2 = 5.
    const size_t numMixedNonAnonymous =
        std::min<size_t>(_participantList.size(), kMaximumAmountOfMixedParticipants);
    numMixedParticipants = numMixedNonAnonymous + _additionalParticipantList.size();
  }
  rtc::CritScope cs(&_crit);
  _numMixedParticipants = numMixedParticipants;
  return 0;
}

int32_t AudioConferenceMixerImpl::MixabilityStatus(MixerParticipant& participant,
                                                   bool& mixable) {
  rtc::CritScope cs(&_cbCrit);
  mixable = IsParticipantInList(participant, _participantList);
  return 0;
}

// Moves a participant between the two lists; asking for the state it already has returns 0. The
// move resets its history, so one that comes back to the participant list fades in again when it
// is next chosen.
int32_t AudioConferenceMixerImpl::SetAnonymousMixabilityStatus(MixerParticipant& participant,
                                                               const bool anonymous) {
  rtc::CritScope cs(&_cbCrit);
  if (IsParticipantInList(participant, _additionalParticipantList)) {
    if (anonymous)
      return 0;
    if (!RemoveParticipantFromList(participant, &_additionalParticipantList))
      return -1;
    return AddParticipantToList(participant, &_participantList) ? 0 : -1;
  }
  if (!anonymous)
    return 0;
  // Only a registered participant can become anonymous.
  if (!RemoveParticipantFromList(participant, &_participantList))
    return -1;
  return AddParticipantToList(participant, &_additionalParticipantList) ? 0 : -1;
}

int32_t AudioConferenceMixerImpl::AnonymousMixabilityStatus(MixerParticipant& participant,
                                                            bool& mixable) {
  rtc::CritScope cs(&_cbCrit);
  mixable = IsParticipantInList(participant, _additionalParticipantList);
  return 0;
}

int32_t AudioConferenceMixerImpl::SetMinimumMixingFrequency(Frequency freq) {
  if (freq == 12000) {
    freq = kWbInHz;
  } else if (freq == 24000) {
    freq = kSwbInHz;
  }
  if (freq == kNbInHz || freq == kWbInHz || freq == kSwbInHz || freq == kLowestPossible) {
    _minimumMixingFreq = freq;
    return 0;
  }
  return -1;
}

// Gives the highest rate that a participant in either list needs, raised to the minimum if one is
// set: needs of 8000 and 16000 give 16000 with no minimum, and 32000 with a minimum of 32000.
int32_t AudioConferenceMixerImpl::GetLowestMixingFrequency() {
  const int32_t participantListFrequency = GetLowestMixingFrequencyFromList(_participantList);
  const int32_t anonymousListFrequency =
      GetLowestMixingFrequencyFromList(_additionalParticipantList);
  const int32_t highestFreq = std::max(participantListFrequency, anonymousListFrequency);
  const int32_t minimum = _minimumMixingFreq;
  if (minimum != kLowestPossible && minimum > highestFreq)
    return minimum;
  return highestFreq;
}

int32_t AudioConferenceMixerImpl::GetLowestMixingFrequencyFromList(
    const MixerParticipantList& list) {
  // The floor of 8000 is also the answer for an empty list, so a mixer without participants still
  // produces silence at a valid rate.
  int32_t highestFreq = 8000;
  for (MixerParticipant* participant : Snapshot(list)) {
    const int32_t neededFrequency = participant->NeededSampleRate(_id);
    if (neededFrequency > highestFreq)
      highestFreq = neededFrequency;
  }
  return highestFreq;
}

// Picks up to *maxAudioFrameCounter frames in order of preference: active ones, then passive ones
// mixed last cycle, then other passive ones. With room for three, A and B active, P passive but
// mixed before and Q passive and new, the mix takes A, B and P. A participant is asked for its
// frame even if that frame will be dropped. On success the counter is left at the room that
// remains; on failure, frames already in rampOutList stay there for Process to return.
bool AudioConferenceMixerImpl::UpdateToMix(AudioFrameList* mixList,
                                           AudioFrameList* rampOutList,
                                           ParticipantMap* mixParticipantList,
                                           size_t* maxAudioFrameCounter) {
  const size_t mixListStartSize = mixList->size();
  AudioFrameList activeList;
  AudioFrameParticipantList passiveWasNotMixedList;
  AudioFrameParticipantList passiveWasMixedList;
  const bool singleParticipant = _participantList.size() == 1;
  bool ok = true;

  for (MixerParticipant* participant : Snapshot(_participantList)) {
    // One that left the list during this walk is not asked again.
    if (!IsParticipantInList(*participant, _participantList))
      continue;
    // Passive participants that were not mixed are kept only while there is
    // room for them.
    const bool mustAddToPassiveList =
        *maxAudioFrameCounter >
        (activeList.size() + passiveWasMixedList.size() + passiveWasNotMixedList.size());

    bool wasMixed = false;
    participant->_mixHistory->WasMixed(wasMixed);
    AudioFrame* audioFrame = nullptr;
    if (_audioFramePool->PopMemory(audioFrame) == -1) {
      ok = false;
      break;
    }
    audioFrame->sample_rate_hz_ = OutputFrequency();
    if (participant->GetAudioFrame(_id, audioFrame) != 0) {
      // Without an entry in the map the participant counts as not mixed, so it will fade in when
      // it is next chosen.
      ReturnToPool(audioFrame);
      continue;
    }
    // One participant's NTP time stands for the mix; several do not.
    if (!singleParticipant)
      audioFrame->ntp_time_ms_ = -1;

    if (audioFrame->vad_activity_ == AudioFrame::kVadActive) {
      if (!wasMixed)
        RampIn(*audioFrame);

      if (activeList.size() >= *maxAudioFrameCounter) {
        // Full: the new frame replaces the quietest active frame that is
        // quieter than it (the earlier one on a tie).
        const uint64_t energy = CalculateEnergy(*audioFrame);
        // With active energies 900, 400 and 600, a new frame of 500 replaces the 400 one; a new
        // frame of 300 finds none quieter and is left out.
        uint64_t lowestEnergy = energy;
        AudioFrameList::iterator replaceItem = activeList.end();
        for (auto iter = activeList.begin(); iter != activeList.end(); ++iter) {
          const uint64_t e = CalculateEnergy(**iter);
          if (e < lowestEnergy) {
            replaceItem = iter;
            lowestEnergy = e;
          }
        }
        if (replaceItem != activeList.end()) {
          AudioFrame* replaceFrame = *replaceItem;
          bool replaceWasMixed = false;
          auto it = mixParticipantList->find(replaceFrame);
          if (it != mixParticipantList->end()) {
            it->second->_mixHistory->WasMixed(replaceWasMixed);
            mixParticipantList->erase(it);
          }
          activeList.erase(replaceItem);
          activeList.push_front(audioFrame);
          (*mixParticipantList)[audioFrame] = participant;
          // A participant heard last cycle is faded out on top of the chosen frames, as a sudden
          // cut would click; one that was not heard can simply be dropped.
          if (replaceWasMixed) {
            RampOut(*replaceFrame);
            rampOutList->push_back(replaceFrame);
          } else {
            ReturnToPool(replaceFrame);
          }
        } else if (wasMixed) {
          RampOut(*audioFrame);
          rampOutList->push_back(audioFrame);
        } else {
          ReturnToPool(audioFrame);
        }
      } else {
        activeList.push_front(audioFrame);
        (*mixParticipantList)[audioFrame] = participant;
      }
    } else if (wasMixed) {
      passiveWasMixedList.push_back(std::make_pair(audioFrame, participant));
    } else if (mustAddToPassiveList) {
      // Faded in now though it is only a candidate: an active frame found later in the walk can
      // still take its place.
      RampIn(*audioFrame);
      passiveWasNotMixedList.push_back(std::make_pair(audioFrame, participant));
    } else {
      ReturnToPool(audioFrame);
    }
  }

  if (!ok) {
    // The pool ran dry: give back everything taken so far.
    for (AudioFrame* frame : activeList) {
      mixParticipantList->erase(frame);
      ReturnToPool(frame);
    }
    for (auto& pair : passiveWasMixedList)
      ReturnToPool(pair.first);
    for (auto& pair : passiveWasNotMixedList)
      ReturnToPool(pair.first);
    return false;
  }

  for (AudioFrame* frame : activeList)
    mixList->push_back(frame);
  for (const AudioFrameParticipantList* list : {&passiveWasMixedList, &passiveWasNotMixedList}) {
    for (const auto& pair : *list) {
      if (mixList->size() < *maxAudioFrameCounter + mixListStartSize) {
        mixList->push_back(pair.first);
        (*mixParticipantList)[pair.first] = pair.second;
      } else {
        ReturnToPool(pair.first);
      }
    }
  }
  *maxAudioFrameCounter += mixListStartSize - mixList->size();
  return true;
}

// Takes the anonymous participants' frames without choosing or fading. They do not enter the
// participant map, so they use none of the three places and are not reported as mixed. A failed or
// empty frame is skipped; when the pool runs out, the frames already in the list are left for
// Process to return.
bool AudioConferenceMixerImpl::GetAdditionalAudio(AudioFrameList* additionalFramesList) {
  for (MixerParticipant* participant : Snapshot(_additionalParticipantList)) {
    AudioFrame* audioFrame = nullptr;
    if (_audioFramePool->PopMemory(audioFrame) == -1)
      return false;
    audioFrame->sample_rate_hz_ = OutputFrequency();
    if (participant->GetAudioFrame(_id, audioFrame) != 0 ||
        audioFrame->samples_per_channel_ == 0) {
      ReturnToPool(audioFrame);
      continue;
    }
    additionalFramesList->push_back(audioFrame);
  }
  return true;
}

// The map is keyed by frame, so each participant is looked up by value among its few entries. One
// being faded out is no longer in the map and is marked as not mixed, so that it fades in if it
// returns.
void AudioConferenceMixerImpl::UpdateMixedStatus(const ParticipantMap& mixedParticipantsMap) {
  for (MixerParticipant* participant : _participantList) {
    bool isMixed = false;
    for (const auto& entry : mixedParticipantsMap) {
      if (entry.second == participant) {
        isMixed = true;
        break;
      }
    }
    participant->_mixHistory->SetIsMixed(isMixed);
  }
}

void AudioConferenceMixerImpl::ClearAudioFrameList(AudioFrameList* audioFrameList) {
  for (AudioFrame* frame : *audioFrameList)
    ReturnToPool(frame);
  audioFrameList->clear();
}

// Appends to the scratch array up to its three entries, so the caller zeroes the count first.
// Anonymous participants are not in mixList and are not reported.
void AudioConferenceMixerImpl::UpdateVADPositiveParticipants(AudioFrameList* mixList) {
  for (AudioFrame* frame : *mixList) {
    CalculateEnergy(*frame);
    if (frame->vad_activity_ == AudioFrame::kVadActive &&
        _scratchVadPositiveParticipantsAmount < kMaximumAmountOfMixedParticipants) {
      _scratchVadPositiveParticipants[_scratchVadPositiveParticipantsAmount].participant =
          frame->id_;
      _scratchVadPositiveParticipants[_scratchVadPositiveParticipantsAmount].level = 0;
      _scratchVadPositiveParticipantsAmount++;
    }
  }
}

bool AudioConferenceMixerImpl::IsParticipantInList(
    MixerParticipant& participant,
    const MixerParticipantList& participantList) const {
  return std::find(participantList.begin(), participantList.end(), &participant) !=
         participantList.end();
}

bool AudioConferenceMixerImpl::AddParticipantToList(MixerParticipant& participant,
                                                    MixerParticipantList* participantList) {
  participantList->push_back(&participant);
  // A flag left from an earlier membership would make the first frame skip its fade-in.
  participant._mixHistory->ResetMixedStatus();
  return true;
}

bool AudioConferenceMixerImpl::RemoveParticipantFromList(
    MixerParticipant& participant,
    MixerParticipantList* participantList) {
  auto it = std::find(participantList->begin(), participantList->end(), &participant);
  if (it == participantList->end())
    return false;
  participantList->erase(it);
  participant._mixHistory->ResetMixedStatus();
  return true;
}

int32_t AudioConferenceMixerImpl::MixFromList(AudioFrame& mixedAudio,
                                              const AudioFrameList* audioFrameList) {
  if (audioFrameList->empty())
    return 0;
  uint32_t position = 0;
  // The count is of registrations, not of frames: with two participants registered, the times are
  // cleared even when only one delivered a frame.
  if (_numMixedParticipants == 1) {
    mixedAudio.timestamp_ = audioFrameList->front()->timestamp_;
    mixedAudio.elapsed_time_ms_ = audioFrameList->front()->elapsed_time_ms_;
  } else {
    // Several sources: no single timestamp stands for the mix.
    mixedAudio.timestamp_ = 0;
    mixedAudio.elapsed_time_ms_ = -1;
  }
  for (AudioFrame* frame : *audioFrameList) {
    if (position >= kMaximumAmountOfMixedParticipants)
      position = 0;
    // Halved before the sum, doubled back after the limiter.
    if (use_limiter_)
      *frame >>= 1;
    if (mixedAudio.num_channels_ > frame->num_channels_)
      AudioFrameTools::MonoToStereo(frame);
    mixedAudio += *frame;
    _scratchMixedParticipants[position].participant = frame->id_;
    _scratchMixedParticipants[position].level = 0;
    position++;
  }
  return 0;
}

// Serves the anonymous frames and those fading out: the same sum as MixFromList, but without
// touching the times or the list of mixed participants.
int32_t AudioConferenceMixerImpl::MixAnonomouslyFromList(AudioFrame& mixedAudio,
                                                         const AudioFrameList* audioFrameList) {
  for (AudioFrame* frame : *audioFrameList) {
    if (use_limiter_)
      *frame >>= 1;
    if (mixedAudio.num_channels_ > frame->num_channels_)
      AudioFrameTools::MonoToStereo(frame);
    mixedAudio += *frame;
  }
  return 0;
}

// Three samples of 20000 show why the frames are halved: 60000 would be clipped before the limiter
// saw it, while 3 * 10000 = 30000 fits and can be limited smoothly. The doubling precedes the
// error return, so the level is restored even when the limiter fails.
bool AudioConferenceMixerImpl::LimitMixedAudio(AudioFrame& mixedAudio) {
  if (!use_limiter_)
    return true;
  const int error = _limiter->ProcessCapture(mixedAudio.data_, mixedAudio.sample_rate_hz_,
                                             mixedAudio.num_channels_, 0);
  // Back to full level, with saturation.
  mixedAudio += mixedAudio;
  return error == 0;
}

uint32_t AudioConferenceMixerImpl::MissedPeriodsForTesting() const {
  rtc::CritScope cs(&_crit);
  return _timeScheduler.MissedPeriods();
}

// The frame must not be touched after this, as a later PopMemory may hand it out again with its
// old contents.
void AudioConferenceMixerImpl::ReturnToPool(AudioFrame* frame) {
  _audioFramePool->PushMemory(frame);
}

}  // namespace webrtc
