/*
 * Merges new audio into concealment that continues a known sine, and checks where the join lands,
 * how smooth it is, and how the buffer and gain change. The fixture plays a sine, expands one or
 * more times and moves the read index back, so that some concealment is still unplayed. Because
 * the concealment keeps the sine's phase, an index into the sine also tells where new audio
 * belongs on the timeline. The position the merger chose is not returned, so the tests work it out
 * from the number of samples added.
 */
#include "webrtc/modules/audio_coding/neteq/merger.h"

#include <stdlib.h>

#include <memory>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/random_noise_table.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

namespace webrtc {
namespace {

class MergerTest : public ::testing::Test {
 protected:
  // A sine played into the buffer, then one expand as the playout cycle
  // does it, leaving |future| samples unplayed.
  void PlayIntoBuffer(int fs,
                      double frequency,
                      size_t future,
                      int expands = 1) {
    fs_ = fs;
    buffer_.reset(new PlayoutBuffer(1, PlayoutBuffer::LengthForRate(fs)));
    noise_.reset(new BackgroundNoiseModel(1));
    random_.Reset();
    expander_.reset(new Expander(noise_.get(), buffer_.get(), &random_, fs, 1));
    merger_.reset(new Merger(fs, 1, expander_.get(), buffer_.get()));
    const size_t n = buffer_->Size();
    // The tone goes 20000 samples beyond the buffer, so the tests can cut new audio from after the
    // loss.
    sine_ = test::Tone(fs, frequency, 10000, n + 20000);
    ChannelVectors block(1);
    block[0].PushBack(sine_.data(), n);
    buffer_->PushBack(block);
    timeline_end_ = n;
    for (int k = 0; k < expands; ++k) {
      ChannelVectors chunk(1);
      ASSERT_EQ(0, expander_->Process(&chunk));
      buffer_->PushBack(chunk);
      // Follows the end of the buffer as an index into sine_, which holds as long as the
      // concealment runs on in phase.
      timeline_end_ += chunk.Size();
    }
    // The last |future| samples of the concealment become the old audio that the merge has to
    // cover.
    buffer_->set_next_index(buffer_->Size() - future);
  }

