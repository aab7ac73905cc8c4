/*
 * Collects incoming video RTP packets into frames, hands the frames to a decoder in an order it
 * can decode, and works out which sequence numbers should be sent again. InsertPacket finds or
 * allocates a frame buffer, adds the packet and files the frame as decodable or incomplete;
 * incomplete frames move over once their predecessors are there. The decoding thread gets a
 * timestamp from WaitForCompleteFrame or PeekDecodableFrame, passes it to TakeFrameForDecoding and
 * gives the buffer back through ReturnFrame. GetNackList reports the gaps or asks for a key frame.
 * last_decoded_state_ ties these paths together: it decides what is old, what is continuous and
 * which gaps still matter. The entry points take crit_, and the helpers they call rely on it being
 * held.
 */
#include "webrtc/modules/video_coding/main/source/jitter_buffer.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {
// Round trip assumed until SetRoundTripTime delivers one. ConfigureNack compares rtt_ms_ with this
// value to tell that nothing has been measured yet.
const int64_t kDefaultRttMs = 200;
// A sample waiting for its frame to complete is used as it is after this.
const int64_t kWaitingSampleTimeoutMs = 2000;
// Key packets this small carry parameter sets ahead of their frame.
const size_t kSmallKeyPacketBytes = 24;
const size_t kSmallKeyFrameBytes = 32;
// Number of frames after the first that use the faster weight in UpdateAveragePacketsPerFrame.
const int kFastConvergeFrames = 5;
}  // namespace

// The buffer starts out stopped: until Start() runs, the methods that wait for, peek at or take
// frames return at once with nothing. The NACK limits start at 0, so SetNackLimits has to be
// called before NACK is of use; with a limit of 0 a single missing number already makes the list
// too large.
VCMJitterBuffer::VCMJitterBuffer(Clock* clock, EventWrapper* event)
    : clock_(clock),
      running_(false),
      crit_(CriticalSectionWrapper::CreateCriticalSection()),
      frame_event_(event),
      max_number_of_frames_(kStartNumberOfFrames),
      first_packet_since_reset_(true),
      stats_callback_(nullptr),
      key_frames_(0),
      delta_frames_(0),
      incoming_frame_rate_(0),
      incoming_frame_count_(0),
      time_last_incoming_frame_count_(0),
      incoming_bit_count_(0),
      incoming_bit_rate_(0),
      num_consecutive_old_packets_(0),
      num_packets_(0),
      num_duplicated_packets_(0),
      num_discarded_packets_(0),
      time_first_packet_ms_(0),
      jitter_estimate_(clock),
      inter_frame_delay_(clock->TimeInMilliseconds()),
      waiting_for_completion_{0, 0, -1},
      rtt_ms_(kDefaultRttMs),
      nack_mode_(kNoNack),
      low_rtt_nack_threshold_ms_(-1),
      high_rtt_nack_threshold_ms_(-1),
      latest_received_sequence_number_(0),
      earliest_received_sequence_number_(0),
      max_nack_list_size_(0),
      max_packet_age_to_nack_(0),
      max_incomplete_time_ms_(0),
      decode_error_mode_(kNoErrors),
      average_packets_per_frame_(0.0f),
      frame_counter_(0) {
  // all_frames_ owns the buffers for the life of this object, while free_frames_ and the two frame
  // maps hold plain pointers to them. A buffer is in one of those three places, or out with the
  // decoder or in the middle of an insertion.
  for (int i = 0; i < kStartNumberOfFrames; ++i) {
    all_frames_.emplace_back(new VCMFrameBuffer);
    free_frames_.push_back(all_frames_.back().get());
  }
}

// Stop() wakes a thread blocked in WaitForCompleteFrame, but that thread takes crit_ again on its
// way out, so it must have left before the members are destroyed.
VCMJitterBuffer::~VCMJitterBuffer() {
  Stop();
}

// Begins a new session with counters at zero and the decoded state back at its initial value. It
// leaves the frame maps alone; Stop() and Flush() are what empty them.
void VCMJitterBuffer::Start() {
  CriticalSectionScoped cs(crit_.get());
  running_ = true;
  incoming_frame_count_ = 0;
  incoming_frame_rate_ = 0;
  incoming_bit_count_ = 0;
  incoming_bit_rate_ = 0;
  time_last_incoming_frame_count_ = clock_->TimeInMilliseconds();
  key_frames_ = 0;
  delta_frames_ = 0;
  num_consecutive_old_packets_ = 0;
  num_packets_ = 0;
  num_duplicated_packets_ = 0;
  num_discarded_packets_ = 0;
  time_first_packet_ms_ = 0;
  waiting_for_completion_ = {0, 0, -1};
  first_packet_since_reset_ = true;
  rtt_ms_ = kDefaultRttMs;
  last_decoded_state_.Reset();
}

// running_ is cleared under the lock before the event is set, so a woken waiter sees false and
// returns. A buffer the decoder still holds is not in either map and comes back later through
// ReturnFrame.
void VCMJitterBuffer::Stop() {
  {
    CriticalSectionScoped cs(crit_.get());
    running_ = false;
    last_decoded_state_.Reset();
    decodable_frames_.Reset(&free_frames_);
    incomplete_frames_.Reset(&free_frames_);
    for (VCMFrameBuffer* frame : free_frames_)
      frame->Reset();
  }
  // Outside the lock: a decoder waiting for a frame wakes up and leaves.
  frame_event_->Set();
}

bool VCMJitterBuffer::IsRunning() const {
  CriticalSectionScoped cs(crit_.get());
  return running_;
}

void VCMJitterBuffer::Flush() {
  CriticalSectionScoped cs(crit_.get());
  FlushLocked();
}

