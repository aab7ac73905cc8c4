/*
 * Passes received packets to a jitter buffer and gives the decoding side one frame at a time,
 * together with the local time at which to render it. InsertPacket feeds arrival times to the
 * shared render timing; NextFrameToDecode finds a frame, updates that timing, checks the result
 * against the delay bounds and only then takes the frame out. A result out of bounds flushes the
 * buffer and resets the timing, so both start over. crit_sect_ guards the delay bound and the
 * first-frame flag, and is not held while NextFrameToDecode waits.
 */
#include "webrtc/modules/video_coding/main/source/receiver.h"

#include <stdlib.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_results.h"
#include "webrtc/modules/video_coding/main/source/coded_frame.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/main/source/render_timing.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

namespace {
const int kMaxVideoDelayMs = 10000;
const int kMaxReceiverDelayMs = 10000;
}  // namespace

// jitter_buffer_ is built from clock_, so clock_ has to stay declared before it in the class.
VCMReceiver::VCMReceiver(VCMRenderTiming* timing,
                         Clock* clock,
                         EventFactory* event_factory)
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      clock_(clock),
      jitter_buffer_(clock_, event_factory->CreateEvent()),
      timing_(timing),
      render_wait_event_(event_factory->CreateEvent()),
      max_video_delay_ms_(kMaxVideoDelayMs) {
  Reset();
}

VCMReceiver::~VCMReceiver() {
  render_wait_event_->Set();
}

// Leaves timing_ and max_video_delay_ms_ as they are; only the buffer and the first-frame flag
// start over.
void VCMReceiver::Reset() {
  CriticalSectionScoped cs(crit_sect_.get());
  first_frame_ = true;
  if (jitter_buffer_.IsRunning())
    jitter_buffer_.Flush();
  else
    jitter_buffer_.Start();
}

int32_t VCMReceiver::InsertPacket(const VCMRtpPacket& packet,
                                  uint16_t /*frame_width*/,
                                  uint16_t /*frame_height*/) {
  bool retransmitted = false;
  const VCMInsertResult ret = jitter_buffer_.InsertPacket(packet, &retransmitted);
  // A packet that came too late is no error for the caller. The named results are tested before
  // the sign, so they keep their own return codes even if their values are negative.
  if (ret == kOldPacket)
    return VCM_OK;
  if (ret == kFlushIndicator)
    return VCM_FLUSH_INDICATOR;
  if (ret < 0)
    return VCM_JITTER_BUFFER_ERROR;
  // The arrival of a retransmitted packet includes the time it took to send it again, which would
  // skew the mapping.
  if (ret == kCompleteSession && !retransmitted) {
    // Only frames that arrived whole and in time teach the timing how the
    // sender's clock maps to ours.
    timing_->OnTimestampArrival(packet.timestamp, clock_->TimeInMilliseconds());
  }
  return VCM_OK;
}

