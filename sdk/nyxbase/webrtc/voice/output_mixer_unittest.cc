/*
 * Tests the playout mixer by handing it constant frames through NewMixedAudio, running the
 * combined-signal step and checking what GetMixedAudio returns. Constant input makes the expected
 * samples easy to compute, so gains, channel counts and replaced samples show directly in the
 * values. Small fakes stand in for the echo canceller, the frame sink and the external processor
 * and note what they were given. One test goes through the real conference mixer with a scripted
 * participant, and the recording tests write temporary files.
 */
#include "webrtc/voice/output_mixer.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_apm/audio_processor.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/statistics.h"
#include "webrtc/voice/testing/scripted_mixer_participant.h"

namespace webrtc {
namespace voe {
namespace {

// Records what the echo canceller is shown of the far end.
class RecordingProcessor : public nyx_apm::AudioProcessor {
 public:
  int ProcessCapture(int16_t*, int, int, int) override { return 0; }
  int AnalyzeRender(const int16_t* samples, int rate, int channels) override {
    ++calls;
    last_rate = rate;
    last_channels = channels;
    // One sample is enough to recognise the signal, because the test that reads it feeds a
    // constant mix.
    last_first_sample = samples[0];
    return 0;
  }
  int calls = 0;
  int last_rate = 0;
  int last_channels = 0;
  int16_t last_first_sample = 0;
};

// Counts frames and keeps the last rate, which tells whether the sink was given the mix itself or
// the device format.
class CountingSink : public AudioFrameOutStream {
 public:
  void Write(const AudioFrame& frame) override {
    ++writes;
    last_rate = frame.sample_rate_hz_;
  }
  int writes = 0;
  int last_rate = 0;
};

class CapturingProcessor : public ExternalMediaProcessor {
 public:
  void Process(int channel, int type, int16_t audio[], size_t length, int rate,
               bool stereo) override {
    ++calls;
    // The parameters hide the members of the same name, so the assignments need this->.
    this->channel = channel;
    this->type = type;
    this->length = length;
    this->rate = rate;
    this->stereo = stereo;
    audio[0] = 4321;  // works in place: the mix must carry it
  }
  int calls = 0, channel = 0, type = 0, rate = 0;
  size_t length = 0;
  bool stereo = false;
};

// The statistics object is declared before the mixer and is therefore destroyed after it, as the
// mixer keeps a pointer to it.
class OutputMixerTest : public ::testing::Test {
 protected:
  OutputMixerTest() : stats_(7), mixer_(7) { mixer_.SetEngineInformation(stats_); }

  // Hands the mixer a constant 10 ms mix, as the conference mixer would.
  void FeedMix(int rate, int channels, int16_t value) {
    AudioFrame frame;
    frame.sample_rate_hz_ = rate;
    frame.num_channels_ = channels;
    // Ten milliseconds are a hundredth of the rate: 16000 Hz gives 160 samples per channel, and
    // the loop below fills twice that for stereo.
    frame.samples_per_channel_ = static_cast<size_t>(rate / 100);
    for (size_t i = 0; i < frame.samples_per_channel_ * channels; ++i)
      frame.data_[i] = value;
    mixer_.NewMixedAudio(3, frame, nullptr, 0);
  }
  // The mix after the combined-signal operations, as the device would get it
  // at the mix's own format.
  void ProcessAndFetch(int rate, int channels, AudioFrame* out) {
    // A fatal assertion in a helper leaves only the helper, so the calling test still runs its own
    // checks afterwards.
    ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(false));
    ASSERT_EQ(0, mixer_.GetMixedAudio(rate, channels, out));
  }