// Needs crit_ held; InsertPacket calls it while already inside the lock. Besides dropping the
// frames it forgets the timing history and the missing numbers, and first_packet_since_reset_
// makes the next accepted packet start a new sequence count instead of opening a huge gap.
void VCMJitterBuffer::FlushLocked() {
  decodable_frames_.Reset(&free_frames_);
  incomplete_frames_.Reset(&free_frames_);
  last_decoded_state_.Reset();
  num_consecutive_old_packets_ = 0;
  jitter_estimate_.Reset();
  inter_frame_delay_.Reset(clock_->TimeInMilliseconds());
  waiting_for_completion_ = {0, 0, -1};
  first_packet_since_reset_ = true;
  missing_sequence_numbers_.clear();
}

int VCMJitterBuffer::PoolSize() const {
  CriticalSectionScoped cs(crit_.get());
  return static_cast<int>(all_frames_.size());
}

// Decodable frames go first, because they come before the incomplete ones in decoding order.
// Returns null when nothing is held.
VCMFrameBuffer* VCMJitterBuffer::NextFrame() const {
  if (!decodable_frames_.empty())
    return decodable_frames_.Front();
  if (!incomplete_frames_.empty())
    return incomplete_frames_.Front();
  return nullptr;
}

bool VCMJitterBuffer::DecodableFrontComplete() const {
  return !decodable_frames_.empty() &&
         decodable_frames_.Front()->GetState() == kStateComplete;
}

// Waits up to max_wait_ms for the front decodable frame to be complete and reports its timestamp
// without removing it. The lock is entered and left by hand because it must be free during the
// wait, or InsertPacket could never deliver the frame; each return path therefore has to call
// Leave().
bool VCMJitterBuffer::WaitForCompleteFrame(uint32_t max_wait_ms,
                                           uint32_t* timestamp) {
  crit_->Enter();
  if (!running_) {
    crit_->Leave();
    return false;
  }
  CleanUpOldOrEmptyFrames();
  if (!DecodableFrontComplete()) {
    const int64_t end_wait_ms = clock_->TimeInMilliseconds() + max_wait_ms;
    int64_t wait_ms = max_wait_ms;
    // A signal does not prove that the front frame is complete, so the condition is tested again
    // after each wake-up and only the rest of the time is waited for. With a 100 ms limit and a
    // wake-up after 30 ms, the next wait is 70 ms.
    while (wait_ms > 0) {
      crit_->Leave();
      const EventTypeWrapper ret =
          frame_event_->Wait(static_cast<uint32_t>(wait_ms));
      crit_->Enter();
      if (ret != kEventSignaled)
        break;
      // Stop() may have run while the lock was released.
      if (!running_) {
        crit_->Leave();
        return false;
      }
      CleanUpOldOrEmptyFrames();
      if (DecodableFrontComplete())
        break;
      wait_ms = end_wait_ms - clock_->TimeInMilliseconds();
    }
  }
  // Tested once more after the loop, since a frame may have been completed between the timeout and
  // the moment the lock was taken again.
  if (!DecodableFrontComplete()) {
    crit_->Leave();
    return false;
  }
  *timestamp = decodable_frames_.Front()->TimeStamp();
  crit_->Leave();
  return true;
}

// Offers a frame that may still lack packets, which makes sense only when decoding with errors is
// permitted; in mode kNoErrors it reports nothing.
bool VCMJitterBuffer::PeekDecodableFrame(uint32_t* timestamp) {
  CriticalSectionScoped cs(crit_.get());
  if (!running_ || decode_error_mode_ == kNoErrors)
    return false;
  CleanUpOldOrEmptyFrames();
  if (decodable_frames_.empty())
    return false;
  // A lone unfinished frame with nothing after it may simply still be arriving, so it is held
  // back. Once another frame is in the buffer, the front one is offered even if it is incomplete.
  if (decodable_frames_.size() == 1 && incomplete_frames_.empty() &&
      decodable_frames_.Front()->GetState() != kStateComplete)
    return false;
  *timestamp = decodable_frames_.Front()->TimeStamp();
  return true;
}

// Removes the frame with this timestamp from the buffer and lends it to the caller, who must hand
// it back with ReturnFrame or the pool loses a buffer. Decodable frames are searched first, then
// incomplete ones; null means that no frame has this timestamp or the buffer is stopped.
VCMCodedFrame* VCMJitterBuffer::TakeFrameForDecoding(uint32_t timestamp) {
  CriticalSectionScoped cs(crit_.get());
  if (!running_)
    return nullptr;
  VCMFrameBuffer* frame = decodable_frames_.PopFrame(timestamp);
  bool continuous = true;
  if (frame != nullptr && decode_error_mode_ == kWithErrors) {
    // Decoding with errors files every frame as decodable, continuous or
    // not; a frame after a lost one must still be marked as missing its
    // predecessor, or no key frame is ever asked for.
    continuous = last_decoded_state_.IsContinuousFrame(frame);
  }
  if (frame == nullptr) {
    frame = incomplete_frames_.PopFrame(timestamp);
    if (frame == nullptr)
      return nullptr;
    continuous = last_decoded_state_.IsContinuousFrame(frame);
  }
  // A frame with retransmitted packets is late because of the resend, not because of network
  // jitter, so its delay is not used as a sample; the estimator is only told that it happened.
  if (frame->GetNackCount() > 0) {
    jitter_estimate_.NoteRetransmittedFrame();
  } else if (frame->Length() > 0) {
    if (waiting_for_completion_.latest_packet_time >= 0) {
      UpdateJitterEstimate(waiting_for_completion_.latest_packet_time,
                           waiting_for_completion_.timestamp,
                           waiting_for_completion_.frame_size, true);
    }
    // A complete frame gives its sample at once. An incomplete one is remembered instead, so that
    // InsertPacket can add the size and arrival time of packets that still come in for it.
    if (frame->GetState() == kStateComplete) {
      UpdateJitterEstimate(frame->LatestPacketTimeMs(), frame->TimeStamp(),
                           static_cast<uint32_t>(frame->Length()), false);
    } else {
      waiting_for_completion_.frame_size =
          static_cast<uint32_t>(frame->Length());
      waiting_for_completion_.latest_packet_time = frame->LatestPacketTimeMs();
      waiting_for_completion_.timestamp = frame->TimeStamp();
    }
  }
  // Continuity was worked out above against the old state, so the state may advance only now.
  // After that, numbers up to the end of this frame are no longer worth asking for.
  frame->PrepareForDecode(continuous);
  last_decoded_state_.AdvanceTo(frame);
  DropPacketsFromNackList(last_decoded_state_.sequence_num());
  if (frame->IsSessionComplete())
    UpdateAveragePacketsPerFrame(frame->NumPackets());
  // The small key packet was filed 2 ticks early; the decoder gets the
  // sender's timestamp back.
  if (frame->_frameType == kKeyFrame && frame->Length() < kSmallKeyFrameBytes)
    frame->_timeStamp += 2;
  return frame;
}

