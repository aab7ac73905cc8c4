#include "webrtc/modules/video_coding/main/source/timestamp_frame_map.h"

#include "webrtc/base/trace_event.h"
#include "webrtc/modules/video_coding/main/source/decoded_state.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/main/source/rtp_number_order.h"

namespace webrtc {

void VCMTimestampFrameMap::InsertFrame(VCMFrameBuffer* frame) {
  const uint32_t ts = frame->TimeStamp();
  std::list<VCMFrameBuffer*>::iterator it = frames_.end();
  while (it != frames_.begin()) {
    std::list<VCMFrameBuffer*>::iterator prev = std::prev(it);
    if (!IsNewerTimestamp((*prev)->TimeStamp(), ts))
      break;
    it = prev;
  }
  frames_.insert(it, frame);
}

VCMFrameBuffer* VCMTimestampFrameMap::PopFrame(uint32_t timestamp) {
  for (std::list<VCMFrameBuffer*>::iterator it = frames_.begin();
       it != frames_.end(); ++it) {
    if ((*it)->TimeStamp() == timestamp) {
      VCMFrameBuffer* frame = *it;
      frames_.erase(it);
      return frame;
    }
  }
  return nullptr;
}

int VCMTimestampFrameMap::RecycleFramesUntilKeyFrame(
    VCMFrameBuffer** key_frame,
    UnorderedFrameList* free_frames) {
  int drop_count = 0;
  *key_frame = nullptr;
  while (!frames_.empty()) {
    VCMFrameBuffer* frame = frames_.front();
    frames_.pop_front();
    frame->Reset();
    free_frames->push_back(frame);
    ++drop_count;
    if (!frames_.empty() && frames_.front()->frame_type() == kVideoFrameKey) {
      *key_frame = frames_.front();
      return drop_count;
    }
  }
  return drop_count;
}

void VCMTimestampFrameMap::CleanUpOldOrEmptyFrames(
    VCMDecodedState* decoded_state,
    UnorderedFrameList* free_frames) {
  while (!frames_.empty()) {
    VCMFrameBuffer* oldest = frames_.front();
    bool remove;
    if (oldest->GetState() == kStateEmpty && frames_.size() > 1)
      remove = decoded_state->SkipEmptyFrame(oldest);
    else
      remove = decoded_state->IsOlderFrame(oldest);
    if (!remove)
      break;
    TRACE_EVENT_INSTANT0("webrtc", "JB::OldOrEmptyFrameDropped");
    frames_.pop_front();
    oldest->Reset();
    free_frames->push_back(oldest);
  }
}

void VCMTimestampFrameMap::Reset(UnorderedFrameList* free_frames) {
  for (VCMFrameBuffer* frame : frames_) {
    frame->Reset();
    free_frames->push_back(frame);
  }
  frames_.clear();
}

}  // namespace webrtc
