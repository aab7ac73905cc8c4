/*
 * Plays the recorder for a record manager without writing any video. Each setter and command
 * journals itself, and start and stop take their results from separate queues. Only a result of 0
 * moves the recording flag, which in turn decides whether setRecorderFile accepts a new name.
 */
#pragma once

// The screen recorder face for the record manager's tests: a journal of
// the calls ("setRecorderFile(/b/x.mp4)", "setRecordedAudio(3)",
// "startScreenRecord()" ...), results taken from queues (0 when empty),
// the desktop's screens as scripted, and the recording flag the start and
// stop calls leave.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "panels/screen_recorder_face.h"

class FakeScreenRecorder : public ScreenRecorderFace {
 public:
  FakeScreenRecorder() = default;
  ~FakeScreenRecorder() override = default;

  // A screen of the desktop (type 1), or a window (type 2).
  static vexo::nyx::ScreenWindow screen(const char* id, const char* name,
                                        int type = 1) {
    vexo::nyx::ScreenWindow s;
    s.id = id;
    s.name = name;
    s.type = type;
    return s;
  }

  int32_t setRecorderFile(const char* name) override {
    log(std::string("setRecorderFile(") + (name ? name : "") + ")");
    // A running recording keeps its file: the call is journaled, returns 1 and leaves file
    // unchanged. A null name counts as an empty one.
    if (recording)
      return 1;
    file = name ? name : "";
    return 0;
  }
  int32_t setFrameRate(uint8_t fps) override {
    log("setFrameRate(" + std::to_string(fps) + ")");
    return 0;
  }
  int32_t setBitrate(int32_t bps) override {
    log("setBitrate(" + std::to_string(bps) + ")");
    return 0;
  }
  int32_t setRecordedAudio(int32_t type) override {
    log("setRecordedAudio(" + std::to_string(type) + ")");
    audio = type;
    return 0;
  }
  int32_t setRecordedScreen(const vexo::nyx::ScreenWindow& s) override {
    log("setRecordedScreen(" + s.id + ")");
    return 0;
  }
  int32_t startScreenRecord() override {
    log("startScreenRecord()");
    // With 3 queued, the first start returns 3 and leaves recording false; the next finds the
    // queue empty, returns 0 and sets it.
    const int r = next(startResults);
    if (r == 0)
      recording = true;
    return r;
  }
  int32_t stopScreenRecord() override {
    log("stopScreenRecord()");
    // A failed stop leaves recording true, so the manager can try again.
    const int r = next(stopResults);
    if (r == 0)
      recording = false;
    return r;
  }
  // Does not touch recording: a paused recording still refuses a new file.
  int32_t pauseScreenRecord() override {
    log("pauseScreenRecord()");
    return 0;
  }
  int32_t restoreScreenRecord() override {
    log("restoreScreenRecord()");
    return 0;
  }
  int32_t getScreenWindows(std::vector<vexo::nyx::ScreenWindow>& out) override {
    out = screens;
    return 0;
  }

  std::vector<std::string> takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    // The swap leaves the journal empty, so the next batch starts fresh.
    out.swap(calls);
    return out;
  }

  std::vector<vexo::nyx::ScreenWindow> screens;
  std::deque<int> startResults;
  std::deque<int> stopResults;
  std::string file;
  // Stays -1 until setRecordedAudio is called, which tells "not set" from type 0.
  int audio = -1;
  bool recording = false;

 private:
  void log(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  static int next(std::deque<int>& results) {
    if (results.empty())
      return 0;
    const int r = results.front();
    results.pop_front();
    return r;
  }

  std::mutex mutex;
  std::vector<std::string> calls;
};
