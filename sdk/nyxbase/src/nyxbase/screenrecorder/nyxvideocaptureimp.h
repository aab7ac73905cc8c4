#pragma once

// The screen recorder's video capture over the process-wide device manager
// of the media stack. Public calls come from one application thread; the
// capturer's Start, Pause and Stop run on "NYXScreenCaptureThread" while
// that thread waits; pictures arrive on the capturer's delivery thread.

#include <stdint.h>

#include <atomic>
#include <memory>

#include "src/nyxbase/screenrecorder/nyxvideocapture.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"

namespace cricket {
class DeviceManagerInterface;
}  // namespace cricket

namespace rtcimp {

// The device manager every capture and the static lists share; made on
// first use and kept for the process.
cricket::DeviceManagerInterface* GetScreenManager();
// Tests put a manager of their own in its place (null: back to the
// process one); the caller keeps ownership.
void SetScreenManagerForTesting(cricket::DeviceManagerInterface* manager);

class INYXVideoCaptureImp : public vexo::nyx::INYXVideoCapture,
                                        public sigslot::has_slots<> {
 public:
  INYXVideoCaptureImp();
  ~INYXVideoCaptureImp() override;

  int32_t setListener(IListener* listener) override;
  int32_t setFrameRate(uint8_t frameRate) override;
  int32_t setVideoSize(int32_t width, int32_t height) override;
  int32_t setDevice(const vexo::nyx::ScreenWindow& device) override;
  int32_t start() override;
  int32_t pause(bool paused) override;
  int32_t stop() override;
  bool isStarted() override { return started; }

  // The frame interval asked of the capturer: 10^9 / rate ns, 100,000 ns
  // (no limit worth the name) for rate 0.
  static int64_t FrameIntervalNs(uint32_t frameRate);

  // On the delivery thread.
  void onFrame(cricket::VideoCapturer* capturer,
               const cricket::VideoFrame* frame);

  cricket::VideoCapturer* capturer_for_testing() const {
    return capturer.get();
  }

 private:
  // |illegal|: the id can name no source at all.
  cricket::VideoCapturer* createCapturer(bool* illegal);

  std::atomic<IListener*> listener{nullptr};
  bool started = false;
  bool paused = false;
  uint32_t frameRate = 0;
  // Read by the delivery thread, set by the application's.
  std::atomic<int32_t> width{1920};
  std::atomic<int32_t> height{1080};
  // Used only on the delivery thread.
  int32_t lastSourceWidth = 0;
  int32_t lastSourceHeight = 0;
  vexo::nyx::ScreenWindow device;
  rtc::scoped_refptr<cricket::VideoCapturer> capturer;
  std::unique_ptr<rtc::Thread> thread;
  std::unique_ptr<cricket::WebRtcVideoFrame> scaledFrame;
};

}  // namespace rtcimp
