#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/sample_vector.h"

namespace webrtc {
namespace {

std::vector<int16_t> Contents(const SampleVector& v) {
  return std::vector<int16_t>(v.data(), v.data() + v.Size());
}

SampleVector Make(std::vector<int16_t> s) {
  SampleVector v;
  v.PushBack(s.data(), s.size());
  return v;
}

TEST(SampleVectorTest, CreationSizesAndCapacity) {
  SampleVector empty;
  EXPECT_EQ(0u, empty.Size());
  EXPECT_TRUE(empty.Empty());
  EXPECT_GE(empty.Capacity(), 10u);
  SampleVector zeros(7);
  EXPECT_EQ(std::vector<int16_t>(7, 0), Contents(zeros));
}

// Every clamping rule of the insert, overwrite and pop operations on the
// vector {1, 2, 3, 4}.
TEST(SampleVectorTest, ClampingTable) {
  const int16_t ab[] = {8, 9};
  struct Case {
    const char* name;
    void (*op)(SampleVector*, const int16_t*);
    std::vector<int16_t> expected;
  } cases[] = {
      {"InsertAt 1", [](SampleVector* v, const int16_t* s) { v->InsertAt(s, 2, 1); }, {1, 8, 9, 2, 3, 4}},
      {"InsertAt past end appends", [](SampleVector* v, const int16_t* s) { v->InsertAt(s, 2, 99); }, {1, 2, 3, 4, 8, 9}},
      {"InsertZerosAt past end appends", [](SampleVector* v, const int16_t*) { v->InsertZerosAt(2, 50); }, {1, 2, 3, 4, 0, 0}},
      {"InsertZerosAt 0", [](SampleVector* v, const int16_t*) { v->InsertZerosAt(1, 0); }, {0, 1, 2, 3, 4}},
      {"PushFront", [](SampleVector* v, const int16_t* s) { v->PushFront(s, 2); }, {8, 9, 1, 2, 3, 4}},
      {"OverwriteAt inside", [](SampleVector* v, const int16_t* s) { v->OverwriteAt(s, 2, 1); }, {1, 8, 9, 4}},
      {"OverwriteAt grows", [](SampleVector* v, const int16_t* s) { v->OverwriteAt(s, 2, 3); }, {1, 2, 3, 8, 9}},
      {"OverwriteAt past end is capped", [](SampleVector* v, const int16_t* s) { v->OverwriteAt(s, 2, 10); }, {1, 2, 3, 4, 8, 9}},
      {"PopFront 1", [](SampleVector* v, const int16_t*) { v->PopFront(1); }, {2, 3, 4}},
      {"PopFront all", [](SampleVector* v, const int16_t*) { v->PopFront(4); }, {}},
      {"PopFront more", [](SampleVector* v, const int16_t*) { v->PopFront(9); }, {}},
      {"PopBack 3", [](SampleVector* v, const int16_t*) { v->PopBack(3); }, {1}},
      {"PopBack more", [](SampleVector* v, const int16_t*) { v->PopBack(9); }, {}},
      {"Extend", [](SampleVector* v, const int16_t*) { v->Extend(2); }, {1, 2, 3, 4, 0, 0}},
      {"Clear", [](SampleVector* v, const int16_t*) { v->Clear(); }, {}},
  };
  for (const auto& c : cases) {
    SampleVector v = Make({1, 2, 3, 4});
    c.op(&v, ab);
    EXPECT_EQ(c.expected, Contents(v)) << c.name;
  }
}

TEST(SampleVectorTest, PushOfItselfDoublesTheVector) {
  SampleVector v = Make({1, 2});
  v.PushBack(v);
  EXPECT_EQ((std::vector<int16_t>{1, 2, 1, 2}), Contents(v));
  v.PushFront(v);
  EXPECT_EQ(8u, v.Size());
  v.PushBack(v.data() + 1, 3);
  EXPECT_EQ((std::vector<int16_t>{1, 2, 1, 2, 1, 2, 1, 2, 2, 1, 2}), Contents(v));
}

TEST(SampleVectorTest, CrossFadeWeightsAndAppend) {
  // fade 3: step 16384 / 4 = 4096; weights of the new signal 1/4, 2/4, 3/4.
  SampleVector a = Make({1000, 1000, 1000, 1000});
  const SampleVector b = Make({0, 0, 0, 7, 8});
  a.CrossFade(b, 3);
  EXPECT_EQ((std::vector<int16_t>{1000, 750, 500, 250, 7, 8}), Contents(a));
  // Fade 0 simply appends.
  SampleVector c = Make({5});
  c.CrossFade(b, 0);
  EXPECT_EQ((std::vector<int16_t>{5, 0, 0, 0, 7, 8}), Contents(c));
  // The fade is limited by the shorter vector.
  SampleVector d = Make({16384});
  d.CrossFade(Make({0, 3}), 10);  // fade 1: weight 8192
  EXPECT_EQ((std::vector<int16_t>{8192, 3}), Contents(d));
}

TEST(SampleVectorTest, RepeatedAppendsKeepCapacityAhead) {
  SampleVector v;
  const int16_t block[80] = {};
  size_t reallocations = 0;
  size_t capacity = v.Capacity();
  for (int i = 0; i < 1000; ++i) {
    v.PushBack(block, 80);
    if (v.Capacity() != capacity) {
      ++reallocations;
      capacity = v.Capacity();
    }
  }
  EXPECT_EQ(80000u, v.Size());
  EXPECT_LT(reallocations, 30u);
}

// Samples removed from the front stay out of every later operation: each
// operation on a vector that had a front removed gives what it gives on a
// fresh vector of the same samples.
TEST(SampleVectorTest, RemovedFrontTakesNoPartInLaterOperations) {
  const std::vector<int16_t> kept = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    void (*apply)(SampleVector* v);
  } cases[] = {
      {"read", [](SampleVector*) {}},
      {"push back", [](SampleVector* v) { const int16_t s[] = {7, 8}; v->PushBack(s, 2); }},
      {"push back itself", [](SampleVector* v) { v->PushBack(*v); }},
      {"push back of own samples", [](SampleVector* v) { v->PushBack(v->data() + 1, 3); }},
      {"push front", [](SampleVector* v) { const int16_t s[] = {9}; v->PushFront(s, 1); }},
      {"push front itself", [](SampleVector* v) { v->PushFront(*v); }},
      {"pop front", [](SampleVector* v) { v->PopFront(2); }},
      {"pop back", [](SampleVector* v) { v->PopBack(2); }},
      {"pop all", [](SampleVector* v) { v->PopFront(99); }},
      {"extend", [](SampleVector* v) { v->Extend(2); }},
      {"insert", [](SampleVector* v) { const int16_t s[] = {7, 7}; v->InsertAt(s, 2, 3); }},
      {"insert own samples", [](SampleVector* v) { v->InsertAt(v->data(), 2, 99); }},
      {"insert zeros", [](SampleVector* v) { v->InsertZerosAt(2, 1); }},
      {"overwrite", [](SampleVector* v) { const int16_t s[] = {7, 7, 7}; v->OverwriteAt(s, 3, 4); }},
      {"overwrite past end", [](SampleVector* v) { const int16_t s[] = {7}; v->OverwriteAt(s, 1, 99); }},
      {"cross fade", [](SampleVector* v) { v->CrossFade(Make({16384, 0, 5}), 2); }},
      {"cross fade itself", [](SampleVector* v) { v->CrossFade(*v, 3); }},
      {"copy", [](SampleVector* v) { SampleVector c; v->CopyTo(&c); c.CopyTo(v); v->PushBack(c); }},
      {"assign", [](SampleVector* v) { SampleVector c = *v; c.PopFront(1); *v = c; }},
      {"clear and push", [](SampleVector* v) { v->Clear(); const int16_t s[] = {4}; v->PushBack(s, 1); }},
  };
  for (const Case& c : cases) {
    SampleVector fresh = Make(kept);
    // The removed front is longer than the rest or not, and removed in one
    // step or in several.
    for (size_t removed : {2u, 10u}) {
      SampleVector popped;
      std::vector<int16_t> all(removed, -1);
      all.insert(all.end(), kept.begin(), kept.end());
      popped.PushBack(all.data(), all.size());
      for (size_t i = 0; i < removed; ++i)
        popped.PopFront(1);
      ASSERT_EQ(kept, Contents(popped)) << c.what;
      SampleVector expected = Make(kept);
      c.apply(&expected);
      c.apply(&popped);
      EXPECT_EQ(Contents(expected), Contents(popped)) << c.what << " after "
                                                      << removed;
      EXPECT_EQ(expected.Size(), popped.Size()) << c.what;
      EXPECT_EQ(expected.Empty(), popped.Empty()) << c.what;
      for (size_t i = 0; i < expected.Size(); ++i)
        EXPECT_EQ(expected[i], popped[i]) << c.what << " at " << i;
      EXPECT_GE(popped.Capacity(), popped.Size()) << c.what;
    }
  }
}

// A buffer that keeps its length by appending a block and removing one from
// the front holds the newest samples in order.
TEST(SampleVectorTest, SlidingWindowKeepsTheNewestSamples) {
  SampleVector v(100);
  int16_t next = 1;
  for (int round = 0; round < 1000; ++round) {
    int16_t block[30];
    for (int16_t& s : block)
      s = next++;
    v.PushBack(block, 30);
    v.PopFront(30);
    ASSERT_EQ(100u, v.Size());
    ASSERT_EQ(next - 1, v[99]);
    // The 100 zeros it started with are gone after four blocks.
    ASSERT_EQ(round < 3 ? 0 : next - 100, v.data()[0]);
  }
}

TEST(ChannelVectorsTest, InterleavingRoundTrip) {
  ChannelVectors v(3);
  const int16_t in[] = {1, 10, 100, 2, 20, 200, 3, 30, 300, 4};  // one extra
  v.PushBackInterleaved(in, 10);
  ASSERT_EQ(3u, v.Size());
  EXPECT_EQ((std::vector<int16_t>{10, 20, 30}), Contents(v[1]));
  int16_t out[12] = {};
  EXPECT_EQ(9u, v.ReadInterleaved(5, out));
  EXPECT_EQ(0, memcmp(in, out, 9 * sizeof(int16_t)));
  EXPECT_EQ(6u, v.ReadInterleavedFromEnd(2, out));
  EXPECT_EQ((std::vector<int16_t>{2, 20, 200, 3, 30, 300}), std::vector<int16_t>(out, out + 6));
  EXPECT_EQ(3u, v.ReadInterleavedFromIndex(2, 9, out));
  EXPECT_EQ(0u, v.ReadInterleavedFromIndex(100, 5, out));
  EXPECT_EQ(0u, v.ReadInterleavedFromIndex(0, 5, nullptr));
}

TEST(ChannelVectorsTest, ZeroChannelsMeansOneAndMismatchesDoNothing) {
  ChannelVectors mono(0);
  EXPECT_EQ(1u, mono.Channels());
  ChannelVectors stereo(2, 4);
  mono.PushBack(stereo);
  EXPECT_EQ(0u, mono.Size());
  mono.CrossFade(stereo, 2);
  mono.OverwriteAt(stereo, 4, 0);
  EXPECT_EQ(0u, mono.Size());

  ChannelVectors other(2);
  const int16_t in[] = {1, 2, 3, 4, 5, 6};
  other.PushBackInterleaved(in, 6);
  stereo.OverwriteAt(other, 10, 3);  // n limited to other's size 3
  EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 1, 3, 5}), Contents(stereo[0]));
  stereo.PushBackFromIndex(other, 99);  // capped at the last sample
  EXPECT_EQ(7u, stereo.Size());
  EXPECT_EQ(6, stereo[1][6]);
  stereo.AssertSize(9);
  EXPECT_EQ(9u, stereo[1].Size());
  stereo.CopyChannel(0, 1);
  EXPECT_EQ(Contents(stereo[0]), Contents(stereo[1]));
  stereo.Zeros(2);
  EXPECT_EQ(std::vector<int16_t>(2, 0), Contents(stereo[1]));
}

