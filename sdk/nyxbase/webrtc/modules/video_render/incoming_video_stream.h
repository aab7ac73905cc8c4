#pragma once

// Between the producer of decoded frames and what shows them: frames are
// queued by render time and released by the stream's own thread when due,
// to the external callback when one is set, else to the render callback,
// which also gets the start image before the first frame and the time-out
// image when frames stop.

#include <stdint.h>

#include <memory>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_render/video_render_defines.h"
#include "webrtc/modules/video_render/video_render_frames.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"

namespace webrtc {

class IncomingVideoStream : public VideoRenderCallback {
 public:
  explicit IncomingVideoStream(uint32_t stream_id);
  ~IncomingVideoStream() override;

  // The intake: -1 while stopped; else the frame is counted and queued.
  int32_t RenderFrame(const uint32_t stream_id,
                      const VideoFrame& video_frame) override;

  VideoRenderCallback* ModuleCallback();
  void SetRenderCallback(VideoRenderCallback* render_callback);
  void SetExternalCallback(VideoRenderCallback* render_object);

  // Starts the stream's thread; 0 when it runs (or already ran), -1 when
  // it could not start.
  int32_t Start();
  // Runs the stream without a thread: tests call IncomingVideoStreamProcess
  // themselves, and its wait does not block.
  int32_t StartStepped();
  int32_t Stop();
  // Drops every queued frame.
  int32_t Reset();

  uint32_t StreamId() const { return stream_id_; }
  uint32_t IncomingRate() const;

  // Deep copies.
  int32_t SetStartImage(const VideoFrame& video_frame);
  int32_t SetTimeoutImage(const VideoFrame& video_frame, const uint32_t timeout);
  // -1 while running, or outside 10..500 ms.
  int32_t SetExpectedRenderDelay(int32_t delay_ms);

  // One pass of the stream's thread; false when the stream is stopping.
  bool IncomingVideoStreamProcess();

 private:
  static bool IncomingVideoStreamThreadFun(void* obj);

  const uint32_t stream_id_;
  std::unique_ptr<CriticalSectionWrapper> stream_critsect_;
  std::unique_ptr<CriticalSectionWrapper> thread_critsect_;
  std::unique_ptr<CriticalSectionWrapper> buffer_critsect_;
  std::unique_ptr<ThreadWrapper> incoming_render_thread_;
  std::unique_ptr<EventTimerWrapper> deliver_buffer_event_;
  bool running_ = false;
  bool stepped_ = false;
  VideoRenderCallback* external_callback_ = nullptr;
  VideoRenderCallback* render_callback_ = nullptr;
  std::unique_ptr<VideoRenderFrames> render_buffers_;
  uint32_t incoming_rate_ = 0;
  int64_t last_rate_calculation_time_ms_ = 0;
  uint16_t num_frames_since_last_calculation_ = 0;
  int64_t last_render_time_ms_ = 0;
  VideoFrame temp_frame_;
  VideoFrame start_image_;
  VideoFrame timeout_image_;
  uint32_t timeout_time_ = 0;
};

}  // namespace webrtc
