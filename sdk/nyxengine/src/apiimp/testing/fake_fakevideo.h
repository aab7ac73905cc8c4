/*
 * Provides a capturer that checks and logs the frames it is fed, plus the maker pair that creates
 * and destroys it. Create takes its settings from the caller and counts the capturer in the shared
 * Script, and Destroy counts it out again. A test drives start and stop, which flip the running
 * flag and tell the listener; frames are accepted only in between.
 */
#pragma once

// Application-fed capturers of the tests' own, put in place of the
// engine's through SetFakeVideoCapturerMaker: they record the frames they
// are given and let a test start and stop them from any thread, as the
// engine's capture thread would.

#include <atomic>
#include <string>

#include "nyx/nyx_fake_video_capturer.h"
#include "src/apiimp/capi_fakevideo.h"

namespace rtcimp {
namespace testing {

class FakeCapturer : public vexo::nyx::FakeVideoCapturer {
 public:
  // Shared by all capturers. The counters are atomic so creation and destruction may happen on
  // different threads; alive back at 0 means everything made was destroyed.
  struct Script {
    bool failCreate = false;
    std::atomic<int> alive{0};
    std::atomic<int> made{0};
  };
  static Script& script() {
    static Script* s = new Script;
    return *s;
  }
  static const FakeVideoCapturerMaker& maker() {
    static const FakeVideoCapturerMaker m = {Create, Destroy};
    return m;
  }

  // What the engine does when it starts and stops capturing.
  void start() {
    // Set before the callback, so a listener that feeds a frame from within onStart is accepted.
    running = true;
    if (listener)
      listener->onStart();
  }
  void stop() {
    // Cleared first, so a frame fed from within onStop already gets 1015.
    running = false;
    if (listener)
      listener->onStop();
  }

  bool isRunning() override { return running; }
  int inputCapturedFrame(uint64_t timestamp,
                         vexo::nyx::FourCC fourcc,
                         int32_t width,
                         int32_t height,
                         const uint8_t* data,
                         uint32_t size,
                         int32_t rotation,
                         bool keep) override {
    if (!running)
      return 1015;
    // Accepts 0, 90, 180, 270 and 360. 45 fails the remainder test, while -90 passes it and is
    // caught by the sign test.
    if (rotation % 90 != 0 || rotation < 0 || rotation > 360 || !data)
      return 1008;
    last = std::to_string(timestamp) + "|" + std::to_string(fourcc) + "|" +
           std::to_string(width) + "x" + std::to_string(height) + "|" +
           std::to_string(size) + "|" + std::to_string(rotation) + "|" +
           (keep ? "keep" : "-");
    ++frames;
    return 0;
  }
  int inputEncodedFrame(uint64_t,
                        int32_t width,
                        int32_t height,
                        const uint8_t*,
                        uint32_t size) override {
    // Tested before running, so a capturer made with a raw format answers 1004 even while stopped.
    if (!encoded)
      return 1004;
    if (!running)
      return 1015;
    last = std::to_string(width) + "x" + std::to_string(height) + "|" +
           std::to_string(size);
    ++frames;
    return 0;
  }
  vexo::nyx::FourCC getFourFormat() override { return fourcc; }
  int setFourFormat(vexo::nyx::FourCC f) override {
    fourcc = f;
    return 0;
  }

  Listener* listener = nullptr;
  vexo::nyx::FourCC fourcc = vexo::nyx::FOURCC_I420;
  bool screen = false;
  bool encoded = false;
  std::atomic<bool> running{false};
  std::string last;
  int frames = 0;

 private:
  static vexo::nyx::FakeVideoCapturer* Create(Listener* listener,
                                              vexo::nyx::FourCC fourcc,
                                              bool isScreen) {
    // A refused creation changes neither counter.
    if (script().failCreate)
      return nullptr;
    FakeCapturer* c = new FakeCapturer;
    c->listener = listener;
    c->fourcc = fourcc;
    c->screen = isScreen;
    c->encoded = vexo::nyx::IsEncodedFourCC(fourcc);
    ++script().made;
    ++script().alive;
    return c;
  }
  static void Destroy(vexo::nyx::FakeVideoCapturer* capturer) {
    if (!capturer)
      return;
    --script().alive;
    // The cast relies on each capturer passed here having come from Create.
    delete static_cast<FakeCapturer*>(capturer);
  }
};

}  // namespace testing
}  // namespace rtcimp