// The buffer goes back with its old content; GetFrame resets it before it is used again.
void VCMJitterBuffer::ReturnFrame(VCMCodedFrame* frame) {
  CriticalSectionScoped cs(crit_.get());
  free_frames_.push_back(static_cast<VCMFrameBuffer*>(frame));
}

// Sets retransmitted when at least one packet of the frame was on the missing list when it
// arrived, which is when InsertPacket raises the NACK count.
int64_t VCMJitterBuffer::FrameLastPacketTime(const VCMCodedFrame* frame,
                                             bool* retransmitted) const {
  CriticalSectionScoped cs(crit_.get());
  const VCMFrameBuffer* buffer = static_cast<const VCMFrameBuffer*>(frame);
  *retransmitted = buffer->GetNackCount() > 0;
  return buffer->LatestPacketTimeMs();
}

// Finds the frame for the packet's timestamp and takes it out of its map, or supplies an empty
// buffer with a null frame_list. The caller then holds a frame that is filed nowhere and must put
// it in a map or back on the free list.
VCMInsertResult VCMJitterBuffer::GetFrame(const VCMRtpPacket& packet,
                                          VCMFrameBuffer** frame,
                                          VCMTimestampFrameMap** frame_list) {
  *frame = incomplete_frames_.PopFrame(packet.timestamp);
  if (*frame != nullptr) {
    *frame_list = &incomplete_frames_;
    return kNoError;
  }
  *frame = decodable_frames_.PopFrame(packet.timestamp);
  if (*frame != nullptr) {
    *frame_list = &decodable_frames_;
    return kNoError;
  }
  *frame_list = nullptr;
  *frame = GetEmptyFrame();
  // The pool is exhausted and at its maximum size, so old frames are dropped to get a buffer. That
  // is acceptable only if a key frame remains to restart from; otherwise the buffer is put back
  // and kFlushIndicator tells the caller that the stream cannot go on from here.
  if (*frame == nullptr) {
    LOG(LS_WARNING) << "Unable to get empty frame; Recycling.";
    const bool found_key_frame = RecycleFramesUntilKeyFrame();
    *frame = GetEmptyFrame();
    if (*frame == nullptr)
      return kFlushIndicator;
    if (!found_key_frame) {
      free_frames_.push_back(*frame);
      return kFlushIndicator;
    }
  }
  (*frame)->Reset();
  return kNoError;
}

VCMFrameBuffer* VCMJitterBuffer::GetEmptyFrame() {
  if (free_frames_.empty() && !TryToIncreaseJitterBufferSize())
    return nullptr;
  VCMFrameBuffer* frame = free_frames_.front();
  free_frames_.pop_front();
  return frame;
}

// Grows the pool by one buffer, and only when the free list has run dry. Nothing here shrinks it
// again, so its size reflects the highest demand so far.
bool VCMJitterBuffer::TryToIncreaseJitterBufferSize() {
  if (max_number_of_frames_ >= kMaxNumberOfFrames)
    return false;
  all_frames_.emplace_back(new VCMFrameBuffer);
  free_frames_.push_back(all_frames_.back().get());
  ++max_number_of_frames_;
  return true;
}

