#include "src/nyxbase/peerconnection/audiomixer.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "src/nyxbase/peerconnection/testing/stepped_mixer_pacer.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

using testing::RecordingAudioListener;
using testing::SteppedMixerPacer;

const vexo::nyx::AudioCodecInst kMono16k(108, "L16", 16000, 160, 1, 256000);
const vexo::nyx::AudioCodecInst kStereo16k(112, "L16", 16000, 320, 2, 256000);
const vexo::nyx::AudioCodecInst kMono8k(0, "L16", 8000, 80, 1, 128000);

// A sample well past the conference mixer's 80-sample ramp of a new input.
constexpr size_t kProbe = 120;

class AudioMixerTest : public ::testing::Test {
 protected:
  AudioMixerTest() : clock_(100000), pacer_(&clock_) {
    mixer_ = AudioMixer::CreateForTesting(&pacer_);
    // The first cycle has run, with nothing to mix and nobody to hear it.
    pacer_.WaitForSleep();
  }
  ~AudioMixerTest() override {
    pacer_.FreeRun();
    mixer_->uninit();
  }

  // |count| frames of 10 ms at |rate|, every sample |first| + 100 × i in
  // the i-th frame.
  void Write(webrtc::AudioFrameOutStream* input,
             int count,
             int16_t first,
             int rate = 16000,
             int channels = 1) {
    for (int i = 0; i < count; ++i) {
      webrtc::AudioFrame frame;
      frame.sample_rate_hz_ = rate;
      frame.num_channels_ = channels;
      frame.samples_per_channel_ = rate / 100;
      for (size_t s = 0; s < frame.samples_per_channel_ * channels; ++s)
        frame.data_[s] = static_cast<int16_t>(first + 100 * i);
      input->Write(frame);
    }
  }
  // An input of |id| whose queue is primed, so that the next cycle takes
  // its oldest frame.
  FakeMixerParticipant* Primed(const std::string& id, int16_t value) {
    FakeMixerParticipant* input = mixer_->OutStream(id, kMono16k);
    pacer_.Step();  // the queue runs dry: the input caches
    Write(input, FakeMixerParticipant::kResumeFrames + 1, value);
    return input;
  }
  RecordingAudioListener::Block Last() const { return listener_.blocks().back(); }

  rtc::ScopedFakeClock clock_;
  SteppedMixerPacer pacer_;
  RecordingAudioListener listener_;
  rtcbase::scoped_refptr<AudioMixer> mixer_;
};

TEST_F(AudioMixerTest, WithoutInputsEveryCycleIs8kHzMonoSilence) {
  mixer_->addProxy("all", kMono8k, &listener_);
  pacer_.Step(3);
  ASSERT_EQ(3u, listener_.count());
  for (const auto& block : listener_.blocks()) {
    EXPECT_EQ("all", block.name);
    // 8 kHz mono, as the tap takes it: passed on as it came.
    ASSERT_EQ(160u, block.bytes);
    EXPECT_EQ(std::vector<int16_t>(80, 0), block.samples);
  }
  // The stamps run 10 ms apart, in nanoseconds.
  const auto blocks = listener_.blocks();
  EXPECT_EQ(10000000, blocks[1].timestampNs - blocks[0].timestampNs);
  EXPECT_EQ(10000000, blocks[2].timestampNs - blocks[1].timestampNs);
  // Paced against the deadline: one cycle every 10 ms of the clock.
  EXPECT_EQ(10, pacer_.sleeps().back());
}

TEST_F(AudioMixerTest, AfterADryOutAnInputWaitsForMoreThanTenFrames) {
  mixer_->addProxy("all", kMono16k, &listener_);
  FakeMixerParticipant* input = mixer_->OutStream("a", kMono16k);
  pacer_.Step();
  // Ten frames queued: still silence.
  Write(input, 10, 1000);
  pacer_.Step();
  EXPECT_EQ(0, Last().samples[kProbe]);
  EXPECT_EQ(10u, input->queuedForTesting());
  // The eleventh: played from the oldest on.
  Write(input, 1, 2000);
  pacer_.Step();
  EXPECT_EQ(1000, Last().samples[kProbe]);
  pacer_.Step();
  EXPECT_EQ(1100, Last().samples[kProbe]);
  EXPECT_EQ(9u, input->queuedForTesting());
}