TEST(PlayoutBufferTest, LengthAtEveryRate) {
  // rate / 8000 x 5760 in single precision.
  const struct {
    int rate;
    size_t length;
  } cases[] = {{8000, 5760}, {16000, 11520}, {32000, 23040}, {48000, 34560}, {44100, 31751}};
  for (const auto& c : cases)
    EXPECT_EQ(c.length, PlayoutBuffer::LengthForRate(c.rate)) << c.rate;
}

TEST(PlayoutBufferTest, AppendKeepsTheLengthAndMovesTheIndices) {
  PlayoutBuffer buffer(2, 1000);
  EXPECT_EQ(1000u, buffer.next_index());
  EXPECT_EQ(0u, buffer.FutureLength());
  buffer.set_next_index(200);
  buffer.set_dtmf_index(700);
  ChannelVectors block(2, 480);
  block[0][0] = 11;
  buffer.PushBack(block);
  EXPECT_EQ(1000u, buffer.Size());
  EXPECT_EQ(0u, buffer.next_index());
  EXPECT_EQ(220u, buffer.dtmf_index());
  EXPECT_EQ(11, buffer[0][520]);
  // A block of another channel count changes nothing.
  ChannelVectors mono(1, 10);
  buffer.PushBack(mono);
  EXPECT_EQ(1000u, buffer.Size());
  buffer.set_next_index(5000);
  EXPECT_EQ(1000u, buffer.next_index());
}

