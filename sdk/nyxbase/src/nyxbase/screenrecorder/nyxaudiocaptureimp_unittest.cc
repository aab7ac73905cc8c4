/*
 * Tests the capture against a fake device that logs the calls it gets, can be told to fail a step,
 * and delivers blocks on demand. Most tests start the capture, push constant signals through the
 * fake and look at what the listener recorded, or compare the fake's log with the expected steps.
 * Constant signals make the result of averaging, copying and resampling predictable. The last test
 * runs control calls and deliveries on two threads at once.
 */
#include "src/nyxbase/screenrecorder/nyxaudiocaptureimp.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/screenrecorder/testing/fake_capture_device.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakeCaptureDevice;
using Steps = std::vector<std::string>;

// Keeps each block it is given for later checks. The mutex is needed because blocks may arrive on
// another thread than the one that reads them.
class RecordingListener : public vexo::nyx::INYXAudioCapture::IListener {
 public:
  void onCapturedAudio(uint64_t timestamp,
                       int sampleRate,
                       int channels,
                       const int16_t* data,
                       uint32_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Block block;
    block.timestamp = timestamp;
    block.rate = sampleRate;
    block.channels = channels;
    // Kept only to compare addresses. The buffer behind it may be reused after the call, so values
    // are read from the copy in |samples|.
    block.data = data;
    // |length| is in bytes, and a sample takes two.
    block.samples.assign(data, data + length / 2);
    block.length = length;
    blocks_.push_back(block);
  }

  struct Block {
    uint64_t timestamp = 0;
    int rate = 0;
    int channels = 0;
    const int16_t* data = nullptr;
    std::vector<int16_t> samples;
    uint32_t length = 0;
  };
  // Returns a copy, so a test can go through it while more blocks arrive.
  std::vector<Block> Blocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Block> blocks_;
};

// 10 ms of a constant stereo or mono signal.
std::vector<int16_t> Block(uint32_t rate, int channels, int16_t left,
                           int16_t right) {
  // Samples over all channels: 441 for 44100 Hz mono, 960 for 48000 Hz stereo.
  std::vector<int16_t> samples(rate / 100 * channels);
  // Stereo is interleaved, with the right channel at the odd indices; mono uses |left| alone.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = (channels == 2 && i % 2) ? right : left;
  return samples;
}

// The capture on top of a fake device and a recording listener. Both are declared before the
// capture and so outlive it, which it needs as its destructor may still call the device.
class AudioCaptureTest : public ::testing::Test {
 protected:
  AudioCaptureTest()
      : capture_([this]() -> webrtc::AudioDeviceModule* {
          // Read at every start, so a test can take the device away after the fixture is built.
          return makeDevice_ ? &device_ : nullptr;
        }) {
    capture_.setListener(&listener_);
  }

  // Sends the same 10 ms block |times| times on the calling thread. The frame count passed on is
  // per channel, so it is rate / 100 for stereo too.
  void Deliver(uint32_t rate, int channels, int16_t left, int16_t right,
               int times = 1) {
    std::vector<int16_t> block = Block(rate, channels, left, right);
    for (int i = 0; i < times; ++i)
      ASSERT_TRUE(device_.Deliver(block.data(), rate / 100,
                                  static_cast<uint8_t>(channels), rate));
  }

  // The calls of a plain start, in order. The callback has to come before the recording steps; -2
  // is how the log shows the default device.
  static const Steps& StartSteps() {
    static const Steps steps = {"Init",
                                "SetRecordingDevice(-2)",
                                "SetPlayoutDevice(-2)",
                                "RegisterAudioCallback",
                                "InitRecording",
                                "StartRecording"};
    return steps;
  }

  bool makeDevice_ = true;
  FakeCaptureDevice device_;
  RecordingListener listener_;
  NYXAudioCaptureImp capture_;
};

TEST_F(AudioCaptureTest, StartsOnTheDefaultDevicesAndReturnsEarlyOnceStarted) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  EXPECT_TRUE(capture_.isStarted());
  EXPECT_EQ(StartSteps(), device_.Steps());
  // The device is initialised on the capture's own thread, not on the caller's.
  EXPECT_EQ("NYXAudioCaptureThread", device_.InitThread());
  // The capture holds one reference, which a stop must give back.
  EXPECT_EQ(1, device_.RefCount());

  // A different format on purpose: had the second start taken effect, the block below would be
  // delivered as 48 kHz stereo.
  EXPECT_EQ(0, capture_.start(48000, 2, 16));
  EXPECT_EQ(StartSteps(), device_.Steps()) << "a second start does nothing";
  Deliver(16000, 1, 7, 7);
  ASSERT_EQ(1u, listener_.Blocks().size());
  EXPECT_EQ(16000, listener_.Blocks()[0].rate) << "the first format holds";
}