// Adds one packet and returns what became of its frame. The order matters: old packets are turned
// away first, then the frame is taken from its map, the packet is added, the missing list is
// updated, and last the frame is filed according to its new state.
VCMInsertResult VCMJitterBuffer::InsertPacket(const VCMRtpPacket& packet,
                                              bool* retransmitted) {
  CriticalSectionScoped cs(crit_.get());
  *retransmitted = false;
  ++num_packets_;
  if (num_packets_ == 1)
    time_first_packet_ms_ = clock_->TimeInMilliseconds();

  // A packet with both values zero is taken as the start of a new stream. The reset has to come
  // before the age test below, which would otherwise compare the packet with the previous stream.
  if (packet.seqNum == 0 && packet.timestamp == 0) {
    LOG(LS_INFO) << "webrtc::VCMJitterBuffer::InsertPacket" << ": "
                 << "decoded_state reset: packet seqnum and ts is zero. old sq:"
                 << last_decoded_state_.sequence_num()
                 << " ts:" << last_decoded_state_.time_stamp();
    last_decoded_state_.Reset();
  }

  if (last_decoded_state_.IsOlderPacket(&packet)) {
    // Packets without payload are not counted as discarded and do not bring a flush any closer.
    if (packet.sizeBytes > 0) {
      ++num_discarded_packets_;
      ++num_consecutive_old_packets_;
      if (stats_callback_ != nullptr)
        stats_callback_->OnDiscardedPackets(num_discarded_packets_);
    }
    // The two calls after this one read last_decoded_state_, so they have to follow
    // NoteLatePacket: they drop numbers no longer needed and look for incomplete frames that can
    // now be decoded.
    last_decoded_state_.NoteLatePacket(&packet);
    DropPacketsFromNackList(last_decoded_state_.sequence_num());
    FindAndInsertContinuousFramesWithState(last_decoded_state_);
    // A long unbroken run of old packets suggests that the sender has jumped back in its
    // numbering. Without the flush, the packets of such a stream would go on being discarded as
    // old. An accepted packet sets the count back to zero.
    if (num_consecutive_old_packets_ > kMaxConsecutiveOldPackets) {
      LOG(LS_WARNING) << num_consecutive_old_packets_
                      << " consecutive old packets received. Flushing the "
                         "jitter buffer.";
      FlushLocked();
      return kFlushIndicator;
    }
    return kOldPacket;
  }

  // Work on a copy, because the caller's packet is const. A small key packet is given a timestamp
  // 2 ticks lower and marked as the last of its frame, so it forms a complete frame of its own
  // ahead of the one it precedes: 12 bytes at 90000 are filed under 89998.
  VCMRtpPacket adjusted = packet;
  if (adjusted.frameType == kVideoFrameKey &&
      adjusted.sizeBytes < kSmallKeyPacketBytes) {
    adjusted.timestamp -= 2;
    adjusted.markerBit = true;
    adjusted.codecSpecificHeader.lastPacketOfNalu = true;
  }
  num_consecutive_old_packets_ = 0;

  VCMFrameBuffer* frame = nullptr;
  VCMTimestampFrameMap* frame_list = nullptr;
  // From here on the frame is in no map, so recycling done by UpdateNackList cannot drop it. Each
  // branch of the switch below has to file or free it.
  const VCMInsertResult error = GetFrame(adjusted, &frame, &frame_list);
  if (error != kNoError)
    return error;

  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (first_packet_since_reset_)
    inter_frame_delay_.Reset(now_ms);

  if (adjusted.frameType != kEmptyFrame) {
    // Packets for the awaited timestamp enlarge the pending sample and renew its time. Otherwise a
    // sample that has seen nothing for 2000 ms is used as incomplete: last touched at 10000, it is
    // used and cleared by a packet of another frame arriving at 12000 or later.
    if (waiting_for_completion_.timestamp == adjusted.timestamp) {
      waiting_for_completion_.frame_size +=
          static_cast<uint32_t>(adjusted.sizeBytes);
      waiting_for_completion_.latest_packet_time = now_ms;
    } else if (waiting_for_completion_.latest_packet_time >= 0 &&
               waiting_for_completion_.latest_packet_time +
                       kWaitingSampleTimeoutMs <= now_ms) {
      UpdateJitterEstimate(waiting_for_completion_.latest_packet_time,
                           waiting_for_completion_.timestamp,
                           waiting_for_completion_.frame_size, true);
      waiting_for_completion_ = {0, 0, -1};
    }
  }

  // Read before the insertion changes it, so that a further packet for an already complete frame
  // does not count the frame again.
  const VCMFrameState previous_state = frame->GetState();
  const FrameData frame_data = {rtt_ms_, average_packets_per_frame_};
  VCMInsertResult buffer_state =
      frame->InsertPacket(adjusted, now_ms, decode_error_mode_, frame_data);

  if (buffer_state > 0) {
    incoming_bit_count_ += static_cast<uint32_t>(adjusted.sizeBytes) << 3;
    // With no earlier packet to compare to, the first one only sets both ends of the received
    // range and cannot reveal a gap.
    if (first_packet_since_reset_) {
      latest_received_sequence_number_ = adjusted.seqNum;
      earliest_received_sequence_number_ = adjusted.seqNum;
      first_packet_since_reset_ = false;
    } else {
      // This must come before UpdateNackList, which erases the number from the list. A packet
      // found there was reported missing, so it counts as a retransmission.
      if (missing_sequence_numbers_.count(adjusted.seqNum) > 0) {
        *retransmitted = true;
        frame->IncrementNackCount();
      }
      // False means the gaps cannot be repaired and a key frame is needed. A key frame's packet is
      // kept even so, because decoding can restart from that very frame.
      if (!UpdateNackList(adjusted.seqNum) &&
          adjusted.frameType != kVideoFrameKey)
        buffer_state = kFlushIndicator;
      // Keeps the newer of the two numbers, so a packet arriving out of order does not move the
      // mark back and reopen gaps already recorded.
      latest_received_sequence_number_ = LatestSequenceNumber(
          latest_received_sequence_number_, adjusted.seqNum);
    }
  }

  // Evaluated only now because the packet may have completed the frame, and because UpdateNackList
  // may have reset the decoded state.
  const bool continuous = IsContinuous(*frame);
  switch (buffer_state) {
    case kGeneralError:
    case kTimeStampError:
    case kSizeError:
      frame->Reset();
      free_frames_.push_back(frame);
      break;
    case kCompleteSession:
      if (previous_state != kStateDecodable &&
          previous_state != kStateComplete) {
        CountFrame(*frame);
        if (continuous)
          frame_event_->Set();
      }
      // Then filed as a decodable frame.
      [[fallthrough]];
    case kDecodableSession:
      *retransmitted = frame->GetNackCount() > 0;
      // A frame that becomes decodable may be the one that later complete frames were waiting for,
      // so those are moved over right after it.
      if (continuous) {
        decodable_frames_.InsertFrame(frame);
        FindAndInsertContinuousFrames(*frame);
      } else {
        incomplete_frames_.InsertFrame(frame);
      }
      break;
    case kIncomplete:
      // A frame still without media that the decoded state can step over needs no decoding; its
      // buffer is freed instead of taking up a place among the incomplete frames.
      if (frame->GetState() == kStateEmpty &&
          last_decoded_state_.SkipEmptyFrame(frame)) {
        free_frames_.push_back(frame);
        return kNoError;
      }
      incomplete_frames_.InsertFrame(frame);
      break;
    // The frame goes back to the map it came from. A null frame_list means that GetFrame had just
    // taken the buffer from the pool, so it returns there.
    case kNoError:
    case kOutOfBoundsPacket:
    case kDuplicatePacket:
      if (frame_list != nullptr)
        frame_list->InsertFrame(frame);
      else
        free_frames_.push_back(frame);
      ++num_duplicated_packets_;
      break;
    case kFlushIndicator:
    default:
      frame->Reset();
      free_frames_.push_back(frame);
      break;
  }
  return buffer_state;
}

