/*
 * Runs capture from two sides: the capturer's own thread starts, pauses, mutes and stops it, while
 * another thread may feed the frames. A subclass implements the pure virtual methods and reports
 * its state, formats and frames through the protected ones. The mute flags are atomic because both
 * threads use them, and the statistics and the processor list have a lock each. Listeners receive
 * frames through signals, and a frame may be blackened, resized or dropped before it reaches them.
 */
#pragma once

// The common base of every video source. A concrete capturer opens its
// device and hands raw frames to the base; the base chooses the capture
// format, keeps the capture state, and scales, crops, adapts, converts
// and delivers the frames.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/rollingaccumulator.h"
#include "talk/media/base/videoadapter.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/base/videoframe.h"
#include "talk/media/base/videoframefactory.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timing.h"

namespace webrtc {
class EncodedImage;
class RTPFragmentationHeader;
struct RtpVideoHeader;
}  // namespace webrtc

namespace cricket {

class VideoProcessor;

// A frame signal that tells whether anything listens.
template <class A1, class A2>
class FrameSignal
    : public sigslot::signal2<A1, A2, sigslot::multi_threaded_local> {
 public:
  // Takes the signal's own lock, since slots may connect or disconnect on other threads meanwhile.
  // Entries that are no longer live don't count, so a list with entries can still be empty here.
  // The answer may be out of date as soon as the lock is released.
  bool is_empty() {
    sigslot::lock_block<sigslot::multi_threaded_local> lock(this);
    for (const auto& entry : this->connected_slots_) {
      if (entry.live)
        return false;
    }
    return true;
  }
};

// Holds doubles so that integer drop counts and fractional frame times share one type.
struct VariableInfo {
  VariableInfo() : min_val(0), mean(0.0), max_val(0), variance(0.0) {}
  double min_val;
  double mean;
  double max_val;
  double variance;
};

class VideoCapturer : public sigslot::has_slots<>,
                      public rtc::MessageHandler,
                      public rtc::RefCountInterface {
 public:
  // A pause caused by muted frames goes through the message queue, so it takes effect on the
  // capturer's thread and not in the middle of a delivery.
  enum {
    MSG_DO_PAUSE = 0,
    MSG_DO_UNPAUSE = 1,
    MSG_STATE_CHANGE = 2,
  };

  // Muted capturers deliver this many black frames, then pause.
  static const int kNumBlackFramesOnMute = 30;
  // The SSRC frame processors are called with.
  static const uint32_t kDummyVideoSsrc = 0xFFFFFFFF;

  VideoCapturer();
  explicit VideoCapturer(rtc::Thread* thread);
  ~VideoCapturer() override;

  virtual bool GetBestCaptureFormat(const VideoFormat& desired,
                                    VideoFormat* best_format);
  // The returned state decides the result of StartCapturing: CS_FAILED makes it fail, while
  // CS_STARTING counts as success though capture_state() may still be CS_STOPPED.
  virtual CaptureState Start(const VideoFormat& capture_format) = 0;
  virtual void SetDesiredFormat(const VideoFormat& format);
  virtual const VideoFormat* GetDesiredFormat() const;
  // Pausing keeps the capture format, because resuming starts again from it. Resuming fails when
  // the capturer is muted, wasn't paused or has no kept format; pausing fails when it is stopped.
  virtual bool Pause(bool paused);
  virtual void Stop() = 0;
  virtual bool IsRunning() = 0;
  // Succeeds without touching the device when it already runs in this format; otherwise a running
  // capturer is stopped before it starts in the new one.
  virtual bool Restart(const VideoFormat& capture_format);
  virtual bool Mute(bool muted);
  virtual bool IsMuted() const { return muted_; }
  virtual bool SetApplyRotation(bool enable);
  virtual bool GetApplyRotation() { return apply_rotation_; }
  virtual bool IsScreencast() const = 0;
  virtual bool IsApplicationFed() { return application_fed_; }
  virtual bool UsesRenderSignal() { return false; }
  virtual bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) = 0;

  void OnMessage(rtc::Message* message) override;

  bool StartCapturing(const VideoFormat& capture_format);
  CaptureState capture_state() const { return capture_state_; }
  const VideoFormat* GetCaptureFormat() const {
    return capture_format_.get();
  }
  const std::string& GetId() const { return id_; }
  void SetId(const std::string& id) { id_ = id; }

  const std::vector<VideoFormat>* GetSupportedFormats() const {
    return &supported_formats_;
  }
  const std::vector<VideoFormat>& GetFilteredSupportedFormats() const {
    return filtered_supported_formats_;
  }
  // Shortens the filtered list only while enable_camera_list() is true. When the maximum would
  // rule out every format, the filtered list holds them all instead of none.
  void ConstrainSupportedFormats(const VideoFormat& max_format);
  const VideoFormat* GetMaxFormat() const { return max_format_.get(); }

  // Takes ownership: the pointer ends up in a unique_ptr, so the caller must not delete it. Null
  // is accepted, and frames then end with status -1.
  void SetFrameFactory(VideoFrameFactory* frame_factory);
  VideoFrameFactory* frame_factory() { return frame_factory_.get(); }

  // Held as a raw pointer and not owned: remove the processor before destroying it.
  void AddVideoProcessor(VideoProcessor* video_processor);
  bool RemoveVideoProcessor(VideoProcessor* video_processor);

