/*
 * Provides a fake decoder and a fake encoder that process no pictures and only answer and record
 * calls. A test fills the result queues first, hands the codec to the code under test, then reads
 * the public records. In both classes the overrides with a result go through a private Next, which
 * logs the name and takes the answer from that method's own queue.
 */
#pragma once

// Application codecs for tests of what wraps them: each call answers the
// next result of a script (the default once the script runs out) and is
// recorded by name, with the frame type for Decode.

#include <deque>
#include <string>
#include <vector>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {
namespace testing {

class ScriptedVideoDecoder : public VideoDecoder {
 public:
  int32_t InitDecode(const VideoCodecSettings*, int32_t) override {
    return Next("InitDecode", init_results);
  }
  int32_t Decode(const EncodedImage& image,
                 bool,
                 const RTPFragmentationHeader*,
                 const CodecFrameInfo*,
                 int64_t) override {
    // Stored before the result is chosen, so a Decode scripted to fail is recorded too, and entry
    // i here belongs to the i-th "Decode" in calls.
    decoded_types.push_back(image._frameType);
    return Next("Decode", decode_results);
  }
  int32_t RegisterDecodedImageCallback(DecodedImageCallback* cb) override {
    // The pointer is kept even when the scripted result is an error, and Release does not clear
    // it. It is not owned.
    callback = cb;
    return Next("RegisterDecodedImageCallback", register_results);
  }
  int32_t Release() override { return Next("Release", release_results); }
  int32_t Reset() override { return Next("Reset", reset_results); }

  std::deque<int32_t> init_results, decode_results, register_results,
      release_results, reset_results;
  std::vector<std::string> calls;
  std::vector<EncodedFrameType> decoded_types;
  DecodedImageCallback* callback = nullptr;

 private:
  // Results are consumed from the front: with init_results = {-1, 0}, the first InitDecode returns
  // -1, the second 0, and later ones 0 because the queue is empty.
  int32_t Next(const char* name, std::deque<int32_t>& script) {
    calls.push_back(name);
    if (script.empty())
      return 0;
    const int32_t result = script.front();
    script.pop_front();
    return result;
  }
};

class ScriptedVideoEncoder : public VideoEncoder {
 public:
  int32_t InitEncode(const VideoCodecSettings*, int32_t, size_t) override {
    return Next("InitEncode", init_results);
  }
  int32_t RegisterEncodedImageCallback(EncodedImageCallback* cb) override {
    callback = cb;
    return Next("RegisterEncodedImageCallback", register_results);
  }
  int32_t Release() override { return Next("Release", release_results); }
  int32_t Encode(const VideoFrame&,
                 const CodecFrameInfo*,
                 const std::vector<EncodedFrameType>*) override {
    return Next("Encode", encode_results);
  }
  int32_t SetChannelConditions(uint32_t, int64_t) override {
    return Next("SetChannelConditions", channel_results);
  }
  int32_t SetRates(uint32_t bitrate, uint32_t) override {
    // Only the first argument is kept, and it is overwritten by the next call whatever result is
    // scripted.
    last_bitrate = bitrate;
    return Next("SetRates", rates_results);
  }
  // Has no result to script, so it writes to calls directly instead of going through Next.
  void NotifyFrameDropped() override { calls.push_back("NotifyFrameDropped"); }

  std::deque<int32_t> init_results, register_results, release_results,
      encode_results, channel_results, rates_results;
  std::vector<std::string> calls;
  EncodedImageCallback* callback = nullptr;
  uint32_t last_bitrate = 0;

 private:
  int32_t Next(const char* name, std::deque<int32_t>& script) {
    calls.push_back(name);
    if (script.empty())
      return 0;
    const int32_t result = script.front();
    script.pop_front();
    return result;
  }
};

}  // namespace testing
}  // namespace webrtc
