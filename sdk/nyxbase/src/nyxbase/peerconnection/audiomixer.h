#pragma once

// Mixes live audio inputs into one stream of 10 ms frames. Each input is a
// FakeMixerParticipant that the voice engine writes into; a thread of the
// mixer's own runs one conference-mixer cycle every 10 ms, paced against a
// deadline (not by its sleeps), stamps the mix with a running millisecond
// time that advances by exactly 10 per frame, and hands it to every tap of
// its table (the mixer is a tap table itself), which converts it to its
// listener's format. The video joiner can hold the cycles until it gives
// the time base of its pictures (setWaitForBaseTS, setBaseTS).
//
// The owner unregisters every input's out-stream from the voice engine
// before removeStream, uninit or the last release.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "nyx/nyx_audio_codec.h"
#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"
#include "src/nyxbase/peerconnection/fakemixerparticipant.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"

namespace webrtc {
class AudioConferenceMixer;
}  // namespace webrtc

namespace rtcimp {

class AudioMixer : public webrtc::AudioMixerOutputReceiver,
                   public webrtc::AudioMixerStatusReceiver,
                   public rtc::MessageHandler,
                   public rtc::Runnable,
                   public AudioDataListenerProxyManager {
 public:
  // Where the mixer thread waits between cycles. Tests put in their own to
  // step the cycles one by one on a fake clock.
  class Pacer {
   public:
    virtual ~Pacer() {}
    // On the mixer thread, in place of sleeping |ms| milliseconds.
    virtual void SleepMs(int ms) = 0;
  };

  static constexpr const char* kThreadName =
      "VexaMicrophoneAndPlayoutAudioMixer Thread";
  // Milliseconds of one cycle, and the lateness past which the deadline is
  // set again instead of being caught up with a burst of cycles.
  static constexpr int kCycleMs = 10;
  static constexpr int kResyncMs = 50;
  // The sleep while waiting for a base time stamp.
  static constexpr int kWaitMs = 50;

  // A mixer whose thread runs from now on (a mixer made otherwise, a
  // test's derived one, has no thread).
  static rtcbase::scoped_refptr<AudioMixer> Create();
  // The same with the thread's waits going to |pacer| (which outlives it).
  static rtcbase::scoped_refptr<AudioMixer> CreateForTesting(Pacer* pacer);

  // The input of |id|, made with |codec| when absent (an existing one keeps
  // its codec); the mixer owns it. Null once the mixer is stopped.
  virtual FakeMixerParticipant* OutStream(
      const std::string& id,
      const vexo::nyx::AudioCodecInst& codec);
  // The input of |id|, or null.
  FakeMixerParticipant* getStream(const std::string& id);
  // Unknown ids are ignored.
  virtual void removeStream(const std::string& id);
  // Frames written from now on are mixed as silence; an unknown id is
  // logged and ignored.
  virtual void muteStream(const std::string& id, bool mute);
  size_t streamCount() const { return participants_.size(); }

  // While waiting no cycle runs and nothing is delivered.
  void setWaitForBaseTS(bool isWait);
  // The next frame carries |nanoseconds| / 10^6 + 10 ms (0 leaves the base
  // unset: the next cycle takes the clock); ends the wait.
  void setBaseTS(uint64_t nanoseconds);
  bool isWaitingForBaseTS() const { return waitForBaseTS_.load(); }

  // Stops the thread for good and drops the inputs.
  virtual void uninit();

  // webrtc::AudioMixerOutputReceiver: the mix of the cycle, on the mixer
  // thread.
  void NewMixedAudio(const int32_t id,
                     const webrtc::AudioFrame& generalAudioFrame,
                     const webrtc::AudioFrame** uniqueAudioFrames,
                     const uint32_t size) override;
  // Hands |frame| to every tap in name order; true.
  virtual bool deliverFrame(webrtc::AudioFrame& frame);

  // webrtc::AudioMixerStatusReceiver: not used.
  void MixedParticipants(const int32_t,
                         const webrtc::ParticipantStatistics*,
                         const uint32_t) override {}
  void VADPositiveParticipants(const int32_t,
                               const webrtc::ParticipantStatistics*,
                               const uint32_t) override {}
  void MixedAudioLevel(const int32_t, const uint32_t) override {}

  // rtc::MessageHandler: the mixer posts nothing.
  void OnMessage(rtc::Message*) override {}

  // rtc::Runnable: the mixer thread.
  void Run(rtc::Thread* thread) override;

 protected:
  explicit AudioMixer(Pacer* pacer = nullptr);
  ~AudioMixer() override;

 private:
  void Start();
  // One cycle: mix, stamp, deliver, then wait for the next deadline.
  void Cycle();
  void Sleep(int ms);

  const int32_t instance_;
  Pacer* const pacer_;
  webrtc::AudioConferenceMixer* conferenceMixer_ = nullptr;
  LockedMap<std::string, FakeMixerParticipant*> participants_;
  std::unique_ptr<rtc::Thread> thread_;
  // The latest mix; the mixer thread's alone.
  webrtc::AudioFrame mixedFrame_;
  // Milliseconds of the clock (extended past its 32-bit wrap); 0: unset.
  int64_t m_nextMixerTime = 0;
  std::atomic<bool> running_{false};
  // Milliseconds carried by the next frame, less 10; 0: unset.
  std::atomic<int64_t> baseTimeStamp_{0};
  std::atomic<bool> waitForBaseTS_{false};
};

}  // namespace rtcimp
