#include "src/livecast/medialivecast.h"

#include <math.h>

#include <atomic>
#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/livecast/testing/fake_rtmp_pusher.h"
#include "src/livecast/testing/livecast_media.h"
#include "src/livecast/testing/recording_livecast_owner.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/videorender/videoframeimp.h"

namespace rtcimp {
namespace {

using testing::FakeRtmpPusher;
using testing::RecordingLivecastOwner;

const char kUrl[] = "rtmp://127.0.0.1/live/cast";
// The mixer's buffered chunks: 1024 mono samples.
constexpr unsigned kChunk = 2048;
// 20 encoder blocks of 882 bytes.
constexpr unsigned kRing = 17640;

vexo::nyx::CameraCapability Format() {
  vexo::nyx::CameraCapability format;
  format.width = 320;
  format.height = 240;
  format.maxFPS = 15;
  return format;
}

std::vector<char> Tone(unsigned bytes, int amplitude) {
  std::vector<char> pcm(bytes);
  int16_t* samples = reinterpret_cast<int16_t*>(pcm.data());
  for (unsigned i = 0; i < bytes / 2; ++i)
    samples[i] = static_cast<int16_t>(
        amplitude * sin(2 * M_PI * 1000.0 * i / 44100.0));
  return pcm;
}

class MediaLivecastTest : public ::testing::Test {
 protected:
  MediaLivecastTest() : media_(&owner_) {
    media_.setManualStepsForTesting(true);
    media_.setPusherFactoryForTesting([this](IRtmpPusher::Listener*) {
      pusher_ = new FakeRtmpPusher;
      for (int rv : connect_results_)
        pusher_->QueueConnectResult(rv);
      return pusher_;
    });
  }
  ~MediaLivecastTest() override { media_.uninit(); }

  void Step(uint32_t id) {
    rtcbase::RtMessage msg;
    msg.message_id = id;
    media_.OnMessage(&msg);
  }

  rtcbase::testing::SdkFakeClock clock_{100000};
  RecordingLivecastOwner owner_;
  MediaLivecast media_;
  FakeRtmpPusher* pusher_ = nullptr;
  std::vector<int> connect_results_;
};

TEST_F(MediaLivecastTest, StartRefusesAnEmptyAddressAndAnUnreachableServer) {
  EXPECT_EQ(1008, media_.init("", Format(), false));
  EXPECT_EQ(MediaLivecast::kStopped, media_.status());
  connect_results_ = {1001};
  EXPECT_EQ(1015, media_.init(kUrl, Format(), false));
  EXPECT_EQ(MediaLivecast::kStopped, media_.status());
  connect_results_.clear();
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  EXPECT_EQ(MediaLivecast::kPushing, media_.status());
  EXPECT_EQ((std::vector<std::string>{kUrl}), pusher_->urls());
  EXPECT_NE(nullptr, pusher_->listener());
  // Started already: nothing changes.
  FakeRtmpPusher* first = pusher_;
  EXPECT_EQ(0, media_.init("rtmp://other/app/s", Format(), false));
  EXPECT_EQ(first, pusher_);
  EXPECT_EQ(1u, pusher_->urls().size());

  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  media_.uninit();
  EXPECT_EQ(MediaLivecast::kStopped, media_.status());
  media_.uninit();
  EXPECT_EQ(1u, log.Count("livecast has stopPublish."));
}

TEST_F(MediaLivecastTest, AFullRingDropsWholeChunksAndWarnsEveryFiftyFirst) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  const std::vector<char> pcm = Tone(kChunk, 8000);
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  // Eight chunks fit; each later one is dropped whole.
  for (int i = 0; i < 8 + 102; ++i)
    media_.onAudioData(0, pcm.data(), kChunk);
  EXPECT_EQ(102u, media_.droppedAudioForTesting());
  EXPECT_EQ(2u, log.Count("buffer full, drop audio sample: "));
  EXPECT_TRUE(log.Contains("buffer full, drop audio sample: 102"));
  // A chunk that fits the space left still goes in.
  media_.onAudioData(0, pcm.data(), kRing - 8 * kChunk);
  EXPECT_EQ(102u, media_.droppedAudioForTesting());

