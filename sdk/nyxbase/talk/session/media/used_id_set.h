#pragma once

// Hands out payload types and header-extension ids that no other media of
// the same offer uses: a remote peer demultiplexes by them, so a clash would
// send one stream's packets to another's decoder.

#include <stdint.h>

#include <set>

namespace cricket {

class UsedIdSet {
 public:
  UsedIdSet(int32_t min_allowed_id, int32_t max_allowed_id);

  // Dynamic RTP payload types, 96..127.
  static UsedIdSet PayloadTypes();
  // One-byte RTP header-extension ids, 1..14.
  static UsedIdSet HeaderExtensionIds();

  // Records |*id| as used. An id outside the range (a static payload type)
  // is left alone and not recorded. An id already used is renumbered to the
  // highest free one, with a warning. False, with |*id| unchanged, when no
  // id of the range is left: an offer must not carry the same id twice.
  bool FindAndSetIdUsed(int32_t* id);

  bool IsUsed(int32_t id) const { return used_.count(id) != 0; }

 private:
  // The cursor only moves down, so ids freed later are never handed out
  // again within one offer.
  int32_t FindUnusedId();

  int32_t min_allowed_id_;
  int32_t max_allowed_id_;
  int32_t next_id_;
  std::set<int32_t> used_;
};

}  // namespace cricket