TEST_F(AudioMixerTest, ABacklogOfFortyFramesIsCutToNineteen) {
  rtc::LogCapture log(rtc::LS_WARNING);
  mixer_->addProxy("all", kMono16k, &listener_);
  FakeMixerParticipant* input = Primed("a", 100);
  pacer_.Step();  // one of the eleven taken
  Write(input, 30, 10000);
  ASSERT_EQ(40u, input->queuedForTesting());
  pacer_.Step();
  EXPECT_TRUE(log.Contains("Backed up so many frames, drop 20 frames."))
      << log.Text();
  // The oldest 21 went; the first of the 19 left was mixed.
  EXPECT_EQ(18u, input->queuedForTesting());
  EXPECT_EQ(10000 + 100 * 11, Last().samples[kProbe]);
  // 39 queued is no backlog.
  const size_t warned = log.Count("Backed up");
  Write(input, 21, 0);
  pacer_.Step();
  EXPECT_EQ(warned, log.Count("Backed up")) << log.Text();
}

TEST_F(AudioMixerTest, ACycleWithoutAMixSendsTheLastMixAgainWithANewTime) {
  mixer_->addProxy("all", kMono16k, &listener_);
  FakeMixerParticipant* input = Primed("a", 500);
  pacer_.Step();
  const size_t heard = listener_.count();
  const RecordingAudioListener::Block mixed = Last();
  EXPECT_EQ(500, mixed.samples[kProbe]);
  // 22.05 kHz is no rate of the conference mixer: it makes no mix.
  Write(input, 1, 7, 22050);
  EXPECT_EQ(22050, input->NeededSampleRate(0));
  pacer_.Step(2);
  ASSERT_EQ(heard + 2, listener_.count());
  EXPECT_EQ(mixed.samples, Last().samples);
  EXPECT_EQ(mixed.timestampNs + 20000000, Last().timestampNs);
}

TEST_F(AudioMixerTest, MuteZeroesFramesWrittenFromThenOn) {
  rtc::LogCapture log(rtc::LS_WARNING);
  mixer_->addProxy("all", kMono16k, &listener_);
  FakeMixerParticipant* input = Primed("a", 3000);  // 11 frames of audio
  const size_t heard = listener_.count();
  mixer_->muteStream("a", true);
  Write(input, 1, 3000);
  mixer_->muteStream("nobody", true);
  EXPECT_TRUE(log.Contains("id=nobody,mute=1")) << log.Text();
  pacer_.Step(12);
  const auto blocks = listener_.blocks();
  ASSERT_EQ(heard + 12, blocks.size());
  // Queued before the mute: heard.
  EXPECT_EQ(3000 + 100 * 10, blocks[heard + 10].samples[kProbe]);
  EXPECT_EQ(std::vector<int16_t>(160, 0), blocks[heard + 11].samples);
  mixer_->muteStream("a", false);
  Write(input, 1, 42);
  pacer_.Step();
  EXPECT_EQ(42, Last().samples[kProbe]);
}

TEST_F(AudioMixerTest, TheBaseTimeStampCarriesOverToTheNextFramePlusTen) {
  mixer_->addProxy("all", kMono8k, &listener_);
  pacer_.Step();
  // Unset at the start: the clock's milliseconds.
  const int64_t first = Last().timestampNs;
  EXPECT_NEAR(static_cast<double>(clock_.TickMs()) * 1e6,
              static_cast<double>(first), 30e6);
  mixer_->setBaseTS(5000123456ull);
  pacer_.Step();
  EXPECT_EQ(5010000000, Last().timestampNs);
  pacer_.Step();
  EXPECT_EQ(5020000000, Last().timestampNs);
  // 0 leaves the base unset: the next cycle takes the clock again.
  mixer_->setBaseTS(0);
  // The cycle reads the clock once its wait is over.
  const int64_t now = clock_.TickMs() + pacer_.sleeps().back();
  pacer_.Step();
  EXPECT_EQ((now + 10) * 1000000, Last().timestampNs);
}

