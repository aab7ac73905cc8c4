#pragma once

// The room's fake stream session with its recorders: it records the
// recorder calls the exporters make (as lines of text), answers each with a
// scripted result, and delivers frames to the recorders' sinks as the
// session's media threads do, holding a recorder's delivery while its sink
// runs so that a stop waits for a frame in flight.
//
//   auto session = RecorderStreamSession::Create();
//   session->SetResult("selectVideo4Recorder", 1011);
//   session->PushVideo("u2_cam", 640, 360, true, "frame");
//   session->StartMediaThreads({"u2", "u2_cam"}, 3);   // until StopMediaThreads

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/mediarecorder.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/room/testing/fake_stream_session.h"

namespace rtcimp {
namespace testing {

class RecorderStreamSession : public FakeStreamSession {
 public:
  static rtcbase::scoped_refptr<RecorderStreamSession> Create() {
    return new rtcbase::RefCountedObject<RecorderStreamSession>();
  }
  ~RecorderStreamSession() override { StopMediaThreads(); }

  int createRecorder(RecorderStreamOut* out,
                     std::string& recorderId,
                     bool continueDecode) override {
    Note("createRecorder " + recorderId +
         (continueDecode ? " decode=1" : " decode=0"));
    const int rv = ResultOf("createRecorder");
    if (rv == 0) {
      std::lock_guard<std::mutex> lock(deliveryLock_);
      sinks_.emplace(recorderId, out);
    }
    return rv;
  }
  int selectVideo4Recorder(const std::string& recorderId,
                           const MediaId& id) override {
    Note("selectVideo4Recorder " + recorderId + " " + Text(id));
    return ResultOf("selectVideo4Recorder");
  }
  int selectAudio4Recorder(const std::string& recorderId,
                           const MediaId& id) override {
    Note("selectAudio4Recorder " + recorderId + " " + Text(id));
    return ResultOf("selectAudio4Recorder");
  }
  int selectAllAudio4Recorder(const std::string& recorderId) override {
    Note("selectAllAudio4Recorder " + recorderId);
    return ResultOf("selectAllAudio4Recorder");
  }
  int selectAllAudioWithoutMe4Recorder(const std::string& recorderId) override {
    Note("selectAllAudioWithoutMe4Recorder " + recorderId);
    return ResultOf("selectAllAudioWithoutMe4Recorder");
  }
  int stopRecorder(const std::string& recorderId) override {
    Note("stopRecorder " + recorderId);
    std::lock_guard<std::mutex> lock(deliveryLock_);
    sinks_.erase(recorderId);
    return 0;
  }

  // What the operation |name| answers from now on.
  void SetResult(const std::string& name, int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_[name] = result;
  }
  std::vector<std::string> RecorderCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recorderCalls_;
  }
  void ClearRecorderCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    recorderCalls_.clear();
  }
  // The recorders running now.
  std::vector<std::string> Recorders() {
    std::lock_guard<std::mutex> lock(deliveryLock_);
    std::vector<std::string> ids;
    for (const auto& sink : sinks_)
      ids.push_back(sink.first);
    return ids;
  }

  // One frame to the recorder |recorderId|, on the calling thread; false
  // when no such recorder runs.
  bool PushVideo(const std::string& recorderId,
                 int32_t width,
                 int32_t height,
                 bool keyFrame,
                 const std::string& bytes,
                 int64_t stampNs = 0) {
    std::lock_guard<std::mutex> lock(deliveryLock_);
    auto found = sinks_.find(recorderId);
    if (found == sinks_.end())
      return false;
    found->second->onVideoFrame(
        recorderId, stampNs, width, height, keyFrame,
        reinterpret_cast<const uint8_t*>(bytes.data()),
        static_cast<int32_t>(bytes.size()));
    return true;
  }
  bool PushAudio(const std::string& recorderId,
                 const std::vector<int16_t>& samples,
                 int64_t stampNs = 0) {
    std::lock_guard<std::mutex> lock(deliveryLock_);
    auto found = sinks_.find(recorderId);
    if (found == sinks_.end())
      return false;
    found->second->onAudioFrame(recorderId, stampNs, 16000, 1, samples.data(),
                                static_cast<int32_t>(samples.size() * 2));
    return true;
  }

  // |count| threads, each delivering a frame to every recorder of
  // |recorderIds| (audio to ids without "_", video to the others) in turn
  // until StopMediaThreads.
  void StartMediaThreads(const std::vector<std::string>& recorderIds,
                         int count) {
    running_ = true;
    for (int n = 0; n < count; ++n) {
      threads_.emplace_back([this, recorderIds] {
        const std::vector<int16_t> block(160, 100);
        while (running_) {
          for (const std::string& id : recorderIds) {
            if (id.find('_') == std::string::npos)
              PushAudio(id, block);
            else
              PushVideo(id, 320, 180, false, "video-bytes");
          }
          std::this_thread::yield();
        }
      });
    }
  }
  void StopMediaThreads() {
    running_ = false;
    for (std::thread& thread : threads_)
      thread.join();
    threads_.clear();
  }

 private:
  static std::string Text(const MediaId& id) {
    return id.userId + "/" + id.deviceId + "/" + std::to_string(id.type);
  }
  void Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    recorderCalls_.push_back(line);
  }
  int ResultOf(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = results_.find(name);
    return found == results_.end() ? 0 : found->second;
  }

  std::mutex mutex_;
  std::map<std::string, int> results_;
  std::vector<std::string> recorderCalls_;
  // Held while a sink runs, as a recorder's media lock is.
  std::mutex deliveryLock_;
  std::map<std::string, RecorderStreamOut*> sinks_;
  std::atomic<bool> running_{false};
  std::vector<std::thread> threads_;
};

}  // namespace testing
}  // namespace rtcimp