// *next_render_time_ms is written as soon as a frame is found, even if null is returned further
// down, so it counts only together with a frame.
VCMCodedFrame* VCMReceiver::NextFrameToDecode(uint16_t max_wait_time_ms,
                                              int64_t* next_render_time_ms,
                                              bool render_timing) {
  const int64_t start_time_ms = clock_->TimeInMilliseconds();
  uint32_t frame_timestamp = 0;
  bool found = jitter_buffer_.WaitForCompleteFrame(max_wait_time_ms,
                                                   &frame_timestamp);
  // No complete frame came within the wait, so settle for one the buffer reports as decodable.
  if (!found)
    found = jitter_buffer_.PeekDecodableFrame(&frame_timestamp);
  if (!found)
    return nullptr;

  // The order matters: the jitter estimate goes into the target delay, AdjustCurrentDelay moves
  // the current delay towards that target, and RenderTimeFor adds the current delay.
  timing_->SetJitterMs(jitter_buffer_.JitterEstimateMs());
  const int64_t now_ms = clock_->TimeInMilliseconds();
  timing_->AdjustCurrentDelay(frame_timestamp);
  *next_render_time_ms = timing_->RenderTimeFor(frame_timestamp, now_ms);

  int max_video_delay;
  bool first;
  {
    // Both values are copied so that the lock is free again before the calls and waits below.
    CriticalSectionScoped cs(crit_sect_.get());
    max_video_delay = max_video_delay_ms_;
    first = first_frame_;
  }
  bool timing_error = false;
  // The bound applies in both directions and is itself allowed: with 10000, a render time 10000 ms
  // away passes, while one 10001 ms ahead or behind causes a reset.
  if (*next_render_time_ms < 0) {
    timing_error = true;
  } else if (llabs(*next_render_time_ms - now_ms) > max_video_delay) {
    const int64_t delay = llabs(*next_render_time_ms - now_ms);
    LOG(LS_WARNING) << "A frame about to be decoded is out of the configured "
                    << "delay bounds (" << delay << " > " << max_video_delay
                    << "). Resetting the video jitter buffer.";
    timing_error = true;
  } else if (static_cast<int>(timing_->TargetDelayMs()) > max_video_delay) {
    LOG(LS_WARNING) << "The video target delay has grown larger than "
                    << max_video_delay << " ms. Resetting jitter buffer.";
    timing_error = true;
  }
  // Flushing alone would keep the delay and clock mapping that led to the bad time, so the timing
  // is reset as well.
  if (timing_error) {
    jitter_buffer_.Flush();
    timing_->Reset();
    CriticalSectionScoped cs(crit_sect_.get());
    first_frame_ = true;
    return nullptr;
  }
  // With jitter 50, decode time 0, render delay 10 and no minimum playout delay, the very first
  // frame gets the estimate plus 10 instead of plus 50. std::min keeps it from being later than
  // the normal time.
  if (first) {
    // Nothing is on the screen yet: the first picture shows once decoded,
    // not a jitter margin later. Later frames keep the full delay.
    *next_render_time_ms = std::min(
        *next_render_time_ms, timing_->FirstRenderTimeFor(frame_timestamp, now_ms));
  }

  if (!render_timing) {
    // The decoder renders by itself: hand it the frame no earlier than its
    // latest decode start.
    const int64_t available_wait_ms = std::max<int64_t>(
        0, max_wait_time_ms - (clock_->TimeInMilliseconds() - start_time_ms));
    const uint32_t wait_time_ms =
        timing_->MaxWaitMs(*next_render_time_ms, clock_->TimeInMilliseconds());
    // Time already spent looking for the frame counts against the caller's limit. With a limit of
    // 50, 20 used and the decode start 40 ms away, it waits the remaining 30 and returns null,
    // without having taken the frame.
    if (available_wait_ms < wait_time_ms) {
      render_wait_event_->Wait(static_cast<uint32_t>(available_wait_ms));
      return nullptr;
    }
    render_wait_event_->Wait(wait_time_ms);
  }

  // Up to here only the timestamp was known. A Reset() during the wait may have flushed the frame;
  // on null the first-frame flag is left alone.
  VCMCodedFrame* frame = jitter_buffer_.TakeFrameForDecoding(frame_timestamp);
  if (!frame)
    return nullptr;
  {
    CriticalSectionScoped cs(crit_sect_.get());
    first_frame_ = false;
  }
  frame->SetRenderTime(*next_render_time_ms);
  TRACE_EVENT_INSTANT1("webrtc", "SetRenderTS", "render_time",
                       *next_render_time_ms);
  const VCMFrameBuffer* buffer = static_cast<const VCMFrameBuffer*>(frame);
  // Complete frames reported their arrival in InsertPacket; one taken incomplete does so here,
  // with the time of its last packet.
  if (buffer->GetState() != kStateComplete) {
    bool retransmitted = false;
    const int64_t last_packet_time_ms =
        jitter_buffer_.FrameLastPacketTime(frame, &retransmitted);
    if (last_packet_time_ms >= 0 && !retransmitted)
      timing_->OnTimestampArrival(frame->TimeStamp(), last_packet_time_ms);
  }
  return frame;
}