TEST_F(AudioCaptureTest, SpeakerMixSetBeforeTheStartIsAppliedAtIt) {
  EXPECT_EQ(0, capture_.mixVoice(true, false));
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  Steps expected = StartSteps();
  // The stored mix reaches the device only after recording has started.
  expected.push_back("Mix(1,0)");
  EXPECT_EQ(expected, device_.Steps());
  EXPECT_TRUE(device_.mixSpeaker);
  EXPECT_FALSE(device_.mixMicrophone);
}

// Each case lets one step fail and lists the calls that must follow it. Init fails before the
// callback is registered, so nothing is undone; a failing mix comes after the recording began and
// has to stop it too.
TEST_F(AudioCaptureTest, FailedStartsAnswer1002UndoTheirStepsAndClearTheFormat) {
  struct Case {
    const char* failing;
    bool speaker;
    Steps tail;
    const char* log;
  } cases[] = {
      {"Init", false, {}, "audi_device initialize failed,audio_device_ = "},
      {"InitRecording", false, {"RegisterAudioCallback(null)", "Terminate"},
       "audi_device InitRecording failed,audio_device_ = "},
      {"StartRecording", false, {"RegisterAudioCallback(null)", "Terminate"},
       "audi_device StartRecording failed,audio_device_ = "},
      {"Mix", true,
       {"RegisterAudioCallback(null)", "StopRecording", "Terminate"},
       "audi_device MixSpeakerWithMicrophone failed,audio_device_ = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // A fresh device for each case, declared before the capture so that it outlives it.
    FakeCaptureDevice device;
    device.fail.insert(c.failing);
    NYXAudioCaptureImp capture([&device] { return &device; });
    capture.setListener(&listener_);
    // The mix step is reached only with the speaker on, so only the last case asks for it.
    capture.mixVoice(c.speaker, true);
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(1002, capture.start(16000, 1, 16));
    EXPECT_FALSE(capture.isStarted());
    EXPECT_TRUE(log.Contains(std::string("rtcimp::NYXAudioCaptureImp::") +
                             "start: " + c.log))
        << log.Text();
    // Compares the end of the log only, because the steps before the failure differ from case to
    // case.
    Steps steps = device.Steps();
    ASSERT_GE(steps.size(), c.tail.size());
    EXPECT_EQ(c.tail, Steps(steps.end() - c.tail.size(), steps.end()));
    // A block that still arrives finds no format and is dropped.
    std::vector<int16_t> block = Block(16000, 1, 5, 5);
    // Passed straight to the capture, since the device has no callback registered at this point.
    uint32_t level = 0;
    capture.OnRecordedData(block.data(), 160, 2, 1, 16000, 0, 0, 0, false,
                           level);
    EXPECT_TRUE(listener_.Blocks().empty());
    // The answer 0 shows there was a device to release; without one it would be 1002.
    EXPECT_EQ(0, capture.stop()) << "the failed start kept its device";
    EXPECT_EQ(0, device.RefCount());
  }
}

TEST_F(AudioCaptureTest, WithoutADeviceStartAndStopAnswer1002) {
  makeDevice_ = false;
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(1002, capture_.start(16000, 1, 16));
  EXPECT_TRUE(log.Contains("audi_device create failed,audio_device_ = "));
  EXPECT_TRUE(log.Contains(" this=")) << log.Text();
  // The failed start left a thread but no device, so stop has nothing to shut down and says so.
  EXPECT_EQ(1002, capture_.stop());
}

TEST_F(AudioCaptureTest, StopReleasesTheDeviceAndASecondStopAnswers1002) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  ASSERT_EQ(0, capture_.muteMicrophone(true));
  EXPECT_EQ(0, capture_.stop());
  EXPECT_FALSE(capture_.isStarted());
  EXPECT_EQ(0, device_.RefCount());
  Steps steps = device_.Steps();
  // The recording ends before the callback is taken away. The steps before these belong to the
  // start.
  EXPECT_EQ((Steps{"StopRecording", "Terminate", "RegisterAudioCallback(null)"}),
            Steps(steps.end() - 3, steps.end()));
  EXPECT_EQ(0, device_.systemMuteCalls)
      << "the system's microphone mute is never touched";
  EXPECT_EQ(1002, capture_.stop());
}

