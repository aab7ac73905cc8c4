/*
 * Takes the place of real capture devices and keeps what is fed in for a test to check. The video
 * side stores no pictures, just a count, the latest size and a running verdict on their format and
 * length, while the audio side appends all PCM samples to one buffer. Feeding and reading both
 * take the object's mutex, as they may happen on different threads. Each getter locks for itself,
 * so two calls in a row can straddle a new frame. Nothing is reset, so a fresh count needs a new
 * object.
 */
#pragma once

// Application-fed capturers that count what the RTSP client feeds them, from
// any thread.

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"

namespace rtcimp {
namespace testing {

class RecordingVideoCapturer : public vexo::nyx::FakeVideoCapturer {
 public:
  ~RecordingVideoCapturer() override {}
  bool isRunning() override { return true; }
  int inputCapturedFrame(uint64_t,
                         vexo::nyx::FourCC fourCC,
                         int32_t width,
                         int32_t height,
                         const uint8_t* data,
                         uint32_t size,
                         int32_t,
                         bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // One bad frame makes the verdict false for good. A 320x240 picture needs at least 115200
    // bytes, so 115199 fails while a larger buffer passes. The verdict is true before the first
    // frame too, so it means something only together with frames().
    ok_ = ok_ && fourCC == vexo::nyx::FOURCC_I420 && data &&
          size >= static_cast<uint32_t>(width * height * 3 / 2);
    width_ = width;
    height_ = height;
    ++frames_;
    return 0;
  }
  int inputEncodedFrame(uint64_t, int32_t, int32_t, const uint8_t*,
                        uint32_t) override {
    return 1004;
  }
  vexo::nyx::FourCC getFourFormat() override { return vexo::nyx::FOURCC_I420; }
  int setFourFormat(vexo::nyx::FourCC) override { return 0; }

  int frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  // Every frame was an I420 buffer of its size.
  bool all_whole() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ok_;
  }
  int width() {
    std::lock_guard<std::mutex> lock(mutex_);
    return width_;
  }
  int height() {
    std::lock_guard<std::mutex> lock(mutex_);
    return height_;
  }

 private:
  std::mutex mutex_;
  int frames_ = 0;
  bool ok_ = true;
  int width_ = 0;
  int height_ = 0;
};

class RecordingAudioCapturer : public vexo::nyx::FakeAudioCapturer {
 public:
  ~RecordingAudioCapturer() override {}
  bool isRunning() override { return true; }
  int inputCapturedFrame(uint64_t,
                         int32_t sampleRate,
                         int32_t channels,
                         const void* data,
                         uint32_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = sampleRate;
    channels_ = channels;
    const int16_t* samples = static_cast<const int16_t*>(data);
    // The length is in bytes and a sample takes two, so 320 bytes append 160 samples. Channels
    // stay interleaved as they came.
    pcm_.insert(pcm_.end(), samples, samples + length / 2);
    ++calls_;
    return 0;
  }
  int inputAACFrame(uint64_t, int32_t, int32_t, const void*, uint32_t,
                    int32_t) override {
    return 0;
  }
  int enable(bool) override { return 0; }

  int calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Returns a copy, so the caller can go through the samples while more are being fed.
  std::vector<int16_t> pcm() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pcm_;
  }
  int rate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
  }
  int channels() {
    std::lock_guard<std::mutex> lock(mutex_);
    return channels_;
  }

 private:
  std::mutex mutex_;
  int calls_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  std::vector<int16_t> pcm_;
};

}  // namespace testing
}  // namespace rtcimp
