#pragma once

// A real call between our peer connection and aiortc's
// (tests/fixtures/aiortc_call_peer.py) on 127.0.0.1: our side sends a tone
// from the virtual microphone and a test pattern from a virtual camera,
// renders what arrives, and keeps a data channel; both offers are
// supported. The virtual sound card runs on wall time here, as hardware
// would, since the far end is a real program (the paced devices of
// nyx_os/testing/paced_devices.h). Header-only.

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "nyx_os/virtual_camera_system.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"
#include "webrtc/ice/base/testing/pipe_peer.h"

namespace webrtc {
namespace testing {

inline std::string SourceRoot() {
  const char* root = getenv("NYX_SOURCE_ROOT");
  return root ? root : ".";
}

inline double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Polls |done| until it holds or |timeout_ms| of wall time passed (more
// under a sanitizer, which slows our side of the call and not aiortc's).
template <typename F>
bool WaitFor(F done, int timeout_ms) {
  const double end = WallMs() + rtc::testing::SlowdownScaled(timeout_ms);
  while (!done()) {
    if (WallMs() > end)
      return false;
    poll(nullptr, 0, 5);
  }
  return true;
}

// Counts the frames of a remote video track and keeps the last one's size
// and luma spread.
class CountingRenderer : public VideoRendererInterface {
 public:
  bool SetSize(int, int, int) override { return true; }
  bool RenderFrame(const cricket::VideoFrame* frame) override {
    int lo = 255, hi = 0;
    const uint8_t* y = frame->GetYPlane();
    for (size_t r = 0; r < frame->GetHeight(); r += 8)
      for (size_t c = 0; c < frame->GetWidth(); c += 8) {
        const int v = y[r * frame->GetYPitch() + c];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    std::lock_guard<std::mutex> lock(mutex_);
    width = static_cast<int>(frame->GetWidth());
    height = static_cast<int>(frame->GetHeight());
    luma_range = hi - lo;
    ++frames;
    return true;
  }
  int Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames;
  }

  std::mutex mutex_;
  int frames = 0;
  int width = 0;
  int height = 0;
  int luma_range = 0;
};

// Keeps what a data channel receives.
class ChannelRecorder : public ChannelEventObserver {
 public:
  void OnStateChanged() override {}
  void OnDataMessage(const DataMessage& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages.push_back(
        {std::string(reinterpret_cast<const char*>(message.data.data()),
                     message.data.size()),
         message.binary});
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages.size();
  }
  std::mutex mutex_;
  std::vector<std::pair<std::string, bool>> messages;
};

// The level of |hz| against the levels of a few other frequencies in the
// last second of |samples| (interleaved, |channels| wide, 48 kHz).
inline double ToneDominance(const std::vector<int16_t>& samples,
                            int channels,
                            double hz) {
  const size_t n = std::min<size_t>(samples.size() / channels, 48000);
  if (n < 4800)
    return 0;
  const size_t first = samples.size() / channels - n;
  auto power = [&](double f) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double s = samples[(first + i) * channels];
      re += s * std::cos(2 * M_PI * f * i / 48000.0);
      im += s * std::sin(2 * M_PI * f * i / 48000.0);
    }
    return re * re + im * im;
  };
  const double target = power(hz);
  double others = 0;
  for (double f : {200.0, 330.0, 500.0, 1000.0, 1500.0})
    others = std::max(others, power(f));
  return others > 0 ? target / others : (target > 0 ? 1e9 : 0);
}

inline bool JsonNumber(const std::string& json,
                       const std::string& key,
                       double* value) {
  std::smatch m;
  std::regex re("\"" + key + "\": ([-0-9.]+)");
  if (!std::regex_search(json, m, re))
    return false;
  *value = std::stod(m[1]);
  return true;
}

class CreateResult : public CreateSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override {
    std::lock_guard<std::mutex> lock(mutex_);
    description.reset(desc);
    done = true;
  }
  void OnFailure(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    error = text;
    done = true;
  }
  std::mutex mutex_;
  bool done = false;
  std::unique_ptr<SessionDescriptionInterface> description;
  std::string error;
};

class SetResult : public SetSessionDescriptionObserver {
 public:
  void OnSuccess() override { result = 1; }
  void OnFailure(const std::string& text) override {
    error = text;
    result = 2;
  }
  std::atomic<int> result{0};
  std::string error;
};

// The aiortc program and its line protocol.
class AiortcCallPeer {
 public:
  // |extra|: "wait" makes an offerer wait for "go".
  bool Start(const std::string& mode,
             const std::string& stderr_file,
             const std::string& extra = "") {
    std::vector<std::string> argv = {
        "/usr/bin/python3",
        SourceRoot() + "/tests/fixtures/aiortc_call_peer.py", mode};
    if (!extra.empty())
      argv.push_back(extra);
    return peer_.Start(argv, stderr_file);
  }
  bool SendSdp(const std::string& sdp) {
    std::string text = sdp;
    peer_.Send("sdp-begin", "");
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos)
        end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      const size_t space = line.find(' ');
      if (space == std::string::npos)
        peer_.Send(line, "");
      else
        peer_.Send(line.substr(0, space), line.substr(space + 1));
      pos = end + 1;
    }
    return peer_.Send("sdp-end", "");
  }
  // Its SDP text; other lines on the way are kept as events.
  bool ReadSdp(int timeout_ms, std::string* sdp) {
    std::string key, value;
    bool in_sdp = false;
    const double end = WallMs() + rtc::testing::SlowdownScaled(timeout_ms);
    while (WallMs() < end) {
      if (!peer_.Read(nullptr, static_cast<int>(end - WallMs()), &key, &value))
        return false;
      if (key == "sdp-begin") {
        in_sdp = true;
      } else if (key == "sdp-end" && in_sdp) {
        return true;
      } else if (in_sdp) {
        *sdp += key + (value.empty() ? "" : " " + value) + "\r\n";
      } else {
        events.push_back(key + " " + value);
        used_.push_back(false);
      }
    }
    return false;
  }
  // Reads lines until an unused one with |key| arrives; its value. Each
  // line answers one call.
  bool Expect(const std::string& key, int timeout_ms, std::string* value) {
    for (size_t i = 0; i < events.size(); ++i) {
      if (!used_[i] && events[i].compare(0, key.size() + 1, key + " ") == 0) {
        used_[i] = true;
        *value = events[i].substr(key.size() + 1);
        return true;
      }
    }
    std::string k, v;
    const double end = WallMs() + rtc::testing::SlowdownScaled(timeout_ms);
    while (WallMs() < end) {
      if (!peer_.Read(nullptr, static_cast<int>(end - WallMs()), &k, &v))
        return false;
      events.push_back(k + " " + v);
      used_.push_back(k == key);
      if (k == key) {
        *value = v;
        return true;
      }
    }
    return false;
  }
  bool Send(const std::string& key, const std::string& value) {
    return peer_.Send(key, value);
  }
  void Stop() { peer_.Stop(); }

  std::vector<std::string> events;

 private:
  std::vector<bool> used_;
  cricket::testing::PipePeer peer_;
};

}  // namespace testing
}  // namespace webrtc
