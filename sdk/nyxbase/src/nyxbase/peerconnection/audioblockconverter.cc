/*
 * Brings a 10 ms audio frame to a fixed rate and channel count in up to two steps, each skipped
 * when the frame already matches. The constructor sizes the buffers once, and an empty output
 * block marks a format that cannot be served. Convert tests for that first, then matches channels,
 * then resamples, so its result may point into the frame, the remix buffer or the block.
 */
#include "src/nyxbase/peerconnection/audioblockconverter.h"

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_frame_tools.h"

namespace rtcimp {

AudioBlockConverter::AudioBlockConverter(int32_t rateHz, int32_t channels)
    : rate_(rateHz), channels_(channels) {
  // Computed in 64 bits so that a huge rate or channel count cannot overflow before the limit is
  // tested. 44100 Hz stereo gives 441 * 2 = 882.
  const int64_t samples =
      rateHz > 0 && channels > 0 ? int64_t{rateHz} / 100 * channels : 0;
  if (samples <= 0 ||
      samples > static_cast<int64_t>(webrtc::AudioFrame::kMaxDataSizeSamples)) {
    RTLOG_THIS(LS_ERROR) << "invalid params. plfreq=" << rateHz
                         << ",channels=" << channels;
    return;
  }
  block_.resize(static_cast<size_t>(samples));
  // Room for a full frame doubled to stereo.
  remixed_.resize(2 * webrtc::AudioFrame::kMaxDataSizeSamples);
}

const int16_t* AudioBlockConverter::Convert(const webrtc::AudioFrame& frame,
                                            size_t* samples) {
  *samples = 0;
  if (block_.empty())
    return nullptr;
  const size_t frames = frame.samples_per_channel_;
  const int srcChannels = frame.num_channels_;
  // Only mono and stereo can be matched; anything else would reach the
  // listener as samples of the wrong layout.
  if ((srcChannels != 1 && srcChannels != 2) ||
      frames * srcChannels > webrtc::AudioFrame::kMaxDataSizeSamples) {
    // The factor 2 turns samples into bytes.
    RTLOG_THIS(LS_ERROR) << "srclen=" << frames * srcChannels * 2
                         << ",channels=" << srcChannels;
    return nullptr;
  }
  const int16_t* src = frame.data_;
  if (srcChannels != channels_) {
    if (channels_ == 2)
      webrtc::AudioFrameTools::MonoToStereo(frame.data_, frames,
                                            remixed_.data());
    else
      webrtc::AudioFrameTools::StereoToMono(frame.data_, frames,
                                            remixed_.data());
    src = remixed_.data();
  }
  // Counted with the target channels, since src now has that layout: 480 mono samples made stereo
  // are 960 samples, or 1920 bytes.
  const size_t srcSamples = frames * channels_;
  const size_t srcBytes = srcSamples * sizeof(int16_t);
  if (srcBytes > kMaxFrameBytes) {
    RTLOG_THIS(LS_ERROR) << "srclen=" << srcBytes;
    return nullptr;
  }
  // The count follows the frame here, not the block size, so a frame of another length passes
  // through whole.
  if (frame.sample_rate_hz_ == rate_) {
    *samples = srcSamples;
    return src;
  }
  // Asked on each call because the rate of incoming frames may change between calls.
  if (resampler_.InitializeIfNeeded(frame.sample_rate_hz_, rate_, channels_) !=
      0) {
    RTLOG_THIS(LS_ERROR) << "InitializeIfNeeded failed. src_sample="
                         << frame.sample_rate_hz_ << ",dst_freq=" << rate_
                         << ",channels=" << channels_;
    return nullptr;
  }
  if (resampler_.Resample(src, srcSamples, block_.data(), block_.size()) < 0) {
    RTLOG_THIS(LS_ERROR) << "Resample failed. src_sample="
                         << frame.sample_rate_hz_
                         << ",samples_per_channel=" << frames;
    return nullptr;
  }
  *samples = block_.size();
  return block_.data();
}

}  // namespace rtcimp
