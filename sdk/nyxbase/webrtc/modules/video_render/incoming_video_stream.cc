/*
 * Queues frames on the producer's thread and hands them on from the stream's own thread, or from a
 * caller that makes the passes itself. RenderFrame puts a frame into render_buffers_ and signals
 * an event; IncomingVideoStreamProcess waits for that event or its timer, takes the due frame and
 * calls a callback. stream_critsect_ guards the running state and the rate, thread_critsect_ the
 * thread, the callbacks and the images, buffer_critsect_ the queue. Where locks nest they are
 * taken in that order, which new code must keep to avoid a deadlock.
 */
#include "webrtc/modules/video_render/incoming_video_stream.h"

#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {

namespace {

// Longest sleep of the thread between two looks at the queue, in ms.
constexpr uint32_t kEventMaxWaitTimeMs = 100;
constexpr uint32_t kEventStartupTimeMs = 10;
constexpr int64_t kFrameRatePeriodMs = 1000;

}  // namespace

IncomingVideoStream::IncomingVideoStream(uint32_t stream_id)
    : stream_id_(stream_id),
      stream_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      thread_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      buffer_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      deliver_buffer_event_(EventTimerWrapper::Create()),
      render_buffers_(new VideoRenderFrames()) {}

// Stop waits for the thread, which uses the members, before they are destroyed.
IncomingVideoStream::~IncomingVideoStream() {
  Stop();
}

VideoRenderCallback* IncomingVideoStream::ModuleCallback() {
  CriticalSectionScoped cs(stream_critsect_.get());
  return this;
}

// The id passed in is ignored; frames go on under stream_id_. A frame that the queue refuses is
// still counted in the rate, and the result is still 0.
int32_t IncomingVideoStream::RenderFrame(const uint32_t,
                                         const VideoFrame& video_frame) {
  CriticalSectionScoped csS(stream_critsect_.get());
  if (!running_)
    return -1;

  // The incoming rate, over about a second.
  ++num_frames_since_last_calculation_;
  const int64_t now_ms = TickTime::MillisecondTimestamp();
  if (now_ms >= last_rate_calculation_time_ms_ + kFrameRatePeriodMs) {
    // Divides by the time that really passed, not by the nominal second: 25 frames over 1000 ms
    // give 1000 * 25 / 1000 = 25, over 1250 ms they give 20.
    incoming_rate_ = static_cast<uint32_t>(
        1000 * num_frames_since_last_calculation_ /
        (now_ms - last_rate_calculation_time_ms_));
    num_frames_since_last_calculation_ = 0;
    last_rate_calculation_time_ms_ = now_ms;
  }

  CriticalSectionScoped csB(buffer_critsect_.get());
  // Only a frame that finds the queue empty wakes the thread. With others queued, the timer set by
  // the last pass already covers the next release.
  if (render_buffers_->AddFrame(video_frame) == 1)
    deliver_buffer_event_->Set();
  return 0;
}

// A pass holds the same lock while it calls out, so once this returns the thread no longer uses
// the former callback.
void IncomingVideoStream::SetRenderCallback(
    VideoRenderCallback* render_callback) {
  CriticalSectionScoped cs(thread_critsect_.get());
  render_callback_ = render_callback;
}

void IncomingVideoStream::SetExternalCallback(
    VideoRenderCallback* external_callback) {
  CriticalSectionScoped cs(thread_critsect_.get());
  external_callback_ = external_callback;
}

int32_t IncomingVideoStream::SetStartImage(const VideoFrame& video_frame) {
  CriticalSectionScoped csS(thread_critsect_.get());
  return start_image_.CopyFrame(video_frame);
}

int32_t IncomingVideoStream::SetTimeoutImage(const VideoFrame& video_frame,
                                             const uint32_t timeout) {
  CriticalSectionScoped csS(thread_critsect_.get());
  timeout_time_ = timeout;
  return timeout_image_.CopyFrame(video_frame);
}

int32_t IncomingVideoStream::SetExpectedRenderDelay(int32_t delay_ms) {
  CriticalSectionScoped csS(stream_critsect_.get());
  if (running_)
    return -1;
  if (delay_ms < 0)
    return -1;
  CriticalSectionScoped cs(buffer_critsect_.get());
  return render_buffers_->SetRenderDelay(static_cast<uint32_t>(delay_ms));
}