TEST_F(AudioMixerTest, WaitingForABaseStopsTheCyclesUntilItIsSet) {
  rtc::LogCapture log(rtc::LS_INFO);
  mixer_->addProxy("all", kMono16k, &listener_);
  FakeMixerParticipant* input = Primed("a", 100);
  mixer_->setWaitForBaseTS(true);
  EXPECT_TRUE(log.Contains("isWait=1")) << log.Text();
  pacer_.Step();  // the cycle's own wait ends; from now on 50 ms waits
  const size_t heard = listener_.count();
  pacer_.Step(3);
  EXPECT_EQ(heard, listener_.count());
  const std::vector<int> sleeps = pacer_.sleeps();
  EXPECT_EQ(50, sleeps.back());
  // Written meanwhile: they pile up, and the first cycle cuts them back.
  Write(input, 40, 0);
  mixer_->setBaseTS(7000000000ull);
  EXPECT_FALSE(mixer_->isWaitingForBaseTS());
  // The deadline lies far behind after the waits: it starts again, with
  // one more cycle at once.
  pacer_.Step();
  const auto blocks = listener_.blocks();
  ASSERT_EQ(heard + 2, blocks.size());
  EXPECT_EQ(7010000000, blocks[heard].timestampNs);
  EXPECT_EQ(7020000000, blocks[heard + 1].timestampNs);
  EXPECT_EQ(17u, input->queuedForTesting());
}

TEST_F(AudioMixerTest, OutStreamKeepsTheFirstInputAndItsCodec) {
  FakeMixerParticipant* input = mixer_->OutStream("a", kMono16k);
  EXPECT_EQ(input, mixer_->OutStream("a", kStereo16k));
  EXPECT_EQ(input, mixer_->getStream("a"));
  EXPECT_EQ(nullptr, mixer_->getStream("b"));
  EXPECT_EQ(1u, mixer_->streamCount());
  // Stereo frames reach the mix as mono (the first codec's): a stereo tap
  // hears both channels alike.
  mixer_->addProxy("all", kStereo16k, &listener_);
  pacer_.Step();
  for (int i = 0; i < 11; ++i) {
    webrtc::AudioFrame frame;
    frame.sample_rate_hz_ = 16000;
    frame.num_channels_ = 2;
    frame.samples_per_channel_ = 160;
    for (size_t s = 0; s < 160; ++s) {
      frame.data_[2 * s] = 1000;
      frame.data_[2 * s + 1] = 0;
    }
    input->Write(frame);
    // The producer's frame stays as it came.
    EXPECT_EQ(webrtc::AudioFrame::kVadUnknown, frame.vad_activity_);
    EXPECT_EQ(2, frame.num_channels_);
  }
  pacer_.Step();
  ASSERT_EQ(320u, Last().samples.size());
  EXPECT_EQ(500, Last().samples[2 * kProbe]);
  EXPECT_EQ(500, Last().samples[2 * kProbe + 1]);
  mixer_->removeStream("a");
  mixer_->removeStream("a");  // unknown now: nothing
  EXPECT_EQ(0u, mixer_->streamCount());
}

// The mix runs at the highest rate an input needs: a 16 kHz stereo input
// beside a 48 kHz one is resampled with both of its channels.
TEST_F(AudioMixerTest, AStereoInputAtAnotherRateKeepsBothChannels) {
  const vexo::nyx::AudioCodecInst stereo48k(0, "L16", 48000, 480, 2, 0);
  mixer_->addProxy("all", stereo48k, &listener_);
  FakeMixerParticipant* music = mixer_->OutStream("music", kStereo16k);
  FakeMixerParticipant* quiet = mixer_->OutStream("quiet", kMono16k);
  pacer_.Step();
  for (int i = 0; i < 13; ++i) {
    webrtc::AudioFrame frame;
    frame.sample_rate_hz_ = 16000;
    frame.num_channels_ = 2;
    frame.samples_per_channel_ = 160;
    for (size_t s = 0; s < 160; ++s) {
      frame.data_[2 * s] = 1000;
      frame.data_[2 * s + 1] = -1000;
    }
    music->Write(frame);
  }
  webrtc::AudioFrame silence;
  silence.sample_rate_hz_ = 48000;
  silence.num_channels_ = 1;
  silence.samples_per_channel_ = 480;
  for (int i = 0; i < 13; ++i)
    quiet->Write(silence);
  EXPECT_EQ(48000, quiet->NeededSampleRate(0));
  pacer_.Step(2);
  const RecordingAudioListener::Block block = Last();
  // 48 kHz stereo, passed on to the tap as it came.
  ASSERT_EQ(960u, block.samples.size());
  EXPECT_NEAR(1000, block.samples[2 * 400], 30);
  EXPECT_NEAR(-1000, block.samples[2 * 400 + 1], 30);
}