TEST(PlayoutBufferTest, InsertZerosAtIndexClamping) {
  const struct {
    size_t n, position, next, dtmf;
    size_t expect_next, expect_dtmf, expect_first_zero, expect_zeros;
  } cases[] = {
      {5, 3, 4, 4, 9, 9, 3, 5},
      {5, 3, 2, 0, 2, 0, 3, 5},     // indices before the position stay; dtmf 0 stays 0
      {5, 20, 4, 4, 4, 4, 0, 0},    // position at or past the size: nothing
      {50, 15, 18, 16, 20, 20, 15, 5},  // n capped at size - position
  };
  for (const auto& c : cases) {
    PlayoutBuffer buffer(1, 20);
    for (size_t i = 0; i < 20; ++i)
      buffer[0][i] = static_cast<int16_t>(i + 1);
    buffer.set_next_index(c.next);
    buffer.set_dtmf_index(c.dtmf);
    buffer.InsertZerosAtIndex(c.n, c.position);
    EXPECT_EQ(20u, buffer.Size());
    EXPECT_EQ(c.expect_next, buffer.next_index()) << c.n << "@" << c.position;
    EXPECT_EQ(c.expect_dtmf, buffer.dtmf_index()) << c.n << "@" << c.position;
    for (size_t i = 0; i < c.expect_zeros; ++i)
      EXPECT_EQ(0, buffer[0][c.expect_first_zero + i]);
    if (c.expect_zeros > 0 && c.position > 0) {
      EXPECT_EQ(static_cast<int16_t>(c.position), buffer[0][c.position - 1]);
    }
  }
}

