/*
 * Stands in for real video codecs so that tests can see what the engine asks for without encoding
 * or decoding anything. A factory hands out a fake only for a codec type added beforehand, keeps a
 * pointer to it and deletes it when it is handed back or when the factory itself goes. Encoders
 * note their settings and the size and blackness of each frame, and report each initialisation
 * size back to their factory. No encoded or decoded image is ever passed to a registered callback.
 */
#pragma once

// Test doubles for the application's video encoder and decoder factories:
// a configurable codec list, encoders and decoders that do nothing but
// count, and a record of what was created and given back.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace cricket {

// Two locks split the state: crit_ covers the counters, settings and callback, and frames_mutex_
// covers the frame list, because the condition variable needs a std::mutex. No method holds both
// at once.
class FakeWebRtcVideoEncoder : public webrtc::VideoEncoder {
 public:
  explicit FakeWebRtcVideoEncoder(webrtc::VideoCodecType type) : type_(type) {}
  int32_t InitEncode(const webrtc::VideoCodecSettings* settings,
                     int32_t /*cores*/, size_t /*max_payload*/) override {
    std::function<void(int, int)> log;
    {
      rtc::CritScope cs(&crit_);
      ++init_encode_calls_;
      // A null settings pointer still counts as a call, but leaves the last settings alone and
      // reports no size.
      if (settings)
        last_settings_ = *settings;
      log = init_log_;
    }
    // The callback runs on a copy after crit_ is released, since it takes the factory's
    // init_crit_. Calling it under the lock would nest the two locks.
    if (log && settings)
      log(settings->width, settings->height);
    return 0;
  }
  // Told the size of every InitEncode.
  void set_init_log(std::function<void(int, int)> log) {
    rtc::CritScope cs(&crit_);
    init_log_ = std::move(log);
  }
  int32_t RegisterEncodedImageCallback(
      webrtc::EncodedImageCallback* /*callback*/) override {
    return 0;
  }
  int32_t Release() override { return 0; }
  int32_t Encode(const webrtc::VideoFrame& frame,
                 const webrtc::CodecFrameInfo* /*info*/,
                 const std::vector<webrtc::EncodedFrameType>* /*types*/)
      override {
    // The pixel scan comes before the locks, so readers are not held up by a large frame.
    const Frame record{frame.width(), frame.height(), IsBlack(frame)};
    {
      rtc::CritScope cs(&crit_);
      // Raised before the frame joins the list, so once WaitForFrames(3) succeeds,
      // encoded_frames() is at least 3.
      ++encoded_frames_;
    }
    std::lock_guard<std::mutex> lock(frames_mutex_);
    frames_.push_back(record);
    frames_cond_.notify_all();
    return 0;
  }
  int32_t SetChannelConditions(uint32_t /*loss*/, int64_t /*rtt*/) override {
    return 0;
  }
  int32_t SetRates(uint32_t /*bitrate*/, uint32_t /*framerate*/) override {
    return 0;
  }

  webrtc::VideoCodecType type() const { return type_; }
  int init_encode_calls() const {
    rtc::CritScope cs(&crit_);
    return init_encode_calls_;
  }
  int encoded_frames() const {
    rtc::CritScope cs(&crit_);
    return encoded_frames_;
  }
  webrtc::VideoCodecSettings last_settings() const {
    rtc::CritScope cs(&crit_);
    return last_settings_;
  }