  int fs_ = 8000;
  std::unique_ptr<PlayoutBuffer> buffer_;
  std::unique_ptr<BackgroundNoiseModel> noise_;
  RandomNoiseTable random_;
  std::unique_ptr<Expander> expander_;
  // Declared after the expander and buffer it points to, and therefore destroyed before them.
  std::unique_ptr<Merger> merger_;
  std::vector<int16_t> sine_;
  size_t timeline_end_ = 0;
};

TEST_F(MergerTest, AlignsShiftedTonesWithTheConcealment) {
  const struct {
    int fs;
    double frequency;
    size_t period;
  } cases[] = {{8000, 200, 40}, {16000, 200, 80}, {32000, 400, 80},
               {44100, 44100.0 / 220, 220}, {48000, 300, 160}};
  for (const auto& c : cases) {
    for (size_t shift : {3u, 11u, 17u}) {
      const size_t overlap = static_cast<size_t>(5 * c.fs / 8000);
      PlayIntoBuffer(c.fs, c.frequency, overlap);
      const size_t old_length = buffer_->FutureLength();
      // Index in the sine of the first unplayed sample, which is position 0 for the merge.
      const size_t future_start = timeline_end_ - old_length;
      // The new audio belongs |q| samples into the concealment.
      const size_t n = static_cast<size_t>(c.fs / 100);
      // As n is itself 10 ms, this comes to overlap + shift: 5 + 3 = 8 at 8 kHz. It lies past the
      // earliest position the search allows, so the true match is within reach.
      const size_t q = c.fs / 100 + overlap - n + shift;
      std::vector<int16_t> input(sine_.begin() + future_start + q,
                                 sine_.begin() + future_start + q + n);
      int16_t mute[1] = {16384};
      ChannelVectors out(1);
      const int added = merger_->Process(input.data(), n, mute, &out);
      // Process returns position + n - old_length; this solves for the position.
      const size_t p = added + old_length - n;
      const long off = (static_cast<long>(p) - static_cast<long>(q)) % static_cast<long>(c.period);
      // Any whole number of periods off is an equally good match, so the distance to the nearest
      // multiple counts. At period 40, an offset of -39 is a distance of 1.
      const long distance = std::min(labs(off), static_cast<long>(c.period) - labs(off));
      // The position is found on the 4 kHz grid counted from a start that
      // the search rounds down to it: within one decimation step.
      EXPECT_LE(distance, c.fs / 4000) << c.fs << " shift " << shift << " p " << p;
      EXPECT_EQ(static_cast<size_t>(added), out.Size());
      // The joined timeline runs on without a step.
      std::vector<int16_t> joined((*buffer_)[0].data() + buffer_->next_index() - 20,
                                  (*buffer_)[0].data() + buffer_->Size());
      // Starts 20 samples before the read index, so the seam between played and rewritten audio is
      // checked as well as the one between buffer and output.
      joined.insert(joined.end(), out[0].data(), out[0].data() + out.Size());
      EXPECT_LE(test::MaxStep(joined), test::MaxStep(sine_.data(), 4000) * 1.3 + 30)
          << c.fs << " shift " << shift;
      // The end of the output is the new audio itself.
      EXPECT_EQ(input.back(), out[0][out.Size() - 1]);
    }
  }
}

TEST(MergerStereoTest, BothChannelsJoinAtTheSamePosition) {
  PlayoutBuffer buffer(2, PlayoutBuffer::LengthForRate(16000));
  BackgroundNoiseModel noise(2);
  RandomNoiseTable random;
  Expander expander(&noise, &buffer, &random, 16000, 2);
  Merger merger(16000, 2, &expander, &buffer);
  const size_t n = buffer.Size();
  const std::vector<int16_t> left = test::Tone(16000, 200, 10000, n + 2000);
  const std::vector<int16_t> right = test::Tone(16000, 200, 6000, n + 2000, 0.5);
  ChannelVectors block(2);
  block[0].PushBack(left.data(), n);
  block[1].PushBack(right.data(), n);
  buffer.PushBack(block);
  ChannelVectors chunk(2);
  ASSERT_EQ(0, expander.Process(&chunk));
  buffer.PushBack(chunk);
  // 10 samples are the overlap length at 16 kHz.
  buffer.set_next_index(buffer.Size() - 10);
  const size_t end = n + chunk.Size();
  // The input picks up the tones exactly where the concealment ends, each channel with its own
  // level, so a position that differed between the channels would show up in the sizes or steps
  // below.
  const std::vector<int16_t> input = test::Interleave(
      {std::vector<int16_t>(left.begin() + end, left.begin() + end + 160),
       std::vector<int16_t>(right.begin() + end, right.begin() + end + 160)});
  int16_t mute[2] = {16384, 16384};
  ChannelVectors out(2);
  const int added = merger.Process(input.data(), input.size(), mute, &out);
  ASSERT_GT(added, 0);
  EXPECT_EQ(out[0].Size(), out[1].Size());
  for (size_t c = 0; c < 2; ++c) {
    std::vector<int16_t> joined(buffer[c].data() + buffer.next_index() - 20,
                                buffer[c].data() + buffer.Size());
    joined.insert(joined.end(), out[c].data(), out[c].data() + out.Size());
    const std::vector<int16_t>& tone = c == 0 ? left : right;
    EXPECT_LE(test::MaxStep(joined), test::MaxStep(tone.data(), 2000) * 1.3 + 30) << c;
    // The last sample equals the tone itself, so neither the fade nor any attenuation reaches the
    // end of the block.
    EXPECT_EQ(tone[end + 159], out[c][out.Size() - 1]) << c;
  }
}

TEST_F(MergerTest, CutsOldAudioBeyond1260Samples) {
  PlayIntoBuffer(8000, 200, 1500);
  const size_t next = buffer_->next_index();
  std::vector<int16_t> input(sine_.begin() + 1000, sine_.begin() + 1080);
  int16_t mute[1] = {16384};
  ChannelVectors out(1);
  const int added = merger_->Process(input.data(), 80, mute, &out);
  // 1500 - 1260 = 240 samples are given up: the index moves past that many zeros, and the buffer
  // keeps its length.
  EXPECT_EQ(next + 240, buffer_->next_index());
  EXPECT_EQ(1260u, buffer_->FutureLength());
  for (size_t i = next; i < next + 240; ++i)
    ASSERT_EQ(0, (*buffer_)[0][i]) << i;
  // The start is 1260 - 80 = 1180, far beyond the range of the correlation, so the position stays
  // there and the new audio just fills the old length, adding 0 samples.
  EXPECT_GE(added, 0);
  EXPECT_EQ(5760u, buffer_->Size());
}

TEST_F(MergerTest, StartsAtTheMutedConcealmentLevel) {
  // Twelve expands have muted the concealment to below 0.8; new audio at
  // the original level starts near the concealment's level and rises by
  // 4194 (Q20) per sample.
  PlayIntoBuffer(8000, 200, 5, 12);
  const int16_t concealment_mute = expander_->MuteFactor(0);
  // Leaves room for the ramp: 13000 plus the 2621 gained over 40 samples stays under 16384, so the
  // result is not clipped at full level.
  ASSERT_LT(concealment_mute, 13000);
  std::vector<int16_t> input(sine_.begin() + timeline_end_, sine_.begin() + timeline_end_ + 40);
  int16_t mute[1] = {16384};
  ChannelVectors out(1);
  merger_->Process(input.data(), 40, mute, &out);
  EXPECT_LT(mute[0], 16384);
  // Dividing by 64 takes the Q20 slope to Q14: 40 * 4194 / 64 = 2621. The factor was read before
  // the merge, which runs one more expand before using it, and the wide tolerance allows for that.
  EXPECT_NEAR(concealment_mute + 40 * 4194 / 64, mute[0], 1500);
  EXPECT_EQ(merger_->RequiredFutureSamples(), 80u);
}

}  // namespace
}  // namespace webrtc
