/*
 * Stands in for a real room in livecast tests. A scripted call adds a line to a list, looks up its
 * answer by name and returns it, while attached sources and listeners are kept so that a test can
 * read them back or send a mixed frame through. One mutex guards the lines, the scripts, the
 * pointers and the working flag, so the test and the code under test may run on different threads.
 * Script an answer before the call it is meant for.
 */
#pragma once

// An easy room that records, as lines, the calls that attach something to
// it or publish in it, answers them as scripted (0 by default) and hands
// the mixed picture to the video mixer listener it was given when a test
// delivers one. Everything else answers 1004.
//
//   RecordingEasyRoom dialog;
//   dialog.Script("publishCamera", 1011);
//   livecast->attachRoom(&dialog);
//   dialog.Take();   // {"setVideoMixerDataListener set", ...}

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_easyroom.h"

namespace rtcimp {
namespace testing {

class RecordingEasyRoom : public vexo::nyx::IEasyRoom {
 public:
  ~RecordingEasyRoom() override {}

  // Calls whose name is |call| answer |result| from now on.
  void Script(const std::string& call, int result) {
    // The key is the bare call name, without what follows it in a recorded line: "setVideoSource"
    // covers both "setVideoSource set" and "setVideoSource null", and a whole line as the key
    // would not match.
    std::lock_guard<std::mutex> lock(mutex_);
    results_[call] = result;
  }
  void SetWorking(bool working) {
    std::lock_guard<std::mutex> lock(mutex_);
    working_ = working;
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> calls;
    // The swap hands over the lines and empties the record under one lock, so a call made
    // meanwhile lands either in this take or in the next.
    calls.swap(calls_);
    return calls;
  }
  vexo::nyx::FakeVideoCapturer* videoSource() {
    std::lock_guard<std::mutex> lock(mutex_);
    return videoSource_;
  }
  vexo::nyx::IAudioRender* audioListener() {
    std::lock_guard<std::mutex> lock(mutex_);
    return audioListener_;
  }
  // Hands |frame| to the video mixer listener, as the room's mixer thread
  // would; false without one.
  bool DeliverMixed(const vexo::nyx::IVideoFrame* frame) {
    // The pointer is copied under the lock and used after its release: a listener that calls back
    // into this room would otherwise lock a mutex its own thread already holds. The listener must
    // therefore stay alive until the delivery ends, even if it is detached meanwhile.
    vexo::nyx::IVideoRender* listener;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      listener = videoListener_;
    }
    if (!listener)
      return false;
    listener->SetSize(static_cast<int>(frame->GetWidth()),
                      static_cast<int>(frame->GetHeight()));
    listener->RenderFrame(frame);
    return true;
  }

  bool isWorking() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return working_;
  }
  int setVideoSource(vexo::nyx::FakeVideoCapturer* capturer) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored before the answer is looked up, so a call scripted to fail still changes what
    // videoSource() returns. The two listener setters work the same way.
    videoSource_ = capturer;
    return Answer(capturer ? "setVideoSource set" : "setVideoSource null");
  }
  int setAudioMixerDataListener(vexo::nyx::IAudioRender* listener,
                                int sampleRate) override {
    std::lock_guard<std::mutex> lock(mutex_);
    audioListener_ = listener;
    return Answer(std::string("setAudioMixerDataListener ") +
                  (listener ? "set " : "null ") + std::to_string(sampleRate));
  }
  int setVideoMixerDataListener(vexo::nyx::IVideoRender* listener) override {
    std::lock_guard<std::mutex> lock(mutex_);
    videoListener_ = listener;
    return Answer(listener ? "setVideoMixerDataListener set"
                           : "setVideoMixerDataListener null");
  }
  int publishMicrophone() override { return Locked("publishMicrophone"); }
  int unpublishMicrophone() override { return Locked("unpublishMicrophone"); }
  int publishCamera() override { return Locked("publishCamera"); }
  int unpublishCamera() override { return Locked("unpublishCamera"); }

  void release() override {}
  int setListener(IListener*) override { return 1004; }
  int join(const vexo::nyx::User&, vexo::nyx::JoinResultCallback) override {
    return 1004;
  }
  int leave(int) override { return 1004; }
  int kickoutUser(int, const std::string&) override { return 1004; }
  int sendPublicData(const char*, unsigned int) override { return 1004; }
  int sendPrivateData(const char*, unsigned int, const vexo::UserId&) override {
    return 1004;
  }
  std::string getRoomId() override { return "dialog"; }
  vexo::nyx::RoomInfo getRoomInfo() override { return vexo::nyx::RoomInfo(); }
  vexo::nyx::User getSelfUser() override { return vexo::nyx::User(); }
  vexo::UserId getSelfUserId() override { return vexo::UserId(); }
  unsigned getParticipantsCount() override { return 0; }
  int getParticipants(unsigned,
                      unsigned& count,
                      std::vector<vexo::nyx::User>&) override {
    // The count is an output that a caller may read despite the error, so it gets a value; the
    // vector is left as it came.
    count = 0;
    return 1004;
  }
  int setVideoParams(const vexo::nyx::CameraCapability&) override {
    return 1004;
  }
  vexo::nyx::CameraCapability getVideoParams() override {
    return vexo::nyx::CameraCapability();
  }
  int setAudioParams(const vexo::nyx::AudioParams&) override { return 1004; }
  vexo::nyx::AudioParams getAudioParams() override {
    return vexo::nyx::AudioParams();
  }
  int setAudioSource(vexo::nyx::FakeAudioCapturer*) override { return 1004; }
  int previewCamera(vexo::nyx::IVideoRender*) override { return 1004; }
  int unpreviewCamera() override { return 1004; }
  int attachRender(const std::string&, vexo::nyx::IVideoRender*) override {
    return 1004;
  }
  int detachRender(const std::string&) override { return 1004; }
  int switchCamera() override { return 1004; }
  bool ismuteMicrophone() override { return false; }
  int muteMicrophone() override { return 1004; }
  int unmuteMicrophone() override { return 1004; }
  vexo::nyx::IMVideoMixer* getVideoMixer() override { return nullptr; }
  int enableStats(bool) override { return 1004; }
  vexo::nyx::RoomStats getRoomStats() override {
    return vexo::nyx::RoomStats();
  }
  int setOption(int, const std::string&) override { return 1004; }
  std::string getOption(int) override { return std::string(); }

 private:
  // For calls that have no state to store. The setters already hold mutex_ and use Answer
  // directly, since it must not be locked twice on one thread.
  int Locked(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Answer(call);
  }
  // With mutex_ held.
  int Answer(const std::string& line) {
    calls_.push_back(line);
    // The name ends at the first space. Without one, find gives npos and substr takes the whole
    // line, as for "publishCamera".
    auto it = results_.find(line.substr(0, line.find(' ')));
    return it == results_.end() ? 0 : it->second;
  }

  std::mutex mutex_;
  bool working_ = true;
  std::map<std::string, int> results_;
  std::vector<std::string> calls_;
  // Borrowed pointers, not deleted here: whoever attaches an object keeps it alive while it is
  // set.
  vexo::nyx::FakeVideoCapturer* videoSource_ = nullptr;
  vexo::nyx::IAudioRender* audioListener_ = nullptr;
  vexo::nyx::IVideoRender* videoListener_ = nullptr;
};

}  // namespace testing
}  // namespace rtcimp
