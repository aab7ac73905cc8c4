/*
 * Drives the decider with real collaborators except for the smoother, whose level each test sets
 * by hand. Every call to Decide stands for one 10 ms block at 8 kHz, and its header and last mode
 * select the branch under test. The packet queue stays empty, so the results depend on timestamps,
 * level and stored state. Since that state carries over between calls, the order of the calls
 * within a test matters.
 */
#include "webrtc/modules/audio_coding/neteq/playout_decider.h"

#include <memory>

#include <gtest/gtest.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_smoother.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/packet_queue.h"
#include "webrtc/modules/audio_coding/neteq/peak_delay_tracker.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/random_noise_table.h"

namespace webrtc {
namespace {

// A smoother whose level the test sets; it records the last update.
class FixedSmoother : public BufferLevelSmoother {
 public:
  // Stores the arguments without computing a level, so the value set by a test stays in force.
  void Update(int packets, int stretched, int packet_len) override {
    last_packets = packets;
    last_stretched = stretched;
    last_packet_len = packet_len;
    ++updates;
  }
  int FilteredLevel() const override { return level; }
  // Equals the fixture's target level of 1024, four packets in units of 1/256.
  int level = 1024;
  int last_packets = -1, last_stretched = -1, last_packet_len = -1, updates = 0;
};

class PlayoutDeciderTest : public ::testing::Test {
 protected:
  static const uint32_t kEnd = 100000;

  // The buffer starts with its next index at the end, so there is no future audio and the sizes
  // seen by the decider are not raised by it.
  PlayoutDeciderTest()
      : queue_(50),
        dm_(50, &peaks_),
        buffer_(1, PlayoutBuffer::LengthForRate(8000)),
        noise_(1),
        expander_(&noise_, &buffer_, &random_, 8000, 1) {
    registry_.RegisterPayload(0, kDecoderPCMu);
    registry_.RegisterPayload(13, kDecoderCNGnb);
    dm_.SetPacketAudioLength(20);  // limits 768 and 1024 for target 1024
    buffer_.set_end_timestamp(kEnd);
    Make(kPlayoutOn);
  }
  // A fresh decider also means a full hold-off, no expands and comfort noise off, which the table
  // tests rely on for each case.
  void Make(NetEqPlayoutMode mode) {
    decider_.reset(PlayoutDecider::Create(8000, 80, mode, &registry_, &queue_,
                                          &dm_, &smoother_));
    // 160 samples are 20 ms at 8 kHz, matching the length given to the delay manager.
    decider_->set_packet_length_samples(160);
  }
  PlayoutOperation Decide(const RTPHeader* header, LastMode last = kLastNormal,
                          bool dtmf = false) {
    // The decider never writes false, so an earlier true would otherwise leak into the next check.
    reset_ = false;
    return decider_->GetDecision(buffer_, expander_, 160, header, last, dtmf,
                                 &reset_);
  }
  RTPHeader Header(uint32_t ts, uint8_t pt = 0) {
    RTPHeader h;
    h.timestamp = ts;
    h.payloadType = pt;
    return h;
  }