int32_t IncomingVideoStream::Start() {
  CriticalSectionScoped csS(stream_critsect_.get());
  if (running_)
    return 0;
  // Held until the end, so the first pass of the new thread blocks at this lock and cannot see
  // incoming_render_thread_ half set and take it for a stop.
  CriticalSectionScoped csT(thread_critsect_.get());
  incoming_render_thread_.reset(ThreadWrapper::CreateThread(
      IncomingVideoStreamThreadFun, this, "IncomingVideoStreamThread"));
  if (!incoming_render_thread_ || !incoming_render_thread_->Start()) {
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "webrtc::IncomingVideoStream::Start: the render thread did not "
           "start.";
    incoming_render_thread_.reset();
    return -1;
  }
  // Raising the priority needs the right to; without it the thread runs at
  // the normal priority.
  incoming_render_thread_->SetPriority(kRealtimePriority);
  // A one-shot timer, so the first pass need not sit out the full 100 ms wait.
  deliver_buffer_event_->StartTimer(false, kEventStartupTimeMs);
  running_ = true;
  return 0;
}

int32_t IncomingVideoStream::StartStepped() {
  CriticalSectionScoped csS(stream_critsect_.get());
  if (running_)
    return 0;
  CriticalSectionScoped csT(thread_critsect_.get());
  // Stands in for the thread in the stop check of IncomingVideoStreamProcess, which would
  // otherwise end at once.
  stepped_ = true;
  running_ = true;
  return 0;
}

int32_t IncomingVideoStream::Stop() {
  CriticalSectionScoped csStream(stream_critsect_.get());
  if (!running_)
    return 0;
  std::unique_ptr<ThreadWrapper> thread;
  {
    // The thread field goes first: a pass that starts after this sees the
    // stream stopping and ends the loop.
    CriticalSectionScoped csT(thread_critsect_.get());
    thread = std::move(incoming_render_thread_);
    stepped_ = false;
    deliver_buffer_event_->StopTimer();
    // Wakes the thread if it waits.
    deliver_buffer_event_->Set();
  }
  // Done after thread_critsect_ is released, because the last pass needs that lock to finish.
  // stream_critsect_ stays held, so no Start or RenderFrame gets in between.
  if (thread)
    thread->Stop();
  running_ = false;
  return 0;
}

int32_t IncomingVideoStream::Reset() {
  CriticalSectionScoped cs_buffer(buffer_critsect_.get());
  render_buffers_->ReleaseAllFrames();
  return 0;
}

uint32_t IncomingVideoStream::IncomingRate() const {
  CriticalSectionScoped cs(stream_critsect_.get());
  return incoming_rate_;
}

bool IncomingVideoStream::IncomingVideoStreamThreadFun(void* obj) {
  return static_cast<IncomingVideoStream*>(obj)->IncomingVideoStreamProcess();
}

bool IncomingVideoStream::IncomingVideoStreamProcess() {
  bool stepped;
  {
    CriticalSectionScoped cs(thread_critsect_.get());
    stepped = stepped_;
  }
  // A time-out carries on like a signal, so that due frames and the still images are handled
  // without a new frame. Only an error skips the pass, and the loop then tries again.
  if (deliver_buffer_event_->Wait(stepped ? 0 : kEventMaxWaitTimeMs) ==
      kEventError)
    return true;

  CriticalSectionScoped cs(thread_critsect_.get());
  if (!incoming_render_thread_ && !stepped_)
    return false;  // stopping

  VideoFrame frame_to_render;
  uint32_t wait_time;
  {
    // The queue is locked just for taking the frame, so the producer can go on adding frames while
    // a slow callback runs.
    CriticalSectionScoped cs_buffer(buffer_critsect_.get());
    frame_to_render = render_buffers_->FrameToRender();
    wait_time = render_buffers_->TimeToNextFrameRelease();
  }
  if (!stepped_) {
    // Arms the wake-up for the next release, capped so that the thread still looks regularly: a
    // wait of 9990 ms becomes 100.
    deliver_buffer_event_->StartTimer(
        false, wait_time > kEventMaxWaitTimeMs ? kEventMaxWaitTimeMs
                                               : wait_time);
  }

  if (!frame_to_render.IsZeroSize()) {
    if (external_callback_)
      external_callback_->RenderFrame(stream_id_, frame_to_render);
    else if (render_callback_)
      render_callback_->RenderFrame(stream_id_, frame_to_render);
    // This is the time the frame was due, not the time it was handed on, and the time-out counts
    // from it. It is set even when no callback took the frame, and a non-zero value ends the start
    // image.
    last_render_time_ms_ = frame_to_render.render_time_ms();
  } else if (render_callback_) {
    // Nothing due: the start image before the first frame, the time-out
    // image once frames stopped. Never to the external callback.
    if (last_render_time_ms_ == 0 && !start_image_.IsZeroSize()) {
      temp_frame_.CopyFrame(start_image_);
      render_callback_->RenderFrame(stream_id_, temp_frame_);
    } else if (!timeout_image_.IsZeroSize() &&
               last_render_time_ms_ + timeout_time_ <
                   TickTime::MillisecondTimestamp()) {
      temp_frame_.CopyFrame(timeout_image_);
      render_callback_->RenderFrame(stream_id_, temp_frame_);
    }
  }
  return true;
}

}  // namespace webrtc