// When decoding with errors, any frame counts as continuous. Otherwise it must be complete or
// decodable and also follow directly on the given state.
bool VCMJitterBuffer::IsContinuousInState(const VCMFrameBuffer& frame,
                                          const VCMDecodedState& state) const {
  if (decode_error_mode_ == kWithErrors)
    return true;
  return (frame.GetState() == kStateComplete ||
          frame.GetState() == kStateDecodable) &&
         state.IsContinuousFrame(&frame);
}

// Tests the frame against the last decoded one, then against a copy of the state advanced through
// the decodable frames before it. If frame 1 was decoded and 2 and 3 are waiting, frame 4 is
// continuous once the copy has reached 3. The walk stops at the first decodable frame newer than
// this one.
bool VCMJitterBuffer::IsContinuous(const VCMFrameBuffer& frame) const {
  if (IsContinuousInState(frame, last_decoded_state_))
    return true;
  VCMDecodedState state;
  state.CopyFrom(last_decoded_state_);
  for (VCMFrameBuffer* decodable : decodable_frames_) {
    if (IsNewerTimestamp(decodable->TimeStamp(), frame.TimeStamp()))
      break;
    state.AdvanceTo(decodable);
    if (IsContinuousInState(frame, state))
      return true;
  }
  return false;
}

// Treats new_frame as already decoded, on a copy of the state, and looks for frames that can
// follow it. The real decoded state changes only when a frame is taken.
void VCMJitterBuffer::FindAndInsertContinuousFrames(
    const VCMFrameBuffer& new_frame) {
  VCMDecodedState state;
  state.CopyFrom(last_decoded_state_);
  state.AdvanceTo(&new_frame);
  FindAndInsertContinuousFramesWithState(state);
}

// Moves incomplete frames to the decodable map for as long as each follows on the last. Starting
// from frame 4 with 5 and 6 both complete, 5 moves and advances the state, which lets 6 move in
// the same pass.
void VCMJitterBuffer::FindAndInsertContinuousFramesWithState(
    const VCMDecodedState& original) {
  VCMDecodedState state;
  state.CopyFrom(original);
  VCMTimestampFrameMap::iterator it = incomplete_frames_.begin();
  while (it != incomplete_frames_.end()) {
    VCMFrameBuffer* frame = *it;
    // Frames older than the starting point cannot follow it. They are passed over rather than
    // ending the scan, since newer candidates come after them.
    if (IsNewerTimestamp(original.time_stamp(), frame->TimeStamp())) {
      ++it;
      continue;
    }
    if (IsContinuousInState(*frame, state)) {
      decodable_frames_.InsertFrame(frame);
      // erase() returns the next valid iterator; the old one must not be used after the removal.
      it = incomplete_frames_.erase(it);
      state.AdvanceTo(frame);
    } else if (frame->TemporalId() == 0) {
      break;  // a base layer gap: nothing later continues
    } else {
      ++it;
    }
  }
}

// Raises the count used for the frame rate, and splits it into key and delta frames only if the
// session is complete. The callback runs with crit_ held.
void VCMJitterBuffer::CountFrame(const VCMFrameBuffer& frame) {
  ++incoming_frame_count_;
  if (frame.IsSessionComplete()) {
    if (frame.frame_type() == kVideoFrameKey)
      ++key_frames_;
    else
      ++delta_frames_;
    if (stats_callback_ != nullptr) {
      FrameCounts counts;
      counts.key_frames = key_frames_;
      counts.delta_frames = delta_frames_;
      stats_callback_->OnFrameCounts(counts);
    }
  }
}

void VCMJitterBuffer::UpdateJitterEstimate(int64_t latest_packet_time_ms,
                                           uint32_t timestamp,
                                           uint32_t frame_size,
                                           bool incomplete_frame) {
  // -1 marks a frame with no known packet time, which gives no usable delay.
  if (latest_packet_time_ms == -1)
    return;
  int64_t frame_delay = 0;
  if (inter_frame_delay_.MeasureDelay(timestamp, &frame_delay,
                                      latest_packet_time_ms))
    jitter_estimate_.AddFrameSample(frame_delay, frame_size, incomplete_frame);
}

// Weighted average of packets per frame, passed to VCMFrameBuffer with each inserted packet. The
// first frame sets it, the next five use weight 0.4 and later ones 0.2. With frames of 10, then 20
// packets, it goes from 10 to 0.4 * 20 + 0.6 * 10 = 14. The counter stops at 6, so it cannot
// overflow.
void VCMJitterBuffer::UpdateAveragePacketsPerFrame(int n) {
  if (frame_counter_ > kFastConvergeFrames) {
    average_packets_per_frame_ = 0.2f * n + 0.8f * average_packets_per_frame_;
  } else if (frame_counter_ > 0) {
    average_packets_per_frame_ = 0.4f * n + 0.6f * average_packets_per_frame_;
    ++frame_counter_;
  } else {
    average_packets_per_frame_ = static_cast<float>(n);
    ++frame_counter_;
  }
}

// Once the round trip reaches the low threshold, the estimator is called with multiplier 0 instead
// of 1. A negative threshold switches this off.
uint32_t VCMJitterBuffer::JitterEstimateMs() {
  CriticalSectionScoped cs(crit_.get());
  double multiplier = 1.0;
  if (low_rtt_nack_threshold_ms_ >= 0 && rtt_ms_ >= low_rtt_nack_threshold_ms_)
    multiplier = 0.0;
  return static_cast<uint32_t>(jitter_estimate_.JitterMs(multiplier));
}

void VCMJitterBuffer::SetRoundTripTime(int64_t rtt_ms) {
  CriticalSectionScoped cs(crit_.get());
  rtt_ms_ = rtt_ms;
  jitter_estimate_.SetRttMs(rtt_ms);
}

