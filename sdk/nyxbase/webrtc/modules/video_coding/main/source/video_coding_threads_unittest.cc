// The module's threads meeting for real: the network thread changing the
// send conditions while the capture thread encodes, and the decoding
// thread taking frames while the RTP thread inserts packets, with the
// process thread's periodic work beside both. Run under ThreadSanitizer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/modules/video_coding/testing/packet_stream_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeVideoDecoder;
using testing::FakeVideoEncoder;
using testing::PacketStreamBuilder;

// Counts delivered images and reports success with 0. The counter is atomic, so it holds whichever
// thread SendData runs on.
class CountingSink : public VCMEncodedPayloadSink {
 public:
  int32_t SendData(uint8_t, const EncodedImage&, const RTPFragmentationHeader&,
                   const RtpVideoHeader*) override {
    ++images;
    return 0;
  }
  std::atomic<int> images{0};
};

// Records the timestamp of each rendered frame under lock_ and wakes a waiter in WaitForCount,
// which lets a test pace its packets by the decoder's progress.
class CountingRenderer : public VCMRenderCallback {
 public:
  int32_t OnFrameToRender(VideoFrame& frame) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      timestamps.push_back(frame.timestamp());
    }
    // Notified after the inner scope has released lock_, so the woken waiter can take the mutex
    // without first blocking on this thread.
    rendered_.notify_all();
    return 0;
  }
  int32_t OnReferenceFrame(const uint64_t) override { return 0; }
  void OnReceiveCodecChanged(const VideoCodecSettings&) override {}
  size_t Count() {
    std::lock_guard<std::mutex> lock(lock_);
    return timestamps.size();
  }
  // Whether |count| frames were rendered; false only after 10 s, which
  // ends a decoder that hangs.
  bool WaitForCount(size_t count) {
    // The predicate is tested before sleeping and after each wakeup: a count already reached
    // returns at once, and a spurious wakeup does not end the wait.
    std::unique_lock<std::mutex> lock(lock_);
    return rendered_.wait_for(lock, std::chrono::seconds(10),
                              [&] { return timestamps.size() >= count; });
  }
  // Grows while frames are rendered; other threads look at it through Count or WaitForCount, which
  // take lock_.
  std::vector<uint32_t> timestamps;

 private:
  std::mutex lock_;
  std::condition_variable rendered_;
};

TEST(VideoCodingThreadsTest, RateUpdatesFromTheNetworkThreadWhileEncoding) {
  SimulatedClock clock(1000000000);
  VideoCodingModule* vcm = VideoCodingModule::Create(&clock, nullptr, nullptr);
  FakeVideoEncoder encoder;
  CountingSink sink;
  ASSERT_EQ(0, vcm->RegisterExternalEncoder(&encoder, 120, false));
  VideoCodecSettings s;
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &s);
  s.plType = 120;
  s.width = 64;
  s.height = 48;
  // In kbit/s. VideoSender multiplies it by 1000, so the ceiling of 2,000,000 bit/s lies above the
  // network thread's peak of 1,500,000.
  s.maxBitrate = 2000;
  ASSERT_EQ(0, vcm->SetSendCodec(&s, 1, 1200));
  vcm->SetPayloadSink(&sink);
  // With the dropper off each AddFrame must yield one image, which the exact count at the end
  // depends on.
  vcm->EnableFrameDropper(false);

  const int kFrames = 2000;
  std::atomic<bool> done{false};
  std::thread network([&] {
    // Sweeps from 100,000 to 1,500,000 bit/s in steps of 10,000 and starts over, so updates keep
    // landing between and during encodes.
    uint32_t rate = 100000;
    while (!done) {
      vcm->SetSendConditions(rate, static_cast<uint8_t>(rate % 50), 30);
      rate = rate >= 1500000 ? 100000 : rate + 10000;
    }
    // Sent after the loop has ended, so the value left pending is known once this thread is
    // joined.
    vcm->SetSendConditions(777000, 0, 30);
  });
  std::thread process([&] {
    while (!done) {
      vcm->Process();
      // SendBitrate takes the send lock that AddFrame holds while it encodes, so this loop
      // competes with the capture side.
      uint32_t bitrate;
      vcm->SendBitrate(&bitrate);
    }
  });
  VideoFrame frame;
  // The size has to match the codec settings, since AddFrame refuses any other with
  // VCM_PARAMETER_ERROR.
  frame.CreateEmptyFrame(64, 48, 64, 32, 32);
  for (int i = 0; i < kFrames; ++i) {
    frame.set_timestamp(3000u * i);
    clock.AdvanceTimeMilliseconds(33);
    ASSERT_EQ(0, vcm->AddFrame(frame));
  }
  done = true;
  network.join();
  process.join();
  // SetSendConditions only stores a rate; the encoder gets it with the next AddFrame. This extra
  // frame carries 777,000 bit/s over, hence kFrames + 1 images and a last rate of 777.
  vcm->AddFrame(frame);
  EXPECT_EQ(kFrames + 1, sink.images.load());
  ASSERT_FALSE(encoder.rates.empty());
  EXPECT_EQ(777u, encoder.rates.back()[0]);
  VideoCodingModule::Destroy(vcm);
}

