/*
 * Runs the mixer cycle by cycle on a fake clock and compares what it delivers with values worked
 * out by hand. Scripted participants are registered first; a Process call then pulls their frames
 * and hands the mix to a recording receiver, whose stored frames the tests index by cycle.
 * Constant inputs let a sum of samples tell who was mixed, once the fades are over. A few tests
 * reach into the implementation class for its frame pool and its count of missed periods, and the
 * last one adds real threads.
 */
#include "webrtc/voice/audio_conference_mixer.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/voice/audio_conference_mixer_impl.h"
#include "webrtc/voice/testing/scripted_mixer_participant.h"

namespace webrtc {
namespace {

using testing::ScriptedMixerParticipant;

// i / 79 to four decimals: the fade gains.
float Gain(int i) {
  // The rounding has to match the mixer's gain table, because faded samples are compared exactly.
  // For i = 1, 126.58 + 0.5 truncates to 127, giving 0.0127.
  return static_cast<float>(static_cast<int>(i / 79.0 * 10000 + 0.5) / 10000.0);
}

// A deep copy of a delivered frame: the mixer's own frame goes back to its pool and is reused by
// later cycles.
struct MixedFrame {
  int rate;
  int channels;
  size_t samples_per_channel;
  uint32_t timestamp;
  int64_t elapsed_ms;
  // -1 stands for no time set.
  int64_t ntp_ms;
  // Interleaved, so it holds samples_per_channel * channels values.
  std::vector<int16_t> data;
};

class RecordingOutput : public AudioMixerOutputReceiver {
 public:
  void NewMixedAudio(const int32_t id,
                     const AudioFrame& frame,
                     const AudioFrame** unique,
                     const uint32_t size) override {
    // Checked on each delivery: the mixer hands over the mix alone, without the participants'
    // separate frames.
    EXPECT_EQ(nullptr, unique);
    EXPECT_EQ(0u, size);
    last_id = id;
    frames.push_back(MixedFrame{
        frame.sample_rate_hz_, frame.num_channels_, frame.samples_per_channel_,
        frame.timestamp_, frame.elapsed_time_ms_, frame.ntp_time_ms_,
        std::vector<int16_t>(frame.data_,
                             frame.data_ + frame.samples_per_channel_ * frame.num_channels_)});
  }
  int last_id = 0;
  std::vector<MixedFrame> frames;
};

// Adds one entry per callback, so an index here counts reports, not cycles, and the vector sizes
// tell how often the mixer reported.
class RecordingStatus : public AudioMixerStatusReceiver {
 public:
  void MixedParticipants(const int32_t,
                         const ParticipantStatistics* list,
                         const uint32_t size) override {
    mixed.push_back(Ids(list, size));
  }
  void VADPositiveParticipants(const int32_t,
                               const ParticipantStatistics* list,
                               const uint32_t size) override {
    vad_positive.push_back(Ids(list, size));
  }
  void MixedAudioLevel(const int32_t, const uint32_t level) override {
    levels.push_back(level);
  }
  static std::vector<int> Ids(const ParticipantStatistics* list, uint32_t size) {
    std::vector<int> ids;
    for (uint32_t i = 0; i < size; ++i) {
      EXPECT_EQ(0u, list[i].level);
      ids.push_back(list[i].participant);
    }
    // Sorted so that tests compare who was reported and not in which order.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<std::vector<int>> mixed;
  std::vector<std::vector<int>> vad_positive;
  std::vector<uint32_t> levels;
};

// The receiver is unregistered in the destructor body, which runs before the members are
// destroyed, so the mixer never holds a reference to a dead output_. The clock is declared first
// and therefore covers the mixer's whole life.
class MixerTest : public ::testing::Test {
 protected:
  MixerTest() : clock_(100000), mixer_(AudioConferenceMixer::Create(7)) {
    EXPECT_TRUE(mixer_);
    EXPECT_EQ(0, mixer_->RegisterMixedStreamCallback(output_));
  }
  ~MixerTest() override { mixer_->UnRegisterMixedStreamCallback(); }

