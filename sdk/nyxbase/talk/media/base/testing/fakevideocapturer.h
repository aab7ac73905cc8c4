/*
 * Plays the part of a camera under a test's control. Start and Stop switch a running flag, and
 * frames handed in, or built here from a fill byte, reach the base class's frame signal only while
 * that flag is set. Setters decide beforehand what Start returns, which formats and FourCCs are
 * offered, and whether the capture state is updated along with the flag. Counters record how often
 * Start and Stop were called, whatever the outcome.
 */
#pragma once

// A scripted capturer for tests: it offers the formats it is given, starts
// and stops on request (or fails as told), and emits the captured frames
// the test hands it, as a camera's capture thread would.

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <vector>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videocommon.h"

namespace cricket {

class FakeVideoCapturer : public VideoCapturer {
 public:
  FakeVideoCapturer() { Init(); }
  explicit FakeVideoCapturer(rtc::Thread* thread) : VideoCapturer(thread) {
    Init();
  }
  // Fires from the destructor body, while this class's members still exist, so a listener can
  // still read the counters.
  ~FakeVideoCapturer() override { SignalDestroyed(this); }

  // 1280x720, 640x480, 320x240 and 160x120 at 30 frames a second, I420.
  void ResetSupportedFormats(const std::vector<VideoFormat>& formats) {
    SetSupportedFormats(formats);
  }

  // Emits |frame| to the capturer base; false when not running.
  bool CaptureFrame(const CapturedFrame& frame) {
    // Refuses frames before a successful Start and after Stop.
    if (!running_)
      return false;
    // Listeners get a pointer to the caller's frame, so one that needs it after its handler
    // returns must copy it.
    SignalFrameCaptured(this, &frame);
    return true;
  }

  // An I420 (or any packed-size FourCC) frame of |width| x |height| whose
  // bytes are all |fill|.
  bool CaptureCustomFrame(int width,
                          int height,
                          uint32_t fourcc,
                          uint8_t fill = 0x80) {
    // Resizes and refills the one shared buffer, so the bytes of the previous custom frame are
    // gone; calls must not overlap.
    buffer_.assign(SampleSize(width, height, fourcc), fill);
    CapturedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.fourcc = fourcc;
    frame.pixel_width = 1;
    frame.pixel_height = 1;
    frame.elapsed_time = next_timestamp_;
    frame.time_stamp = next_timestamp_;
    // Steps by the same interval as the formats in Init: frames are stamped 0, 33333333, 66666666.
    // The step is taken even if the frame is then refused because the capturer is not running.
    next_timestamp_ += 33333333;
    frame.data_size = static_cast<uint32_t>(buffer_.size());
    frame.data = buffer_.data();
    return CaptureFrame(frame);
  }

  static size_t SampleSize(int width, int height, uint32_t fourcc) {
    // A negative height counts by its magnitude, while the frame built above keeps the sign. The
    // width must not be negative, as it would turn into a huge size_t.
    const size_t w = width, h = height < 0 ? -height : height;
    switch (CanonicalFourCC(fourcc)) {
      case FOURCC_YUY2:
      case FOURCC_UYVY:
        // Two pixels share four bytes, so an odd width rounds up: 5 pixels take 12 bytes a row.
        return ((w + 1) / 2) * 4 * h;
      case FOURCC_ARGB:
      case FOURCC_BGRA:
      case FOURCC_ABGR:
        return w * h * 4;
      case FOURCC_24BG:
      case FOURCC_RAW:
        return w * h * 3;
      default:
        // I420, and any FourCC not listed above: a full Y plane plus two chroma planes halved with
        // rounding up. For 5x3 that is 15 + 2 * 3 * 2 = 27 bytes.
        return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
    }
  }

  CaptureState Start(const VideoFormat& format) override {
    ++start_count_;
    // A failing result leaves the format and the running flag as they were, though the attempt has
    // been counted.
    if (start_result_ != CS_RUNNING && start_result_ != CS_STARTING)
      return start_result_;
    SetCaptureFormat(&format);
    // Raised after the format is set, so a capture thread that sees the flag finds the format in
    // place; Stop goes the other way round. CS_STARTING also lets frames through.
    running_ = true;
    // Off by default, in which case the outcome is told only by the return value.
    if (set_state_on_start_)
      SetCaptureState(start_result_);
    return start_result_;
  }
  void Stop() override {
    ++stop_count_;
    running_ = false;
    SetCaptureFormat(nullptr);
    if (set_state_on_stop_)
      SetCaptureState(CS_STOPPED);
  }
  bool IsRunning() override { return running_; }
  bool IsScreencast() const override { return is_screencast_; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override {
    // When there is no preference, the caller's list is left untouched.
    if (!has_preferred_fourccs_)
      return false;
    *fourccs = preferred_fourccs_;
    return true;
  }
  bool UsesRenderSignal() override { return uses_render_signal_; }

  void set_start_result(CaptureState result) { start_result_ = result; }
  void set_screencast(bool screencast) { is_screencast_ = screencast; }
  void set_preferred_fourccs(const std::vector<uint32_t>& fourccs) {
    preferred_fourccs_ = fourccs;
    has_preferred_fourccs_ = true;
  }
  // Hides the list without emptying it.
  void clear_preferred_fourccs() { has_preferred_fourccs_ = false; }
  void set_uses_render_signal(bool uses) { uses_render_signal_ = uses; }
  void set_set_state_on_start(bool set) { set_state_on_start_ = set; }
  void set_set_state_on_stop(bool set) { set_state_on_stop_ = set; }
  void set_application_fed_for_test(bool fed) { set_application_fed(fed); }
  using VideoCapturer::SetCaptureState;
  using VideoCapturer::SetCaptureFormat;

  int start_count() const { return start_count_; }
  int stop_count() const { return stop_count_; }

  sigslot::signal1<FakeVideoCapturer*> SignalDestroyed;

 private:
  void Init() {
    SetSupportedFormats({VideoFormat(1280, 720, 33333333, FOURCC_I420),
                         VideoFormat(640, 480, 33333333, FOURCC_I420),
                         VideoFormat(320, 240, 33333333, FOURCC_I420),
                         VideoFormat(160, 120, 33333333, FOURCC_I420)});
    // Offered from the start, since has_preferred_fourccs_ begins as true.
    preferred_fourccs_ = {FOURCC_I420, FOURCC_YUY2};
  }

  // Atomic so that frames can be fed from a different thread than the one calling Start and Stop;
  // the other members have no such protection.
  std::atomic<bool> running_{false};
  CaptureState start_result_ = CS_RUNNING;
  bool is_screencast_ = false;
  bool has_preferred_fourccs_ = true;
  bool uses_render_signal_ = false;
  bool set_state_on_start_ = false;
  bool set_state_on_stop_ = false;
  std::vector<uint32_t> preferred_fourccs_;
  std::vector<uint8_t> buffer_;
  int64_t next_timestamp_ = 0;
  int start_count_ = 0;
  int stop_count_ = 0;
};

}  // namespace cricket