  // One audio step drains every whole block.
  Step(MediaLivecast::kAudioStep);
  media_.onAudioData(0, pcm.data(), kChunk);
  EXPECT_EQ(102u, media_.droppedAudioForTesting());
  EXPECT_FALSE(pusher_->sentOf(8).empty());
}

TEST_F(MediaLivecastTest, MutedSoundIsEncodedAsSilence) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  const std::vector<char> loud = Tone(kChunk, 12000);
  auto largestFrame = [this](size_t from) {
    size_t largest = 0;
    const auto frames = pusher_->sentOf(8);
    for (size_t i = from; i < frames.size(); ++i)
      largest = std::max(largest, frames[i].data.size());
    return largest;
  };
  for (int i = 0; i < 8; ++i)
    media_.onAudioData(0, loud.data(), kChunk);
  Step(MediaLivecast::kAudioStep);
  const size_t loudFrames = pusher_->sentOf(8).size();
  ASSERT_GT(loudFrames, 2u);
  EXPECT_GT(largestFrame(2), 60u);

  EXPECT_TRUE(media_.setMuteAudio(true));
  EXPECT_TRUE(media_.isMuteAudio());
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 8; ++i)
      media_.onAudioData(0, loud.data(), kChunk);
    Step(MediaLivecast::kAudioStep);
  }
  // The encoder's delay still carries some of the tone; then silence.
  ASSERT_GT(pusher_->sentOf(8).size(), loudFrames + 6);
  EXPECT_LT(largestFrame(loudFrames + 4), 30u);
  // The flag survives a stop and start.
  media_.uninit();
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  EXPECT_TRUE(media_.isMuteAudio());
}

TEST_F(MediaLivecastTest, OnlyTheLatestFrameIsEncodedAndOnlyOnce) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  VideoFrameImp first(320, 240, 0, 1000);
  VideoFrameImp second(320, 240, 0, 2000);
  media_.RenderFrame(&first);
  media_.RenderFrame(&second);
  Step(MediaLivecast::kVideoStep);
  Step(MediaLivecast::kVideoStep);
  EXPECT_EQ(1u, pusher_->sentOf(9).size());
  EXPECT_EQ(1u, pusher_->sentOf(23).size());
  EXPECT_TRUE(pusher_->sentOf(9)[0].key);
  media_.RenderFrame(&second);
  Step(MediaLivecast::kVideoStep);
  EXPECT_EQ(2u, pusher_->sentOf(9).size());
}

TEST_F(MediaLivecastTest, StampJumpsAreLoggedAndAccepted) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  VideoFrameImp a(320, 240, 0, 5000000000LL);
  VideoFrameImp b(320, 240, 0, 4000000000LL);
  media_.RenderFrame(&a);  // from 0: more than one second
  media_.RenderFrame(&a);
  media_.RenderFrame(&b);
  EXPECT_EQ(1u, log.Count("mixer onVideoData 1s pts=5000000000"));
  EXPECT_EQ(1u, log.Count("mixer onVideoData =p pts=5000000000"));
  EXPECT_EQ(1u, log.Count("mixer onVideoData <p pts=4000000000"));
  Step(MediaLivecast::kVideoStep);
  EXPECT_EQ(1u, pusher_->sentOf(9).size());
}

TEST_F(MediaLivecastTest, ResizingTheMixRestartsTheEncoderAtTheNewSize) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  media_.SetSize(640, 480);
  VideoFrameImp big(640, 480, 0, 0);
  media_.RenderFrame(&big);
  Step(MediaLivecast::kVideoStep);
  ASSERT_EQ(1u, pusher_->sentOf(23).size());
  ASSERT_EQ(1u, pusher_->sentOf(9).size());
  EXPECT_TRUE(pusher_->sentOf(9)[0].key);
}

