#pragma once

// A stream session for the audio module's tests: records, as lines of
// text from any thread, the calls the module makes of it (publication,
// subscription, mute, speaker mute, level monitor, audio taps, its sink) and answers them as
// scripted; the test fires the session's reports into the registered sink.
//
//   auto session = RecordingAudioSession::Create();
//   audio->SetStreamSession(session);
//   audio->openMicrophone();           // "publishMedia u1 u1_{...} 1"
//   session->sink()->onPublishAudio(0, "u1", id);

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/audiodatalistener.h"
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

  int subscribeMedia(const MediaId& id) override {
    return Answer("subscribeMedia " + Text(id));
  }
  int unsubscribeMedia(const MediaId& id) override {
    return Answer("unsubscribeMedia " + Text(id));
  }
  bool isMediaSubscribed(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaId& held : subscribed_) {
      if (Text(held) == Text(id))
        return true;
    }
    return false;
  }
  bool getPublishedMedias(std::vector<MediaId>& medias,
                          const std::string& kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind == "audio")
      medias.insert(medias.end(), listed_.begin(), listed_.end());
    return true;
  }
  bool getSubscribedMedias(std::vector<MediaId>& medias,
                           const std::string& kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind == "audio")
      medias.insert(medias.end(), subscribed_.begin(), subscribed_.end());
    return true;
  }
  bool isMediaPublished(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return published_.count(Text(id)) != 0;
  }
  int startRemoteAudioFrameCallback(
      const MediaId& id,
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) override {
    return Tap("startRemoteAudioFrameCallback " + Text(id) + " " + name,
               listener, format);
  }
  int stopRemoteAudioFrameCallback(const MediaId& id,
                                   const std::string& name) override {
    return Tap("stopRemoteAudioFrameCallback " + Text(id) + " " + name,
               nullptr, vexo::nyx::AudioCodecInst());
  }
  int startLocalAudioFrameCallback(
      const MediaId& id,
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) override {
    return Tap("startLocalAudioFrameCallback " + Text(id) + " " + name,
               listener, format);
  }
  int stopLocalAudioFrameCallback(const std::string& name) override {
    return Tap("stopLocalAudioFrameCallback " + name, nullptr,
               vexo::nyx::AudioCodecInst());
  }
  int startMixerAudioFrameCallback(
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) override {
    return Tap("startMixerAudioFrameCallback " + name, listener, format);
  }
  int stopMixerAudioFrameCallback(const std::string& name) override {
    return Tap("stopMixerAudioFrameCallback " + name, nullptr,
               vexo::nyx::AudioCodecInst());
  }

  // isMediaPublished answers true for the medium (user id, device id,
  // audio).
  void SetPublished(const std::string& userId, const std::string& deviceId) {
    std::lock_guard<std::mutex> lock(mutex_);
    published_.insert(userId + " " + deviceId + " 1");
  }
  // Hands |length| bytes to the running tap, as the session's audio thread
  // would; a stop waits for a delivery in progress. False without a tap.
  bool Deliver(int64_t timestampNs, const char* data, unsigned length) {
    std::lock_guard<std::mutex> delivering(delivery_);
    IAudioDataListener* tap;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tap = tap_;
    }
    if (!tap)
      return false;
    tap->onAudioData("", timestampNs, data, length);
    return true;
  }
  // What getPublishedMedias and getSubscribedMedias list (audio).
  void SetListed(const std::vector<MediaId>& published,
                 const std::vector<MediaId>& subscribed) {
    std::lock_guard<std::mutex> lock(mutex_);
    listed_ = published;
    subscribed_ = subscribed;
  }
  // The listener of the last start, null after a stop.
  IAudioDataListener* tap() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tap_;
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
  // Room messages sent through the session, kept apart from the calls.
  struct Pdu {
    int32_t type, priority, src, dst;
    std::string body;
  };
  int sendPdu(int32_t type,
              int32_t priority,
              int32_t src,
              int32_t dst,
              const std::string& body) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pdus_.push_back({type, priority, src, dst, body});
    return 0;
  }
  std::vector<Pdu> TakePdus() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Pdu> pdus;
    pdus.swap(pdus_);
    return pdus;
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
  // Start lines carry the format's payload type.
  int Tap(std::string line,
          IAudioDataListener* listener,
          const vexo::nyx::AudioCodecInst& format) {
    if (listener)
      line += " " + std::to_string(format.pltype);
    const int result = Answer(line);
    std::lock_guard<std::mutex> delivering(delivery_);
    std::lock_guard<std::mutex> lock(mutex_);
    tap_ = listener;
    return result;
  }
  int Answer(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
    auto it = results_.find(line.substr(0, line.find(' ')));
    return it == results_.end() ? 0 : it->second;
  }

  std::mutex delivery_;  // taken before mutex_
  std::mutex mutex_;
  ConnectionAudioSink* sink_ = nullptr;
  std::map<std::string, int> results_;
  std::set<std::string> published_;
  std::vector<MediaId> listed_;
  std::vector<MediaId> subscribed_;
  IAudioDataListener* tap_ = nullptr;
  std::vector<std::string> calls_;
  std::vector<Pdu> pdus_;
};

}  // namespace testing
}  // namespace rtcimp
