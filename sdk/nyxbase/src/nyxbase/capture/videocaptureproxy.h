#pragma once

// The capturers behind vexo::nyx::FakeVideoCapturer: media-stack capturers
// that the application feeds. VideoCapturerProxy takes raw frames and hands
// them to the capturer base on its capture thread (the thread of the first
// Start); VideoCapturerEncoded also takes Annex-B access units and passes
// them on, split and marked key or delta, on the encoded-frame signal.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "nyx/nyx_fake_video_capturer.h"
#include "src/nyxbase/capture/encoded_frame_parser.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "talk/media/base/videocapturer.h"
#include "webrtc/base/criticalsection.h"

namespace rtcbase {
class RtThread;
}  // namespace rtcbase

namespace webrtc {
class EncodedImage;
class RTPFragmentationHeader;
struct RtpVideoHeader;
}  // namespace webrtc

namespace rtcimp {

class VideoCapturerProxy : public vexo::nyx::FakeVideoCapturer,
                           public cricket::VideoCapturer {
 public:
  explicit VideoCapturerProxy(bool isScreen);
  ~VideoCapturerProxy() override;

  // vexo::nyx::FakeVideoCapturer
  bool isRunning() override;
  int inputCapturedFrame(uint64_t timestamp,
                         vexo::nyx::FourCC fourCC,
                         int32_t width,
                         int32_t height,
                         const uint8_t* data,
                         uint32_t size,
                         int32_t rotation,
                         bool keepFrame) override;
  int inputEncodedFrame(uint64_t timestamp,
                        int32_t width,
                        int32_t height,
                        const uint8_t* data,
                        uint32_t size) override;
  vexo::nyx::FourCC getFourFormat() override;
  int setFourFormat(vexo::nyx::FourCC fourCC) override;
  virtual bool SetListener(Listener* listener);
  virtual void SetFourFormat(vexo::nyx::FourCC fourCC);

  // cricket::VideoCapturer
  bool GetBestCaptureFormat(const cricket::VideoFormat& desired,
                            cricket::VideoFormat* best) override;
  cricket::CaptureState Start(const cricket::VideoFormat& format) override;
  void Stop() override;
  bool IsRunning() override;
  // The application's frames carry their own rotation, which the base
  // always applies.
  bool SetApplyRotation(bool) override { return false; }
  bool IsScreencast() const override { return is_screen_; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

  // The pacing interval of screen frames, in nanoseconds.
  int64_t min_frame_interval() const { return min_frame_interval_; }

  // The application is done with the capturer (Destroy): input calls are
  // refused from now on, and one still delivering on another thread has
  // returned when this does, so that the release after it cannot free the
  // capturer under that call.
  void Retire();

 protected:
  // Makes (width, height) the capture and encode size when it differs;
  // under |lock_|.
  void UpdateCaptureSize(int32_t width, int32_t height);
  rtc::CriticalSection& input_lock() { return input_lock_; }
  // Under the input lock: whether an input call may still deliver.
  bool retired() const { return retired_; }

 private:
  // On the capture thread: the size change, then the base's frame path.
  int DeliverFrame(const cricket::CapturedFrame& frame,
                   int32_t oriented_width,
                   int32_t oriented_height);
  void StopCapture(bool post_state);
  void NotifyStart();
  void NotifyStop();

  Listener* listener_ = nullptr;  // Guarded by |lock_|.
  const bool is_screen_;
  std::atomic<int64_t> min_frame_interval_;
  std::atomic<int64_t> last_frame_time_{0};
  std::atomic<int64_t> start_time_{0};
  std::atomic<rtc::Thread*> capture_thread_{nullptr};
  rtcbase::RtThread* const callback_thread_;
  rtcbase::RtAsyncInvoker invoker_;
  // Guards the listener, the posting of its calls and changes of the
  // capture format. Frames never wait on another thread while holding it.
  rtc::CriticalSection lock_;
  // Lets one input call in at a time; Start and Stop never take it.
  rtc::CriticalSection input_lock_;
  std::atomic<uint32_t> fourcc_{vexo::nyx::FOURCC_I420};
  std::atomic<bool> running_{false};
  std::atomic<bool> retired_{false};
};

class VideoCapturerEncoded : public VideoCapturerProxy {
 public:
  explicit VideoCapturerEncoded(bool isScreen);
  ~VideoCapturerEncoded() override;

  int inputEncodedFrame(uint64_t timestamp,
                        int32_t width,
                        int32_t height,
                        const uint8_t* data,
                        uint32_t size) override;

 private:
  // Made on the first frame and reused; under the input lock.
  std::unique_ptr<webrtc::RTPFragmentationHeader> fragmentation_;
  std::unique_ptr<webrtc::EncodedImage> image_;
  std::unique_ptr<webrtc::RtpVideoHeader> video_header_;
  EncodedFrameLayout layout_;
};

// The media-stack capturer of an application's capturer; null for null and
// for any object that Create did not make.
cricket::VideoCapturer* AsVideoCapturer(vexo::nyx::FakeVideoCapturer* capturer);

}  // namespace rtcimp
