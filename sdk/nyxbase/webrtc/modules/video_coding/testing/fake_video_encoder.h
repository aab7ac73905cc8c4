#pragma once

// An encoder for tests of what drives codecs: each Encode delivers one
// image of a scripted size (key frames when asked for, and the first),
// with the input's timestamp and codec information of the configured
// type; results, sizes and a per-frame encode time (spent on a simulated
// clock) come from scripts, the defaults once a script runs out. Every
// call is recorded.
//
//   FakeVideoEncoder enc(kVideoCodecH264);
//   enc.sizes = {5000, 800};          // then default_size
//   enc.encode_results = {-14, 0};    // refuse once
//   enc.h264_info = {1, 2, 0, 0};

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace testing {

class FakeVideoEncoder : public VideoEncoder {
 public:
  explicit FakeVideoEncoder(VideoCodecType type = kVideoCodecVP8,
                            SimulatedClock* clock = nullptr)
      : type(type), clock_(clock) {}

  int32_t InitEncode(const VideoCodecSettings* settings,
                     int32_t cores,
                     size_t max_payload) override {
    calls.push_back("InitEncode");
    init_count++;
    last_settings = *settings;
    last_cores = cores;
    last_max_payload = max_payload;
    first_frame = true;
    return Next(init_results, 0);
  }
  int32_t RegisterEncodedImageCallback(EncodedImageCallback* cb) override {
    calls.push_back("RegisterEncodedImageCallback");
    callback = cb;
    return Next(register_results, 0);
  }
  int32_t Release() override {
    calls.push_back("Release");
    release_count++;
    return 0;
  }
  int32_t Encode(const VideoFrame& frame,
                 const CodecFrameInfo*,
                 const std::vector<EncodedFrameType>* frame_types) override {
    calls.push_back("Encode");
    encode_count++;
    requested_types.push_back(frame_types && !frame_types->empty()
                                  ? (*frame_types)[0]
                                  : kDeltaFrame);
    if (clock_ && encode_time_ms > 0)
      clock_->AdvanceTimeMilliseconds(encode_time_ms);
    const int32_t result = Next(encode_results, 0);
    if (result != 0 || !callback)
      return result;
    const bool key = first_frame || requested_types.back() == kKeyFrame;
    first_frame = false;
    const size_t size = Next(sizes, default_size);
    buffer_.assign(size, static_cast<uint8_t>(encode_count));
    EncodedImage image(buffer_.data(), size, buffer_.size());
    image._timeStamp = frame.timestamp();
    image.capture_time_ms_ = frame.render_time_ms();
    image._encodedWidth = frame.width();
    image._encodedHeight = frame.height();
    image._frameType = key ? kKeyFrame : kDeltaFrame;
    image._completeFrame = true;
    image.rotation_ = frame.rotation();
    CodecFrameInfo info;
    memset(&info, 0, sizeof(info));
    info.codecType = type;
    if (type == kVideoCodecVP8) {
      info.codecSpecific.VP8.picture_id = picture_id++ & 0x7FFF;
      info.codecSpecific.VP8.temporal_idx = 0xFF;
      info.codecSpecific.VP8.tl0_pic_idx = -1;
      info.codecSpecific.VP8.key_idx = -1;
    } else if (type == kVideoCodecH264) {
      info.codecSpecific.H264 = h264_info;
    }
    sent_sizes.push_back(size);
    callback_result = callback->OnEncodedImage(image, &info, nullptr);
    return 0;
  }
  int32_t SetChannelConditions(uint32_t loss, int64_t rtt) override {
    calls.push_back("SetChannelConditions");
    last_loss = loss;
    last_rtt = rtt;
    return Next(channel_results, 0);
  }
  int32_t SetRates(uint32_t kbps, uint32_t fps) override {
    calls.push_back("SetRates");
    rates.push_back({kbps, fps});
    return Next(rates_results, 0);
  }
  void NotifyFrameDropped() override {
    calls.push_back("NotifyFrameDropped");
    dropped_count++;
  }
  bool SupportsNativeFrames() const override { return native_frames; }

  VideoCodecType type;
  std::deque<int32_t> init_results, register_results, encode_results,
      channel_results, rates_results;
  std::deque<size_t> sizes;
  size_t default_size = 1000;
  int64_t encode_time_ms = 0;
  CodecFrameInfoH264 h264_info = {0, 0, 0, 0};
  bool native_frames = false;

  std::vector<std::string> calls;
  std::vector<EncodedFrameType> requested_types;
  std::vector<std::vector<uint32_t>> rates;  // {kbps, fps}
  std::vector<size_t> sent_sizes;
  VideoCodecSettings last_settings;
  int32_t last_cores = 0;
  size_t last_max_payload = 0;
  uint32_t last_loss = 0;
  int64_t last_rtt = 0;
  int init_count = 0, release_count = 0, encode_count = 0, dropped_count = 0;
  int32_t callback_result = 0;
  EncodedImageCallback* callback = nullptr;

 private:
  template <typename T>
  static T Next(std::deque<T>& script, T fallback) {
    if (script.empty())
      return fallback;
    T v = script.front();
    script.pop_front();
    return v;
  }

  SimulatedClock* const clock_;
  bool first_frame = true;
  int picture_id = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace testing
}  // namespace webrtc
