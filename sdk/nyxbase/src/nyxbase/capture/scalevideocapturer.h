#pragma once

// A capturer of one publication over a capturer that several publications
// share (a camera of the capture factory, or an application-fed capturer):
// it starts the shared capturer in a suitable format, and crops and scales
// each of its frames to this publication's size before passing it on. State
// changes and encoded frames of the shared capturer pass through.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "talk/media/base/videocapturer.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace webrtc {
class EncodedImage;
class RTPFragmentationHeader;
struct RtpVideoHeader;
}  // namespace webrtc

namespace rtcimp {

class ScaleVideoCapturer : public cricket::VideoCapturer {
 public:
  // Passes frames on as they come.
  ScaleVideoCapturer(cricket::VideoCapturer* real, bool second_output);
  // Scales every frame to |scale_format|.
  ScaleVideoCapturer(cricket::VideoCapturer* real,
                     const cricket::VideoFormat& scale_format,
                     bool second_output);
  // Takes the rectangle (catX, catY, catW, catH) of every frame, then
  // scales it to |scale_format|; a rectangle with a negative corner or an
  // empty side is not used.
  ScaleVideoCapturer(cricket::VideoCapturer* real,
                     int32_t catX,
                     int32_t catY,
                     int32_t catW,
                     int32_t catH,
                     const cricket::VideoFormat& scale_format,
                     bool second_output);
  ~ScaleVideoCapturer() override;

  // A counted wrapper (any of the forms above) that is deleted on the SDK
  // thread, where the capturer base delivers its state changes: the last
  // holder, a video source, lets go on its own thread, and a delivery
  // running there meanwhile would call into a capturer being destroyed.
  template <class... Args>
  static rtc::scoped_refptr<ScaleVideoCapturer> Create(Args&&... args);

  // Changes the output size of a scaling wrapper; the next frame uses it.
  void SetScaledFormat(const cricket::VideoFormat& format);

  // cricket::VideoCapturer
  bool GetBestCaptureFormat(const cricket::VideoFormat& desired,
                            cricket::VideoFormat* best) override;
  cricket::CaptureState Start(const cricket::VideoFormat& format) override;
  // Raises the shared capturer's encode format, never lowers it.
  void SetDesiredFormat(const cricket::VideoFormat& format) override;
  // A scaling wrapper's answer is a copy of the output size, kept for the
  // calling thread until its next call.
  const cricket::VideoFormat* GetDesiredFormat() const override;
  void Stop() override;
  bool IsRunning() override;
  bool IsScreencast() const override;
  bool UsesRenderSignal() override { return second_output_; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

  cricket::VideoCapturer* real_capturer() const { return real_capturer_.get(); }
  // The output size in force.
  cricket::VideoFormat scale_format() const;

 private:
  void Construct(const char* form);
  void StopCapture(bool post_state);
  void OnVideoCaptured(cricket::VideoCapturer* real,
                       const cricket::VideoFrame* frame);
  void OnRealEncoded(cricket::VideoCapturer* real,
                     uint8_t payload_type,
                     const webrtc::EncodedImage* image,
                     const webrtc::RTPFragmentationHeader* fragmentation,
                     const webrtc::RtpVideoHeader* header);
  void OnRealStateChange(cricket::VideoCapturer* real,
                         cricket::CaptureState state);
  // The unscaled path: records the frame size as the output size and the
  // encode format.
  void UpdateFormat(int32_t width, int32_t height);
  // Counts a frame; true (and the count restarts) once more than 10 s
  // passed since the last rate line.
  bool CountFrame(uint32_t* per_second);
  bool CropUsable() const { return catX >= 0 && catY >= 0 && catW > 0 && catH > 0; }

  rtc::scoped_refptr<cricket::VideoCapturer> real_capturer_;
  const bool scale_use_;
  const bool swapwh_by_rotation;
  // Guards scale_format_ and this wrapper's capture format: SetScaledFormat,
  // Start and Stop run on the caller's thread, frames on the real
  // capturer's.
  mutable rtc::CriticalSection format_lock_;
  cricket::VideoFormat scale_format_;
  std::unique_ptr<cricket::VideoFrame> scaled_frame_;  // Frame thread only.
  std::atomic<uint32_t> last_rate_time_{0};
  std::atomic<uint32_t> frame_count_{0};
  const bool second_output_;
  const int32_t catX;
  const int32_t catY;
  const int32_t catW;
  const int32_t catH;
  std::atomic<bool> running_{false};
};

namespace internal {

// Counts like rtc::RefCountedObject, but the last release deletes on the
// capturer's own thread (at once when that is the caller's, or when that
// thread no longer runs anything).
class SdkThreadReleasedCapturer : public ScaleVideoCapturer {
 public:
  template <class... Args>
  explicit SdkThreadReleasedCapturer(Args&&... args)
      : ScaleVideoCapturer(std::forward<Args>(args)...) {}

  int AddRef() const override { return ++ref_count_; }
  int Release() const override;
  bool HasOneRef() const override { return ref_count_ == 1; }
  int RefCount() const override { return ref_count_; }

 private:
  ~SdkThreadReleasedCapturer() override {}

  mutable std::atomic<int> ref_count_{0};
};

}  // namespace internal

template <class... Args>
rtc::scoped_refptr<ScaleVideoCapturer> ScaleVideoCapturer::Create(
    Args&&... args) {
  return new internal::SdkThreadReleasedCapturer(std::forward<Args>(args)...);
}

}  // namespace rtcimp
