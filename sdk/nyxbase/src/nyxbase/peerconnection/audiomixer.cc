#include "src/nyxbase/peerconnection/audiomixer.h"

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/voice/audio_conference_mixer.h"

namespace rtcimp {

namespace {

std::atomic<int32_t> g_mixers{0};

// Status reports every this many cycles (not used, but the conference
// mixer wants a period).
constexpr uint32_t kStatusPeriod = 100;

// The clock in milliseconds, extended past the 32-bit wrap of the tick: a
// deadline taken just before the wrap must not lie 49 days ahead of the
// clock just after it.
int64_t NowMs() {
  return static_cast<int64_t>(rtc::TimeNanos() / 1000000);
}

// The mixer's count of references: the last release stops the mixer's
// thread while the object is still whole, before its destructors start
// rewriting its virtual tables under the thread, which calls the mixer
// through them (its Run, the conference mixer's callbacks).
class StoppedBeforeDeletion : public rtcbase::RefCountedObject<AudioMixer> {
 public:
  explicit StoppedBeforeDeletion(AudioMixer::Pacer* pacer)
      : rtcbase::RefCountedObject<AudioMixer>(pacer) {}

  int Release() const override {
    const int count = --ref_count_;
    if (count == 0) {
      const_cast<StoppedBeforeDeletion*>(this)->uninit();
      delete this;
    }
    return count;
  }
};

}  // namespace

rtcbase::scoped_refptr<AudioMixer> AudioMixer::Create() {
  return CreateForTesting(nullptr);
}

rtcbase::scoped_refptr<AudioMixer> AudioMixer::CreateForTesting(
    Pacer* pacer) {
  rtcbase::scoped_refptr<AudioMixer> mixer(new StoppedBeforeDeletion(pacer));
  mixer->Start();
  return mixer;
}

AudioMixer::AudioMixer(Pacer* pacer) : instance_(++g_mixers), pacer_(pacer) {
  conferenceMixer_ = webrtc::AudioConferenceMixer::Create(instance_);
  if (conferenceMixer_) {
    conferenceMixer_->RegisterMixedStreamCallback(*this);
    conferenceMixer_->RegisterMixerStatusCallback(*this, kStatusPeriod);
  } else {
    RTLOG_THIS(LS_ERROR) << "the conference mixer could not be made";
  }
  thread_.reset(new rtc::Thread());
  thread_->SetName(kThreadName, nullptr);
  RTLOG(LS_INFO) << this << ": rtcimp::AudioMixer::AudioMixer";
}

// Out of the constructor, once the object is whole: the thread calls the
// mixer through its virtual tables.
void AudioMixer::Start() {
  // Set before the start, so that the thread never sees a new mixer as
  // stopped.
  running_.store(true);
  thread_->Start(this);
}

AudioMixer::~AudioMixer() {
  RTLOG(LS_INFO) << this << ": rtcimp::AudioMixer::~AudioMixer";
  uninit();
}

FakeMixerParticipant* AudioMixer::OutStream(
    const std::string& id,
    const vexo::nyx::AudioCodecInst& codec) {
  rtc::CritScope hold = participants_.lock();
  if (FakeMixerParticipant* existing = participants_.find(id))
    return existing;
  if (!conferenceMixer_) {
    RTLOG_THIS(LS_ERROR) << "no conference mixer, id=" << id;
    return nullptr;
  }
  RTLOG_THIS(LS_INFO) << "New MixerParticipant, id=" << id;
  FakeMixerParticipant* participant = new FakeMixerParticipant();
  participant->SetCodec(codec);
  participants_[id] = participant;
  conferenceMixer_->SetMixabilityStatus(*participant, true);
  return participant;
}

FakeMixerParticipant* AudioMixer::getStream(const std::string& id) {
  return participants_.find(id);
}

void AudioMixer::removeStream(const std::string& id) {
  FakeMixerParticipant* participant = nullptr;
  {
    rtc::CritScope hold = participants_.lock();
    participant = participants_.find(id);
    if (!participant)
      return;
    participants_.erase(id);
  }
  // The conference mixer lets go under its own lock, against a running
  // cycle: once it returns the participant is no longer called.
  if (conferenceMixer_)
    conferenceMixer_->SetMixabilityStatus(*participant, false);
  delete participant;
}

void AudioMixer::muteStream(const std::string& id, bool mute) {
  rtc::CritScope hold = participants_.lock();
  FakeMixerParticipant* participant = participants_.find(id);
  if (!participant) {
    RTLOG_THIS(LS_WARNING) << "id=" << id << ",mute=" << (mute ? 1 : 0);
    return;
  }
  participant->setMute(mute);
}

void AudioMixer::setWaitForBaseTS(bool isWait) {
  RTLOG_THIS(LS_INFO) << "isWait=" << isWait;
  waitForBaseTS_.store(isWait);
}

void AudioMixer::setBaseTS(uint64_t nanoseconds) {
  baseTimeStamp_.store(static_cast<int64_t>(nanoseconds / 1000000));
  waitForBaseTS_.store(false);
}

void AudioMixer::uninit() {
  RTLOG_THIS(LS_INFO) << "participants:" << participants_.size();
  if (thread_) {
    running_.store(false);
    thread_->Clear(this);
    thread_->ClearInvoke(this);
    thread_->Stop();
    thread_.reset();
  }
  {
    rtc::CritScope hold = participants_.lock();
    for (auto it = participants_.begin(); it != participants_.end();) {
      auto current = it++;
      if (conferenceMixer_)
        conferenceMixer_->SetMixabilityStatus(*current->second, false);
      delete current->second;
      participants_.erase(current);
    }
  }
  if (conferenceMixer_) {
    conferenceMixer_->UnRegisterMixedStreamCallback();
    conferenceMixer_->UnRegisterMixerStatusCallback();
    delete conferenceMixer_;
    conferenceMixer_ = nullptr;
  }
}

void AudioMixer::NewMixedAudio(const int32_t,
                               const webrtc::AudioFrame& generalAudioFrame,
                               const webrtc::AudioFrame**,
                               const uint32_t) {
  mixedFrame_.CopyFrom(generalAudioFrame);
}

bool AudioMixer::deliverFrame(webrtc::AudioFrame& frame) {
  deliverToProxies(frame);
  return true;
}

void AudioMixer::Sleep(int ms) {
  if (pacer_)
    pacer_->SleepMs(ms);
  else
    rtc::Thread::SleepMs(ms);
}

void AudioMixer::Run(rtc::Thread* thread) {
  const std::string name = thread ? thread->name() : std::string();
  RTLOG_THIS(LS_INFO) << "Thread: " << name << " begin...";
  while (running_.load()) {
    if (waitForBaseTS_.load()) {
      Sleep(kWaitMs);
      continue;
    }
    Cycle();
  }
  RTLOG_THIS(LS_INFO) << "Thread: " << name << " end";
}

void AudioMixer::Cycle() {
  if (m_nextMixerTime == 0)
    m_nextMixerTime = NowMs();
  // Only an unset base takes the clock: a base set meanwhile by the joiner
  // is kept.
  int64_t unset = 0;
  baseTimeStamp_.compare_exchange_strong(unset, NowMs());

  // The cycle's mix replaces mixedFrame_; a cycle without one (a rate the
  // conference mixer refuses) leaves the last mix, sent again with a new
  // time.
  if (conferenceMixer_)
    conferenceMixer_->Process();
  mixedFrame_.ntp_time_ms_ = baseTimeStamp_.fetch_add(kCycleMs) + kCycleMs;
  deliverFrame(mixedFrame_);

  m_nextMixerTime += kCycleMs;
  const int64_t diff = m_nextMixerTime - NowMs();
  if (diff > 0) {
    Sleep(static_cast<int>(diff - 1));
  } else if (diff < -kResyncMs) {
    m_nextMixerTime = NowMs();
    RTLOG_THIS(LS_VERBOSE) << "reset m_nextMixerTime, diff=" << diff << "MS";
  }
}

}  // namespace rtcimp