// Audio time is a sample clock from the first AAC frame; a video frame
// pulls it forward to the wall clock when it falls more than 196,608 us
// behind. The frames come at the pace of the clock, 23 ms each.
TEST_F(MediaLivecastTest, AudioTimeFollowsTheVideoBeyondTheResyncBound) {
  struct Case {
    int frames;          // AAC frames after the first, before the video
    uint64_t videoAtUs;  // after the first AAC frame
    bool resync;
  } cases[] = {
      {189, 23219ull * 189 + 196609, true},
      {568, 23219ull * 568 + 196608, false},
  };
  const uint8_t aac[8] = {0xFF, 0xF1, 0x50, 0x40, 0x01, 0x1F, 0xFC, 0x21};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    ASSERT_EQ(0, media_.init(kUrl, Format(), false));
    clock_.AdvanceMs(7);
    media_.onEncodedAudio(aac, 8);
    for (int i = 0; i < c.frames; ++i) {
      clock_.AdvanceMs(23);
      media_.onEncodedAudio(aac, 8);
    }
    const std::vector<FakeRtmpPusher::Sent> audio = pusher_->sentOf(8);
    ASSERT_EQ(static_cast<size_t>(c.frames) + 1, audio.size());
    EXPECT_EQ(7u, audio[0].pts);
    EXPECT_EQ((7000 + 23219ull) / 1000, audio[1].pts);
    clock_.AdvanceMs(static_cast<uint32_t>(c.videoAtUs / 1000) - 23 * c.frames);
    media_.onEncodedVideo(nullptr, 0, false);
    media_.onEncodedAudio(aac, 8);
    const uint64_t expected =
        c.resync ? (7000 + c.videoAtUs + 23219) / 1000
                 : (7000 + 23219ull * (c.frames + 1)) / 1000;
    EXPECT_EQ(expected, pusher_->sentOf(8).back().pts);
    media_.uninit();
  }
}

// Sound that comes in faster than real time would put audio time ahead of
// the clock; a frame that would stamp more than 196,608 us ahead is dropped,
// and no video frame pulls audio time back.
TEST_F(MediaLivecastTest, AudioAheadOfTheClockIsDroppedNeverStampedBack) {
  const uint8_t aac[8] = {0xFF, 0xF1, 0x50, 0x40, 0x01, 0x1F, 0xFC, 0x21};
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  clock_.AdvanceMs(7);
  // 40 frames at one instant: the first and eight more fit the bound
  // (7000 + 8 x 23219 <= 7000 + 196608).
  for (int i = 0; i < 40; ++i)
    media_.onEncodedAudio(aac, 8);
  std::vector<FakeRtmpPusher::Sent> audio = pusher_->sentOf(8);
  ASSERT_EQ(9u, audio.size());
  EXPECT_EQ((7000 + 8 * 23219ull) / 1000, audio.back().pts);
  // A video frame now sees audio 185,752 us ahead and leaves it there.
  media_.onEncodedVideo(nullptr, 0, false);
  media_.onEncodedAudio(aac, 8);
  EXPECT_EQ(9u, pusher_->sentOf(8).size());
  // 100 ms later four more fit, on the same sample clock.
  clock_.AdvanceMs(100);
  media_.onEncodedVideo(nullptr, 0, false);
  for (int i = 0; i < 10; ++i)
    media_.onEncodedAudio(aac, 8);
  audio = pusher_->sentOf(8);
  ASSERT_EQ(13u, audio.size());
  EXPECT_EQ((7000 + 12 * 23219ull) / 1000, audio.back().pts);
  for (size_t i = 1; i < audio.size(); ++i)
    EXPECT_LT(audio[i - 1].pts, audio[i].pts) << i;
  // 38 dropped: logged at the first, then every 51st.
  EXPECT_EQ(1u, log.Count("audio ahead of the clock, drop frame: "));
  EXPECT_TRUE(log.Contains("audio ahead of the clock, drop frame: 1,"));
  EXPECT_EQ(0u, log.Count("reset audio pts."));
}

