/*
 * Turns listener callbacks into text, so that a test can compare a whole run of calls with a list
 * of strings. Each sink implements one listener interface and inherits CallLog; its overrides
 * format their arguments through Result, Notice or a string of their own, and all end in Add,
 * which appends under the log's mutex. calls() and Clear() use the same mutex, so a test may read
 * or empty the log while callbacks still arrive.
 */
#pragma once

// The room's and the media modules' listeners of a stream session, each
// keeping every call as one line of text, from any thread.
//
//   RecordingVideoSink video;
//   session->setVideoSink(&video);
//   ...
//   EXPECT_EQ(Lines{"onPublishVideoResult 0 u1 cam"}, video.calls());

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/connectionsinks.h"

namespace rtcimp {
namespace testing {

class CallLog {
 public:
  // Returns a copy, which doesn't grow while the test compares it. It doesn't wait for calls: when
  // callbacks come from another thread, the test must let them finish first.
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Drops the lines so far, such as those of a setup phase; a callback that gets the lock later
  // lands in the emptied log.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 protected:
  // Lines from several threads stand in the order in which their callers got the lock.
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
  }
  // "name result user device".
  void Result(const char* name,
              int32_t result,
              const std::string& user,
              const std::string& device) {
    // Fields are joined by single spaces without quoting, so an empty device leaves a trailing
    // space that the expected line needs too.
    Add(std::string(name) + " " + std::to_string(result) + " " + user + " " +
        device);
  }
  void Notice(const char* name,
              const std::string& user,
              const std::string& device) {
    Add(std::string(name) + " " + user + " " + device);
  }

 private:
  // Mutable so that the const calls() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// "onStateChange user state".
class RecordingConnectionSink : public ConnectionSink, public CallLog {
 public:
  // The user comes before the number here, unlike in Result: state 2 of u1 gives "onStateChange u1
  // 2".
  void onStateChange(const std::string& userId, int32_t state) override {
    Add("onStateChange " + userId + " " + std::to_string(state));
  }
};

class RecordingVideoSink : public ConnectionVideoSink, public CallLog {
 public:
  void onPublishVideoResult(int32_t r,
                            const std::string& u,
                            const std::string& d) override {
    Result("onPublishVideoResult", r, u, d);
  }
  void onUnpublishVideoResult(int32_t r,
                              const std::string& u,
                              const std::string& d) override {
    Result("onUnpublishVideoResult", r, u, d);
  }
  void onSubscriptionVideoResult(int32_t r,
                                 const std::string& u,
                                 const std::string& d) override {
    Result("onSubscriptionVideoResult", r, u, d);
  }
  void onUnSubscriptionVideoResult(int32_t r,
                                   const std::string& u,
                                   const std::string& d) override {
    Result("onUnSubscriptionVideoResult", r, u, d);
  }
  // The options are left out of the line, so notices that differ only in them read the same.
  void onPublishVideoNotify(const std::string& u,
                            const std::string& d,
                            const vexo::nyx::PublishVideoOptions&) override {
    Notice("onPublishVideoNotify", u, d);
  }
  void onUnpublishVideoNotify(const std::string& u,
                              const std::string& d) override {
    Notice("onUnpublishVideoNotify", u, d);
  }
};

// The four result callbacks have no "Result" in their names, unlike those for video and screen:
// expect "onPublishAudio 0 u1 mic".
class RecordingAudioSink : public ConnectionAudioSink, public CallLog {
 public:
  void onPublishAudio(int32_t r,
                      const std::string& u,
                      const std::string& d) override {
    Result("onPublishAudio", r, u, d);
  }
  void onUnpublishAudio(int32_t r,
                        const std::string& u,
                        const std::string& d) override {
    Result("onUnpublishAudio", r, u, d);
  }
  void onSubscriptionAudio(int32_t r,
                           const std::string& u,
                           const std::string& d) override {
    Result("onSubscriptionAudio", r, u, d);
  }
  void onUnSubscriptionAudio(int32_t r,
                             const std::string& u,
                             const std::string& d) override {
    Result("onUnSubscriptionAudio", r, u, d);
  }
  void onPublishAudioNotify(const std::string& u,
                            const std::string& d) override {
    Notice("onPublishAudioNotify", u, d);
  }
  void onUnpublishAudioNotify(const std::string& u,
                              const std::string& d) override {
    Notice("onUnpublishAudioNotify", u, d);
  }
  // "onAudioLevels first second name:level ...".
  void onAudioLevels(const AudioLevelReport& report) override {
    // Each level brings its own leading space, so with integer values a report without levels
    // reads "onAudioLevels 1 2", and one with u1 at 30 reads "onAudioLevels 1 2 u1:30". Entries
    // keep the order of report.levels, which the expected line must follow.
    std::string line = "onAudioLevels " + std::to_string(report.first) + " " +
                       std::to_string(report.second);
    for (const auto& level : report.levels)
      line += " " + level.first + ":" + std::to_string(level.second);
    Add(line);
  }
};

class RecordingScreenSink : public ConnectionScreenSink, public CallLog {
 public:
  void onPublishScreenResult(int32_t r,
                             const std::string& u,
                             const std::string& d) override {
    Result("onPublishScreenResult", r, u, d);
  }
  void onUnpublishScreenResult(int32_t r,
                               const std::string& u,
                               const std::string& d) override {
    Result("onUnpublishScreenResult", r, u, d);
  }
  void onSubscriptionScreenResult(int32_t r,
                                  const std::string& u,
                                  const std::string& d) override {
    Result("onSubscriptionScreenResult", r, u, d);
  }
  void onUnSubscriptionScreenResult(int32_t r,
                                    const std::string& u,
                                    const std::string& d) override {
    Result("onUnSubscriptionScreenResult", r, u, d);
  }
  // As with video, the options don't reach the log; the line holds user and device alone.
  void onPublishScreenNotify(const std::string& u,
                             const std::string& d,
                             const vexo::nyx::PublishVideoOptions&) override {
    Notice("onPublishScreenNotify", u, d);
  }
  void onUnpublishScreenNotify(const std::string& u,
                               const std::string& d) override {
    Notice("onUnpublishScreenNotify", u, d);
  }
};

}  // namespace testing
}  // namespace rtcimp