TEST(VideoCodingThreadsTest, DecodeThreadAgainstPacketInsertion) {
  SimulatedClock clock(1000000000);
  VideoCodingModule* vcm = VideoCodingModule::Create(&clock, nullptr, nullptr);
  FakeVideoDecoder decoder;
  CountingRenderer renderer;
  VideoCodecSettings s;
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &s);
  s.plType = 96;
  ASSERT_EQ(0, vcm->AddReceiveCodec(&s, 1, false));
  ASSERT_EQ(0, vcm->RegisterExternalDecoder(&decoder, 96, true));
  vcm->SetRenderCallback(&renderer);

  const int kFrames = 500;
  // The start value 65000 lies close to the 16-bit limit: 3 + 499 * 2 = 1001 packets counted up
  // from there pass 65535, so the run crosses a sequence number wrap.
  PacketStreamBuilder b(65000, 0xFFFF0000u);
  b.AddVp8Frame(true, 3);
  for (int i = 1; i < kFrames; ++i)
    b.AddVp8Frame(false, 2);

  std::atomic<bool> done{false};
  std::thread decoding([&] {
    while (!done)
      vcm->Decode(20);
  });
  std::thread process([&] {
    while (!done)
      vcm->Process();
  });
  int last_frame = -1;
  // The test's own thread plays the RTP thread here.
  for (const testing::StreamPacket& p : b.packets()) {
    if (p.frame != last_frame) {
      // Stay within the jitter buffer's pool and the delay bounds: the
      // decoder may lag, but not by hundreds of frames, however late it
      // is scheduled.
      if (p.frame > 50 &&
          !renderer.WaitForCount(static_cast<size_t>(p.frame - 50))) {
        ADD_FAILURE() << "the decoder stopped at frame " << renderer.Count();
        break;
      }
      clock.AdvanceTimeMilliseconds(5);
      last_frame = p.frame;
    }
    ASSERT_EQ(0, vcm->OnRtpPayload(p.payload.data(), p.payload.size(), p.rtp));
  }
  // The decoding thread catches up on its own.
  renderer.WaitForCount(kFrames);
  // Set before the wakeup: a decoder woken first could still read false and enter another wait.
  done = true;
  vcm->WakeDecoderForShutdown();
  decoding.join();
  process.join();
  // The result of the last wait is not looked at, so missing frames show up here, after both
  // threads have ended.
  EXPECT_EQ(static_cast<size_t>(kFrames), renderer.Count());
  VideoCodingModule::Destroy(vcm);
}

}  // namespace
}  // namespace webrtc
