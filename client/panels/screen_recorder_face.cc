#include "panels/screen_recorder_face.h"

#include "src/nyxbase/screenrecorder/nyxscreenrecorder.h"

namespace {

using vexo::nyx::INYXScreenRecorder;

class SdkScreenRecorder : public ScreenRecorderFace {
 public:
  explicit SdkScreenRecorder(INYXScreenRecorder* recorder) : r_(recorder) {}
  ~SdkScreenRecorder() override { INYXScreenRecorder::destroy(r_); }

  int32_t getScreenWindows(std::vector<vexo::nyx::ScreenWindow>& out) override {
    return INYXScreenRecorder::getScreenWindows(out);
  }
  int32_t setRecordedScreen(const vexo::nyx::ScreenWindow& screen) override {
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
  if (!recorder)
    return nullptr;
  return std::make_unique<SdkScreenRecorder>(recorder);
}
