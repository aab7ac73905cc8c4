/*
 * Puts the recording SDK behind the ScreenRecorderFace interface. The factory creates an SDK
 * recorder and hands it to a wrapper that owns it until destruction and forwards calls to it,
 * returning their results unchanged. Choosing a screen does more: it first looks the monitor up in
 * the window system, so that the video size can be set before the screen is passed on.
 */
#include "panels/screen_recorder_face.h"

#include <stdlib.h>

#include <string>

#include "nyx_os/window_system.h"
#include "src/nyxbase/screenrecorder/nyxscreenrecorder.h"

namespace {

using vexo::nyx::INYXScreenRecorder;

// The size of the monitor a screen record names, by its monitor id, else
// by its place in the desktop's list; false when no monitor matches.
bool monitorSize(const std::string& id, int32_t* width, int32_t* height) {
  // strtoull reads an empty string as 0 and leaves end on the terminator, so without this check it
  // would pass for the first monitor.
  if (id.empty())
    return false;
  char* end = nullptr;
  const unsigned long long n = strtoull(id.c_str(), &end, 10);
  if (!end || *end != '\0')
    return false;
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  std::vector<nyx_os::MonitorId> monitors;
  if (!windows->EnumerateMonitors(&monitors) || monitors.empty())
    return false;
  nyx_os::MonitorId chosen = 0;
  for (nyx_os::MonitorId m : monitors)
    if (m == n)
      chosen = m;
  // An id match wins over a place: with monitors 5 and 9, "9" matches by id, while "1" matches
  // none and takes index 1, again 9. Zero in chosen means not found yet.
  if (!chosen && n < monitors.size())
    chosen = monitors[n];
  nyx_os::MonitorInfo info;
  if (!chosen || !windows->GetMonitorInfo(chosen, &info))
    return false;
  // The encoder takes even sizes.
  *width = info.rect.width() & ~1;
  *height = info.rect.height() & ~1;
  // Clearing the low bit rounds down, 1367 to 1366, so a side of 1 becomes 0 and is refused here.
  return *width > 0 && *height > 0;
}

class SdkScreenRecorder : public ScreenRecorderFace {
 public:
  explicit SdkScreenRecorder(INYXScreenRecorder* recorder) : r_(recorder) {}
  ~SdkScreenRecorder() override { INYXScreenRecorder::destroy(r_); }

  int32_t getScreenWindows(std::vector<vexo::nyx::ScreenWindow>& out) override {
    return INYXScreenRecorder::getScreenWindows(out);
  }
  // The picture keeps the screen's own size (the recorder's default is
  // 1920 x 1080, whatever the screen).
  int32_t setRecordedScreen(const vexo::nyx::ScreenWindow& screen) override {
    int32_t width = 0, height = 0;
    // When the lookup fails the size is left alone and the screen is still selected.
    if (screen.type == 1 && monitorSize(screen.id, &width, &height))
      r_->setVideoSize(width, height);
    return r_->setRecordedScreen(screen);
  }
  int32_t setRecorderFile(const char* name) override { return r_->setRecorderFile(name); }
  int32_t setFrameRate(uint8_t fps) override { return r_->setFrameRate(fps); }
  int32_t setBitrate(int32_t bps) override { return r_->setBitrate(bps); }
  int32_t setRecordedAudio(int32_t type) override { return r_->setRecordedAudio(type); }
  int32_t startScreenRecord() override { return r_->startScreenRecord(); }
  int32_t pauseScreenRecord() override { return r_->pauseScreenRecord(); }
  int32_t restoreScreenRecord() override { return r_->restoreScreenRecord(); }
  int32_t stopScreenRecord() override { return r_->stopScreenRecord(); }

 private:
  INYXScreenRecorder* const r_;
};

}  // namespace

std::unique_ptr<ScreenRecorderFace> makeSdkScreenRecorder() {
  INYXScreenRecorder* recorder = INYXScreenRecorder::create();
  // The wrapper's methods use r_ unchecked, so a failed create gives the caller null instead of a
  // wrapper.
  if (!recorder)
    return nullptr;
  return std::make_unique<SdkScreenRecorder>(recorder);
}
