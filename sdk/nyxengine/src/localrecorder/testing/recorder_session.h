#pragma once

// A stream session for the local recording's tests: the fake session of
// the room's tests whose recorder operations are recorded as lines and
// answer as scripted, and whose stream-out recorders are driven by the
// test. A delivery holds the session's media lock while it calls the sink,
// and a stop takes that lock, as the session's recorders do: a stop that
// returned sees no further call, and a sink that waits for a lock held
// across a stop shows up as a deadlock.
//
//   auto session = RecorderSession::Create();
//   module->SetStreamSession(session);
//   session->PushVideo("rec", 640, 480, true, bytes);

#include <stdint.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/recorderstreamout.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/room/testing/fake_stream_session.h"

namespace rtcimp {
namespace testing {

class RecorderSession : public FakeStreamSession {
 public:
  static rtcbase::scoped_refptr<RecorderSession> Create() {
    return new rtcbase::RefCountedObject<RecorderSession>();
  }

  // What the operation |name| ("createRecorder", "selectVideo4Recorder",
  // ...) answers from now on.
  void SetResult(const std::string& name, int result) {
    std::lock_guard<std::mutex> lock(lock_);
    results_[name] = result;
  }
  // Called with each recorder line as it is recorded, before the answer.
  void OnCall(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(lock_);
    hook_ = std::move(hook);
  }
  std::vector<std::string> RecorderCalls() {
    std::lock_guard<std::mutex> lock(lock_);
    return lines_;
  }
  void ClearRecorderCalls() {
    std::lock_guard<std::mutex> lock(lock_);
    lines_.clear();
  }
  bool HasRecorder(const std::string& id) {
    std::lock_guard<std::mutex> lock(lock_);
    return recorders_.count(id) != 0;
  }
  size_t RecorderCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return recorders_.size();
  }

  // One encoded frame or audio block to the stream-out recorder |id|, on
  // the calling thread; false when it has no sink (unknown or stopped).
  bool PushVideo(const std::string& id,
                 int32_t width,
                 int32_t height,
                 bool keyFrame,
                 const std::vector<uint8_t>& data,
                 int64_t timestampNs = 0) {
    std::lock_guard<std::mutex> media(media_);
    RecorderStreamOut* sink = SinkOf(id);
    if (!sink)
      return false;
    sink->onVideoFrame(id, timestampNs, width, height, keyFrame, data.data(),
                       static_cast<int32_t>(data.size()));
    return true;
  }
  bool PushAudio(const std::string& id,
                 const std::vector<int16_t>& samples,
                 int64_t timestampNs = 0) {
    std::lock_guard<std::mutex> media(media_);
    RecorderStreamOut* sink = SinkOf(id);
    if (!sink)
      return false;
    sink->onAudioFrame(id, timestampNs, 16000, 1, samples.data(),
                       static_cast<int32_t>(samples.size() * 2));
    return true;
  }

  int createRecorder(RecorderStreamOut* streamOut,
                     std::string& recorderId,
                     bool continueDecode) override {
    const int rv = Call("createRecorder", "sink " + recorderId +
                                              (continueDecode ? " 1" : " 0"));
    if (rv != 0 || !streamOut)
      return rv != 0 ? rv : 1008;
    std::lock_guard<std::mutex> media(media_);
    std::lock_guard<std::mutex> lock(lock_);
    if (!recorders_.count(recorderId))
      recorders_[recorderId] = streamOut;
    return 0;
  }
  int createRecorder(const std::string& filePath,
                     std::string& recorderId,
                     bool continueDecode) override {
    const int rv = Call("createRecorder", "file " + filePath + " " +
                                              recorderId +
                                              (continueDecode ? " 1" : " 0"));
    if (rv != 0)
      return rv;
    std::lock_guard<std::mutex> lock(lock_);
    if (!recorders_.count(recorderId))
      recorders_[recorderId] = nullptr;
    return 0;
  }
  int selectVideo4Recorder(const std::string& recorderId,
                           const MediaId& id) override {
    return Call("selectVideo4Recorder", recorderId + " " + Text(id));
  }
  int selectAudio4Recorder(const std::string& recorderId,
                           const MediaId& id) override {
    return Call("selectAudio4Recorder", recorderId + " " + Text(id));
  }
  int selectAllAudio4Recorder(const std::string& recorderId) override {
    return Call("selectAllAudio4Recorder", recorderId);
  }
  int selectAllAudioWithoutMe4Recorder(
      const std::string& recorderId) override {
    return Call("selectAllAudioWithoutMe4Recorder", recorderId);
  }
  int stopRecorder(const std::string& recorderId) override {
    const int rv = Call("stopRecorder", recorderId);
    std::lock_guard<std::mutex> media(media_);
    std::lock_guard<std::mutex> lock(lock_);
    if (!recorders_.erase(recorderId))
      return rv != 0 ? rv : 1011;
    return rv;
  }
  int stopRecorderAll() override {
    const int rv = Call("stopRecorderAll", "");
    std::lock_guard<std::mutex> media(media_);
    std::lock_guard<std::mutex> lock(lock_);
    recorders_.clear();
    return rv;
  }

 private:
  static std::string Text(const MediaId& id) {
    return id.userId + "/" + id.deviceId + "/" + std::to_string(id.type);
  }
  RecorderStreamOut* SinkOf(const std::string& id) {
    std::lock_guard<std::mutex> lock(lock_);
    auto found = recorders_.find(id);
    return found == recorders_.end() ? nullptr : found->second;
  }
  int Call(const std::string& name, const std::string& args) {
    std::function<void(const std::string&)> hook;
    const std::string line = args.empty() ? name : name + " " + args;
    int rv = 0;
    {
      std::lock_guard<std::mutex> lock(lock_);
      lines_.push_back(line);
      hook = hook_;
      auto found = results_.find(name);
      if (found != results_.end())
        rv = found->second;
    }
    if (hook)
      hook(line);
    return rv;
  }

  std::mutex media_;  // held across each delivery, taken by the stops
  std::mutex lock_;
  std::map<std::string, int> results_;
  std::map<std::string, RecorderStreamOut*> recorders_;
  std::vector<std::string> lines_;
  std::function<void(const std::string&)> hook_;
};

}  // namespace testing
}  // namespace rtcimp
