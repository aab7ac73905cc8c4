#pragma once

// One input of the audio mixer: the voice engine writes its 10 ms frames
// into it (it is registered as a frame sink), they wait in a queue, and the
// conference mixer takes one per cycle, converted to the cycle's rate and
// the input's channel count. An input whose queue ran dry plays silence
// until more than kResumeFrames frames have piled up again, so that a
// jittery producer is heard in runs rather than in 10 ms crumbs; a backlog
// of kBacklogFrames or more is cut back to kKeptFrames.

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>

#include "nyx/nyx_audio_codec.h"
#include "src/nyxbase/peerconnection/audioframepool.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"
#include "webrtc/voice/channel.h"

namespace webrtc {
class AudioFrame;
}  // namespace webrtc

namespace rtcimp {

class FakeMixerParticipant : public webrtc::AudioFrameOutStream,
                             public webrtc::MixerParticipant {
 public:
  // After a dry-out, queued audio is handed out again once more than this
  // many frames wait.
  static constexpr size_t kResumeFrames = 10;
  // A queue this long is cut back to kKeptFrames.
  static constexpr size_t kBacklogFrames = 40;
  static constexpr size_t kKeptFrames = 19;

  FakeMixerParticipant();
  ~FakeMixerParticipant() override;

  // A voice-engine thread: queues a copy of |frame| (the frame itself is
  // left as it came).
  void Write(const webrtc::AudioFrame& frame) override;
  // The mixer thread: the next queued frame in |frame|'s rate (the mixing
  // rate), or silence; always 0, so that the input is always mixed.
  int32_t GetAudioFrame(int32_t id, webrtc::AudioFrame* frame) override;
  // The rate of the frames written so far (16000 before the first).
  int32_t NeededSampleRate(int32_t id) override;

  // Only the channel count is used: the channels handed to the mix.
  virtual void SetCodec(const vexo::nyx::AudioCodecInst& codec);
  // Frames written while muted are queued as silence.
  void setMute(bool mute) { mute_.store(mute); }

  int32_t id() const { return m_id; }
  size_t queuedForTesting() const;
  int64_t lostFramesForTesting() const { return lost10MsFramesCount.load(); }

 private:
  // |out| as 10 ms of silence at |rate|.
  void FillSilence(int rate, webrtc::AudioFrame* out) const;

  const int32_t m_id;
  // The codec's channel count: what the mix gets from this input.
  std::atomic<int> channels_{1};

  mutable rtc::CriticalSection queue_crit_;
  std::deque<webrtc::AudioFrame*> queue_;

  // Of the frames written, read by the mixer thread.
  std::atomic<int64_t> sampleRate_{16000};
  std::atomic<int64_t> channelCount_{1};
  std::atomic<bool> caching_{false};
  std::atomic<int64_t> lost10MsFramesCount{0};
  std::atomic<bool> mute_{false};

  // The mixer thread's alone.
  webrtc::PushResampler<int16_t> resampler_;
  // Shared by the writing and the mixing thread; it has a lock of its own.
  AudioFramePool pool_;
};

}  // namespace rtcimp