TEST_F(AudioCaptureTest, MixVoiceWhileStartedAnswers1001WhenTheSpeakerSettingStays) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  // The speaker is off already, so nothing changes for it and the answer is 1001; the microphone
  // wish is passed on all the same.
  EXPECT_EQ(1001, capture_.mixVoice(false, true));
  EXPECT_TRUE(device_.mixMicrophone) << "the microphone stays in the signal";
  EXPECT_EQ(0, capture_.mixVoice(true, false));
  EXPECT_TRUE(device_.mixSpeaker);
  EXPECT_FALSE(device_.mixMicrophone);
  // Only the microphone changes here, which again counts as no change.
  EXPECT_EQ(1001, capture_.mixVoice(true, true));
  EXPECT_TRUE(device_.mixMicrophone) << "stored though the answer is 1001";
  EXPECT_EQ(0, capture_.mixVoice(false, true));
  EXPECT_FALSE(device_.mixSpeaker);
}

// The rows cover both conversions together, each channel conversion alone, and a rate that is no
// multiple of the target. In the first, 480 stereo frames average to 2000 and shrink to 160
// samples, or 320 bytes. In the second, -4001 halved rounds down to -2001. Mono to stereo doubles
// the bytes to 640.
TEST_F(AudioCaptureTest, ConvertsBlocksToTheRequestedFormat) {
  struct Case {
    uint32_t inRate;
    int inChannels;
    uint32_t outRate;
    uint8_t outChannels;
    uint32_t bytes;
    int16_t left, right, expected;
  } cases[] = {
      {48000, 2, 16000, 1, 320, 1000, 3000, 2000},
      {16000, 2, 16000, 1, 320, -1000, -3001, -2001},
      {16000, 1, 16000, 2, 640, 1234, 1234, 1234},
      {44100, 1, 16000, 1, 320, 500, 500, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inRate) + "/" + std::to_string(c.inChannels));
    FakeCaptureDevice device;
    RecordingListener listener;
    NYXAudioCaptureImp capture([&device] { return &device; });
    capture.setListener(&listener);
    ASSERT_EQ(0, capture.start(c.outRate, c.outChannels, 16));
    std::vector<int16_t> block = Block(c.inRate, c.inChannels, c.left, c.right);
    // Ten blocks give the resampler time to get past its start, where the output has not reached
    // the constant yet.
    for (int i = 0; i < 10; ++i)
      device.Deliver(block.data(), c.inRate / 100,
                     static_cast<uint8_t>(c.inChannels), c.inRate);
    std::vector<RecordingListener::Block> blocks = listener.Blocks();
    ASSERT_EQ(10u, blocks.size());
    for (const RecordingListener::Block& b : blocks) {
      EXPECT_EQ(c.bytes, b.length);
      EXPECT_EQ(static_cast<int>(c.outRate), b.rate);
      EXPECT_EQ(c.outChannels, b.channels);
      EXPECT_EQ(0u, b.timestamp);
    }
    // The resampler has settled on the constant by the last block.
    const std::vector<int16_t>& last = blocks.back().samples;
    // Resampling may be off by a little, hence the tolerance of 2. The middle and the end are
    // checked, so the whole tail must have settled.
    EXPECT_NEAR(c.expected, last[last.size() / 2], 2);
    EXPECT_NEAR(c.expected, last.back(), 2);
  }
}

TEST_F(AudioCaptureTest, ABlockAlreadyInTheFormatIsDeliveredAsItIs) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  std::vector<int16_t> block = Block(16000, 1, 42, 42);
  device_.Deliver(block.data(), 160, 1, 16000);
  ASSERT_EQ(1u, listener_.Blocks().size());
  // The same address proves that no copy was made when neither channels nor rate need converting.
  EXPECT_EQ(block.data(), listener_.Blocks()[0].data);
  EXPECT_EQ(320u, listener_.Blocks()[0].length);
}

TEST_F(AudioCaptureTest, PauseDropsBlocksWhileTheDeviceRecords) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  EXPECT_EQ(0, capture_.pause(true));
  Deliver(16000, 1, 1, 1, 3);
  EXPECT_TRUE(listener_.Blocks().empty());
  EXPECT_EQ(0, capture_.pause(false));
  Deliver(16000, 1, 1, 1, 2);
  // Only the two blocks after the pause count: the three before were dropped, not kept for later.
  EXPECT_EQ(2u, listener_.Blocks().size());
}

TEST_F(AudioCaptureTest, MuteSilencesOurBlocksOnlyAndStopEndsIt) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  ASSERT_EQ(0, capture_.muteMicrophone(true));
  std::vector<int16_t> block = Block(16000, 1, 900, 900);
  device_.Deliver(block.data(), 160, 1, 16000);
  // A muted block is still delivered at full length, so the listener's timing does not suffer;
  // only its samples are 0.
  ASSERT_EQ(1u, listener_.Blocks().size());
  const std::vector<int16_t> muted = listener_.Blocks()[0].samples;
  EXPECT_EQ(160u, muted.size());
  for (int16_t s : muted)
    ASSERT_EQ(0, s);
  EXPECT_EQ(900, block[0]) << "the device's own buffer is left alone";
  EXPECT_EQ(0, device_.systemMuteCalls);

  ASSERT_EQ(0, capture_.muteMicrophone(false));
  device_.Deliver(block.data(), 160, 1, 16000);
  EXPECT_EQ(900, listener_.Blocks()[1].samples[0]);

  // After a stop a new start delivers the microphone again.
  ASSERT_EQ(0, capture_.muteMicrophone(true));
  ASSERT_EQ(0, capture_.stop());
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  device_.Deliver(block.data(), 160, 1, 16000);
  EXPECT_EQ(900, listener_.Blocks()[2].samples[0]);
}

