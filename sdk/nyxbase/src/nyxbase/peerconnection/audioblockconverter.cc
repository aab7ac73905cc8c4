#include "src/nyxbase/peerconnection/audioblockconverter.h"

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {

AudioBlockConverter::AudioBlockConverter(int32_t rateHz, int32_t channels)
    : rate_(rateHz), channels_(channels) {
  const int64_t samples =
      rateHz > 0 && channels > 0 ? int64_t{rateHz} / 100 * channels : 0;
  if (samples <= 0 ||
      samples > static_cast<int64_t>(webrtc::AudioFrame::kMaxDataSizeSamples)) {
    RTLOG_THIS(LS_ERROR) << "invalid params. plfreq=" << rateHz
                         << ", channels=" << channels;
    return;
  }
  block_.resize(static_cast<size_t>(samples));
}

const int16_t* AudioBlockConverter::Convert(const webrtc::AudioFrame& frame) {
  if (block_.empty())
    return nullptr;
  const size_t srcChannels = frame.num_channels_ > 0 ? frame.num_channels_ : 0;
  const size_t srcSamples = frame.samples_per_channel_ * srcChannels;
  const size_t srcBytes = srcSamples * sizeof(int16_t);
  if (srcBytes > kMaxFrameBytes || srcChannels == 0 || srcChannels > 2) {
    RTLOG_THIS(LS_ERROR) << "srclen=" << srcBytes
                         << ", channels=" << srcChannels;
    return nullptr;
  }
  // Channels first, at the frame's rate.
  const size_t frames = frame.samples_per_channel_;
  const size_t dstChannels = static_cast<size_t>(channels_);
  remixed_.resize(frames * dstChannels);
  for (size_t i = 0; i < frames; ++i) {
    if (srcChannels == dstChannels) {
      for (size_t c = 0; c < dstChannels; ++c)
        remixed_[i * dstChannels + c] = frame.data_[i * srcChannels + c];
    } else if (srcChannels == 1) {
      remixed_[i * 2] = remixed_[i * 2 + 1] = frame.data_[i];
    } else {
      const int32_t sum = int32_t{frame.data_[i * 2]} + frame.data_[i * 2 + 1];
      remixed_[i] = static_cast<int16_t>(sum / 2);
    }
  }
  if (resampler_.InitializeIfNeeded(frame.sample_rate_hz_, rate_, channels_) !=
      0) {
    RTLOG_THIS(LS_ERROR) << "InitializeIfNeeded failed. src_sample="
                         << frame.sample_rate_hz_ << ", dst_sample=" << rate_
                         << ", channels=" << channels_;
    return nullptr;
  }
  if (resampler_.Resample(remixed_.data(), remixed_.size(), block_.data(),
                          block_.size()) != static_cast<int>(block_.size())) {
    RTLOG_THIS(LS_ERROR) << "Resample failed. src_sample="
                         << frame.sample_rate_hz_
                         << ", samples_per_channel=" << frames;
    return nullptr;
  }
  return block_.data();
}

}  // namespace rtcimp