// The whole path with the real encoder: the mixer stalls for a second while
// pictures go on, then hands over the missing second of sound at once. What
// reaches the pusher keeps each kind's time stamps in order, and audio time
// stays within the resync bound of the clock (behind it by at most one more
// picture interval, as only pictures move it forward).
TEST_F(MediaLivecastTest, SoundCaughtUpAfterAStallKeepsTimeInOrder) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  const std::vector<char> pcm = Tone(kChunk, 8000);
  constexpr int kChunkSamples = kChunk / 2;
  constexpr int kVideoEveryMs = 66;
  struct Phase {
    int untilMs;
    bool sound;     // the mixer delivers sound
    int burstMs;    // milliseconds between catch-up batches, 0: real time
  } phases[] = {
      {1000, true, 0},   // real time
      {2000, false, 0},  // the mixer stalls
      {2100, true, 5},   // it catches up, eight chunks a batch
      {3500, true, 0},   // real time again
  };
  int64_t nowMs = 0;
  int64_t samples = 0;  // delivered so far
  int64_t lastVideoAt = -kVideoEveryMs;
  int frameNo = 0;
  size_t checked = 0;
  uint64_t last[32] = {};
  bool seen[32] = {};
  int burstClock = 0;
  auto check = [&] {
    const std::vector<FakeRtmpPusher::Sent> sent = pusher_->sent();
    for (; checked < sent.size(); ++checked) {
      const FakeRtmpPusher::Sent& p = sent[checked];
      SCOPED_TRACE(::testing::Message() << "kind " << p.kind << " at " << nowMs
                                      << " ms, pts " << p.pts);
      if (seen[p.kind]) {
        EXPECT_LE(last[p.kind], p.pts);
      }
      seen[p.kind] = true;
      last[p.kind] = p.pts;
      if (p.kind == 8) {
        const int64_t offset = static_cast<int64_t>(p.pts) - nowMs;
        EXPECT_LE(offset, 197);
        EXPECT_GE(offset, -(197 + kVideoEveryMs + 1));
      }
    }
  };
  for (const Phase& phase : phases) {
    while (nowMs < phase.untilMs) {
      if (phase.sound) {
        const int64_t owed = nowMs * 44100 / 1000;
        int batch = 0;
        const bool batchDue = phase.burstMs == 0 || burstClock == 0;
        while (batchDue && samples + kChunkSamples <= owed && batch < 8) {
          media_.onAudioData(0, pcm.data(), kChunk);
          samples += kChunkSamples;
          ++batch;
        }
        if (batch > 0) {
          Step(MediaLivecast::kAudioStep);
          check();
        }
        if (phase.burstMs > 0)
          burstClock = (burstClock + 1) % phase.burstMs;
      }
      if (nowMs - lastVideoAt >= kVideoEveryMs) {
        VideoFrameImp frame(320, 240, 0, nowMs * 1000000);
        testing::PaintCastPattern(&frame, frameNo++);
        media_.RenderFrame(&frame);
        Step(MediaLivecast::kVideoStep);
        lastVideoAt = nowMs;
        check();
      }
      clock_.AdvanceMs(1);
      ++nowMs;
    }
  }
  // The caught-up sound and the real time after it did get through.
  ASSERT_TRUE(seen[8]);
  EXPECT_GE(last[8], 3500u - 197 - kVideoEveryMs - 1);
  EXPECT_GT(pusher_->sentOf(9).size(), 40u);
}

TEST_F(MediaLivecastTest, StatisticsEveryWindowOfMoreThan3072Ms) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  const std::vector<uint8_t> frame(1000, 0);
  for (int i = 0; i < 45; ++i) {
    media_.onEncodedVideo(frame.data(), 1000, false);
    clock_.AdvanceMs(68);  // 45 x 68 = 3060
  }
  const uint8_t sps[4] = {0x67, 1, 2, 3};
  const uint8_t pps[2] = {0x68, 1};
  clock_.AdvanceMs(12);  // 3072: not yet
  media_.onEncodedSpsPps(sps, 4, pps, 2);
  EXPECT_TRUE(owner_.stats().empty());
  clock_.AdvanceMs(1);
  media_.onEncodedAudio(frame.data(), 994);
  // 46 frames and 45000 + 6 + 994 bytes.
  ASSERT_EQ(1u, owner_.stats().size());
  EXPECT_EQ(std::make_pair(15, 119), owner_.stats()[0]);
  clock_.AdvanceMs(3073);
  media_.onEncodedVideo(frame.data(), 384, false);
  ASSERT_EQ(2u, owner_.stats().size());
  EXPECT_EQ(std::make_pair(0, 1), owner_.stats()[1]);
}