  DecoderRegistry registry_;
  PacketQueue queue_;
  PeakDelayTracker peaks_;
  DelayManager dm_;
  FixedSmoother smoother_;
  PlayoutBuffer buffer_;
  BackgroundNoiseModel noise_;
  RandomNoiseTable random_;
  Expander expander_;
  // Declared after the objects it points to, so it is destroyed before them.
  std::unique_ptr<PlayoutDecider> decider_;
  bool reset_ = false;
};

TEST_F(PlayoutDeciderTest, CreateByMode) {
  // The value 4 matches none of the cases in Create.
  EXPECT_EQ(nullptr, PlayoutDecider::Create(8000, 80,
                                            static_cast<NetEqPlayoutMode>(4),
                                            &registry_, &queue_, &dm_, &smoother_));
  Make(kPlayoutFax);
  EXPECT_EQ(kPlayoutFax, decider_->playout_mode());
}

// Level against the limits (low 768, high 1024) for the expected packet.
TEST_F(PlayoutDeciderTest, TimeStretchingOfTheExpectedPacket) {
  const RTPHeader h = Header(kEnd);
  // The levels sit on both sides of each limit: 4096 is 4 * 1024 and ignores the hold-off, while
  // 4095 has to wait for it. The lower limit is exclusive, so 768 plays normally and 767
  // stretches.
  struct Case { int level; PlayoutOperation during_hold_off, after; } cases[] = {
      {4096, kOpFastAccelerate, kOpFastAccelerate},
      {4095, kOpNormal, kOpAccelerate},
      {1024, kOpNormal, kOpAccelerate},
      {900, kOpNormal, kOpNormal},
      {768, kOpNormal, kOpNormal},
      {767, kOpNormal, kOpPreemptiveExpand},
  };
  for (const Case& c : cases) {
    Make(kPlayoutOn);
    smoother_.level = c.level;
    EXPECT_EQ(c.during_hold_off, Decide(&h)) << c.level;
    // The hold-off starts at 6 and drops before each decision: the first call sees 5, these four
    // bring it to 1, and the next sees 0.
    for (int i = 0; i < 4; ++i) Decide(&h);
    EXPECT_EQ(c.after, Decide(&h)) << c.level;  // the sixth block
  }
  // After an expand, or while a tone plays, the packet is played as it is.
  smoother_.level = 4096;
  EXPECT_EQ(kOpNormal, Decide(&h, kLastExpand));
  EXPECT_EQ(kOpNormal, Decide(&h, kLastNormal, true));
}

TEST_F(PlayoutDeciderTest, TimeStretchRestartsTheHoldOff) {
  const RTPHeader h = Header(kEnd);
  // Between the upper limit of 1024 and the fast limit of 4096, so the hold-off decides.
  smoother_.level = 2000;
  for (int i = 0; i < 5; ++i) Decide(&h);
  ASSERT_EQ(kOpAccelerate, Decide(&h));
  decider_->set_sample_memory(80);
  decider_->set_prev_time_scale(true);
  // The hold-off is set to 6 and lowered to 5 within this same call, which blocks a second
  // acceleration.
  EXPECT_EQ(kOpNormal, Decide(&h, kLastAccelerateSuccess));
  EXPECT_EQ(80, smoother_.last_stretched);
  EXPECT_EQ(5, decider_->timescale_hold_off());
  // A fail does not count as stretched audio.
  decider_->set_prev_time_scale(true);
  // The failed mode clears the flag before the smoother is updated, so the 80 samples still in
  // memory are passed as 0.
  Decide(&h, kLastAccelerateFail);
  EXPECT_EQ(0, smoother_.last_stretched);
}

TEST_F(PlayoutDeciderTest, SmootherSeesPacketsOnlyWithAKnownLength) {
  const RTPHeader h = Header(kEnd);
  // With a length of zero the division into packets is skipped.
  decider_->set_packet_length_samples(0);
  Decide(&h);
  EXPECT_EQ(0, smoother_.last_packets);
  const int updates = smoother_.updates;
  Decide(&h, kLastCngPacket);  // comfort noise leaves the smoother alone
  EXPECT_EQ(updates, smoother_.updates);
}

TEST_F(PlayoutDeciderTest, ManyExpandsResetTheDecoder) {
  const RTPHeader future = Header(kEnd + 1600);
  // One hundred is still within the limit, as the check asks for more than 100; the next expand
  // tips it.
  for (int i = 0; i < 100; ++i) decider_->ExpandDecision(kOpExpand);
  EXPECT_EQ(kOpExpand, Decide(&future));
  EXPECT_FALSE(reset_);
  decider_->ExpandDecision(kOpExpand);
  EXPECT_EQ(kOpNormal, Decide(&future));
  EXPECT_TRUE(reset_);
  // Another operation clears the count, and the same packet is concealed toward again.
  decider_->ExpandDecision(kOpNormal);
  EXPECT_EQ(kOpExpand, Decide(&future));
}

TEST_F(PlayoutDeciderTest, FiveSecondRestartWindow) {
  const RTPHeader recent = Header(kEnd - 39200);  // 4.9 s old
  const RTPHeader ancient = Header(kEnd - 40800);  // 5.1 s old
  // The window is 40000 samples at 8 kHz: 39200 falls inside and is refused, 40800 falls outside
  // and is treated as a future packet.
  EXPECT_EQ(kUndefined, Decide(&recent));
  EXPECT_EQ(kOpExpand, Decide(&ancient));
}

TEST_F(PlayoutDeciderTest, FuturePackets) {
  // 16000 samples is beyond the limit of 100 blocks, or 8000 samples, for continued concealment.
  const RTPHeader far = Header(kEnd + 80 * 200);
  const RTPHeader near = Header(kEnd + 400);
  // Right after an expand, a packet far ahead merges.
  EXPECT_EQ(kOpMerge, Decide(&far, kLastExpand));
  // A near one keeps the concealment going while the level is low.
  decider_->ExpandDecision(kOpExpand);
  // One expand has covered 80 of the 400 samples, and the level of 1024 does not exceed the
  // target.
  EXPECT_EQ(kOpExpand, Decide(&near, kLastExpand));
  EXPECT_EQ(kOpDtmf, Decide(&near, kLastExpand, true));
  smoother_.level = 2000;  // above the target: merge it now
  EXPECT_EQ(kOpMerge, Decide(&near, kLastExpand));
  // After normal play a future packet is concealed toward.
  EXPECT_EQ(kOpExpand, Decide(&near));
  EXPECT_EQ(kOpDtmf, Decide(&near, kLastNormal, true));
}

TEST_F(PlayoutDeciderTest, ErrorsAndMissingPackets) {
  const RTPHeader h = Header(kEnd);
  // Even a packet with exactly the expected timestamp is not played after an error.
  EXPECT_EQ(kUndefined, Decide(&h, kLastError));
  EXPECT_EQ(kOpExpand, Decide(nullptr, kLastError));
  EXPECT_EQ(kOpExpand, Decide(nullptr));
  EXPECT_EQ(kOpDtmf, Decide(nullptr, kLastNormal, true));
  // Comfort noise continues while no packet comes.
  EXPECT_EQ(kOpCngNoPacket, Decide(nullptr, kLastCngPacket));
  // The last mode alone switched the state on; no setter was called.
  EXPECT_EQ(PlayoutDecider::kCngRfc3389On, decider_->cng_state());
  decider_->set_cng_state(PlayoutDecider::kCngOff);
  EXPECT_EQ(kOpCodecInternalCng, Decide(nullptr, kLastCodecInternalCng));
}

TEST_F(PlayoutDeciderTest, ComfortNoiseTimelineJump) {
  // Optimal level: 4 packets of 160 samples = 640. A SID 8000 samples ahead
  // would wait too long: the noise timeline jumps so it waits 640.
  const RTPHeader sid = Header(kEnd + 8000, 13);
  // The call first counts the previous noise block, 80 samples, then adds the excess of 7280,
  // which gives 7360.
  EXPECT_EQ(kOpCngNoPacket, Decide(&sid, kLastCngPacket));
  EXPECT_EQ(8000 - 640, decider_->generated_noise_samples());
  // Within half the optimal level beyond it: no jump.
  decider_->set_generated_noise_samples(0);
  // The leading 80 offsets the block counted during the call. That leaves a wait of 940, so the
  // excess is 300, below the 320 that would trigger a jump.
  const RTPHeader close = Header(kEnd + 80 + 640 + 300, 13);
  EXPECT_EQ(kOpCngNoPacket, Decide(&close, kLastCngPacket));
  EXPECT_EQ(80, decider_->generated_noise_samples());
  // A SID that is due plays.
  decider_->set_generated_noise_samples(0);
  const RTPHeader due = Header(kEnd, 13);
  // A last mode of normal adds no noise, so the difference is exactly 0.
  EXPECT_EQ(kOpCngPacket, Decide(&due, kLastNormal));
  // A speech packet after noise waits while the noise has not caught up.
  decider_->set_generated_noise_samples(0);
  const RTPHeader speech = Header(kEnd + 400);
  // The timeline stands at 80 of the 400 samples, and the buffered amount is far below the limit
  // of 2560.
  EXPECT_EQ(kOpCngNoPacket, Decide(&speech, kLastCngPacket));
  decider_->set_generated_noise_samples(400);
  // The call raises 400 to 480, which is past the packet, so speech resumes.
  EXPECT_EQ(kOpNormal, Decide(&speech, kLastCngPacket));
}

TEST_F(PlayoutDeciderTest, FaxAndOffModes) {
  const RTPHeader now = Header(kEnd);
  const RTPHeader late = Header(kEnd + 160);
  const RTPHeader old = Header(kEnd - 160);
  const RTPHeader sid_late = Header(kEnd + 160, 13);
  // The last mode is normal throughout, so no noise is counted and the headers' offsets of 160
  // samples alone decide. The early noise packet yields kOpCngNoPacket even though the state is
  // still off.
  struct Case {
    NetEqPlayoutMode mode;
    const RTPHeader* header;
    PlayoutOperation op;
  } cases[] = {
      {kPlayoutFax, &now, kOpNormal},
      {kPlayoutFax, &old, kOpNormal},
      {kPlayoutFax, &late, kOpRepeatAudioAdvance},
      {kPlayoutFax, nullptr, kOpRepeatAudio},
      {kPlayoutOff, &late, kOpAlternativePlcAdvance},
      {kPlayoutOff, nullptr, kOpAlternativePlc},
      {kPlayoutOff, &sid_late, kOpCngNoPacket},
  };
  for (const Case& c : cases) {
    Make(c.mode);
    EXPECT_EQ(c.op, Decide(c.header)) << c.mode;
  }
  Make(kPlayoutOff);
  decider_->set_cng_state(PlayoutDecider::kCngInternalOn);
  // Active comfort noise takes precedence over the concealment that the mode would choose for the
  // same packet.
  EXPECT_EQ(kOpCodecInternalCng, Decide(&late));
}

}  // namespace
}  // namespace webrtc
