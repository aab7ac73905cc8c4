/*
 * Takes the place of a real media file behind the proxy: control calls and frames are turned into
 * WriterCall entries, marked with the thread they came in on and appended to one list under a
 * lock. Control calls go through Record and frames go straight to Push, which Record also uses, so
 * the list holds both in the order they took the lock. A test can read the list while other
 * threads still write to it, and can hook on_frame to act or wait in the middle of a frame.
 */
#pragma once

// A writer that records what reaches it and on which thread, for the
// proxy's tests.

#include <functional>
#include <string>
#include <vector>

#include "recbox/mediafilebase.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/thread.h"

namespace recbox_testing {

struct WriterCall {
  std::string op;
  std::vector<uint8_t> data;
  int64_t stamp = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t keyFrame = 0;
  rtc::Thread* thread = nullptr;
};

class RecordingWriter : public MediaFileBase {
 public:
  explicit RecordingWriter(int32_t mediaType = kMediaTypeAudioVideo,
                           bool* destroyed = nullptr)
      : MediaFileBase("rec.mp4", mediaType, vexo::nyx::codec_h264),
        destroyed_(destroyed) {}
  // The flag belongs to the creator and must outlive the writer; null means nobody asks.
  ~RecordingWriter() override {
    if (destroyed_)
      *destroyed_ = true;
  }

  // The results 7 to 10 differ from each other and from a frame's 0, so a test can tell which
  // call's result it got back.
  int32_t Start() override { return Record("Start", 7); }
  int32_t Stop() override { return Record("Stop", 8); }
  int32_t Pause() override { return Record("Pause", 9); }
  int32_t Resume() override { return Record("Resume", 10); }

  int32_t inAudioData(const uint8_t* data,
                      uint32_t length,
                      int32_t sampleRate,
                      int32_t channels,
                      int64_t stamp) override {
    WriterCall call;
    call.op = "audio";
    call.data.assign(data, data + length);
    call.sampleRate = sampleRate;
    call.channels = channels;
    call.stamp = stamp;
    return Push(call);
  }
  int32_t inVideoData(const uint8_t* data,
                      uint32_t length,
                      int32_t width,
                      int32_t height,
                      uint8_t keyFrame,
                      int64_t stamp) override {
    WriterCall call;
    call.op = "video";
    call.data.assign(data, data + length);
    call.width = width;
    call.height = height;
    call.keyFrame = keyFrame;
    call.stamp = stamp;
    return Push(call);
  }

  // Returns a copy, so the caller can walk it without the lock while new calls arrive.
  std::vector<WriterCall> calls() const {
    rtc::CritScope scope(&crit_);
    return calls_;
  }
  // Runs inside every frame, on the writer's thread.
  std::function<void()> on_frame;

 private:
  int32_t Record(const char* op, int32_t result) {
    WriterCall call;
    call.op = op;
    Push(call);
    return result;
  }
  int32_t Push(WriterCall call) {
    call.thread = rtc::Thread::Current();
    {
      rtc::CritScope scope(&crit_);
      calls_.push_back(call);
    }
    // Runs after the lock is released and the frame is listed, so the hook may wait for another
    // thread that records or calls calls().
    if (on_frame && (call.op == "audio" || call.op == "video"))
      on_frame();
    return 0;
  }

  bool* destroyed_;
  mutable rtc::CriticalSection crit_;
  std::vector<WriterCall> calls_;
};

}  // namespace recbox_testing
