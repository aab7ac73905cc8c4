#pragma once

// The screen recorder's parts and its file as doubles that write every call
// into one shared log (so a test reads the order across parts), answer with
// set results, and hand the test the listener the recorder gave them.

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "recbox/mediafile.h"
#include "src/nyxbase/screenrecorder/nyxaudiocapture.h"
#include "src/nyxbase/screenrecorder/nyxscreenrecorderimp.h"
#include "src/nyxbase/screenrecorder/nyxvideocapture.h"
#include "src/nyxbase/screenrecorder/nyxvideoencoder.h"

namespace rtcimp {
namespace testing {

class CallLog {
 public:
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // The calls that start with |prefix|, in order.
  std::vector<std::string> Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : Calls()) {
      if (call.compare(0, prefix.size(), prefix) == 0)
        out.push_back(call);
    }
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

inline std::string Flag(bool value) {
  return value ? "1" : "0";
}

class FakeAudioCapture : public vexo::nyx::INYXAudioCapture {
 public:
  explicit FakeAudioCapture(CallLog* log) : log_(log) {}
  ~FakeAudioCapture() override { log_->Add("audio.destroyed"); }

  int32_t startResult = 0;
  std::atomic<IListener*> listener{nullptr};

  int32_t setListener(IListener* l) override {
    listener = l;
    return 0;
  }
  int32_t start(uint32_t rate, uint8_t channels, uint8_t bits) override {
    log_->Add("audio.start(" + std::to_string(rate) + "," +
              std::to_string(channels) + "," + std::to_string(bits) + ")");
    if (startResult == 0)
      started_ = true;
    return startResult;
  }
  int32_t mixVoice(bool speaker, bool microphone) override {
    log_->Add("audio.mixVoice(" + Flag(speaker) + "," + Flag(microphone) + ")");
    return 0;
  }
  int32_t pause(bool paused) override {
    log_->Add("audio.pause(" + Flag(paused) + ")");
    return 0;
  }
  int32_t stop() override {
    log_->Add("audio.stop");
    started_ = false;
    return 0;
  }
  bool isStarted() override { return started_; }
  int32_t muteMicrophone(bool) override { return 0; }

 private:
  CallLog* log_;
  std::atomic<bool> started_{false};
};

class FakeVideoCapture : public vexo::nyx::INYXVideoCapture {
 public:
  explicit FakeVideoCapture(CallLog* log) : log_(log) {}
  ~FakeVideoCapture() override { log_->Add("video.destroyed"); }

  std::atomic<IListener*> listener{nullptr};
  std::string deviceId;

  int32_t setListener(IListener* l) override {
    listener = l;
    return 0;
  }
  int32_t setFrameRate(uint8_t fps) override {
    log_->Add("video.setFrameRate(" + std::to_string(fps) + ")");
    return 0;
  }
  int32_t setVideoSize(int32_t w, int32_t h) override {
    log_->Add("video.setVideoSize(" + std::to_string(w) + "," +
              std::to_string(h) + ")");
    return 0;
  }
  int32_t setDevice(const vexo::nyx::ScreenWindow& device) override {
    deviceId = device.id;
    log_->Add("video.setDevice(" + device.id + ")");
    return 0;
  }
  int32_t start() override {
    log_->Add("video.start");
    return 0;
  }
  int32_t pause(bool paused) override {
    log_->Add("video.pause(" + Flag(paused) + ")");
    return 0;
  }
  int32_t stop() override {
    log_->Add("video.stop");
    return 0;
  }
  bool isStarted() override { return false; }

 private:
  CallLog* log_;
};

class FakeVideoEncoder : public vexo::nyx::INYXVideoEncoder {
 public:
  explicit FakeVideoEncoder(CallLog* log) : log_(log) {}
  ~FakeVideoEncoder() override { log_->Add("encoder.destroyed"); }

  std::atomic<IListener*> listener{nullptr};
  std::atomic<int> inputFrames{0};

  int32_t setListener(IListener* l) override {
    listener = l;
    return 0;
  }
  int32_t setBitrate(int32_t bps) override {
    log_->Add("encoder.setBitrate(" + std::to_string(bps) + ")");
    return 0;
  }
  int32_t setFrameRate(uint8_t fps) override {
    log_->Add("encoder.setFrameRate(" + std::to_string(fps) + ")");
    return 0;
  }
  int32_t setVideoCodec(vexo::nyx::VideoCodec codec) override {
    log_->Add("encoder.setVideoCodec(" + std::to_string(codec) + ")");
    return 0;
  }
  int32_t inputFrame(const cricket::VideoFrame*) override {
    ++inputFrames;
    return 0;
  }
  int32_t inputFrameData(int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t) override {
    return 1004;
  }
  int32_t pause(bool paused) override {
    log_->Add("encoder.pause(" + Flag(paused) + ")");
    return 0;
  }
  int32_t start() override {
    log_->Add("encoder.start");
    return 0;
  }
  int32_t stop() override {
    log_->Add("encoder.stop");
    return 0;
  }