// Waiting for resent packets is worthwhile only with NACK on and a round trip below the high
// threshold; with a threshold of 100, a round trip of 100 already says no. A negative threshold
// sets no limit.
bool VCMJitterBuffer::WaitForRetransmissions() const {
  if (nack_mode_ == kNoNack)
    return false;
  if (high_rtt_nack_threshold_ms_ >= 0 &&
      rtt_ms_ >= high_rtt_nack_threshold_ms_)
    return false;
  return true;
}

// The mode, the thresholds and the round trip are all set before WaitForRetransmissions is asked,
// because its answer depends on each of them.
void VCMJitterBuffer::ConfigureNack(VCMNackMode mode,
                                    int64_t low_rtt_nack_threshold_ms,
                                    int64_t high_rtt_nack_threshold_ms) {
  CriticalSectionScoped cs(crit_.get());
  nack_mode_ = mode;
  if (mode == kNoNack)
    missing_sequence_numbers_.clear();
  low_rtt_nack_threshold_ms_ = low_rtt_nack_threshold_ms;
  high_rtt_nack_threshold_ms_ = high_rtt_nack_threshold_ms;
  // Without a measured round trip, do not give up on retransmissions.
  if (rtt_ms_ == kDefaultRttMs && high_rtt_nack_threshold_ms_ != -1)
    rtt_ms_ = 0;
  if (!WaitForRetransmissions())
    jitter_estimate_.ResetNackCount();
}

VCMNackMode VCMJitterBuffer::CurrentNackMode() const {
  CriticalSectionScoped cs(crit_.get());
  return nack_mode_;
}

// The limits are a count of missing numbers, a distance in sequence numbers and a time in
// milliseconds. A max_incomplete_time_ms of 0 turns off the duration check in GetNackList.
void VCMJitterBuffer::SetNackLimits(size_t max_nack_list_size,
                                    int max_packet_age_to_nack,
                                    int max_incomplete_time_ms) {
  CriticalSectionScoped cs(crit_.get());
  max_nack_list_size_ = max_nack_list_size;
  max_packet_age_to_nack_ = max_packet_age_to_nack;
  max_incomplete_time_ms_ = max_incomplete_time_ms;
}

void VCMJitterBuffer::SetErrorMode(VCMDecodeErrorMode error_mode) {
  CriticalSectionScoped cs(crit_.get());
  decode_error_mode_ = error_mode;
}

// The callback is called with crit_ held, so it should return quickly. It is not owned here and
// must stay valid until it is replaced; null turns the reports off.
void VCMJitterBuffer::SetStatsCallback(VCMReceiveStatsCallback* callback) {
  CriticalSectionScoped cs(crit_.get());
  stats_callback_ = callback;
}

int VCMJitterBuffer::DiscardedPacketCount() const {
  CriticalSectionScoped cs(crit_.get());
  return num_discarded_packets_;
}

// If the first packet has not arrived, the estimate is one below the lowest number seen. The cast
// keeps it in 16 bits, so 0 becomes 65535.
uint16_t VCMJitterBuffer::EstimatedLowSequenceNumber(
    const VCMFrameBuffer& frame) const {
  const uint16_t low = static_cast<uint16_t>(frame.GetLowSeqNum());
  return frame.HaveFirstPacket() ? low : static_cast<uint16_t>(low - 1);
}

// upper_bound finds the first entry after last_decoded, so that number itself is erased as well.
void VCMJitterBuffer::DropPacketsFromNackList(uint16_t last_decoded) {
  missing_sequence_numbers_.erase(
      missing_sequence_numbers_.begin(),
      missing_sequence_numbers_.upper_bound(last_decoded));
}

// Drops frames to make room, from the incomplete map first and from the decodable one only if that
// freed nothing. If a key frame turns up, the decoded state is reset so that decoding can restart
// there, and gaps before it are forgotten. Returns false when no key frame was found, even if
// buffers were freed.
bool VCMJitterBuffer::RecycleFramesUntilKeyFrame() {
  VCMFrameBuffer* key_frame = nullptr;
  int dropped =
      incomplete_frames_.RecycleFramesUntilKeyFrame(&key_frame, &free_frames_);
  if (dropped == 0) {
    dropped =
        decodable_frames_.RecycleFramesUntilKeyFrame(&key_frame, &free_frames_);
  }
  TRACE_EVENT_INSTANT0("webrtc", "JB::RecycleFramesUntilKeyFrame");
  if (key_frame != nullptr) {
    LOG(LS_INFO) << "Found key frame while dropping frames.";
    last_decoded_state_.Reset();
    DropPacketsFromNackList(EstimatedLowSequenceNumber(*key_frame));
    return true;
  }
  // With no decodable frame left there is nothing to continue from, so the remaining gaps have
  // lost their purpose. Clearing them also ends the loops in HandleTooLargeNackList and
  // HandleTooOldPackets.
  if (decodable_frames_.empty()) {
    last_decoded_state_.Reset();
    missing_sequence_numbers_.clear();
  }
  return false;
}

void VCMJitterBuffer::CleanUpOldOrEmptyFrames() {
  decodable_frames_.CleanUpOldOrEmptyFrames(&last_decoded_state_,
                                            &free_frames_);
  incomplete_frames_.CleanUpOldOrEmptyFrames(&last_decoded_state_,
                                             &free_frames_);
  // In the initial state nothing has been decoded, so its sequence number says nothing about which
  // gaps are obsolete.
  if (!last_decoded_state_.IsInitial())
    DropPacketsFromNackList(last_decoded_state_.sequence_num());
}

bool VCMJitterBuffer::TooLargeNackList() const {
  return missing_sequence_numbers_.size() > max_nack_list_size_;
}