TEST_F(MediaLivecastTest, ALostConnectionIsMadeAgainOnce) {
  ASSERT_EQ(0, media_.init(kUrl, Format(), false));
  media_.onDisconnect(1001);
  EXPECT_EQ(MediaLivecast::kPushing, media_.status());
  EXPECT_EQ(2u, pusher_->urls().size());
  EXPECT_EQ(kUrl, pusher_->urls()[1]);
  EXPECT_TRUE(owner_.failures().empty());

  // The second reconnect fails: output is discarded from now on, and the
  // owner hears of it once.
  pusher_->QueueConnectResult(1001);
  media_.onDisconnect(1001);
  EXPECT_EQ(MediaLivecast::kStarting, media_.status());
  EXPECT_EQ((std::vector<int>{1001}), owner_.failures());
  media_.onDisconnect(1001);
  EXPECT_EQ(3u, pusher_->urls().size());
  EXPECT_EQ(1u, owner_.failures().size());
  const uint8_t aac[8] = {0xFF, 0xF1, 0x50, 0x40, 0x01, 0x1F, 0xFC, 0x21};
  media_.onEncodedAudio(aac, 8);
  EXPECT_TRUE(pusher_->sent().empty());

  media_.uninit();
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  media_.onDisconnect(1001);
  EXPECT_TRUE(log.Contains("live cast status is uninit"));
}

// The real threads: intake threads feed the pipeline while its thread
// encodes and the push thread pops, fails now and then and reconnects.
// The sound comes at the pace of the pipeline's clock, which the audio
// intake moves on by one chunk's 23 ms.
TEST(MediaLivecastThreadsTest, IntakeWhileThePushThreadPopsAndReconnects) {
  rtcbase::testing::SdkFakeClock clock;
  RecordingLivecastOwner owner;
  MediaLivecast media(&owner);
  std::atomic<int> wireCalls{0};
  std::atomic<int> connects{0};
  media.setPusherFactoryForTesting([&](IRtmpPusher::Listener* listener) {
    RtmpPusher* pusher = new RtmpPusher(listener);
    pusher->setConnectionForTesting(
        [&](const std::string&) {
          ++connects;
          return true;
        },
        [&](int, int, uint32_t, const std::vector<uint8_t>&) {
          // Every 40th message fails, which makes the pipeline reconnect.
          return ++wireCalls % 40 != 0;
        });
    return pusher;
  });
  ASSERT_EQ(0, media.init(kUrl, Format(), false));
  const std::vector<char> pcm = Tone(kChunk, 8000);
  rtcbase::RtThread audio(nullptr);
  rtcbase::RtThread video(nullptr);
  struct Feeder : rtcbase::RtRunnable {
    std::function<void()> body;
    void Run(rtcbase::RtThread*) override { body(); }
  } audioFeeder, videoFeeder;
  audioFeeder.body = [&] {
    for (int i = 0; i < 400; ++i) {
      clock.AdvanceMs(23);
      media.onAudioData(0, pcm.data(), kChunk);
      rtcbase::RtThread::sleepMs(2);
    }
  };
  videoFeeder.body = [&] {
    for (int i = 0; i < 60; ++i) {
      VideoFrameImp frame(320, 240, 0, i * 66000000LL);
      if (i == 30)
        media.SetSize(320, 240);
      media.RenderFrame(&frame);
      rtcbase::RtThread::sleepMs(5);
    }
  };
  audio.Start(&audioFeeder);
  video.Start(&videoFeeder);
  media.setMuteAudio(true);
  media.setMuteAudio(false);
  audio.Stop();
  video.Stop();
  // Let the pipeline drain what came in, bounded.
  for (int i = 0; i < 500 && wireCalls < 120; ++i)
    rtcbase::RtThread::sleepMs(10);
  media.uninit();
  EXPECT_GE(wireCalls.load(), 120);
  EXPECT_GE(connects.load(), 2);
  EXPECT_TRUE(owner.failures().empty());
}

}  // namespace
}  // namespace rtcimp