 private:
  CallLog* log_;
};

// A file that keeps what it was given; |writeResult| answers every write.
class FakeMediaFile : public MediaFile {
 public:
  FakeMediaFile(CallLog* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  ~FakeMediaFile() override { log_->Add("file.destroyed(" + name_ + ")"); }

  std::atomic<int32_t> writeResult{0};
  std::atomic<int> audioWrites{0};
  std::atomic<int> videoWrites{0};
  std::atomic<uint32_t> lastAudioLength{0};
  std::atomic<int> lastKeyFrame{-1};

  int32_t Start() override {
    log_->Add("file.Start(" + name_ + ")");
    return 0;
  }
  int32_t Stop() override {
    log_->Add("file.Stop(" + name_ + ")");
    return 0;
  }
  int32_t IncomingAudioData(const uint8_t*, uint32_t, uint32_t, int32_t,
                            int32_t) override {
    return Unexpected("audio5");
  }
  int32_t IncomingAudioData(const uint8_t*, uint32_t length, int32_t rate,
                            int32_t channels) override {
    if (rate != 16000 || channels != 1)
      return Unexpected("audio format");
    log_->Add("file.audio");
    lastAudioLength = length;
    ++audioWrites;
    return writeResult;
  }
  int32_t IncomingAudioData(const uint8_t*, uint32_t, uint32_t) override {
    return Unexpected("audio3");
  }
  int32_t IncomingAudioData(const uint8_t*, uint32_t) override {
    return Unexpected("audio2");
  }
  int32_t IncomingVideoData(const uint8_t*, uint32_t, uint32_t, int32_t,
                            int32_t, int32_t, uint8_t, int32_t) override {
    return Unexpected("video8");
  }
  int32_t IncomingVideoData(const uint8_t*, uint32_t, uint32_t, int32_t,
                            int32_t, uint8_t) override {
    return Unexpected("video6");
  }
  int32_t IncomingVideoData(const uint8_t*, uint32_t, int32_t, int32_t,
                            uint8_t keyFrame) override {
    log_->Add("file.video");
    lastKeyFrame = keyFrame;
    ++videoWrites;
    return writeResult;
  }
  int32_t IncomingVideoData(const uint8_t*, uint32_t, uint32_t) override {
    return Unexpected("video3");
  }
  int32_t IncomingVideoData(const uint8_t*, uint32_t) override {
    return Unexpected("video2");
  }
  int32_t Pause() override { return Unexpected("Pause"); }
  int32_t Resume() override { return Unexpected("Resume"); }
  int32_t GetFileName(char*, uint32_t) override { return 0; }
  int32_t SetListener(MediaFileListener*) override { return 0; }
  int32_t GetDurations(int32_t*, int32_t*) override { return 0; }
  MediaFile* GetMediaFile() override { return this; }
  int32_t SetAudioCodec(const vexo::nyx::AudioCodecInst&) override { return 0; }

 private:
  int32_t Unexpected(const std::string& what) {
    log_->Add("file.unexpected(" + what + ")");
    return -1;
  }

  CallLog* log_;
  std::string name_;
};

// A recorder over the doubles above; |files| lists every file it made.
struct FakeRecorderParts {
  FakeRecorderParts()
      : audio(new FakeAudioCapture(&log)),
        video(new FakeVideoCapture(&log)),
        encoder(new FakeVideoEncoder(&log)) {}

  NYXScreenRecorderParts Parts() {
    NYXScreenRecorderParts parts;
    parts.audioCapture = audio;
    parts.destroyAudioCapture = [](vexo::nyx::INYXAudioCapture* p) {
      delete static_cast<FakeAudioCapture*>(p);
    };
    parts.videoCapture = video;
    parts.destroyVideoCapture = [](vexo::nyx::INYXVideoCapture* p) {
      delete static_cast<FakeVideoCapture*>(p);
    };
    parts.videoEncoder = encoder;
    parts.destroyVideoEncoder = [](vexo::nyx::INYXVideoEncoder* p) {
      delete static_cast<FakeVideoEncoder*>(p);
    };
    parts.createFile = [this](const char* name) -> MediaFile* {
      log.Add(std::string("file.Create(") + name + ")");
      if (refuseFiles)
        return nullptr;
      FakeMediaFile* file = new FakeMediaFile(&log, name);
      files.push_back(file);
      return file;
    };
    parts.destroyFile = [](MediaFile* file) { delete file; };
    return parts;
  }

  CallLog log;
  FakeAudioCapture* audio;
  FakeVideoCapture* video;
  FakeVideoEncoder* encoder;
  bool refuseFiles = false;
  // Made files; a destroyed one stays listed (compare, never touch).
  std::vector<FakeMediaFile*> files;
};

}  // namespace testing
}  // namespace rtcimp
