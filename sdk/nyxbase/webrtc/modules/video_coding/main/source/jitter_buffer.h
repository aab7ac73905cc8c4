#pragma once

// The frames of one received video stream between depacketisation and
// decoding. Packets arrive on the network thread and become frames; the
// decoding thread waits for the next complete, continuous frame and takes
// it. The buffer keeps a pool of frames, the frames in decodable and
// incomplete lists, the state of the last decoded frame, the sequence
// numbers missing for NACK, and the jitter estimate; it decides when only
// a key frame helps.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <set>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/video_coding/main/source/decoded_state.h"
#include "webrtc/modules/video_coding/main/source/frame_delay_meter.h"
#include "webrtc/modules/video_coding/main/source/frame_jitter_estimator.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer_common.h"
#include "webrtc/modules/video_coding/main/source/rtp_number_order.h"
#include "webrtc/modules/video_coding/main/source/timestamp_frame_map.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {

class Clock;
class VCMCodedFrame;
class VCMFrameBuffer;
class VCMReceiveStatsCallback;
class VCMRtpPacket;

class VCMJitterBuffer {
 public:
  // Takes |event|, signalled when a complete continuous frame arrives.
  VCMJitterBuffer(Clock* clock, EventWrapper* event);
  ~VCMJitterBuffer();

  void Start();
  void Stop();
  bool IsRunning() const;
  void Flush();

  VCMInsertResult InsertPacket(const VCMRtpPacket& packet,
                               bool* retransmitted);

  bool WaitForCompleteFrame(uint32_t max_wait_ms, uint32_t* timestamp);
  bool PeekDecodableFrame(uint32_t* timestamp);
  // The frame is the caller's until ReturnFrame.
  VCMCodedFrame* TakeFrameForDecoding(uint32_t timestamp);
  void ReturnFrame(VCMCodedFrame* frame);
  int64_t FrameLastPacketTime(const VCMCodedFrame* frame,
                              bool* retransmitted) const;

  uint32_t JitterEstimateMs();
  void SetRoundTripTime(int64_t rtt_ms);
  void ConfigureNack(VCMNackMode mode,
                     int64_t low_rtt_nack_threshold_ms,
                     int64_t high_rtt_nack_threshold_ms);
  VCMNackMode CurrentNackMode() const;
  void SetNackLimits(size_t max_nack_list_size,
                     int max_packet_age_to_nack,
                     int max_incomplete_time_ms);
  void SetErrorMode(VCMDecodeErrorMode error_mode);
  void SetStatsCallback(VCMReceiveStatsCallback* callback);
  int DiscardedPacketCount() const;
  std::vector<uint16_t> GetNackList(bool* request_key_frame);
  void IncomingRates(uint32_t* frame_rate, uint32_t* bit_rate);
  void DecodableTimestampSpan(uint32_t* start, uint32_t* end);

  // For tests: frames the pool holds in all.
  int PoolSize() const;

 private:
  typedef std::set<uint16_t, SequenceNumberOlder> SequenceNumberSet;

  struct WaitingSample {
    uint32_t timestamp;
    uint32_t frame_size;
    int64_t latest_packet_time;
  };

  void FlushLocked();
  VCMInsertResult GetFrame(const VCMRtpPacket& packet,
                           VCMFrameBuffer** frame,
                           VCMTimestampFrameMap** frame_list);
  VCMFrameBuffer* GetEmptyFrame();
  bool TryToIncreaseJitterBufferSize();
  bool RecycleFramesUntilKeyFrame();
  void CleanUpOldOrEmptyFrames();
  void DropPacketsFromNackList(uint16_t last_decoded_sequence_number);
  bool UpdateNackList(uint16_t sequence_number);
  bool TooLargeNackList() const;
  bool HandleTooLargeNackList();
  bool MissingTooOldPacket(uint16_t latest_sequence_number) const;
  bool HandleTooOldPackets(uint16_t latest_sequence_number);
  bool IsContinuousInState(const VCMFrameBuffer& frame,
                           const VCMDecodedState& state) const;
  bool IsContinuous(const VCMFrameBuffer& frame) const;
  void FindAndInsertContinuousFrames(const VCMFrameBuffer& new_frame);
  void FindAndInsertContinuousFramesWithState(const VCMDecodedState& state);
  void CountFrame(const VCMFrameBuffer& frame);
  void UpdateJitterEstimate(int64_t latest_packet_time_ms,
                            uint32_t timestamp,
                            uint32_t frame_size,
                            bool incomplete_frame);
  void UpdateAveragePacketsPerFrame(int current_number_packets);
  int NonContinuousOrIncompleteDuration() const;
  uint16_t EstimatedLowSequenceNumber(const VCMFrameBuffer& frame) const;
  VCMFrameBuffer* NextFrame() const;
  bool WaitForRetransmissions() const;
  bool DecodableFrontComplete() const;

  Clock* const clock_;
  bool running_;
  const std::unique_ptr<CriticalSectionWrapper> crit_;
  const std::unique_ptr<EventWrapper> frame_event_;
  int max_number_of_frames_;
  UnorderedFrameList free_frames_;
  VCMTimestampFrameMap decodable_frames_;
  VCMTimestampFrameMap incomplete_frames_;
  VCMDecodedState last_decoded_state_;
  bool first_packet_since_reset_;
  VCMReceiveStatsCallback* stats_callback_;
  int key_frames_;
  int delta_frames_;
  uint32_t incoming_frame_rate_;
  uint32_t incoming_frame_count_;
  int64_t time_last_incoming_frame_count_;
  uint32_t incoming_bit_count_;
  uint32_t incoming_bit_rate_;
  int num_consecutive_old_packets_;
  int num_packets_;
  int num_duplicated_packets_;
  int num_discarded_packets_;
  int64_t time_first_packet_ms_;
  VCMFrameJitterEstimator jitter_estimate_;
  VCMFrameDelayMeter inter_frame_delay_;
  WaitingSample waiting_for_completion_;
  int64_t rtt_ms_;
  VCMNackMode nack_mode_;
  int64_t low_rtt_nack_threshold_ms_;
  int64_t high_rtt_nack_threshold_ms_;
  SequenceNumberSet missing_sequence_numbers_;
  uint16_t latest_received_sequence_number_;
  // The oldest number received since the reset: a reordered link can bring
  // older packets of the first frame after it, and the numbers between
  // them and it are missing as well.
  uint16_t earliest_received_sequence_number_;
  size_t max_nack_list_size_;
  int max_packet_age_to_nack_;
  int max_incomplete_time_ms_;
  VCMDecodeErrorMode decode_error_mode_;
  float average_packets_per_frame_;
  int frame_counter_;
  // Every frame the buffer created, for the destructor.
  std::vector<std::unique_ptr<VCMFrameBuffer>> all_frames_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VCMJitterBuffer);
};

}  // namespace webrtc