TEST(PlayoutBufferTest, ReplaceReadFlush) {
  PlayoutBuffer buffer(2, 10);
  ChannelVectors insert(2);
  const int16_t in[] = {1, -1, 2, -2, 3, -3, 4, -4};
  insert.PushBackInterleaved(in, 8);
  buffer.ReplaceAtIndex(insert, 8);  // never extends: 2 samples written
  EXPECT_EQ(10u, buffer.Size());
  EXPECT_EQ(2, buffer[0][9]);
  buffer.ReplaceAtIndex(insert, 1, 0);
  EXPECT_EQ(1, buffer[0][0]);
  EXPECT_EQ(0, buffer[0][1]);

  buffer.set_next_index(7);
  int16_t out[20] = {};
  EXPECT_EQ(3u, buffer.GetNextAudioInterleaved(5, out));
  EXPECT_EQ((std::vector<int16_t>{0, 0, 1, -1, 2, -2}), std::vector<int16_t>(out, out + 6));
  EXPECT_EQ(10u, buffer.next_index());
  EXPECT_EQ(0u, buffer.GetNextAudioInterleaved(5, out));
  buffer.set_next_index(0);
  EXPECT_EQ(0u, buffer.GetNextAudioInterleaved(5, nullptr));
  EXPECT_EQ(0u, buffer.next_index());

  buffer.set_end_timestamp(0xFFFFFFF0u);
  buffer.IncreaseEndTimestamp(0x20);
  EXPECT_EQ(0x10u, buffer.end_timestamp());
  buffer.set_dtmf_index(3);
  buffer.Flush();
  EXPECT_EQ(10u, buffer.next_index());
  EXPECT_EQ(0u, buffer.end_timestamp());
  EXPECT_EQ(0u, buffer.dtmf_index());
  EXPECT_EQ(0, buffer[0][9]);
  EXPECT_EQ(10u, buffer.Size());
}

}  // namespace
}  // namespace webrtc
