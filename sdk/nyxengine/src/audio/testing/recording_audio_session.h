#pragma once

// A stream session for the audio module's tests: records, as lines of
// text from any thread, the calls the module makes of it (publication,
// mute, speaker mute, level monitor, its sink) and answers them as
// scripted; the test fires the session's reports into the registered sink.
//
//   auto session = RecordingAudioSession::Create();
//   audio->SetStreamSession(session);
//   audio->openMicrophone();           // "publishMedia u1 u1_{...} 1"
//   session->sink()->onPublishAudio(0, "u1", id);

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/rtrefcount.h"
#include "src/room/testing/null_stream_session.h"

namespace rtcimp {
namespace testing {

class RecordingAudioSession : public NullStreamSession {
 public:
  static rtcbase::scoped_refptr<RecordingAudioSession> Create() {
    return new rtcbase::RefCountedObject<RecordingAudioSession>();
  }

  int setAudioSink(ConnectionAudioSink* sink) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
    calls_.push_back(sink ? "setAudioSink" : "setAudioSink null");
    return 0;
  }
  int publishMedia(const MediaId& id) override {
    return Answer("publishMedia " + Text(id));
  }
  int unpublishMedia(const MediaId& id) override {
    return Answer("unpublishMedia " + Text(id));
  }
  int muteMedia(const MediaId& id, bool mute) override {
    return Answer(std::string("muteMedia ") + Text(id) + (mute ? " 1" : " 0"));
  }
  int muteRemoteAudio(bool mute) override {
    return Answer(std::string("muteRemoteAudio ") + (mute ? "1" : "0"));
  }
  int monitorAudioLevel(bool on) override {
    return Answer(std::string("monitorAudioLevel ") + (on ? "1" : "0"));
  }

  // Calls whose line starts with |call| (such as "muteMedia") answer
  // |result| from now on; every other call answers 0.
  void Script(const std::string& call, int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_[call] = result;
  }
  ConnectionAudioSink* sink() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sink_;
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> calls;
    calls.swap(calls_);
    return calls;
  }

 private:
  static std::string Text(const MediaId& id) {
    return id.userId + " " + id.deviceId + " " + std::to_string(id.type);
  }
  int Answer(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
    auto it = results_.find(line.substr(0, line.find(' ')));
    return it == results_.end() ? 0 : it->second;
  }

  std::mutex mutex_;
  ConnectionAudioSink* sink_ = nullptr;
  std::map<std::string, int> results_;
  std::vector<std::string> calls_;
};

}  // namespace testing
}  // namespace rtcimp