bool VCMJitterBuffer::HandleTooLargeNackList() {
  LOG(LS_WARNING) << "webrtc::VCMJitterBuffer::HandleTooLargeNackList" << ": "
                  << "NACK list has grown too large: "
                  << missing_sequence_numbers_.size() << " > "
                  << max_nack_list_size_;
  // Only the last pass decides the result: a key frame found earlier may itself have been dropped
  // by a later pass.
  bool key_frame_found = false;
  while (TooLargeNackList())
    key_frame_found = RecycleFramesUntilKeyFrame();
  return key_frame_found;
}

bool VCMJitterBuffer::MissingTooOldPacket(uint16_t latest) const {
  if (missing_sequence_numbers_.empty())
    return false;
  // The 16-bit cast keeps the distance right across the wrap: latest 3 and oldest 65530 give an
  // age of 9.
  const uint16_t age =
      static_cast<uint16_t>(latest - *missing_sequence_numbers_.begin());
  return age > max_packet_age_to_nack_;
}

bool VCMJitterBuffer::HandleTooOldPackets(uint16_t latest) {
  LOG(LS_WARNING) << "webrtc::VCMJitterBuffer::HandleTooOldPackets" << ": "
                  << "NACK list contains too old sequence numbers: "
                  << static_cast<uint16_t>(
                         latest - *missing_sequence_numbers_.begin())
                  << " > " << max_packet_age_to_nack_;
  bool key_frame_found = false;
  while (MissingTooOldPacket(latest))
    key_frame_found = RecycleFramesUntilKeyFrame();
  return key_frame_found;
}

// Records the gap that a new packet reveals, or removes a number that has now arrived. Returns
// false when the list exceeded a limit and dropping frames did not lead to a key frame.
bool VCMJitterBuffer::UpdateNackList(uint16_t sequence_number) {
  if (nack_mode_ == kNoNack)
    return true;
  // Anything up to the last decoded frame is settled, so the mark is moved past it first and those
  // numbers are not listed as missing.
  if (!last_decoded_state_.IsInitial()) {
    latest_received_sequence_number_ = LatestSequenceNumber(
        latest_received_sequence_number_, last_decoded_state_.sequence_num());
  }
  if (IsNewerSequenceNumber(sequence_number,
                            latest_received_sequence_number_)) {
    // Lists the numbers strictly between the previous latest and this packet: after 5, packet 9
    // adds 6, 7 and 8. The counter wraps in 16 bits, so a step from 65534 to 1 adds 65535 and 0.
    for (uint16_t i = static_cast<uint16_t>(latest_received_sequence_number_ + 1);
         IsNewerSequenceNumber(sequence_number, i); ++i) {
      missing_sequence_numbers_.insert(missing_sequence_numbers_.end(), i);
    }
    if (TooLargeNackList() && !HandleTooLargeNackList()) {
      LOG(LS_WARNING) << "Requesting key frame due to too large NACK list.";
      return false;
    }
    if (MissingTooOldPacket(sequence_number) &&
        !HandleTooOldPackets(sequence_number)) {
      LOG(LS_WARNING) << "Requesting key frame due to missing too old packets";
      return false;
    }
  } else {
    missing_sequence_numbers_.erase(sequence_number);
    if (last_decoded_state_.IsInitial() &&
        IsNewerSequenceNumber(earliest_received_sequence_number_,
                              sequence_number)) {
      // Older than anything received since the reset (the packets of the
      // first frame came out of order): the numbers between this one and
      // the earliest so far were never asked for. Without them the first
      // frame stays incomplete and nothing is ever decoded.
      const uint16_t gap = static_cast<uint16_t>(
          earliest_received_sequence_number_ - sequence_number);
      // A larger distance than the NACK age limit is not filled in. Within it, earliest 105 and
      // packet 102 give a gap of 3 and add 103 and 104, and 102 becomes the new earliest number.
      if (gap <= max_packet_age_to_nack_) {
        for (uint16_t i = static_cast<uint16_t>(sequence_number + 1);
             i != earliest_received_sequence_number_; ++i) {
          missing_sequence_numbers_.insert(i);
        }
        earliest_received_sequence_number_ = sequence_number;
        if (TooLargeNackList() && !HandleTooLargeNackList()) {
          LOG(LS_WARNING) << "Requesting key frame due to too large NACK list.";
          return false;
        }
      }
    }
  }
  return true;
}

// Span in RTP ticks from the newest decodable frame, or else the oldest incomplete one, to the
// newest incomplete frame. The subtraction is unsigned, so a timestamp wrap in between does no
// harm.
int VCMJitterBuffer::NonContinuousOrIncompleteDuration() const {
  if (incomplete_frames_.empty())
    return 0;
  uint32_t start = incomplete_frames_.Front()->TimeStamp();
  if (!decodable_frames_.empty())
    start = decodable_frames_.Back()->TimeStamp();
  return static_cast<int>(incomplete_frames_.Back()->TimeStamp() - start);
}

