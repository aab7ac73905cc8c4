/*
 * Runs the pattern generator on a thread that feeds itself: Run makes the first frame and posts a
 * message, and each message delivers the frame made before, makes the next and posts again. Init
 * has to come before Start, since ReadFrame fails without a generator and the thread then ends at
 * once. Receivers of SignalFrameCaptured are called on this thread, so a slow one slows the making
 * of frames.
 */
#include "talk/media/devices/yuvframescapturer.h"

#include <string.h>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace cricket {

const char YuvFramesCapturer::kYuvFrameDeviceName[] = "YuvFramesGenerator";

// Makes frames back to back until stopped.
class YuvFramesCapturer::YuvFramesThread : public rtc::Thread,
                                           public rtc::MessageHandler {
 public:
  explicit YuvFramesThread(YuvFramesCapturer* capturer)
      : capturer_(capturer), finished_(false) {}
  // Joins the thread while the lock and flag that Run still uses exist.
  ~YuvFramesThread() override { Stop(); }

  void Run() override {
    if (capturer_->ReadFrame(true)) {
      // Posting instead of looping returns to the message loop between frames, which is where Stop
      // takes effect.
      Post(this);
      Thread::Run();
    }
    // Set on both ways out, a failed first frame or the end of the loop. The lock is needed
    // because IsRunning reads the flag from other threads.
    rtc::CritScope cs(&crit_);
    finished_ = true;
  }

  void OnMessage(rtc::Message* /*msg*/) override {
    if (capturer_->ReadFrame(false))
      Post(this);
    else
      Quit();
  }

  bool Finished() const {
    rtc::CritScope cs(&crit_);
    return finished_;
  }

 private:
  YuvFramesCapturer* capturer_;
  mutable rtc::CriticalSection crit_;
  bool finished_;
};

YuvFramesCapturer::YuvFramesCapturer()
    : width_(640),
      height_(480),
      frame_data_size_(0),
      frame_index_(0),
      barcode_interval_(1),
      barcode_reference_timestamp_millis_(0) {}

YuvFramesCapturer::~YuvFramesCapturer() {
  // The thread holds a plain pointer to this object, so it must be gone before the members are.
  Stop();
}

void YuvFramesCapturer::Init() {
  frame_generator_.reset(new YuvFrameGenerator(width_, height_, true));
  frame_data_size_ = static_cast<uint32_t>(frame_generator_->GetFrameSize());
  frame_buffer_.assign(frame_data_size_, 0);
  scratch_.assign(frame_data_size_, 0);
  captured_frame_.width = width_;
  captured_frame_.height = height_;
  captured_frame_.fourcc = FOURCC_IYUV;
  captured_frame_.pixel_width = 1;
  captured_frame_.pixel_height = 1;
  // Points into the vector's storage, so |frame_buffer_| must not be resized afterwards without
  // setting this again.
  captured_frame_.data = frame_buffer_.data();
  captured_frame_.data_size = frame_data_size_;
  SetSupportedFormats({VideoFormat(width_, height_, 100000, FOURCC_IYUV)});
}

CaptureState YuvFramesCapturer::Start(const VideoFormat& capture_format) {
  if (IsRunning()) {
    LOG(LS_ERROR) << "Yuv Frame Generator is already running";
    return CS_FAILED;
  }
  SetCaptureFormat(&capture_format);
  // Set before the thread starts, because its first frame already reads it.
  barcode_reference_timestamp_millis_ = rtc::Time();
  frames_generator_thread_.reset(new YuvFramesThread(this));
  if (frames_generator_thread_->Start()) {
    LOG(LS_INFO) << "Yuv Frame Generator started";
    return CS_RUNNING;
  }
  LOG(LS_ERROR) << "Yuv Frame Generator failed to start";
  return CS_FAILED;
}

void YuvFramesCapturer::Stop() {
  if (frames_generator_thread_) {
    frames_generator_thread_->Stop();
    frames_generator_thread_.reset();
    LOG(LS_INFO) << "Yuv Frame Generator stopped";
  }
  // Runs even when nothing was started, so Stop may be called repeatedly.
  SetCaptureFormat(nullptr);
}

bool YuvFramesCapturer::IsRunning() {
  return frames_generator_thread_ && !frames_generator_thread_->Finished();
}

bool YuvFramesCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs || GetSupportedFormats()->empty())
    return false;
  fourccs->push_back(GetSupportedFormats()->at(0).fourcc);
  return true;
}

bool YuvFramesCapturer::ReadFrame(bool first_frame) {
  if (!frame_generator_)
    return false;
  // Delivery comes before drawing because |captured_frame_| points at the buffer that the copy
  // below overwrites. A barcode therefore tells when its frame was made, not when it was
  // delivered.
  if (!first_frame)
    SignalFrameCaptured(this, &captured_frame_);
  int32_t barcode_value = -1;
  // An interval of 2 marks frames 0, 2, 4 and so on; 0 or less turns barcodes off and also keeps
  // the modulo from dividing by zero.
  if (barcode_interval_ > 0 && frame_index_ % barcode_interval_ == 0) {
    // Microseconds, at the clock's millisecond resolution.
    barcode_value =
        rtc::TimeDiff(rtc::Time(), static_cast<uint32_t>(
                                       barcode_reference_timestamp_millis_)) *
        1000;
  }
  frame_generator_->GenerateNextFrame(scratch_.data(), barcode_value);
  ++frame_index_;
  memcpy(frame_buffer_.data(), scratch_.data(), frame_data_size_);
  return true;
}

}  // namespace cricket