  // Registers in call order, so participants_[0] is the first one added. The returned pointer
  // stays valid while the vector grows, since each participant has its own allocation. The default
  // of 48 kHz keeps the limiter out of the sums.
  ScriptedMixerParticipant* Add(int id, int16_t constant, int rate = 48000) {
    participants_.emplace_back(new ScriptedMixerParticipant(id));
    ScriptedMixerParticipant* p = participants_.back().get();
    p->SetConstant(constant);
    p->SetNeededRate(rate);
    EXPECT_EQ(0, mixer_->SetMixabilityStatus(*p, true));
    return p;
  }

  // One cycle, 10 ms after the last.
  int32_t Cycle() {
    // The clock moves only after Process, so the first cycle runs at the start time and later ones
    // exactly when they are due.
    const int32_t r = mixer_->Process();
    clock_.AdvanceMs(10);
    return r;
  }

  rtc::ScopedFakeClock clock_;
  std::unique_ptr<AudioConferenceMixer> mixer_;
  RecordingOutput output_;
  std::vector<std::unique_ptr<ScriptedMixerParticipant>> participants_;
};

// A cycle without input still delivers a frame, at the lowest rate: 8000 / 100 = 80 samples.
TEST_F(MixerTest, WithoutParticipantsDeliversSilenceAt8kHz) {
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(0, Cycle());
  ASSERT_EQ(3u, output_.frames.size());
  for (const MixedFrame& f : output_.frames) {
    EXPECT_EQ(8000, f.rate);
    EXPECT_EQ(1, f.channels);
    EXPECT_EQ(80u, f.samples_per_channel);
    EXPECT_EQ(std::vector<int16_t>(80, 0), f.data);
    EXPECT_EQ(-1, f.ntp_ms);
  }
  EXPECT_EQ(7, output_.last_id);
  // The running timestamp moves by a cycle's samples.
  EXPECT_EQ(80u, output_.frames[1].timestamp - output_.frames[0].timestamp);
}

TEST_F(MixerTest, OneParticipantPassesUnlimitedWithItsTimes) {
  ScriptedMixerParticipant* p = Add(1, 20000, 16000);
  p->SetTimes(12345, 678, 999999);
  Cycle();
  Cycle();
  ASSERT_EQ(2u, output_.frames.size());
  // Faded in over the first cycle's first 80 samples.
  const MixedFrame& first = output_.frames[0];
  EXPECT_EQ(16000, first.rate);
  ASSERT_EQ(160u, first.samples_per_channel);
  // The expected value uses the same float product and truncating cast as the fade itself, so even
  // the last bit has to agree. The gain reaches 1 at i = 79, which is why sample 80 is already the
  // plain input.
  for (int i = 0; i < 80; ++i)
    EXPECT_EQ(static_cast<int16_t>(Gain(i) * 20000), first.data[i]) << i;
  EXPECT_EQ(20000, first.data[80]);
  // Then exactly the participant: no limiter for one.
  EXPECT_EQ(std::vector<int16_t>(160, 20000), output_.frames[1].data);
  // With a single participant the mix takes over its timestamp and elapsed time instead of the
  // running ones.
  EXPECT_EQ(12345u, output_.frames[1].timestamp);
  EXPECT_EQ(678, output_.frames[1].elapsed_ms);
  // The mix never carries an NTP time.
  EXPECT_EQ(-1, output_.frames[1].ntp_ms);
}

TEST_F(MixerTest, MixesTheThreeLoudestActiveAndEveryAnonymous) {
  RecordingStatus status;
  ASSERT_EQ(0, mixer_->RegisterMixerStatusCallback(status, 1));
  // 48 kHz: no limiter, so the sums are exact.
  Add(1, 100);
  Add(2, 400);
  Add(3, 300);
  Add(4, 200);
  // The loudest of all, yet passive: the three active participants that fill the slots go before
  // it whatever its level.
  ScriptedMixerParticipant* passive = Add(5, 1000);
  passive->SetVad(AudioFrame::kVadPassive);
  // Anonymous participants are mixed on top of the three slots and do not show up in the status
  // reports.
  ScriptedMixerParticipant* anonymous = Add(6, 7);
  ASSERT_EQ(0, mixer_->SetAnonymousMixabilityStatus(*anonymous, true));
  bool is_anonymous = false;
  mixer_->AnonymousMixabilityStatus(*anonymous, is_anonymous);
  EXPECT_TRUE(is_anonymous);
  bool mixable = true;
  mixer_->MixabilityStatus(*anonymous, mixable);
  // The two states exclude each other in the answers: once anonymous, a participant no longer
  // counts as mixable.
  EXPECT_FALSE(mixable);
  for (int i = 0; i < 3; ++i)
    Cycle();
  // From the third cycle on, fades are over: 400 + 300 + 200 + 7.
  EXPECT_EQ(std::vector<int16_t>(480, 907), output_.frames[2].data);
  // Status every second cycle: the first and the third.
  ASSERT_EQ(2u, status.mixed.size());
  EXPECT_EQ(std::vector<int>({2, 3, 4}), status.mixed[1]);
  EXPECT_EQ(std::vector<int>({2, 3, 4}), status.vad_positive[1]);
  bool mixed = true;
  // Participant 1 is active but the quietest of four, so it lost the contest for three slots and
  // was told so.
  participants_[0]->IsMixed(mixed);
  EXPECT_FALSE(mixed);
  participants_[1]->IsMixed(mixed);
  EXPECT_TRUE(mixed);
  // The mixer outlives this local receiver, so it has to let go of it before the test returns.
  mixer_->UnRegisterMixerStatusCallback();
}

// Slots go to active participants first, then to passive ones that were mixed in the last cycle,
// then to the remaining passive ones.
TEST_F(MixerTest, PassiveParticipantsFillFreeSlotsThoseMixedBeforeFirst) {
  RecordingStatus status;
  ASSERT_EQ(0, mixer_->RegisterMixerStatusCallback(status, 1));
  // Registered first, so it would win a plain registration-order pick.
  ScriptedMixerParticipant* d = Add(1, 400);
  d->SetVad(AudioFrame::kVadPassive);
  ScriptedMixerParticipant* a = Add(2, 100);
  Add(3, 200);
  Add(4, 300);
  Cycle();
  EXPECT_EQ(std::vector<int>({2, 3, 4}), status.mixed[0]);
  // 2 turns passive after being mixed: it keeps its slot before 1, which
  // was never mixed.
  a->SetVad(AudioFrame::kVadPassive);
  Cycle();
  Cycle();
  ASSERT_EQ(2u, status.mixed.size());
  EXPECT_EQ(std::vector<int>({2, 3, 4}), status.mixed[1]);
  // Participant 2 is still mixed but passive, so it appears in the first list and not in this one.
  EXPECT_EQ(std::vector<int>({3, 4}), status.vad_positive[1]);
  // With a slot free, the never-mixed passive one comes in, faded in.
  mixer_->SetMixabilityStatus(*participants_[3], false);
  Cycle();
  const std::vector<int16_t>& f = output_.frames.back().data;
  // 0.5063 * 400 truncates to 202, so the sum is 502. The participant just removed adds nothing:
  // once unregistered it gets no fade-out.
  EXPECT_EQ(static_cast<int16_t>(Gain(40) * 400) + 100 + 200, f[40]);
  EXPECT_EQ(700, f[100]);
  mixer_->UnRegisterMixerStatusCallback();
}

TEST_F(MixerTest, ALouderNewcomerFadesInAndTheQuietestFadesOutOnce) {
  RecordingStatus status;
  ASSERT_EQ(0, mixer_->RegisterMixerStatusCallback(status, 1));
  ScriptedMixerParticipant* a = Add(1, 1000);
  Add(2, 2000);
  Add(3, 3000);
  ScriptedMixerParticipant* d = Add(4, 4000);
  // Passive at first, so that the other three settle in the slots and their fades end before it
  // starts to compete.
  d->SetVad(AudioFrame::kVadPassive);
  Cycle();
  Cycle();
  EXPECT_EQ(std::vector<int16_t>(480, 6000), output_.frames[1].data);
  d->SetVad(AudioFrame::kVadActive);
  Cycle();
  const std::vector<int16_t>& swap = output_.frames[2].data;
  // The sum glides from the old mix to the new one. At i = 0 it is 0 + 5000 + 1000 = 6000, the
  // level of the cycle before; at i = 79 it is 4000 + 5000 + 0 = 9000.
  for (int i = 0; i < 80; ++i) {
    const int expected = static_cast<int16_t>(Gain(i) * 4000) + 5000 +
                         static_cast<int16_t>(Gain(79 - i) * 1000);
    EXPECT_EQ(expected, swap[i]) << i;
  }
  // The faded-out frame is silent after its fade.
  EXPECT_EQ(9000, swap[80]);
  EXPECT_EQ(9000, swap[479]);
  // The fading one is heard but not counted as mixed (status of cycles 1
  // and 3).
  ASSERT_EQ(2u, status.mixed.size());
  EXPECT_EQ(std::vector<int>({1, 2, 3}), status.mixed[0]);
  EXPECT_EQ(std::vector<int>({2, 3, 4}), status.mixed[1]);
  bool mixed = true;
  a->IsMixed(mixed);
  EXPECT_FALSE(mixed);
  // Heard once only.
  Cycle();
  EXPECT_EQ(std::vector<int16_t>(480, 9000), output_.frames[3].data);
  mixer_->UnRegisterMixerStatusCallback();
}

// Same swap as with mono frames, but the participant that leaves is stereo, so its frame has 960
// values at 48 kHz. If only the first 480 were silenced, the later ones would read 10000 instead
// of 9000.
TEST_F(MixerTest, StereoFramesFadeOutInBothChannels) {
  ScriptedMixerParticipant* a = Add(1, 1000);
  a->SetChannels(2);
  Add(2, 2000);
  Add(3, 3000);
  ScriptedMixerParticipant* d = Add(4, 4000);
  d->SetVad(AudioFrame::kVadPassive);
  Cycle();
  Cycle();
  d->SetVad(AudioFrame::kVadActive);
  Cycle();
  const MixedFrame& f = output_.frames[2];
  ASSERT_EQ(2, f.channels);
  // Both channels of the faded-out stereo frame are silent past the fade,
  // the second half of its samples included (the mono newcomer's own fade
  // ends at sample 80, value 160 of the stereo mix).
  EXPECT_EQ(9000, f.data[160]);
  EXPECT_EQ(9000, f.data[600]);
  EXPECT_EQ(9000, f.data[959]);
}

// The mixing rate is the participant's need or the minimum, whichever is higher, raised to the
// next rate the mixer can use: 12000 becomes 16000 and 24000 becomes 32000. A minimum can raise
// the rate but not lower it.
TEST_F(MixerTest, MixingRateFollowsTheParticipants) {
  struct Case {
    int needed;
    int minimum;  // SetMinimumMixingFrequency, or 0 for none
    int result;
    int rate;     // of the delivered frame; 0: none delivered
  };
  const Case cases[] = {
      {8000, 0, 0, 8000},     {12000, 0, 0, 16000},  {16000, 0, 0, 16000},
      {24000, 0, 0, 32000},   {32000, 0, 0, 32000},  {44100, 0, 0, 44100},
      {48000, 0, 0, 48000},   {22050, 0, -1, 0},     {11025, 0, -1, 0},
      {8000, 12000, 0, 16000}, {8000, 32000, 0, 32000}, {16000, 8000, 0, 16000},
      {16000, -1, 0, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.needed << " " << c.minimum);
    // A fresh mixer for each case, so that a minimum set by one cannot leak into the next.
    std::unique_ptr<AudioConferenceMixer> mixer(AudioConferenceMixer::Create(1));
    RecordingOutput output;
    mixer->RegisterMixedStreamCallback(output);
    ScriptedMixerParticipant p(1);
    p.SetNeededRate(c.needed);
    p.SetConstant(100);
    mixer->SetMixabilityStatus(p, true);
    if (c.minimum != 0) {
      EXPECT_EQ(0, mixer->SetMinimumMixingFrequency(
                       static_cast<AudioConferenceMixer::Frequency>(c.minimum)));
    }
    EXPECT_EQ(c.result, mixer->Process());
    if (c.rate == 0) {
      EXPECT_TRUE(output.frames.empty());
      // The unusable rate is found before the participant is asked for a frame, so its audio is
      // not consumed by a failed cycle.
      EXPECT_EQ(0, p.frames_pulled());
    } else {
      ASSERT_EQ(1u, output.frames.size());
      EXPECT_EQ(c.rate, output.frames[0].rate);
      EXPECT_EQ(static_cast<size_t>(c.rate / 100), output.frames[0].samples_per_channel);
      // The participant is asked for its frame at the mixing rate, not at the rate it named as its
      // need.
      EXPECT_EQ(c.rate, p.last_rate());
    }
    // p and output die before the mixer at the end of the loop body, so both are taken out first.
    mixer->SetMixabilityStatus(p, false);
    mixer->UnRegisterMixedStreamCallback();
  }
}

// 44100 and 48000 are refused here even though a participant may need them, because the limiter
// does not run at those rates.
TEST_F(MixerTest, MinimumMixingFrequencyTakesOnlyTheLimitersRates) {
  for (int f : {44100, 48000, 11025, 0, 22050})
    EXPECT_EQ(-1, mixer_->SetMinimumMixingFrequency(
                      static_cast<AudioConferenceMixer::Frequency>(f))) << f;
  for (int f : {8000, 12000, 16000, 24000, 32000, -1})
    EXPECT_EQ(0, mixer_->SetMinimumMixingFrequency(
                     static_cast<AudioConferenceMixer::Frequency>(f))) << f;
}

TEST_F(MixerTest, LimiterRunsOnlyForSeveralParticipantsUpTo32kHz) {
  // At 48 kHz two participants simply saturate.
  Add(1, 20000, 48000);
  Add(2, 20000, 48000);
  Cycle();
  Cycle();
  // 20000 + 20000 = 40000 does not fit 16 bits and is held at 32767, not wrapped to a negative
  // value.
  EXPECT_EQ(std::vector<int16_t>(480, 32767), output_.frames[1].data);

  // At 16 kHz two loud tones are pulled below full scale.
  std::unique_ptr<AudioConferenceMixer> mixer(AudioConferenceMixer::Create(2));
  RecordingOutput output;
  mixer->RegisterMixedStreamCallback(output);
  ScriptedMixerParticipant a(1), b(2);
  for (ScriptedMixerParticipant* p : {&a, &b}) {
    p->SetNeededRate(16000);
    p->SetTone(500, 20000);
    mixer->SetMixabilityStatus(*p, true);
  }
  for (int i = 0; i < 100; ++i) {
    mixer->Process();
    clock_.AdvanceMs(10);
  }
  int clipped = 0, peak = 0;
  // The first 50 cycles are left out to give the fades and the limiter time to settle. The
  // remaining 50 hold 8000 samples.
  for (size_t f = 50; f < output.frames.size(); ++f) {
    for (int16_t s : output.frames[f].data) {
      clipped += (s == 32767 || s == -32768);
      peak = std::max(peak, abs(s));
    }
  }
  // The plain sum would clip a third of every period.
  EXPECT_LT(clipped, 50);
  // Louder than either tone alone, which shows that both are still in the mix and were limited
  // rather than dropped.
  EXPECT_GT(peak, 20000);
  mixer->SetMixabilityStatus(a, false);
  mixer->SetMixabilityStatus(b, false);
  mixer->UnRegisterMixedStreamCallback();
}

TEST_F(MixerTest, StatusComesEveryIntervalPlusOneCycles) {
  RecordingStatus status;
  // An interval of 0 is refused, and the refused call leaves nothing registered, so the
  // unregistration after it fails too.
  EXPECT_EQ(-1, mixer_->RegisterMixerStatusCallback(status, 0));
  EXPECT_EQ(-1, mixer_->UnRegisterMixerStatusCallback());
  ASSERT_EQ(0, mixer_->RegisterMixerStatusCallback(status, 100));
  // Only one status receiver at a time; a second registration does not replace the first.
  EXPECT_EQ(-1, mixer_->RegisterMixerStatusCallback(status, 100));
  Add(1, 30000, 16000);
  for (int i = 1; i <= 203; ++i) {
    const size_t before = status.mixed.size();
    Cycle();
    const bool reported = status.mixed.size() > before;
    // An interval of 100 lets 100 cycles pass between two reports, so they are 101 apart: 1, 102
    // and 203.
    EXPECT_EQ(i == 1 || i == 102 || i == 203, reported) << "cycle " << i;
  }
  EXPECT_EQ(3u, status.levels.size());
  EXPECT_EQ(3u, status.vad_positive.size());
  // The mixed level of a loud participant, first shown after 11 cycles.
  EXPECT_EQ(0u, status.levels[0]);
  EXPECT_EQ(9u, status.levels[1]);
  EXPECT_EQ(0, mixer_->UnRegisterMixerStatusCallback());
  EXPECT_EQ(-1, mixer_->UnRegisterMixerStatusCallback());
}

TEST_F(MixerTest, CountsMissedPeriodsAndCatchesUp) {
  AudioConferenceMixerImpl* impl = static_cast<AudioConferenceMixerImpl*>(mixer_.get());
  mixer_->Process();
  EXPECT_EQ(10, mixer_->NextProcessDelayMs());
  clock_.AdvanceMs(4);
  EXPECT_EQ(6, mixer_->NextProcessDelayMs());
  // Late by 31 ms: three periods passed, two are owed.
  clock_.AdvanceMs(31);
  // 35 ms have passed since the first cycle. This call serves one of the three due periods and
  // leaves two.
  mixer_->Process();
  EXPECT_EQ(2u, impl->MissedPeriodsForTesting());
  EXPECT_EQ(0, mixer_->NextProcessDelayMs());
  mixer_->Process();
  mixer_->Process();
  EXPECT_EQ(0u, impl->MissedPeriodsForTesting());
  // The schedule keeps its original grid: the next period is due 40 ms after the first cycle, and
  // 35 have passed.
  EXPECT_EQ(5, mixer_->NextProcessDelayMs());
  // Each catch-up call delivers a frame of its own, so no audio is skipped: one at first and three
  // late ones.
  EXPECT_EQ(4u, output_.frames.size());
}

TEST_F(MixerTest, RegistrationStatesAreChecked) {
  ScriptedMixerParticipant p(1), q(2);
  // Ordinary registration rejects a call that changes nothing, while the anonymous setting accepts
  // a repeated value. Turning it on needs a registered participant; turning it off does not.
  EXPECT_EQ(-1, mixer_->SetMixabilityStatus(p, false));
  EXPECT_EQ(-1, mixer_->SetAnonymousMixabilityStatus(p, true));
  EXPECT_EQ(0, mixer_->SetAnonymousMixabilityStatus(p, false));
  EXPECT_EQ(0, mixer_->SetMixabilityStatus(p, true));
  EXPECT_EQ(-1, mixer_->SetMixabilityStatus(p, true));
  EXPECT_EQ(0, mixer_->SetAnonymousMixabilityStatus(p, true));
  EXPECT_EQ(0, mixer_->SetAnonymousMixabilityStatus(p, true));
  // Leaving the mix takes an anonymous participant out of both lists.
  EXPECT_EQ(0, mixer_->SetMixabilityStatus(p, false));
  bool state = true;
  mixer_->AnonymousMixabilityStatus(p, state);
  EXPECT_FALSE(state);
  mixer_->MixabilityStatus(p, state);
  EXPECT_FALSE(state);
  // The fixture's receiver is already in place, and a second registration is refused even for the
  // same object.
  EXPECT_EQ(-1, mixer_->RegisterMixedStreamCallback(output_));
  (void)q;
}

TEST_F(MixerTest, AFailingParticipantIsSkippedForTheCycle) {
  Add(1, 1000)->SetFails(true);
  Add(2, 2000);
  Cycle();
  Cycle();
  EXPECT_EQ(std::vector<int16_t>(480, 2000), output_.frames[1].data);
}

// The hooks run on the mixing thread in the middle of a cycle, so the mixer's lists change while
// it walks them. An iterator kept across the call to a participant could be left pointing at a
// removed entry.
TEST_F(MixerTest, ParticipantsReRegisterFromInsideGetAudioFrame) {
  ScriptedMixerParticipant* a = Add(1, 1000);
  ScriptedMixerParticipant* b = Add(2, 2000);
  ScriptedMixerParticipant* c = Add(3, 300);
  a->OnNextGetAudioFrame([&] {
    EXPECT_EQ(0, mixer_->SetMixabilityStatus(*a, false));
    EXPECT_EQ(0, mixer_->SetMixabilityStatus(*a, true));
    // And another one leaves while the mixer walks the list.
    EXPECT_EQ(0, mixer_->SetMixabilityStatus(*c, false));
  });
  b->OnNextGetAudioFrame([&] {
    EXPECT_EQ(0, mixer_->SetAnonymousMixabilityStatus(*b, true));
  });
  EXPECT_EQ(0, Cycle());
  // c was removed before its turn came. It must not be called after that, since an owner may
  // destroy a participant once it is unregistered.
  EXPECT_EQ(0, c->frames_pulled());
  EXPECT_EQ(0, Cycle());
  // c would add its 300 to the 3000 expected here.
  EXPECT_EQ(0, Cycle());
  // a registered again, b anonymous, c gone.
  EXPECT_EQ(std::vector<int16_t>(480, 3000), output_.frames[2].data);
  bool state = false;
  mixer_->MixabilityStatus(*a, state);
  EXPECT_TRUE(state);
  mixer_->AnonymousMixabilityStatus(*b, state);
  EXPECT_TRUE(state);
}

// A full cycle needs four frames: two for the ordinary participants, one for the anonymous one and
// one for the mix. Limits 0 to 3 thus fail at four different points.
TEST_F(MixerTest, AnEmptyPoolEndsTheCycleWithoutLosingFrames) {
  AudioConferenceMixerImpl* impl = static_cast<AudioConferenceMixerImpl*>(mixer_.get());
  MemoryPoolImpl<AudioFrame>* pool = impl->FramePoolForTesting();
  Add(1, 1000);
  Add(2, 2000);
  ScriptedMixerParticipant* anonymous = Add(3, 3000);
  mixer_->SetAnonymousMixabilityStatus(*anonymous, true);
  // Frames run out at each point of the cycle: gathering the participants,
  // the anonymous one, the mix itself.
  for (int limit : {0, 1, 2, 3}) {
    SCOPED_TRACE(limit);
    pool->SetCreationLimitForTesting(limit);
    const size_t delivered = output_.frames.size();
    EXPECT_EQ(-1, Cycle());
    EXPECT_EQ(delivered, output_.frames.size());
    // Frames taken before the failure have to go back, or each failed cycle would shrink the pool
    // for good.
    EXPECT_EQ(0, pool->OutstandingForTesting());
  }
  pool->SetCreationLimitForTesting(-1);
  // With the limit lifted, the mixer recovers by itself, without new registrations.
  EXPECT_EQ(0, Cycle());
  EXPECT_EQ(0, Cycle());
  EXPECT_EQ(std::vector<int16_t>(480, 6000), output_.frames.back().data);
  EXPECT_EQ(0, pool->OutstandingForTesting());
}

// Participants 1, 4 and 7 are active and the rest passive, so the selection has candidates of both
// kinds to turn down, and their frames must return to the pool as well.
TEST_F(MixerTest, SteadyCyclesCreateNoFrames) {
  MemoryPoolImpl<AudioFrame>* pool =
      static_cast<AudioConferenceMixerImpl*>(mixer_.get())->FramePoolForTesting();
  for (int i = 0; i < 8; ++i)
    Add(i + 1, static_cast<int16_t>(100 * (i + 1)))->SetVad(
        i % 3 ? AudioFrame::kVadPassive : AudioFrame::kVadActive);
  ScriptedMixerParticipant* anonymous = Add(9, 5);
  mixer_->SetAnonymousMixabilityStatus(*anonymous, true);
  for (int i = 0; i < 50; ++i)
    Cycle();
  // The 50 cycles before this have filled the pool to its working size; from here on it should
  // only recycle.
  const int64_t created = pool->CreatedForTesting();
  for (int i = 0; i < 500; ++i)
    Cycle();
  EXPECT_EQ(created, pool->CreatedForTesting());
  EXPECT_EQ(0, pool->OutstandingForTesting());
}

// The second cycle has no participants and can reuse the frame that carried the times 1, 2 and 3,
// so stale values would show up in its mix.
TEST_F(MixerTest, PooledFramesDoNotCarryOldTimesIntoTheMix) {
  ScriptedMixerParticipant* p = Add(1, 1000);
  p->SetTimes(1, 2, 3);
  Cycle();
  mixer_->SetMixabilityStatus(*p, false);
  Cycle();
  EXPECT_EQ(-1, output_.frames[1].ntp_ms);
  EXPECT_EQ(-1, output_.frames[1].elapsed_ms);
}

// Participants come and go from other threads while cycles run; meant for
// the ThreadSanitizer build as much as for the ordinary one.
TEST(MixerThreadsTest, RegistrationFromOtherThreadsDuringCycles) {
  rtc::ScopedFakeClock clock(1000);
  std::unique_ptr<AudioConferenceMixer> mixer(AudioConferenceMixer::Create(1));
  RecordingOutput output;
  mixer->RegisterMixedStreamCallback(output);
  std::vector<std::unique_ptr<ScriptedMixerParticipant>> participants;
  for (int i = 0; i < 8; ++i) {
    participants.emplace_back(new ScriptedMixerParticipant(i + 1));
    participants.back()->SetTone(300 + 100 * i, 3000);
    // Two different rates, so the mixing rate can change from cycle to cycle as participants come
    // and go.
    participants.back()->SetNeededRate(i % 2 ? 16000 : 32000);
  }
  std::atomic<bool> done(false);
  std::thread cycles([&] {
    for (int i = 0; i < 400; ++i) {
      mixer->Process();
      clock.AdvanceMs(10);
    }
    done = true;
  });
  std::vector<std::thread> others;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the thread runs. Each thread owns
    // its pair of participants, so no two threads register the same one.
    others.emplace_back([&, t] {
      ScriptedMixerParticipant* a = participants[2 * t].get();
      ScriptedMixerParticipant* b = participants[2 * t + 1].get();
      RecordingStatus status;
      int n = 0;
      while (!done) {
        mixer->SetMixabilityStatus(*a, true);
        mixer->SetMixabilityStatus(*b, true);
        // The low two bits of n switch the anonymous state and the minimum rate, which gives all
        // four combinations in four rounds.
        mixer->SetAnonymousMixabilityStatus(*b, (n & 1) != 0);
        mixer->SetMinimumMixingFrequency(n & 2 ? AudioConferenceMixer::kSwbInHz
                                               : AudioConferenceMixer::kLowestPossible);
        // Just one thread tries this, as the mixer takes a single status receiver. It unregisters
        // at once because status lives on this thread's stack.
        if (t == 0 && mixer->RegisterMixerStatusCallback(status, 3) == 0)
          mixer->UnRegisterMixerStatusCallback();
        mixer->SetMixabilityStatus(*a, false);
        mixer->SetMixabilityStatus(*b, false);
        ++n;
      }
    });
  }
  // The cycle thread sets done as its last step, which is what lets the other threads leave their
  // loops.
  cycles.join();
  for (std::thread& t : others)
    t.join();
  mixer->UnRegisterMixedStreamCallback();
  // Read after the joins, so no lock is needed. Each of the 400 calls has delivered one frame,
  // whatever the lists held at that moment.
  EXPECT_EQ(400u, output.frames.size());
}

}  // namespace
}  // namespace webrtc