// Stereo at 48 kHz goes through both conversions, so the mute works on the capture's own buffer
// instead of the device's. Unmuted, the blocks would settle near 800.
TEST_F(AudioCaptureTest, MuteSilencesConvertedBlocksToo) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  ASSERT_EQ(0, capture_.muteMicrophone(true));
  Deliver(48000, 2, 700, 900, 5);
  ASSERT_EQ(5u, listener_.Blocks().size());
  const std::vector<int16_t> last = listener_.Blocks().back().samples;
  ASSERT_EQ(160u, last.size());
  for (int16_t s : last)
    ASSERT_EQ(0, s);
}

// With the speakers on, the mute is left to the device's mix, and blocks pass through unchanged.
// The delivered 300 stands for the speakers' sound, which must not be silenced.
TEST_F(AudioCaptureTest, MuteWithTheSpeakersMixedLeavesTheMicrophoneOutOfTheMix) {
  ASSERT_EQ(0, capture_.mixVoice(true, true));
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  EXPECT_TRUE(device_.mixMicrophone);
  ASSERT_EQ(0, capture_.muteMicrophone(true));
  EXPECT_TRUE(device_.mixSpeaker);
  EXPECT_FALSE(device_.mixMicrophone);
  Deliver(16000, 1, 300, 300);
  EXPECT_EQ(300, listener_.Blocks()[0].samples[0]) << "the speakers still sound";
  ASSERT_EQ(0, capture_.muteMicrophone(false));
  EXPECT_TRUE(device_.mixMicrophone);
  EXPECT_EQ(0, device_.systemMuteCalls);
}

// muteMicrophone only stores the flag when nothing is started, and the start leaves it alone, so
// the first block is silent already.
TEST_F(AudioCaptureTest, MuteBeforeTheStartHoldsAtTheStart) {
  ASSERT_EQ(0, capture_.muteMicrophone(true));
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  Deliver(16000, 1, 300, 300);
  EXPECT_EQ(0, listener_.Blocks()[0].samples[0]);
}

TEST_F(AudioCaptureTest, BlocksOfAnotherSampleSizeOrChannelCountAreDropped) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  // Large enough for the biggest block claimed below, 160 frames of six channels.
  std::vector<int16_t> block(160 * 6, 1);
  uint32_t level = 0;
  // Two bytes per sample over two channels would mean 8-bit sound, where 16-bit stereo needs four.
  capture_.OnRecordedData(block.data(), 160, 2, 2, 16000, 0, 0, 0, false,
                          level);
  // Twelve bytes fit six 16-bit channels, so it is the channel count that rules this block out.
  capture_.OnRecordedData(block.data(), 160, 12, 6, 16000, 0, 0, 0, false,
                          level);
  capture_.OnRecordedData(nullptr, 160, 2, 1, 16000, 0, 0, 0, false, level);
  EXPECT_TRUE(listener_.Blocks().empty());
}

// Control from the caller's thread while the device's capture thread
// delivers: runs under ThreadSanitizer.
TEST_F(AudioCaptureTest, ControlWhileBlocksArriveOnTheDeviceThread) {
  ASSERT_EQ(0, capture_.start(16000, 1, 16));
  std::atomic<bool> done{false};
  std::thread deviceThread([&] {
    // 48 kHz stereo against a 16 kHz mono format, so that both conversions and their buffers are
    // in use while the settings change.
    std::vector<int16_t> block = Block(48000, 2, 10, 20);
    while (!done)
      device_.Deliver(block.data(), 480, 2, 48000);
  });
  // The different divisors make pause, mute and a missing listener overlap in changing
  // combinations. The answers are ignored, as mixVoice may well say 1001.
  for (int i = 0; i < 50; ++i) {
    capture_.pause(i % 2 == 0);
    capture_.muteMicrophone(i % 3 == 0);
    capture_.mixVoice(i % 2 == 0, true);
    capture_.setListener(i % 5 == 0 ? nullptr : &listener_);
  }
  // The delivering thread is joined before the stop, so no block is under way when the device is
  // released.
  done = true;
  deviceThread.join();
  EXPECT_EQ(0, capture_.stop());
}

}  // namespace
}  // namespace rtcimp
