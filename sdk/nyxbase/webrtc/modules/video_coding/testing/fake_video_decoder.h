#pragma once

// A decoder for tests of what drives codecs: each Decode answers the next
// scripted result (0 by default) and, on 0, delivers a frame of the
// configured size with the input's timestamp, either at once or only
// after |delay_frames| later inputs (a decoder that holds frames). A
// per-frame decode time is spent on a simulated clock. Every input is
// recorded.

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace testing {

class FakeVideoDecoder : public VideoDecoder {
 public:
  explicit FakeVideoDecoder(SimulatedClock* clock = nullptr) : clock_(clock) {}

  int32_t InitDecode(const VideoCodecSettings* settings, int32_t) override {
    calls.push_back("InitDecode");
    init_count++;
    last_settings = *settings;
    return Next(init_results);
  }
  int32_t Decode(const EncodedImage& image,
                 bool missing,
                 const RTPFragmentationHeader*,
                 const CodecFrameInfo*,
                 int64_t render_time_ms) override {
    calls.push_back("Decode");
    timestamps.push_back(image._timeStamp);
    frame_types.push_back(image._frameType);
    missing_flags.push_back(missing);
    render_times.push_back(render_time_ms);
    if (clock_ && decode_time_ms > 0)
      clock_->AdvanceTimeMilliseconds(decode_time_ms);
    const int32_t result = Next(decode_results);
    if (result != 0)
      return result;
    held_.push_back(image._timeStamp);
    if (static_cast<int>(held_.size()) <= delay_frames)
      return kCodecOk;
    const uint32_t ts = held_.front();
    held_.pop_front();
    if (callback) {
      VideoFrame frame;
      frame.CreateEmptyFrame(width, height, width, (width + 1) / 2,
                             (width + 1) / 2);
      frame.set_timestamp(ts);
      callback->OnDecodedFrame(frame);
    }
    return kCodecOk;
  }
  int32_t RegisterDecodedImageCallback(DecodedImageCallback* cb) override {
    calls.push_back("RegisterDecodedImageCallback");
    callback = cb;
    return Next(register_results);
  }
  int32_t Release() override {
    calls.push_back("Release");
    release_count++;
    return 0;
  }
  int32_t Reset() override {
    calls.push_back("Reset");
    reset_count++;
    held_.clear();
    return 0;
  }

  int width = 64;
  int height = 48;
  int delay_frames = 0;
  int64_t decode_time_ms = 0;
  std::deque<int32_t> init_results, decode_results, register_results;

  std::vector<std::string> calls;
  std::vector<uint32_t> timestamps;
  std::vector<EncodedFrameType> frame_types;
  std::vector<bool> missing_flags;
  std::vector<int64_t> render_times;
  VideoCodecSettings last_settings;
  int init_count = 0, release_count = 0, reset_count = 0;
  DecodedImageCallback* callback = nullptr;

 private:
  static int32_t Next(std::deque<int32_t>& script) {
    if (script.empty())
      return 0;
    const int32_t v = script.front();
    script.pop_front();
    return v;
  }

  SimulatedClock* const clock_;
  std::deque<uint32_t> held_;
};

}  // namespace testing
}  // namespace webrtc
