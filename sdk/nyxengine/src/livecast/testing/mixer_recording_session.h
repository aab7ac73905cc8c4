#pragma once

// The video module's scripted session that also keeps every mixer call
// with its rectangle as the bit patterns of the floats, so that places are
// compared exactly:
//   "add u1/u1_a/2 z0 3f333333 3f199999 3e99999a 3e99999a"
//   "update ...", "remove u1/u1_a/2", "main u1/u1_a/2", "size 1280x720"
//   (with " #102030" after it for a background that is not black),
//   "clear".

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "src/video/testing/video_test_fixture.h"

namespace rtcimp {
namespace testing {

inline std::string FloatBits(float value) {
  uint32_t bits = 0;
  memcpy(&bits, &value, sizeof(bits));
  char text[9];
  snprintf(text, sizeof(text), "%08x", bits);
  return text;
}

class MixerRecordingSession : public ScriptedVideoSession {
 public:
  int setMixerMainVideo(const MediaId& id) override {
    Mixer("main " + Key(id));
    return ScriptedVideoSession::setMixerMainVideo(id);
  }
  int setMixerVideoSize(int32_t width,
                        int32_t height,
                        int32_t background) override {
    Mixer("size " + MixerSizeText(width, height, background));
    return ScriptedVideoSession::setMixerVideoSize(width, height, background);
  }
  int addOverlayVideo(const MediaId& id,
                      int32_t zOrder,
                      float x,
                      float y,
                      float w,
                      float h) override {
    Mixer(Rectangle("add", id, zOrder, x, y, w, h));
    return ScriptedVideoSession::addOverlayVideo(id, zOrder, x, y, w, h);
  }
  int updateOverlayVideo(const MediaId& id,
                         int32_t zOrder,
                         float x,
                         float y,
                         float w,
                         float h) override {
    Mixer(Rectangle("update", id, zOrder, x, y, w, h));
    return ScriptedVideoSession::updateOverlayVideo(id, zOrder, x, y, w, h);
  }
  int removeOverlayVideo(const MediaId& id) override {
    Mixer("remove " + Key(id));
    return ScriptedVideoSession::removeOverlayVideo(id);
  }
  int clearOverlayVideo() override {
    Mixer("clear");
    return ScriptedVideoSession::clearOverlayVideo();
  }

  // The mixer calls since the last call.
  Lines TakeMixer() {
    std::lock_guard<std::mutex> lock(mixer_mutex_);
    Lines lines;
    lines.swap(mixer_);
    return lines;
  }

 private:
  static std::string Rectangle(const char* what,
                               const MediaId& id,
                               int32_t zOrder,
                               float x,
                               float y,
                               float w,
                               float h) {
    return std::string(what) + " " + Key(id) + " z" + std::to_string(zOrder) +
           " " + FloatBits(x) + " " + FloatBits(y) + " " + FloatBits(w) + " " +
           FloatBits(h);
  }
  void Mixer(const std::string& line) {
    std::lock_guard<std::mutex> lock(mixer_mutex_);
    mixer_.push_back(line);
  }

  std::mutex mixer_mutex_;
  Lines mixer_;
};

}  // namespace testing
}  // namespace rtcimp