  // What each frame handed to Encode was: its size and whether it was
  // black (luma 16, chroma 128 throughout).
  struct Frame {
    int width;
    int height;
    bool black;
  };
  std::vector<Frame> frames() const {
    std::lock_guard<std::mutex> lock(frames_mutex_);
    return frames_;
  }
  // Waits, bounded by wall time, until |count| frames came in (they come
  // on the call's capture thread).
  bool WaitForFrames(size_t count) const {
    // Counts frames since the encoder was made, not since this call: with three frames already in,
    // waiting for three returns at once. The result is false if ten seconds pass first.
    std::unique_lock<std::mutex> lock(frames_mutex_);
    return frames_cond_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return frames_.size() >= count; });
  }

 private:
  static bool IsBlack(const webrtc::VideoFrame& frame) {
    // Chroma planes are half the size rounded up, so a 5x3 frame has 3x2 chroma samples. A missing
    // plane makes the frame count as not black.
    const int w = frame.width(), h = frame.height();
    const struct {
      webrtc::PlaneType plane;
      int width, height;
      uint8_t value;
    } planes[] = {{webrtc::kYPlane, w, h, 16},
                  {webrtc::kUPlane, (w + 1) / 2, (h + 1) / 2, 128},
                  {webrtc::kVPlane, (w + 1) / 2, (h + 1) / 2, 128}};
    for (const auto& p : planes) {
      const uint8_t* data = frame.buffer(p.plane);
      if (data == nullptr)
        return false;
      for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
          // Rows are stepped by stride but compared only across the plane's width, so padding at a
          // row's end cannot affect the result.
          if (data[y * frame.stride(p.plane) + x] != p.value)
            return false;
        }
      }
    }
    return true;
  }

  const webrtc::VideoCodecType type_;
  mutable rtc::CriticalSection crit_;
  int init_encode_calls_ = 0;
  std::function<void(int, int)> init_log_;
  int encoded_frames_ = 0;
  webrtc::VideoCodecSettings last_settings_{};
  mutable std::mutex frames_mutex_;
  mutable std::condition_variable frames_cond_;
  std::vector<Frame> frames_;
};

// Owns the encoders it makes until DestroyVideoEncoder takes them back; the destructor deletes
// those still out. The encoder list is guarded by crit_, while the reported sizes have a lock of
// their own, so InitEncode never waits for a create or destroy call.
class FakeWebRtcVideoEncoderFactory : public WebRtcVideoEncoderFactory {
 public:
  ~FakeWebRtcVideoEncoderFactory() override {
    for (FakeWebRtcVideoEncoder* encoder : encoders_)
      delete encoder;
  }
  // The codec list the engine sees, in the order added.
  void AddSupportedVideoCodecType(webrtc::VideoCodecType type,
                                  const std::string& name,
                                  int max_width = 1280,
                                  int max_height = 720,
                                  int max_fps = 30) {
    codecs_.push_back(VideoCodec(type, name, max_width, max_height, max_fps));
  }

  webrtc::VideoEncoder* CreateVideoEncoder(
      webrtc::VideoCodecType type) override {
    rtc::CritScope cs(&crit_);
    bool supported = false;
    for (const VideoCodec& codec : codecs_)
      supported |= codec.type == type;
    // An unsupported type gives null and leaves created() unchanged.
    if (!supported)
      return nullptr;
    FakeWebRtcVideoEncoder* encoder = new FakeWebRtcVideoEncoder(type);
    // The callback holds a pointer to this factory, so no encoder may be initialised once the
    // factory is gone. All encoders append to one list, which shows the order of initialisations
    // across them.
    encoder->set_init_log([this](int width, int height) {
      rtc::CritScope cs(&init_crit_);
      init_sizes_.push_back(std::make_pair(width, height));
    });
    encoders_.push_back(encoder);
    ++created_;
    return encoder;
  }
  const std::vector<VideoCodec>& codecs() const override { return codecs_; }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override {
    rtc::CritScope cs(&crit_);
    // Compared as base-class pointers, so a foreign encoder is never dereferenced or deleted, only
    // counted. Handing the same encoder back twice counts the second time as foreign, because the
    // first removed it from the list.
    auto it = std::find(encoders_.begin(), encoders_.end(), encoder);
    if (it == encoders_.end()) {
      ++foreign_destroys_;
      return;
    }
    encoders_.erase(it);
    delete encoder;
    ++destroyed_;
  }
  bool SupportsNativeTextures() const override { return false; }