TEST_F(AudioMixerTest, ALateCycleCatchesUpOrResynchronises) {
  struct Case {
    int lateMs;
    size_t cycles;  // in the step, the late one included
    bool reset;
  } cases[] = {
      {0, 1, false},
      {30, 3, false},   // 30 ms behind: caught up at once
      {100, 2, true},   // over 50 ms behind: the deadline starts again
  };
  mixer_->addProxy("all", kMono8k, &listener_);
  pacer_.Step(2);  // the steady state: 10 ms waits
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lateMs);
    rtc::LogCapture log(rtc::LS_VERBOSE);
    const size_t before = listener_.count();
    pacer_.Step(1, c.lateMs);
    EXPECT_EQ(before + c.cycles, listener_.count());
    EXPECT_EQ(c.reset, log.Contains("reset m_nextMixerTime, diff=-89MS"))
        << log.Text();
    // Whatever happened, the stamps stay 10 ms apart.
    const auto blocks = listener_.blocks();
    EXPECT_EQ(10000000, blocks.back().timestampNs -
                            blocks[blocks.size() - 2].timestampNs);
    pacer_.Step();
    EXPECT_EQ(10, pacer_.sleeps().back());
  }
}

TEST_F(AudioMixerTest, UninitStopsTheThreadThenDropsTheInputs) {
  mixer_->OutStream("a", kMono16k);
  mixer_->OutStream("b", kMono16k);
  rtc::LogCapture log(rtc::LS_INFO);
  pacer_.FreeRun();
  mixer_->uninit();
  const std::string text = log.Text();
  const size_t count = text.find("participants:2");
  const size_t end = text.find(
      "Thread: VexaMicrophoneAndPlayoutAudioMixer Thread end");
  const size_t dropped = text.find("~FakeMixerParticipant");
  ASSERT_NE(std::string::npos, count) << text;
  ASSERT_NE(std::string::npos, end) << text;
  ASSERT_NE(std::string::npos, dropped) << text;
  EXPECT_LT(count, end);
  EXPECT_LT(end, dropped);
  EXPECT_EQ(0u, mixer_->streamCount());
  // Stopped for good: no new input, and a second uninit does no harm.
  EXPECT_EQ(nullptr, mixer_->OutStream("c", kMono16k));
  mixer_->uninit();
}

TEST(AudioMixerClockTest, PacingGoesOnAcrossTheClockWrap) {
  rtc::ScopedFakeClock clock(0xFFFFFFFFu - 25);
  SteppedMixerPacer pacer(&clock);
  RecordingAudioListener listener;
  auto mixer = AudioMixer::CreateForTesting(&pacer);
  pacer.WaitForSleep();
  mixer->addProxy("all", kMono8k, &listener);
  pacer.Step(6);
  // Past the wrap the waits stay 10 ms (not 49 days) and the stamps go on.
  EXPECT_EQ(10, pacer.sleeps().back());
  const auto blocks = listener.blocks();
  ASSERT_EQ(6u, blocks.size());
  for (size_t i = 1; i < blocks.size(); ++i)
    EXPECT_EQ(10000000, blocks[i].timestampNs - blocks[i - 1].timestampNs);
  pacer.FreeRun();
  mixer->uninit();
}

}  // namespace
}  // namespace rtcimp
