#include "webrtc/video_engine/vie_capturer.h"

#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/modules/video_render/video_render_defines.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"
#include "webrtc/system_wrappers/include/tick_util.h"
#include "webrtc/video_engine/send_statistics_proxy.h"

namespace webrtc {
namespace internal {

namespace {

const uint32_t kCaptureThreadWaitMs = 100;
const int64_t kRtpTicksPerMs = 90;
const uint32_t kStatsLogIntervalMs = 3000;

}  // namespace

CpuOveruseOptions VideoCaptureInput::DefaultOveruseOptions() {
  CpuOveruseOptions options;
  options.enable_capture_jitter_method = false;
  options.low_capture_jitter_threshold_ms = 20.0f;
  options.high_capture_jitter_threshold_ms = 30.0f;
  options.enable_encode_usage_method = true;
  options.low_encode_usage_threshold_percent = 55;
  options.high_encode_usage_threshold_percent = 85;
  options.low_encode_time_rsd_threshold = -1;
  options.high_encode_time_rsd_threshold = -1;
  options.enable_extended_processing_usage = true;
  options.frame_timeout_interval_ms = 1500;
  options.min_frame_samples = 120;
  options.min_process_count = 3;
  options.high_threshold_consecutive_count = 2;
  return options;
}

VideoCaptureInput::VideoCaptureInput(ProcessThread* module_process_thread,
                                     ViEFrameSink* frame_sink,
                                     VideoRenderCallback* local_renderer,
                                     SendStatisticsProxy* send_stats_proxy,
                                     CpuOveruseObserver* overuse_observer,
                                     Clock* clock)
    : capture_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      module_process_thread_(module_process_thread),
      frame_sink_(frame_sink),
      local_renderer_(local_renderer),
      stats_proxy_(send_stats_proxy),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      capture_event_(EventWrapper::Create()),
      stop_(0),
      last_captured_timestamp_(0),
      delta_ntp_internal_ms_(clock_->CurrentNtpInMilliseconds() -
                             TickTime::MillisecondTimestamp()),
      overuse_detector_(new OveruseFrameDetector(clock_,
                                                 DefaultOveruseOptions(),
                                                 overuse_observer,
                                                 send_stats_proxy)),
      frames_accepted_(0),
      frames_delivered_(0),
      last_log_time_ms_(0) {
  capture_thread_.reset(
      ThreadWrapper::CreateThread(CaptureThreadFunction, this, "CaptureThread"));
  capture_thread_->Start();
  // Best effort: an unprivileged process may not raise it.
  capture_thread_->SetPriority(kAboveNormalPriority);
  if (module_process_thread_)
    module_process_thread_->RegisterModule(overuse_detector_.get());
}

VideoCaptureInput::~VideoCaptureInput() {
  if (module_process_thread_)
    module_process_thread_->DeRegisterModule(overuse_detector_.get());

  // Wake the waiting thread at once so that it sees the stop flag.
  ++stop_;
  capture_event_->Set();
  capture_thread_->Stop();
  {
    CriticalSectionScoped cs(capture_cs_.get());
    captured_frame_.Reset();
  }
}

void VideoCaptureInput::IncomingCapturedFrame(const VideoFrame& video_frame) {
  if (local_renderer_)
    local_renderer_->RenderFrame(0, video_frame);
  if (stats_proxy_)
    stats_proxy_->OnIncomingFrame();

  VideoFrame incoming_frame = video_frame;
  if (incoming_frame.ntp_time_ms() != 0) {
    incoming_frame.set_render_time_ms(incoming_frame.ntp_time_ms() -
                                      delta_ntp_internal_ms_);
  } else {
    if (incoming_frame.render_time_ms() == 0)
      incoming_frame.set_render_time_ms(TickTime::MillisecondTimestamp());
    incoming_frame.set_ntp_time_ms(incoming_frame.render_time_ms() +
                                   delta_ntp_internal_ms_);
  }
  incoming_frame.set_timestamp(
      static_cast<uint32_t>(kRtpTicksPerMs * incoming_frame.ntp_time_ms()));

  CriticalSectionScoped cs(capture_cs_.get());
  // A frame arriving while the input is torn down goes nowhere.
  if (stop_.Value() != 0)
    return;
  if (incoming_frame.ntp_time_ms() <= last_captured_timestamp_) {
    LOG(LS_WARNING) << "Same/old NTP timestamp for incoming frame. Dropping.";
    return;
  }
  // An older frame still waiting is replaced: the encoder gets the newest.
  captured_frame_.ShallowCopy(incoming_frame);
  last_captured_timestamp_ = incoming_frame.ntp_time_ms();
  ++frames_accepted_;
  overuse_detector_->FrameCaptured(captured_frame_.width(),
                                   captured_frame_.height(),
                                   captured_frame_.render_time_ms());
  TRACE_EVENT_INSTANT1("webrtc", "Video", "render_time",
                       incoming_frame.render_time_ms());
  capture_event_->Set();
}

int32_t VideoCaptureInput::IncomingEncodedFrame(
    uint8_t payload_type,
    const EncodedImage& encoded_image,
    const RTPFragmentationHeader& fragmentation,
    const RtpVideoHeader* rtp_video_header) {
  if (frame_sink_ == nullptr)
    return 0;
  return frame_sink_->SendData(payload_type, encoded_image, fragmentation,
                               rtp_video_header);
}

bool VideoCaptureInput::CaptureThreadFunction(void* obj) {
  return static_cast<VideoCaptureInput*>(obj)->CaptureProcess();
}

bool VideoCaptureInput::CaptureProcess() {
  if (capture_event_->Wait(kCaptureThreadWaitMs) != kEventSignaled)
    return true;
  if (stop_.Value() != 0)
    return false;

  overuse_detector_->FrameProcessingStarted();
  int64_t capture_time = -1;
  VideoFrame deliver_frame;
  {
    CriticalSectionScoped cs(capture_cs_.get());
    if (!captured_frame_.IsZeroSize()) {
      deliver_frame = captured_frame_;
      captured_frame_.Reset();
    }
  }
  if (!deliver_frame.IsZeroSize()) {
    capture_time = deliver_frame.render_time_ms();
    const int64_t encode_start_ms = clock_->TimeInMilliseconds();
    int32_t accepted;
    int32_t delivered;
    {
      CriticalSectionScoped cs(capture_cs_.get());
      accepted = frames_accepted_;
      delivered = ++frames_delivered_;
    }
    const uint32_t now = rtc::Time();
    const uint32_t elapsed = now - last_log_time_ms_;
    if (elapsed > kStatsLogIntervalMs) {
      // Rates over the time that really passed since the last line.
      LOG(LS_VERBOSE) << "webrtc::internal::VideoCaptureInput::CaptureProcess"
                      << ": "
                      << "fps in: " << accepted * 1000 / elapsed
                      << " out: " << delivered * 1000 / elapsed << " for last "
                      << elapsed << " ms  last:" << deliver_frame.timestamp();
      CriticalSectionScoped cs(capture_cs_.get());
      frames_accepted_ = 0;
      frames_delivered_ = 0;
      last_log_time_ms_ = now;
    }
    if (frame_sink_)
      frame_sink_->DeliverFrame(deliver_frame);
    overuse_detector_->FrameEncoded(
        static_cast<int>(clock_->TimeInMilliseconds() - encode_start_ms));
  }
  if (capture_time != -1)
    overuse_detector_->FrameSent(capture_time);
  return true;
}

}  // namespace internal
}  // namespace webrtc