  std::vector<FakeWebRtcVideoEncoder*> encoders() const {
    // The list is a copy but the encoders are not: a pointer from it dies when its encoder is
    // destroyed.
    rtc::CritScope cs(&crit_);
    return encoders_;
  }
  int created() const { return created_; }
  int destroyed() const { return destroyed_; }
  // The size of every InitEncode of every encoder made here, in order.
  std::vector<std::pair<int, int>> init_sizes() const {
    rtc::CritScope cs(&init_crit_);
    return init_sizes_;
  }
  // Encoders handed back that this factory never made.
  int foreign_destroys() const { return foreign_destroys_; }

 private:
  mutable rtc::CriticalSection crit_;
  std::vector<VideoCodec> codecs_;
  std::vector<FakeWebRtcVideoEncoder*> encoders_;
  int created_ = 0;
  int destroyed_ = 0;
  int foreign_destroys_ = 0;
  mutable rtc::CriticalSection init_crit_;
  std::vector<std::pair<int, int>> init_sizes_;
};

// Accepts whatever it is given and reports success, without ever producing a picture.
class FakeWebRtcVideoDecoder : public webrtc::VideoDecoder {
 public:
  explicit FakeWebRtcVideoDecoder(webrtc::VideoCodecType type) : type_(type) {}
  int32_t InitDecode(const webrtc::VideoCodecSettings* /*settings*/,
                     int32_t /*cores*/) override {
    return 0;
  }
  int32_t Decode(const webrtc::EncodedImage& /*image*/, bool /*missing*/,
                 const webrtc::RTPFragmentationHeader* /*fragmentation*/,
                 const webrtc::CodecFrameInfo* /*info*/,
                 int64_t /*render_time_ms*/) override {
    rtc::CritScope cs(&crit_);
    ++decoded_frames_;
    return 0;
  }
  int32_t RegisterDecodedImageCallback(
      webrtc::DecodedImageCallback* /*callback*/) override {
    return 0;
  }
  int32_t Release() override { return 0; }
  int32_t Reset() override { return 0; }
  webrtc::VideoCodecType type() const { return type_; }

 private:
  const webrtc::VideoCodecType type_;
  mutable rtc::CriticalSection crit_;
  int decoded_frames_ = 0;
};

// The decoder counterpart of the encoder factory, with the same ownership rules but no lock, so
// its calls must not overlap. The decoder list is returned by reference and changes with each
// create and destroy.
class FakeWebRtcVideoDecoderFactory : public WebRtcVideoDecoderFactory {
 public:
  ~FakeWebRtcVideoDecoderFactory() override {
    for (FakeWebRtcVideoDecoder* decoder : decoders_)
      delete decoder;
  }
  void AddSupportedVideoCodecType(webrtc::VideoCodecType type) {
    types_.push_back(type);
  }
  webrtc::VideoDecoder* CreateVideoDecoder(
      webrtc::VideoCodecType type) override {
    // Only types added earlier get a decoder; others give null and are not counted.
    if (std::find(types_.begin(), types_.end(), type) == types_.end())
      return nullptr;
    FakeWebRtcVideoDecoder* decoder = new FakeWebRtcVideoDecoder(type);
    decoders_.push_back(decoder);
    ++created_;
    return decoder;
  }
  void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) override {
    auto it = std::find(decoders_.begin(), decoders_.end(), decoder);
    if (it == decoders_.end()) {
      ++foreign_destroys_;
      return;
    }
    decoders_.erase(it);
    delete decoder;
    ++destroyed_;
  }
  const std::vector<FakeWebRtcVideoDecoder*>& decoders() const {
    return decoders_;
  }
  int created() const { return created_; }
  int destroyed() const { return destroyed_; }
  int foreign_destroys() const { return foreign_destroys_; }

 private:
  std::vector<webrtc::VideoCodecType> types_;
  std::vector<FakeWebRtcVideoDecoder*> decoders_;
  int created_ = 0;
  int destroyed_ = 0;
  int foreign_destroys_ = 0;
};

}  // namespace cricket