void VCMReceiver::ReturnFrame(VCMCodedFrame* frame) {
  jitter_buffer_.ReturnFrame(frame);
}

// Both ends are mapped with the same now_ms and get the delay added, so the delay cancels out:
// 9000 ticks of the 90 kHz video clock come to about 100 ms.
int VCMReceiver::RenderSpanMs() {
  uint32_t oldest = 0, newest = 0;
  jitter_buffer_.DecodableTimestampSpan(&oldest, &newest);
  // Both start at 0, so a span left unwritten gives 0, as does a single frame.
  if (oldest == newest)
    return 0;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  timing_->SetJitterMs(jitter_buffer_.JitterEstimateMs());
  const int64_t newest_ms = timing_->RenderTimeFor(newest, now_ms);
  const int64_t oldest_ms = timing_->RenderTimeFor(oldest, now_ms);
  return static_cast<int32_t>(newest_ms - oldest_ms);
}

int VCMReceiver::SetMinimumReceiverDelay(int desired_delay_ms) {
  CriticalSectionScoped cs(crit_sect_.get());
  if (desired_delay_ms < 0 || desired_delay_ms > kMaxReceiverDelayMs)
    return -1;
  // The bound grows with the request, or a large minimum delay would itself trip the check in
  // NextFrameToDecode: 4000 gives 14000, and the largest request gives 20000.
  max_video_delay_ms_ = desired_delay_ms + kMaxVideoDelayMs;
  timing_->set_min_playout_delay(desired_delay_ms);
  return 0;
}

int VCMReceiver::max_video_delay_ms() const {
  CriticalSectionScoped cs(crit_sect_.get());
  return max_video_delay_ms_;
}

// NextFrameToDecode can block in the jitter buffer or on the render event, so both are dealt with.
// A later Reset() starts the stopped buffer again.
void VCMReceiver::WakeDecoderForShutdown() {
  jitter_buffer_.Stop();
  render_wait_event_->Set();
}

void VCMReceiver::SetRoundTripTime(int64_t rtt_ms) {
  jitter_buffer_.SetRoundTripTime(rtt_ms);
}

void VCMReceiver::SetNackMode(VCMNackMode mode,
                              int64_t low_rtt_nack_threshold_ms,
                              int64_t high_rtt_nack_threshold_ms) {
  CriticalSectionScoped cs(crit_sect_.get());
  jitter_buffer_.ConfigureNack(mode, low_rtt_nack_threshold_ms,
                               high_rtt_nack_threshold_ms);
}

void VCMReceiver::SetNackLimits(size_t max_nack_list_size,
                                int max_packet_age_to_nack,
                                int max_incomplete_time_ms) {
  jitter_buffer_.SetNackLimits(max_nack_list_size, max_packet_age_to_nack,
                               max_incomplete_time_ms);
}

VCMNackMode VCMReceiver::NackMode() const {
  CriticalSectionScoped cs(crit_sect_.get());
  return jitter_buffer_.CurrentNackMode();
}

std::vector<uint16_t> VCMReceiver::NackList(bool* request_key_frame) {
  return jitter_buffer_.GetNackList(request_key_frame);
}

void VCMReceiver::SetDecodeErrorMode(VCMDecodeErrorMode decode_error_mode) {
  jitter_buffer_.SetErrorMode(decode_error_mode);
}

void VCMReceiver::RegisterStatsCallback(VCMReceiveStatsCallback* callback) {
  jitter_buffer_.SetStatsCallback(callback);
}

int VCMReceiver::DiscardedPackets() const {
  return jitter_buffer_.DiscardedPacketCount();
}

void VCMReceiver::IncomingRates(uint32_t* bit_rate, uint32_t* frame_rate) {
  // The pointers go on in reverse order. Both are uint32_t*, so the compiler would not notice a
  // mix-up.
  jitter_buffer_.IncomingRates(frame_rate, bit_rate);
}

}  // namespace webrtc
