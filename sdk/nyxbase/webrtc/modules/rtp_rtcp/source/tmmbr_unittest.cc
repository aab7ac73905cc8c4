/*
 * Tests the three TMMBR pieces without any RTCP packets: the bounding set computation, the tuple
 * container and the store of received requests. The bounding cases run from a table through a
 * helper that builds a fresh negotiator per case. The other tests each walk one object through a
 * sequence of states, so their later expectations depend on the earlier calls. Time is passed in
 * as plain numbers, so expiry is checked without waiting.
 */
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_negotiator.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_request_set.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_set.h"

namespace webrtc {
namespace {

struct Tuple {
  uint32_t bitrate;
  uint32_t overhead;
  // Lets EXPECT_EQ compare whole vectors of tuples, order included.
  bool operator==(const Tuple& o) const {
    return bitrate == o.bitrate && overhead == o.overhead;
  }
};

// Runs one candidate list through a new negotiator. The result is copied into plain tuples because
// the bounding set lives inside the negotiator, which is gone on return. A result of 0 or -1 skips
// the copy loop and gives an empty vector.
std::vector<Tuple> BoundingSetOf(const std::vector<Tuple>& candidates,
                                 int32_t* result) {
  TmmbrNegotiator negotiator;
  TmmbrSet* set =
      negotiator.AllocateCandidateSet(static_cast<uint32_t>(candidates.size()));
  uint32_t ssrc = 100;
  for (const Tuple& t : candidates)
    set->AddEntry(t.bitrate, t.overhead, ssrc++);
  TmmbrSet* bounding = nullptr;
  *result = negotiator.FindBoundingSet(&bounding);
  std::vector<Tuple> tuples;
  for (int32_t i = 0; i < *result; ++i)
    tuples.push_back(Tuple{bounding->Bitrate(i), bounding->Overhead(i)});
  return tuples;
}

struct BoundingCase {
  const char* name;
  std::vector<Tuple> candidates;
  std::vector<Tuple> bounding;
};

TEST(TmmbrBoundingSetTest, Examples) {
  // A tuple limits the media rate to its bit rate minus overhead times packet rate, and it belongs
  // to the bounding set only if it is the lowest somewhere. With {100, 10}, {120, 20} and {110,
  // 30}, the third line crosses the first at 62.5 packets/s, the second only at 250. By then the
  // third is far lower, so the second never limits anything.
  const BoundingCase cases[] = {
      {"one candidate", {{300, 40}}, {{300, 40}}},
      {"same overhead keeps the lowest; lower overhead discarded",
       {{300, 40}, {200, 60}, {250, 60}},
       {{200, 60}}},
      {"steeper candidate dropped, flatter appended",
       {{100, 10}, {300, 20}, {200, 40}},
       {{100, 10}, {200, 40}}},
      {"a later candidate removes the last tuple",
       {{100, 10}, {120, 20}, {110, 30}},
       {{100, 10}, {110, 30}}},
      {"order of candidates does not matter",
       {{110, 30}, {120, 20}, {100, 10}},
       {{100, 10}, {110, 30}}},
      {"equal lowest bit rates: the higher overhead wins",
       {{100, 10}, {100, 20}},
       {{100, 20}}},
      {"zero bit rates are no candidates", {{0, 10}, {500, 20}, {0, 0}},
       {{500, 20}}},
  };
  for (const BoundingCase& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t result = 0;
    const std::vector<Tuple> bounding = BoundingSetOf(c.candidates, &result);
    EXPECT_EQ(static_cast<int32_t>(c.bounding.size()), result);
    EXPECT_EQ(c.bounding, bounding);
  }
  // Starts at a value no case returns, so the 0 below must have been written by the call.
  int32_t result = 7;
  EXPECT_TRUE(BoundingSetOf({}, &result).empty());
  EXPECT_EQ(0, result);
  EXPECT_TRUE(BoundingSetOf({{0, 5}}, &result).empty());
  EXPECT_EQ(0, result);
}

TEST(TmmbrBoundingSetTest, OwnerMinBitrateAndSetToSend) {
  TmmbrNegotiator negotiator;
  uint32_t min_kbps = 0;
  EXPECT_FALSE(negotiator.CalcMinBitrate(&min_kbps));
  TmmbrSet* set = negotiator.AllocateCandidateSet(2);
  set->AddEntry(10, 40, 1);
  set->AddEntry(50, 60, 2);
  ASSERT_TRUE(negotiator.CalcMinBitrate(&min_kbps));
  EXPECT_EQ(30u, min_kbps);  // 10 is raised to the 30 kbit/s floor
  TmmbrSet* bounding = nullptr;
  // At 10 kbit/s and 40 bytes the first tuple reaches zero media rate at 31.25 packets/s, long
  // before the second could cross it at 250, so only SSRC 1 bounds.
  ASSERT_EQ(1, negotiator.FindBoundingSet(&bounding));
  EXPECT_TRUE(negotiator.IsOwner(1, 1));
  EXPECT_FALSE(negotiator.IsOwner(2, 1));
  // With length 0 no tuple is looked at, so even a real owner is not found.
  EXPECT_FALSE(negotiator.IsOwner(1, 0));

  // Allocating again must drop the earlier candidates; a leftover 10 or 50 would pull the minimum
  // below 300.
  set = negotiator.AllocateCandidateSet(1);
  set->AddEntry(300, 40, 7);
  ASSERT_TRUE(negotiator.CalcMinBitrate(&min_kbps));
  EXPECT_EQ(300u, min_kbps);

  TmmbrSet tuples;
  tuples.AllocateAndClear(2);
  tuples.AddEntry(700, 40, 1);
  tuples.AddEntry(300, 60, 2);
  // The cap lowers 700 to 500 and leaves 300 alone.
  negotiator.SetBoundingSetToSend(&tuples, 500);
  TmmbrSet* to_send = negotiator.BoundingSetToSend();
  ASSERT_EQ(2u, to_send->lengthOfSet());
  EXPECT_EQ(500u, to_send->Bitrate(0));
  EXPECT_EQ(300u, to_send->Bitrate(1));
  EXPECT_EQ(60u, to_send->Overhead(1));
  EXPECT_EQ(2u, to_send->Ssrc(1));
  negotiator.SetBoundingSetToSend(&tuples, 0);
  // Read through the pointer fetched earlier: the set is refilled in place, and a cap of 0 means
  // none.
  EXPECT_EQ(700u, to_send->Bitrate(0));
  negotiator.SetBoundingSetToSend(nullptr, 0);
  EXPECT_EQ(0u, to_send->lengthOfSet());
}

TEST(TmmbrSetTest, EntriesLengthAndCapacity) {
  TmmbrSet set;
  set.AllocateAndClear(3);
  EXPECT_EQ(3u, set.sizeOfSet());
  EXPECT_EQ(0u, set.lengthOfSet());
  set.SetEntry(1, 10, 20, 30);
  // Writing index 1 of an empty set puts index 0 in use too, holding zeros.
  EXPECT_EQ(2u, set.lengthOfSet());
  set.AddEntry(40, 50, 60);
  EXPECT_EQ(3u, set.lengthOfSet());
  // The tuples at 1 and 2 move to 0 and 1, and the freed last slot reads as zero.
  set.RemoveEntry(0);
  EXPECT_EQ(2u, set.lengthOfSet());
  EXPECT_EQ(3u, set.sizeOfSet());
  EXPECT_EQ(10u, set.Bitrate(0));
  EXPECT_EQ(60u, set.Ssrc(1));
  EXPECT_EQ(0u, set.Bitrate(2));
  set.AllocateKeeping(5);
  EXPECT_EQ(5u, set.sizeOfSet());
  EXPECT_EQ(40u, set.Bitrate(1));
  set.AllocateKeeping(1);
  EXPECT_EQ(5u, set.sizeOfSet());
  set.ClearEntry(0);
  EXPECT_EQ(0u, set.Bitrate(0));
  set.ClearSet();
  EXPECT_EQ(0u, set.lengthOfSet());
  set.AllocateAndClear(2);
  EXPECT_EQ(5u, set.sizeOfSet());  // never shrinks
  EXPECT_EQ(0u, set.Bitrate(1));
}

TEST(TmmbrRequestSetTest, StoresReplacesAndExpires) {
  const uint32_t kMain = 0x1000;
  TmmbrRequestSet requests;
  EXPECT_FALSE(requests.AddRequest(0x2000, kMain, 300, 40, 7, 0));
  EXPECT_FALSE(requests.AddRequest(kMain, kMain, 0, 40, 7, 0));
  EXPECT_TRUE(requests.AddRequest(kMain, kMain, 300, 40, 7, 0));
  // Same owner, so the tuple is replaced and its age now counts from 1000, which the expiry checks
  // below rely on.
  EXPECT_TRUE(requests.AddRequest(kMain, kMain, 250, 44, 7, 1000));
  ASSERT_EQ(1u, requests.Length());
  EXPECT_EQ(250u, requests.Requests().Bitrate(0));
  EXPECT_EQ(44u, requests.Requests().Overhead(0));
  EXPECT_TRUE(requests.AddRequest(kMain, kMain, 400, 40, 8, 5000));
  EXPECT_TRUE(requests.AddRequest(kMain, kMain, 500, 40, 9, 6000));

  // At 26000 the first request (from 1000) is 25000 old: still there.
  TmmbrSet candidates;
  candidates.AllocateAndClear(5);
  uint32_t index = 0;
  requests.CollectCandidates(26000, &candidates, &index, 5);
  EXPECT_EQ(3u, index);
  // At 26001 it expired; the request stored after it is still collected.
  candidates.AllocateAndClear(5);
  index = 0;
  // Removing owner 7 shifts owner 8 to index 0, which must be examined again rather than skipped.
  requests.CollectCandidates(26001, &candidates, &index, 5);
  ASSERT_EQ(2u, index);
  EXPECT_EQ(8u, candidates.Ssrc(0));
  EXPECT_EQ(9u, candidates.Ssrc(1));
  EXPECT_EQ(2u, requests.Length());

  // Two expire at once; |max_index| bounds the copy.
  candidates.AllocateAndClear(5);
  index = 1;
  // Owner 8 is 26000 old and goes; owner 9 is exactly 25000 old and stays. It lands at index 1,
  // which brings the index to the limit of 2.
  requests.CollectCandidates(31000, &candidates, &index, 2);
  EXPECT_EQ(2u, index);
  EXPECT_EQ(9u, candidates.Ssrc(1));
  // Without a target set the call only expires: owner 9 is now 34000 old.
  requests.CollectCandidates(40000, nullptr, &index, 0);
  EXPECT_EQ(0u, requests.Length());

  // An entry takes 8 bytes, so 200 entries are the most that is accepted.
  EXPECT_TRUE(TmmbrRequestSet::AcceptsPacket(200 * 8));
  EXPECT_FALSE(TmmbrRequestSet::AcceptsPacket(201 * 8));
}

}  // namespace
}  // namespace webrtc
