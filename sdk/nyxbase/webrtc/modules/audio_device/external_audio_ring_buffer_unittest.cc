/*
 * Runs the byte ring and the frame pool through short sequences whose results can be worked out by
 * hand: a write that wraps, a clear, and give-backs on both sides of the keep-or-free limit.
 */
#include "webrtc/modules/audio_device/external_audio_ring_buffer.h"

#include <numeric>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_device/encoded_audio_frame_pool.h"

namespace webrtc {
namespace {

TEST(ExternalAudioRingBufferTest, KeepsWhatFitsAndWrapsInOrder) {
  ExternalAudioRingBuffer ring(10);
  std::vector<uint8_t> in(16);
  std::iota(in.begin(), in.end(), 0);
  EXPECT_EQ(6u, ring.Write(in.data(), 6));
  std::vector<uint8_t> out(16, 0xFF);
  EXPECT_EQ(4u, ring.Read(out.data(), 4));
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(3, out[3]);
  // 8 free bytes, wrapping at the end.
  EXPECT_EQ(8u, ring.Write(in.data() + 6, 10));
  EXPECT_EQ(10u, ring.used());
  // A full ring takes nothing and does not overwrite unread bytes.
  EXPECT_EQ(0u, ring.Write(in.data(), 1));
  // Asks for 16 bytes but gets the 10 held: values 4 to 13, as 0 to 3 were read before and 14 and
  // 15 did not fit.
  EXPECT_EQ(10u, ring.Read(out.data(), 16));
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(4 + i, out[i]) << i;
  EXPECT_EQ(0u, ring.Read(out.data(), 1));
}

TEST(ExternalAudioRingBufferTest, ClearForgetsTheContent) {
  ExternalAudioRingBuffer ring(8);
  uint8_t data[5] = {1, 2, 3, 4, 5};
  ring.Write(data, 5);
  ring.Clear();
  EXPECT_EQ(0u, ring.used());
  uint8_t out[8];
  EXPECT_EQ(0u, ring.Read(out, 8));
  // Together the writes fill exactly the 8 bytes, so the sum is the same whichever call runs
  // first.
  EXPECT_EQ(8u, ring.Write(data, 5) + ring.Write(data, 3));
}

TEST(EncodedAudioFramePoolTest, RecyclesWhileFewerThanHalfAreIdle) {
  EncodedAudioFramePool pool;
  std::vector<EncodedAudioFrame*> frames;
  for (int i = 0; i < 4; ++i)
    frames.push_back(pool.Take());
  EXPECT_EQ(4, pool.allocated());
  EXPECT_EQ(4, pool.in_use());
  // Idle 1 of 4: kept.
  pool.GiveBack(frames[0]);
  EXPECT_EQ(4, pool.allocated());
  // Idle would be 2 of 4, not below half: freed.
  pool.GiveBack(frames[1]);
  EXPECT_EQ(3, pool.allocated());
  EXPECT_EQ(2, pool.in_use());
  // The kept record is handed out again before a new one is made.
  EncodedAudioFrame* again = pool.Take();
  EXPECT_EQ(frames[0], again);
  EXPECT_EQ(3, pool.allocated());
  // Idle is 1 of 3, so this one is kept. The next two find 2 of 3 and then 2 of 2 idle and are
  // freed, which leaves one record for the pool's destructor.
  pool.GiveBack(again);
  pool.GiveBack(frames[2]);
  pool.GiveBack(frames[3]);
  EXPECT_EQ(0, pool.in_use());
}

}  // namespace
}  // namespace webrtc