  Statistics stats_;
  OutputMixer mixer_;
};

// The unit-gain case must stay mono, while each other case ends up stereo, with the input of 1000
// multiplied by its gains: 0.25 and 0.5 give 250 and 500.
TEST_F(OutputMixerTest, PanScalesChannelsAndMakesAMonoMixStereoOnlyWhenNeeded) {
  struct Case {
    float left, right;
    int in_channels;
    int want_channels;
    int16_t want_left, want_right;
  } cases[] = {
      {1.0f, 1.0f, 1, 1, 1000, 1000},
      {1.0f, 0.0f, 1, 2, 1000, 0},
      {0.5f, 1.0f, 1, 2, 500, 1000},
      {0.25f, 0.5f, 2, 2, 250, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << "/" << c.right << " ch " << c.in_channels);
    ASSERT_EQ(0, mixer_.SetOutputVolumePan(c.left, c.right));
    float l = 0, r = 0;
    mixer_.GetOutputVolumePan(l, r);
    EXPECT_EQ(c.left, l);
    EXPECT_EQ(c.right, r);
    FeedMix(16000, c.in_channels, 1000);
    ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(false));
    // Asking for the channel count the mix should now have keeps it as is.
    AudioFrame out;
    ASSERT_EQ(0, mixer_.GetMixedAudio(16000, c.want_channels, &out));
    ASSERT_EQ(160u, out.samples_per_channel_);
    // Downmixing a stereo result to mono would average; a wrong count shows
    // as a wrong value here.
    if (c.want_channels == 1) {
      // Index 80 is the middle of the 160 mono samples; in interleaved stereo the same instant is
      // at 160 for the left side and 161 for the right.
      EXPECT_EQ(c.want_left, out.data_[80]);
    } else {
      EXPECT_EQ(c.want_left, out.data_[160]);
      EXPECT_EQ(c.want_right, out.data_[161]);
    }
  }
}

TEST_F(OutputMixerTest, MonoMixAtUnitPanStaysMono) {
  // Fed to the far-end analysis at its own rate: with unit pan nothing is
  // upmixed, so a mono 16 kHz mix reaches the canceller unchanged.
  RecordingProcessor apm;
  mixer_.SetAudioProcessingModule(&apm, 16000);
  FeedMix(16000, 1, 1234);
  ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(true));
  EXPECT_EQ(1, apm.calls);
  EXPECT_EQ(1234, apm.last_first_sample);
}

TEST_F(OutputMixerTest, FarEndAnalysisOnlyWhenAskedAndAtTheProcessingRateInMono) {
  RecordingProcessor apm;
  // The analysis rate differs from both the mix's 48000 Hz and the default of 16000 Hz, so only a
  // real conversion to the configured rate passes.
  mixer_.SetAudioProcessingModule(&apm, 32000);
  FeedMix(48000, 2, 500);
  ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(false));
  EXPECT_EQ(0, apm.calls);
  // The same mix is processed again, now with the flag set, which shows that the flag alone
  // decides whether the far end is analysed.
  ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(true));
  EXPECT_EQ(1, apm.calls);
  EXPECT_EQ(32000, apm.last_rate);
  EXPECT_EQ(1, apm.last_channels);
}

TEST_F(OutputMixerTest, LocalToneReplacesTheMixLeftOnlyInStereo) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    // The tone expected: the generator's own output at the mix's rate.
    InbandDtmfGenerator reference(0);
    reference.Init();
    ASSERT_EQ(0, reference.SetSampleRate(16000));
    ASSERT_EQ(0, reference.StartTone(5, 100, 0));
    int16_t tone[InbandDtmfGenerator::kMaxFrameSamples];
    uint16_t tone_samples = 0;
    ASSERT_EQ(0, reference.NextToneFrame(tone, tone_samples));
    ASSERT_EQ(160, tone_samples);

    ASSERT_EQ(0, mixer_.PlayDtmfTone(5, 100, 0));
    FeedMix(16000, channels, 1000);
    AudioFrame out;
    ProcessAndFetch(16000, channels, &out);
    int differing = 0;
    for (size_t i = 0; i < 160; ++i) {
      EXPECT_EQ(tone[i], out.data_[i * channels]) << i;
      // The mix was a constant 1000, so counting samples that differ from it proves that the
      // reference tone is not by chance equal to the untouched mix.
      if (out.data_[i * channels] != 1000)
        ++differing;
      if (channels == 2) {
        EXPECT_EQ(0, out.data_[i * 2 + 1]) << i;
      }
    }
    EXPECT_GT(differing, 100);  // the mix is gone, not just summed
  }
}

