#pragma once

// Frames of the jitter buffer ordered by RTP timestamp, oldest first, in
// the wrap-aware order. A plain list searched from the newest end: the
// buffer holds at most a few hundred frames, and a list stays correct even
// when a peer sends timestamps that no strict order can hold.

#include <stddef.h>
#include <stdint.h>

#include <list>

namespace webrtc {

class VCMDecodedState;
class VCMFrameBuffer;

typedef std::list<VCMFrameBuffer*> UnorderedFrameList;

class VCMTimestampFrameMap {
 public:
  typedef std::list<VCMFrameBuffer*>::iterator iterator;
  typedef std::list<VCMFrameBuffer*>::const_iterator const_iterator;
  typedef std::list<VCMFrameBuffer*>::const_reverse_iterator
      const_reverse_iterator;

  void InsertFrame(VCMFrameBuffer* frame);
  // The frame with |timestamp|, taken out; null when there is none.
  VCMFrameBuffer* PopFrame(uint32_t timestamp);
  VCMFrameBuffer* Front() const { return frames_.front(); }
  VCMFrameBuffer* Back() const { return frames_.back(); }
  bool empty() const { return frames_.empty(); }
  size_t size() const { return frames_.size(); }
  iterator begin() { return frames_.begin(); }
  iterator end() { return frames_.end(); }
  const_iterator begin() const { return frames_.begin(); }
  const_iterator end() const { return frames_.end(); }
  const_reverse_iterator rbegin() const { return frames_.rbegin(); }
  const_reverse_iterator rend() const { return frames_.rend(); }
  iterator erase(iterator it) { return frames_.erase(it); }

  // Drops frames from the oldest, at least one, until a key frame leads;
  // |key_frame| is then the leading frame, else null. Returns the count.
  int RecycleFramesUntilKeyFrame(VCMFrameBuffer** key_frame,
                                 UnorderedFrameList* free_frames);
  // Drops leading frames that are old, or empty and skippable.
  void CleanUpOldOrEmptyFrames(VCMDecodedState* decoded_state,
                               UnorderedFrameList* free_frames);
  void Reset(UnorderedFrameList* free_frames);

 private:
  std::list<VCMFrameBuffer*> frames_;
};

}  // namespace webrtc