  // The two ratios form one aspect, width to height, that camera frames are cropped to, so change
  // them together.
  void set_ratio_w(int ratio) { ratio_w_ = ratio; }
  void set_ratio_h(int ratio) { ratio_h_ = ratio; }
  int ratio_w() const { return ratio_w_; }
  int ratio_h() const { return ratio_h_; }
  bool enable_camera_list() { return enable_camera_list_; }
  void set_enable_camera_list(bool enable) { enable_camera_list_ = enable; }
  bool square_pixel_aspect_ratio() { return square_pixel_aspect_ratio_; }
  void set_square_pixel_aspect_ratio(bool enable) {
    square_pixel_aspect_ratio_ = enable;
  }
  int screencast_max_pixels() const { return screencast_max_pixels_; }
  void set_screencast_max_pixels(int p) {
    screencast_max_pixels_ = p < 0 ? 0 : p;
  }
  bool enable_video_adapter() const { return enable_video_adapter_; }
  void set_enable_video_adapter(bool enable) { enable_video_adapter_ = enable; }
  ConstrainedVideoAdapter* video_adapter() { return &video_adapter_; }
  // 0 after a good frame, -1 without a frame factory, -2 when conversion fails. It is also 0 for a
  // frame the adapter drops, so 0 doesn't prove delivery.
  int32_t last_frame_status() const { return last_frame_status_; }

  // Under the statistics lock; empties the accumulators.
  void GetStats(VariableInfo* adapt_drops_stats,
                VariableInfo* effect_drops_stats,
                VariableInfo* frame_time_stats,
                VideoFormat* last_captured_frame_format);

  // Frame timer; tests give their own.
  void SetFrameTimer(std::unique_ptr<rtc::Timing> timer) {
    frame_timer_ = std::move(timer);
  }

  // Smaller is better; the largest int64_t for a format never to take.
  int64_t GetFormatDistance(const VideoFormat& desired,
                            const VideoFormat& supported);

  // Emitted on the capturer's thread; wrappers over a shared capturer
  // connect and disconnect from theirs.
  sigslot::signal2<VideoCapturer*, CaptureState, sigslot::multi_threaded_local>
      SignalStateChange;
  FrameSignal<VideoCapturer*, const CapturedFrame*> SignalFrameCaptured;
  // For a capturer whose UsesRenderSignal() is true, a listener here is enough to have frames
  // converted.
  FrameSignal<VideoCapturer*, const VideoFrame*> SignalRenderFrame;
  FrameSignal<VideoCapturer*, const VideoFrame*> SignalVideoFrame;
  sigslot::signal2<void*, void*, sigslot::multi_threaded_local>
      SignalWindowImage;
  sigslot::signal5<VideoCapturer*,
                   uint8_t,
                   const webrtc::EncodedImage*,
                   const webrtc::RTPFragmentationHeader*,
                   const webrtc::RtpVideoHeader*,
                   sigslot::multi_threaded_local>
      SignalEncodedFrame;

 protected:
  void OnFrameCaptured(VideoCapturer* video_capturer,
                       const CapturedFrame* captured_frame);
  void SetCaptureState(CaptureState state);
  void SetCaptureFormat(const VideoFormat* format);
  void SetSupportedFormats(const std::vector<VideoFormat>& formats);
  void set_application_fed(bool fed) { application_fed_ = fed; }
  rtc::Thread* thread() { return thread_; }

 private:
  void Construct();
  // Drops a frame through the processors; under the processor lock.
  bool ApplyProcessors(VideoFrame* video_frame);
  void UpdateFilteredSupportedFormats();
  bool ShouldFilterFormat(const VideoFormat& format) const;
  void UpdateStats(const CapturedFrame* captured_frame);
  std::string ToString(const CapturedFrame* frame) const;
  template <class T>
  static void GetVariableSnapshot(const rtc::RollingAccumulator<T>& data,
                                  VariableInfo* stats);

  rtc::Thread* thread_;
  std::string id_;
  CaptureState capture_state_;
  std::unique_ptr<VideoFrameFactory> frame_factory_;
  // Survives a pause; when it is null there is nothing to resume in.
  std::unique_ptr<VideoFormat> capture_format_;
  std::unique_ptr<VideoFormat> desired_format_;
  std::vector<VideoFormat> supported_formats_;
  std::unique_ptr<VideoFormat> max_format_;
  std::vector<VideoFormat> filtered_supported_formats_;

  int ratio_w_;
  int ratio_h_;
  bool enable_camera_list_;
  bool square_pixel_aspect_ratio_;
  int scaled_width_;
  int scaled_height_;
  int screencast_max_pixels_;
  // Set on the capturer's thread, read by the frame thread.
  std::atomic<bool> muted_;
  bool application_fed_;
  std::atomic<int> black_frame_count_down_;

  bool enable_video_adapter_;
  ConstrainedVideoAdapter video_adapter_;

  std::unique_ptr<rtc::Timing> frame_timer_;

  rtc::CriticalSection frame_stats_crit_;
  // Counts a run of drops: two in a row show up as a maximum of 2 in the statistics.
  int adapt_frame_drops_;
  rtc::RollingAccumulator<int> adapt_frame_drops_data_;
  int effect_frame_drops_;
  rtc::RollingAccumulator<int> effect_frame_drops_data_;
  double previous_frame_time_;
  rtc::RollingAccumulator<double> frame_time_data_;
  VideoFormat last_captured_frame_format_;

  rtc::CriticalSection crit_;
  std::vector<VideoProcessor*> video_processors_;

  bool apply_rotation_;
  std::atomic<int32_t> last_frame_status_;
  // Delivered again for later frames that ask to be copied, so its content changes under a
  // listener that keeps the pointer.
  std::unique_ptr<VideoFrame> copy_frame_;
  // Scaling buffers of the frame thread, kept between frames so that the
  // steady state allocates nothing.
  std::vector<uint8_t> scale_buffer_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VideoCapturer);
};

}  // namespace cricket