// Returns the numbers to ask for again, and sets request_key_frame when resending alone will not
// get decoding going. This is not a pure query: it may drop frames, reset the decoded state and
// shorten the missing list.
std::vector<uint16_t> VCMJitterBuffer::GetNackList(bool* request_key_frame) {
  CriticalSectionScoped cs(crit_.get());
  *request_key_frame = false;
  if (nack_mode_ == kNoNack)
    return std::vector<uint16_t>();
  // Nothing has been decoded yet, so decoding can begin only at a key frame. If the next frame is
  // not known to be one, the frames ahead of a key frame are dropped.
  if (last_decoded_state_.IsInitial()) {
    VCMFrameBuffer* next = NextFrame();
    const bool first_frame_is_key = next != nullptr &&
                                    next->frame_type() == kVideoFrameKey &&
                                    next->HaveFirstPacket();
    if (!first_frame_is_key) {
      // Collected before the recycling below, which removes the very frames being examined. If
      // only empty frames or none were held, no key frame is requested.
      bool have_non_empty_frame = false;
      for (VCMFrameBuffer* f : decodable_frames_)
        have_non_empty_frame |= f->GetState() != kStateEmpty;
      for (VCMFrameBuffer* f : incomplete_frames_)
        have_non_empty_frame |= f->GetState() != kStateEmpty;
      if (!RecycleFramesUntilKeyFrame()) {
        *request_key_frame = have_non_empty_frame;
        // Nothing is held any more: the packets just dropped are as good
        // as never received, and the next one starts the count afresh, as
        // after a flush. Otherwise the packets of a key frame that came
        // before its late first one, dropped here, are never asked for
        // again and the key frame waits for them for ever.
        if (decodable_frames_.empty() && incomplete_frames_.empty())
          first_packet_since_reset_ = true;
        return std::vector<uint16_t>();
      }
    }
  }
  if (TooLargeNackList())
    *request_key_frame = !HandleTooLargeNackList();
  if (max_incomplete_time_ms_ > 0) {
    const int duration = NonContinuousOrIncompleteDuration();
    // Video RTP timestamps run at 90 ticks per millisecond, so a limit of 500 ms is 45000 ticks.
    // With the newest decodable frame at 90000 and the newest incomplete one at 144000, the span
    // of 54000 is too long.
    if (duration > 90 * max_incomplete_time_ms_) {
      LOG(LS_WARNING) << "webrtc::VCMJitterBuffer::GetNackList" << ": "
                      << "Too long non-decodable duration: " << duration
                      << " > " << 90 * max_incomplete_time_ms_;
      VCMTimestampFrameMap::const_reverse_iterator rit =
          incomplete_frames_.rbegin();
      // Searched from the newest frame back, so that decoding resumes at the latest key frame
      // held.
      for (; rit != incomplete_frames_.rend(); ++rit) {
        if ((*rit)->frame_type() == kVideoFrameKey)
          break;
      }
      if (rit == incomplete_frames_.rend()) {
        *request_key_frame = true;
        // A frame's type comes with its first packet: a frame still
        // missing it may be the key frame asked for, whose packets must
        // still be asked for, or the picture waits for a later key frame
        // that happens to come with its first packet.
        bool type_unknown = false;
        for (VCMFrameBuffer* f : incomplete_frames_)
          type_unknown |= !f->HaveFirstPacket();
        if (!type_unknown)
          return std::vector<uint16_t>();
        return std::vector<uint16_t>(missing_sequence_numbers_.begin(),
                                     missing_sequence_numbers_.end());
      }
      // The key frame itself has waited that long for its packets: another
      // one is asked for, while its packets still are.
      if (static_cast<int>(incomplete_frames_.Back()->TimeStamp() -
                           (*rit)->TimeStamp()) > 90 * max_incomplete_time_ms_)
        *request_key_frame = true;
      // Back in the initial state, the buffer restarts from this key frame instead of waiting for
      // the frames before it, whose missing numbers are dropped.
      last_decoded_state_.Reset();
      DropPacketsFromNackList(EstimatedLowSequenceNumber(**rit));
    }
  }
  return std::vector<uint16_t>(missing_sequence_numbers_.begin(),
                               missing_sequence_numbers_.end());
}

// Reports frames and bits per second since the last measurement. Within a second of it the stored
// values are repeated, provided both are above zero; otherwise a new measurement is made and the
// counts start again.
void VCMJitterBuffer::IncomingRates(uint32_t* frame_rate, uint32_t* bit_rate) {
  CriticalSectionScoped cs(crit_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  int64_t diff = now - time_last_incoming_frame_count_;
  if (diff < 1000 && incoming_frame_rate_ > 0 && incoming_bit_rate_ > 0) {
    *frame_rate = incoming_frame_rate_;
    *bit_rate = incoming_bit_rate_;
  } else if (incoming_frame_count_ != 0) {
    // Guards the divisions below when no time has passed on the clock.
    if (diff <= 0)
      diff = 1;
    // Adding 0.5 rounds to the nearest whole frame. The reported rate is the mean of this
    // measurement and the previous one, but the unaveraged value is stored: 30 frames in 1000 ms
    // after a stored 20 report 25 and store 30.
    float rate = 0.5f + (incoming_frame_count_ * 1000.0f) / diff;
    if (rate < 1.0f)
      rate = 1.0f;
    *frame_rate = (incoming_frame_rate_ + static_cast<uint32_t>(rate)) / 2;
    incoming_frame_rate_ = static_cast<uint32_t>(rate);
    // In 64 bits: a few seconds of a fast stream overflow 100 x bits.
    if (incoming_bit_count_ == 0)
      *bit_rate = 0;
    else
      *bit_rate = static_cast<uint32_t>(
          10 * ((100 * static_cast<uint64_t>(incoming_bit_count_)) /
                static_cast<uint64_t>(diff)));
    // For 1000000 bits in 2000 ms the steps are 100000000 / 2000 = 50000, times 10 = 500000 bits
    // per second.
    incoming_bit_rate_ = *bit_rate;
    incoming_frame_count_ = 0;
    incoming_bit_count_ = 0;
    time_last_incoming_frame_count_ = now;
  } else {
    time_last_incoming_frame_count_ = now;
    *frame_rate = 0;
    *bit_rate = 0;
    incoming_frame_rate_ = 0;
    incoming_bit_rate_ = 0;
  }
}

// Gives the timestamps of the oldest and newest decodable frames after clearing out old ones. Both
// are 0 when there is none, and equal when there is just one.
void VCMJitterBuffer::DecodableTimestampSpan(uint32_t* start, uint32_t* end) {
  CriticalSectionScoped cs(crit_.get());
  CleanUpOldOrEmptyFrames();
  *start = 0;
  *end = 0;
  if (!decodable_frames_.empty()) {
    *start = decodable_frames_.Front()->TimeStamp();
    *end = decodable_frames_.Back()->TimeStamp();
  }
}

}  // namespace webrtc
