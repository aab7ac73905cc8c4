/*
 * Chooses libvpx reference flags from receiver feedback, keeping one acknowledged long-term
 * reference while the other is replaced. EncodeFlags notes the picture that updates a reference;
 * ReceivedRPSI compares the acknowledged id with that note and, on a match, swaps the roles of
 * golden and alt-ref. Before the first acknowledgement, and after a key frame until the next one,
 * received_ack_ is false and EncodeFlags starts no update and no refresh.
 */
#include "webrtc/modules/video_coding/codecs/vp8/reference_picture_selection.h"

#include <algorithm>

namespace webrtc {

namespace {

const int kNoRefLast = 0x10000;
const int kNoRefGolden = 0x20000;
const int kNoRefAltRef = 0x200000;
const int kMinUpdateInterval90Khz = 900;  // 10 ms

}  // namespace

ReferencePictureSelection::ReferencePictureSelection()
    : kRttConfidence(1.33),
      update_golden_next_(true),
      established_golden_(false),
      received_ack_(false),
      last_sent_ref_picture_id_(0),
      last_sent_ref_update_time_(0),
      established_ref_picture_id_(0),
      last_refresh_time_(0),
      rtt_(0) {}

void ReferencePictureSelection::Init() {
  update_golden_next_ = true;
  received_ack_ = false;
  last_sent_ref_picture_id_ = 0;
  last_sent_ref_update_time_ = 0;
  established_ref_picture_id_ = 0;
  last_refresh_time_ = 0;
  rtt_ = 0;
}

void ReferencePictureSelection::ReceivedRPSI(int rpsi_picture_id) {
  // The receiver reports 14 bits of the picture id.
  if ((rpsi_picture_id & 0x3FFF) == (last_sent_ref_picture_id_ & 0x3FFF)) {
    received_ack_ = true;
    // Only an acknowledgement moves the turn on. A reference that was lost is overwritten by the
    // next update, and the established one stays intact.
    established_golden_ = update_golden_next_;
    update_golden_next_ = !update_golden_next_;
    established_ref_picture_id_ = last_sent_ref_picture_id_;
  }
}

bool ReferencePictureSelection::ReceivedSLI(uint32_t now_ts) {
  if (TimestampDiff(now_ts, last_refresh_time_) > rtt_) {
    last_refresh_time_ = now_ts;
    return true;
  }
  return false;
}

int ReferencePictureSelection::EncodeFlags(int picture_id,
                                           bool send_refresh,
                                           uint32_t now_ts) {
  int flags = 0;
  if (send_refresh && received_ack_) {
    flags |= kNoRefLast;
    flags |= established_golden_ ? kNoRefAltRef : kNoRefGolden;
  }
  // At a round trip of 100 ms rtt_ is 9000 ticks, so updates are about 133 ms or more apart, which
  // leaves time for the acknowledgement to come back; the floor is 10 ms.
  const int64_t update_interval = std::max<int64_t>(
      kMinUpdateInterval90Khz, static_cast<int64_t>(kRttConfidence * rtt_));
  if (received_ack_ &&
      TimestampDiff(now_ts, last_sent_ref_update_time_) > update_interval) {
    // Golden or alt-ref, by turns: the one not established.
    flags |= update_golden_next_ ? 0x8B0000 : 0x1610000;
    last_sent_ref_picture_id_ = picture_id;
    last_sent_ref_update_time_ = now_ts;
  } else {
    // Keep both long-term references; refer only to the established one.
    flags |= established_golden_ ? 0xE00000 : 0xC20000;
  }
  return flags;
}

// The key frame itself becomes the reference to be acknowledged.
void ReferencePictureSelection::EncodedKeyFrame(int picture_id) {
  last_sent_ref_picture_id_ = picture_id;
  received_ack_ = false;
}

void ReferencePictureSelection::SetRtt(int64_t rtt_ms) {
  rtt_ = rtt_ms * 90;
}

int64_t ReferencePictureSelection::TimestampDiff(uint32_t new_ts,
                                                 uint32_t old_ts) {
  // Across a wrap of the 32-bit clock.
  return static_cast<int64_t>(static_cast<uint32_t>(new_ts - old_ts));
}

}  // namespace webrtc
