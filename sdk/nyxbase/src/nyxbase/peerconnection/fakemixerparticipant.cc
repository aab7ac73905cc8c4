/*
 * Evens out the pace between a producer that pushes audio frames and a mixer that pulls one per
 * cycle. Write copies a frame into a buffer from pool_ and queues it under queue_crit_;
 * GetAudioFrame trims a backlog, takes the front frame or answers with silence, and converts
 * channels and rate outside the lock. A pooled buffer belongs to the queue, then to the pull that
 * took it, and goes back to the pool afterwards. caching_ links the two sides: a pull from an
 * empty queue sets it, and a write that makes the queue long enough clears it.
 */
#include "src/nyxbase/peerconnection/fakemixerparticipant.h"

#include <string.h>

#include <algorithm>

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_frame_tools.h"

namespace rtcimp {

namespace {

std::atomic<int32_t> g_participants{0};

}  // namespace

FakeMixerParticipant::FakeMixerParticipant() : m_id(++g_participants) {
  RTLOG_THIS(LS_INFO) << "m_id=" << m_id;
}

FakeMixerParticipant::~FakeMixerParticipant() {
  RTLOG(LS_INFO) << this
                 << ": rtcimp::FakeMixerParticipant::~FakeMixerParticipant"
                 << ": m_id=" << m_id;
  {
    // queue_ holds raw pointers from pool_, and pool_, declared last, is destroyed before queue_,
    // so the frames go back here while it still exists.
    rtc::CritScope lock(&queue_crit_);
    for (webrtc::AudioFrame* frame : queue_)
      pool_.GiveBack(frame);
    queue_.clear();
  }
}

void FakeMixerParticipant::SetCodec(const vexo::nyx::AudioCodecInst& codec) {
  channels_.store(codec.channels);
}

size_t FakeMixerParticipant::queuedForTesting() const {
  rtc::CritScope lock(&queue_crit_);
  return queue_.size();
}

void FakeMixerParticipant::Write(const webrtc::AudioFrame& frame) {
  webrtc::AudioFrame* copy = pool_.Take();
  if (!copy)
    return;
  copy->CopyFrom(frame);
  // The copy is what the mix judges: the producer's frame stays as it came
  // for the sinks after this one.
  copy->vad_activity_ = webrtc::AudioFrame::kVadPassive;
  // A muted frame still takes its place in the queue, so muting neither runs the queue dry nor
  // starts a caching pause.
  if (mute_.load())
    webrtc::AudioFrameTools::Mute(copy);
  {
    rtc::CritScope lock(&queue_crit_);
    queue_.push_back(copy);
    // Checked after the push: with kResumeFrames at 10, the 11th waiting frame ends the pause.
    if (caching_.load() && queue_.size() > kResumeFrames)
      caching_.store(false);
  }
  const int64_t rate = sampleRate_.load();
  const int64_t channels = channelCount_.load();
  if (frame.sample_rate_hz_ != rate || frame.num_channels_ != channels) {
    RTLOG_THIS(LS_INFO) << " update samplerate:" << rate << "->"
                        << frame.sample_rate_hz_ << ",channel:" << channels
                        << "->" << frame.num_channels_;
    sampleRate_.store(frame.sample_rate_hz_);
    channelCount_.store(frame.num_channels_);
  }
}

int32_t FakeMixerParticipant::NeededSampleRate(int32_t) {
  return static_cast<int32_t>(sampleRate_.load());
}

void FakeMixerParticipant::FillSilence(int rate,
                                       webrtc::AudioFrame* out) const {
  const size_t channels = out->num_channels_ > 0 ? out->num_channels_ : 0;
  // Ten milliseconds are a hundredth of the rate: 48000 with 2 channels gives 480 samples per
  // channel and 960 to clear. A rate or channel count of zero or less clears nothing.
  out->samples_per_channel_ = rate > 0 ? rate / 100 : 0;
  const size_t samples = out->samples_per_channel_ * channels;
  memset(out->data_, 0,
         std::min(samples, webrtc::AudioFrame::kMaxDataSizeSamples) *
             sizeof(int16_t));
}

int32_t FakeMixerParticipant::GetAudioFrame(int32_t,
                                            webrtc::AudioFrame* out) {
  const int mixRate = out->sample_rate_hz_;
  webrtc::AudioFrame* frame = nullptr;
  bool cut = false;
  int64_t lost = 0;
  {
    rtc::CritScope lock(&queue_crit_);
    if (queue_.size() >= kBacklogFrames) {
      cut = true;
      // Dropping from the front loses the oldest audio; going from 40 frames to 19 cuts the delay
      // from about 400 ms to 190 ms at once.
      while (queue_.size() > kKeptFrames) {
        pool_.GiveBack(queue_.front());
        queue_.pop_front();
      }
    }
    // An empty queue counts a lost cycle and starts caching. A short queue during caching leaves
    // frame null, which gives silence that is not counted.
    if (queue_.empty()) {
      lost = ++lost10MsFramesCount;
      caching_.store(true);
    } else if (!caching_.load()) {
      frame = queue_.front();
      queue_.pop_front();
    }
  }
  if (cut) {
    RTLOG_THIS(LS_WARNING) << "Backed up so many frames, drop " << 20
                           << " frames.";
  }
  if (lost && lost % 1000 == 0) {
    RTLOG_THIS(LS_VERBOSE) << " Audio Mixer Participant " << m_id
                           << " has no more audio data for mixer, so cache "
                              "100ms frames."
                           << "lost10MsFramesCount = " << lost;
  }

  // Read once, so that this cycle's conversion, resampling and silence agree even if SetCodec runs
  // meanwhile.
  const int channels = channels_.load();
  if (!frame) {
    out->id_ = m_id;
    out->num_channels_ = channels;
    FillSilence(mixRate, out);
    out->speech_type_ = webrtc::AudioFrame::kPLCCNG;
    out->vad_activity_ = webrtc::AudioFrame::kVadPassive;
    return 0;
  }

  // The queued copy is ours to change.
  if (frame->num_channels_ != channels) {
    if (channels == 2)
      webrtc::AudioFrameTools::MonoToStereo(frame);
    else
      webrtc::AudioFrameTools::StereoToMono(frame);
  }
  if (frame->sample_rate_hz_ == mixRate) {
    out->CopyFrom(*frame);
  } else {
    // Counts samples over all channels, so 960 for stereo at 48000 become 480 per channel below.
    // It stays -1 if the resampler cannot be set up, and the cycle is then silent.
    int produced = -1;
    if (resampler_.InitializeIfNeeded(frame->sample_rate_hz_, mixRate,
                                      channels) == 0) {
      produced = resampler_.Resample(
          frame->data_,
          frame->samples_per_channel_ *
              static_cast<size_t>(std::max(frame->num_channels_, 0)),
          out->data_, webrtc::AudioFrame::kMaxDataSizeSamples);
    }
    // Copied field by field, because CopyFrom would overwrite the resampled data and the mixing
    // rate already in out.
    out->id_ = frame->id_;
    out->timestamp_ = frame->timestamp_;
    out->elapsed_time_ms_ = frame->elapsed_time_ms_;
    out->ntp_time_ms_ = frame->ntp_time_ms_;
    out->speech_type_ = frame->speech_type_;
    out->vad_activity_ = frame->vad_activity_;
    out->num_channels_ = frame->num_channels_;
    out->energy_ = frame->energy_;
    out->interleaved_ = frame->interleaved_;
    if (produced < 0 || out->num_channels_ <= 0)
      FillSilence(mixRate, out);
    else
      out->samples_per_channel_ = produced / out->num_channels_;
  }
  pool_.GiveBack(frame);
  return 0;
}

}  // namespace rtcimp
