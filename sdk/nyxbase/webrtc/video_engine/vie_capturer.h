#pragma once

// The input side of one video send stream. The capturer hands raw frames
// in on its own thread; they are stamped with NTP and RTP time, only the
// newest undelivered one is kept, and the "CaptureThread" delivers it to
// the encoder pipeline. Around the delivery the overuse detector hears of
// capture, processing start, encode time and sending. A local renderer
// sees every incoming frame first. Frames encoded elsewhere skip the
// thread and go straight to packetisation.

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/system_wrappers/include/atomic32.h"
#include "webrtc/video_engine/overuse_frame_detector.h"
#include "webrtc/video_engine/vie_frame_sink.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;
class EventWrapper;
class ProcessThread;
class SendStatisticsProxy;
class ThreadWrapper;
class VideoRenderCallback;

namespace internal {

class VideoCaptureInput {
 public:
  // The overuse options the input gives its detector.
  static CpuOveruseOptions DefaultOveruseOptions();

  // |local_renderer| and |overuse_observer| may be null. |clock| (the
  // real-time clock when null) times encoding and gives the NTP offset.
  VideoCaptureInput(ProcessThread* module_process_thread,
                    ViEFrameSink* frame_sink,
                    VideoRenderCallback* local_renderer,
                    SendStatisticsProxy* send_stats_proxy,
                    CpuOveruseObserver* overuse_observer,
                    Clock* clock = nullptr);
  ~VideoCaptureInput();

  // On the capturer's thread.
  void IncomingCapturedFrame(const VideoFrame& video_frame);
  // 0 without a frame sink, else the sink's SendData result.
  int32_t IncomingEncodedFrame(uint8_t payload_type,
                               const EncodedImage& encoded_image,
                               const RTPFragmentationHeader& fragmentation,
                               const RtpVideoHeader* rtp_video_header);

  OveruseFrameDetector* overuse_detector() { return overuse_detector_.get(); }
  // Whether destruction has begun (for tests that race it).
  bool stop_requested() const { return stop_.Value() != 0; }

 private:
  static bool CaptureThreadFunction(void* obj);
  bool CaptureProcess();

  const std::unique_ptr<CriticalSectionWrapper> capture_cs_;
  ProcessThread* const module_process_thread_;
  ViEFrameSink* const frame_sink_;
  VideoRenderCallback* const local_renderer_;
  SendStatisticsProxy* const stats_proxy_;
  Clock* const clock_;
  std::unique_ptr<ThreadWrapper> capture_thread_;
  const std::unique_ptr<EventWrapper> capture_event_;
  Atomic32 stop_;
  VideoFrame captured_frame_;  // empty when none waits
  int64_t last_captured_timestamp_;
  const int64_t delta_ntp_internal_ms_;
  std::unique_ptr<OveruseFrameDetector> overuse_detector_;

  // Statistics of the periodic log line.
  int32_t frames_accepted_;
  int32_t frames_delivered_;
  uint32_t last_log_time_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VideoCaptureInput);
};

}  // namespace internal
}  // namespace webrtc