TEST_F(OutputMixerTest, LocalToneFollowsTheMixRate) {
  ASSERT_EQ(0, mixer_.PlayDtmfTone(1, 100, 0));
  // The mix is silent, so a nonzero sample can only come from the tone.
  FeedMix(32000, 1, 0);
  AudioFrame out;
  ProcessAndFetch(32000, 1, &out);
  ASSERT_EQ(320u, out.samples_per_channel_);
  int nonzero_second_half = 0;
  // At 32000 Hz a frame has 320 samples, but a tone still made at 16000 Hz would fill only the
  // first 160, leaving this half zero.
  for (size_t i = 160; i < 320; ++i)
    nonzero_second_half += out.data_[i] != 0;
  EXPECT_GT(nonzero_second_half, 100);  // a full 10 ms of tone, not 5
}

TEST_F(OutputMixerTest, PlayDtmfToneRefusesWhatTheGeneratorRefuses) {
  struct Case {
    int event, length_ms, attenuation;
    // The cases sit on both sides of the limits: event 15 with attenuation 36 is accepted, while
    // event 16 and attenuation 37 are each refused.
    int want;
  } cases[] = {
      {16, 100, 10, -1}, {15, 100, 36, 0}, {0, 100, 0, 0}, {1, 100, 37, -1}, {255, 100, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Cleared for each case, so an error left by the previous one cannot pass for this one's, and
    // a success can be seen to record none.
    stats_.SetLastError(0);
    EXPECT_EQ(c.want, mixer_.PlayDtmfTone(static_cast<uint8_t>(c.event), c.length_ms,
                                          c.attenuation));
    EXPECT_EQ(c.want == 0 ? 0 : 8036, stats_.LastError());
  }
}

TEST_F(OutputMixerTest, GetMixedAudioConvertsToTheDeviceFormat) {
  struct Case {
    int rate, channels;
    size_t want_samples;
  } cases[] = {
      {48000, 2, 480}, {44100, 2, 441}, {8000, 1, 80}, {16000, 2, 160}, {32000, 1, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // Each case has its own mixer, so no resampler state carries over from the previous format.
    OutputMixer mixer(1);
    AudioFrame out;
    // A steady mix: after the first frames the resampler's output settles on
    // the same constant.
    for (int i = 0; i < 5; ++i) {
      AudioFrame in;
      in.sample_rate_hz_ = 16000;
      in.num_channels_ = 1;
      in.samples_per_channel_ = 160;
      for (size_t s = 0; s < 160; ++s)
        in.data_[s] = 2000;
      mixer.NewMixedAudio(1, in, nullptr, 0);
      ASSERT_EQ(0, mixer.DoOperationsOnCombinedSignal(false));
      ASSERT_EQ(0, mixer.GetMixedAudio(c.rate, c.channels, &out));
    }
    EXPECT_EQ(c.want_samples, out.samples_per_channel_);
    EXPECT_EQ(c.channels, out.num_channels_);
    EXPECT_EQ(c.rate, out.sample_rate_hz_);
    // Taken from the middle of the frame, away from its edges: at 48000 Hz stereo that is index
    // 480, the left sample of position 240.
    const int16_t mid = out.data_[(c.want_samples / 2) * c.channels];
    EXPECT_NEAR(2000, mid, 20);
    if (c.channels == 2) {
      // A mono mix sent to a stereo device must have the same value on both sides.
      EXPECT_EQ(mid, out.data_[(c.want_samples / 2) * 2 + 1]);
    }
  }
}

TEST_F(OutputMixerTest, ExternalProcessorWorksOnTheWholeMixInPlace) {
  CapturingProcessor processor;
  ASSERT_EQ(0, mixer_.RegisterExternalMediaProcessing(processor));
  FeedMix(32000, 2, 10);
  AudioFrame out;
  ProcessAndFetch(32000, 2, &out);
  EXPECT_EQ(1, processor.calls);
  EXPECT_EQ(-1, processor.channel);
  EXPECT_EQ(1, processor.type);
  EXPECT_EQ(320u, processor.length);
  EXPECT_EQ(32000, processor.rate);
  EXPECT_TRUE(processor.stereo);
  // The processor wrote this value into its buffer, so finding it in the output shows that it
  // worked on the mix and not on a copy.
  EXPECT_EQ(4321, out.data_[0]);

  ASSERT_EQ(0, mixer_.DeRegisterExternalMediaProcessing());
  FeedMix(32000, 2, 10);
  ProcessAndFetch(32000, 2, &out);
  // The count stays at one and the fed value of 10 comes through, so the processor is really
  // detached.
  EXPECT_EQ(1, processor.calls);
  EXPECT_EQ(10, out.data_[0]);
}

TEST_F(OutputMixerTest, OutputLevelMeasuresTheProcessedMix) {
  // Both start at a value that would fail the checks, so the getters have to write them.
  uint32_t level = 99, full = 99;
  mixer_.GetSpeechOutputLevel(level);
  EXPECT_EQ(0u, level);
  // The meter updates every 11 frames with the peak seen.
  for (int i = 0; i < 11; ++i) {
    // Full scale in each of the eleven frames, so the outcome does not depend on which of them the
    // meter draws its peak from.
    FeedMix(16000, 1, 32767);
    ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(false));
  }
  mixer_.GetSpeechOutputLevel(level);
  mixer_.GetSpeechOutputLevelFullRange(full);
  EXPECT_EQ(9u, level);
  EXPECT_EQ(32767u, full);
}

TEST_F(OutputMixerTest, OnlyOneFrameSinkIsKept) {
  CountingSink a, b;
  // Stopping fails while no sink is present at all, unlike stopping an unknown sink while another
  // is registered, which answers 0 below.
  EXPECT_EQ(-1, mixer_.StopRemoteAudioFrameCallback(&a));
  EXPECT_EQ(0, mixer_.StartRemoteAudioFrameCallback(&a));
  EXPECT_EQ(0, mixer_.StartRemoteAudioFrameCallback(&b));  // ignored
  FeedMix(16000, 1, 1);
  AudioFrame out;
  ProcessAndFetch(48000, 2, &out);
  EXPECT_EQ(1, a.writes);
  EXPECT_EQ(16000, a.last_rate);  // the mix itself, before the device format
  EXPECT_EQ(0, b.writes);

  EXPECT_EQ(0, mixer_.StopRemoteAudioFrameCallback(&b));  // not there: a stays
  // No new mix is fed here: GetMixedAudio passes on the stored frame once per call, which is
  // enough to count writes.
  ProcessAndFetch(48000, 2, &out);
  EXPECT_EQ(2, a.writes);
  EXPECT_EQ(0, mixer_.StopRemoteAudioFrameCallback(&a));
  ProcessAndFetch(48000, 2, &out);
  EXPECT_EQ(2, a.writes);
  EXPECT_EQ(-1, mixer_.StopRemoteAudioFrameCallback(&a));
  // With the list empty, another sink may take the place.
  EXPECT_EQ(0, mixer_.StartRemoteAudioFrameCallback(&b));
  ProcessAndFetch(48000, 2, &out);
  EXPECT_EQ(1, b.writes);
}

// A stream that accepts everything, needed only so that the call gets past the null check and
// reaches the codec check.
class NullStream : public OutStream {
 public:
  bool Write(const void*, size_t len) override {
    bytes += len;
    return true;
  }
  size_t bytes = 0;
};

std::string TempName(const char* tag) {
  // The process id keeps runs that share a temporary directory from writing to the same file.
  return std::string(::testing::TempDir()) + "output_mixer_" + tag + "_" +
         std::to_string(getpid()) + ".pcm";
}

TEST_F(OutputMixerTest, RecordingPlayoutChecksTheCodecChannels) {
  // Two channels are refused for a stream but accepted for a file further down; three are refused
  // even for a file.
  CodecInst stereo = {0, "PCMU", 8000, 160, 2, 64000};
  CodecInst three = {0, "PCMU", 8000, 160, 3, 64000};
  NullStream stream;

  stats_.SetLastError(0);
  EXPECT_EQ(-1, mixer_.StartRecordingPlayout(&stream, &stereo));
  EXPECT_EQ(VE_BAD_SAMPLE_RATE, stats_.LastError());
  stats_.SetLastError(0);
  EXPECT_EQ(-1, mixer_.StartRecordingPlayout(TempName("three").c_str(), &three));
  EXPECT_EQ(VE_BAD_SAMPLE_RATE, stats_.LastError());

  const std::string name = TempName("stereo");
  EXPECT_EQ(0, mixer_.StartRecordingPlayout(name.c_str(), &stereo));
  // Starting again while recording succeeds without opening a second recording, so a single stop
  // ends it and the next stop fails.
  EXPECT_EQ(0, mixer_.StartRecordingPlayout(name.c_str(), &stereo));  // already
  EXPECT_EQ(0, mixer_.StopRecordingPlayout());
  EXPECT_EQ(-1, mixer_.StopRecordingPlayout());
  unlink(name.c_str());
}

TEST_F(OutputMixerTest, RecordsTheMixAs16kHzPcmWithoutACodec) {
  const std::string name = TempName("pcm");
  ASSERT_EQ(0, mixer_.StartRecordingPlayout(name.c_str(), nullptr));
  AudioFrame out;
  for (int i = 0; i < 10; ++i) {
    FeedMix(16000, 1, 300);
    // The device format is 48000 Hz stereo on purpose: the file size below fits only if the
    // recorder received the 16 kHz mono mix instead.
    ProcessAndFetch(48000, 2, &out);
  }
  ASSERT_EQ(0, mixer_.StopRecordingPlayout());
  struct stat st;
  ASSERT_EQ(0, stat(name.c_str(), &st));
  // 16-bit samples at 16 kHz: 320 bytes per 10 ms.
  EXPECT_EQ(10 * 320, st.st_size);
  FILE* f = fopen(name.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  int16_t samples[1600];
  // Ten frames of 160 samples make 1600, which matches the 3200 bytes just checked.
  ASSERT_EQ(1600u, fread(samples, 2, 1600, f));
  fclose(f);
  // Sample 800 opens the sixth frame, so the value is checked at a frame boundary well inside the
  // recording.
  EXPECT_EQ(300, samples[800]);
  unlink(name.c_str());
}

TEST_F(OutputMixerTest, MixActiveChannelsPullsEveryMixableParticipant) {
  testing::ScriptedMixerParticipant participant(1);
  participant.SetNeededRate(16000);
  participant.SetConstant(700);
  ASSERT_EQ(0, mixer_.SetMixabilityStatus(participant, true));
  AudioFrame out;
  for (int i = 0; i < 3; ++i) {
    // The only test that fills the mix through the mixing round rather than FeedMix, so it also
    // covers the callback registered in the constructor.
    ASSERT_EQ(0, mixer_.MixActiveChannels());
    ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(false));
    ASSERT_EQ(0, mixer_.GetMixedAudio(16000, 1, &out));
  }
  EXPECT_EQ(3, participant.frames_pulled());
  EXPECT_EQ(700, out.data_[80]);

  ASSERT_EQ(0, mixer_.SetMixabilityStatus(participant, false));
  ASSERT_EQ(0, mixer_.MixActiveChannels());
  ASSERT_EQ(0, mixer_.DoOperationsOnCombinedSignal(false));
  ASSERT_EQ(0, mixer_.GetMixedAudio(16000, 1, &out));
  // Still three pulls after another round: a participant that is no longer mixable is not asked
  // for audio, although the round itself succeeds.
  EXPECT_EQ(3, participant.frames_pulled());
}

TEST(OutputMixerCreateTest, CreateAndDestroyNullTheReference) {
  OutputMixer* mixer = nullptr;
  ASSERT_EQ(0, OutputMixer::Create(mixer, 4));
  ASSERT_NE(nullptr, mixer);
  // Destroy takes the pointer by reference, so the caller's own variable is cleared and cannot be
  // left dangling.
  OutputMixer::Destroy(mixer);
  EXPECT_EQ(nullptr, mixer);
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
