// Two video media channels joined in memory over their real calls, on
// simulated time: numbered frames go from one channel's capturer through
// the encoder, the pacer and the link to the other channel's renderer.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/constants.h"
#include "talk/media/base/videorenderer.h"
#include "talk/media/webrtc/testing/framenumbercapturer.h"
#include "talk/media/webrtc/testing/steppedcall.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvideosendstream.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/video/frame_callbacks.h"

namespace cricket {
namespace {

const uint32_t kSsrc = 0x1000;
const uint32_t kRtxSsrc = 0x1001;
const int kWidth = 320;
const int kHeight = 240;
// Long enough for a busy machine, short enough to fail a stuck test.
const auto kThreadWait = std::chrono::seconds(10);

// Calls on the simulated clock whose receive streams decode and render
// when the test steps them.
class SimulatedCallFactory : public WebRtcCallFactory {
 public:
  SimulatedCallFactory(webrtc::testing::SimulatedClockPair* clocks,
                       webrtc::ProcessThread* stepper)
      : clocks_(clocks), stepper_(stepper) {}
  webrtc::Call* CreateCall(const webrtc::Call::Config& config) override {
    calls_.push_back(new SteppedCall(
        webrtc::Call::Create(config, clocks_->clock(), stepper_, stepper_)));
    return calls_.back();
  }
  // Only while the channels that own the calls live.
  void StepCalls() {
    for (SteppedCall* call : calls_)
      call->Step();
  }

 private:
  std::vector<SteppedCall*> calls_;
  webrtc::testing::SimulatedClockPair* const clocks_;
  webrtc::ProcessThread* const stepper_;
};

// One direction of the link. Every |drop_every|th RTP packet is lost.
class Link : public MediaChannel::NetworkInterface {
 public:
  explicit Link(int drop_every) : drop_every_(drop_every) {}
  bool SendPacket(rtc::Buffer* packet, int /*dscp*/) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++rtp_sent_;
    if (drop_every_ > 0 && rtp_sent_ % drop_every_ == 0) {
      ++dropped_;
      return true;
    }
    queue_.push_back(std::make_pair(false, rtc::Buffer(packet->data(),
                                                       packet->size())));
    return true;
  }
  bool SendRtcp(rtc::Buffer* packet, int /*dscp*/) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* p = packet->data();
    // Count picture loss indications (PT 206, FMT 1) on the way.
    for (size_t off = 0; off + 4 <= packet->size();) {
      if (p[off + 1] == 206 && (p[off] & 0x1f) == 1)
        ++plis_;
      off += 4 * ((static_cast<size_t>(p[off + 2]) << 8 | p[off + 3]) + 1);
    }
    queue_.push_back(std::make_pair(true, rtc::Buffer(packet->data(),
                                                      packet->size())));
    return true;
  }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

  void DeliverTo(MediaChannel* channel) {
    std::deque<std::pair<bool, rtc::Buffer>> packets;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      packets.swap(queue_);
    }
    for (auto& packet : packets) {
      if (packet.first)
        channel->OnRtcpReceived(&packet.second, rtc::PacketTime());
      else
        channel->OnPacketReceived(&packet.second, rtc::PacketTime());
    }
  }
  int dropped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
  }
  int plis() {
    std::lock_guard<std::mutex> lock(mutex_);
    return plis_;
  }

 private:
  const int drop_every_;
  std::mutex mutex_;
  std::deque<std::pair<bool, rtc::Buffer>> queue_;
  int rtp_sent_ = 0;
  int dropped_ = 0;
  int plis_ = 0;
};

class EncodedCounter : public webrtc::EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const webrtc::EncodedFrame& /*frame*/) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    cond_.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, kThreadWait, [&] { return count_ >= count; });
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  int count_ = 0;
};

class NumberReader : public VideoRenderer {
 public:
  bool SetSize(int, int, int) override { return true; }
  bool RenderFrame(const VideoFrame* frame) override {
    const uint32_t number = FrameNumberCapturer::ReadNumber(*frame);
    const double psnr = FrameNumberCapturer::LumaPsnr(*frame, number);
    std::lock_guard<std::mutex> lock(mutex_);
    numbers_.push_back(number);
    psnrs_.push_back(psnr);
    return true;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return numbers_.size();
  }
  std::vector<uint32_t> numbers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return numbers_;
  }
  std::vector<double> psnrs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return psnrs_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> numbers_;
  std::vector<double> psnrs_;
};

struct Result {
  std::vector<uint32_t> numbers;
  double min_psnr = 99;
  int dropped = 0;
  int plis = 0;
  VideoMediaInfo sender_stats;
  VideoMediaInfo receiver_stats;
};

Result RunLoopback(const VideoCodec& codec, int drop_every, int frames) {
  // The render queue times frames by the tick, the call by the clock: both
  // start at the same reading.
  webrtc::testing::SimulatedClockPair clocks(100000000, 100000000);
  webrtc::testing::ManualProcessStepper stepper(&clocks);
  SimulatedCallFactory call_factory(&clocks, &stepper);
  // The call's threads report into these until the channels are gone.
  NumberReader reader;
  EncodedCounter encoded;
  WebRtcVideoEngine2 engine;
  engine.SetCallFactory(&call_factory);
  std::unique_ptr<WebRtcVideoChannel2> sender(
      engine.CreateChannel(VideoOptions(), nullptr));
  std::unique_ptr<WebRtcVideoChannel2> receiver(
      engine.CreateChannel(VideoOptions(), nullptr));
  stepper.Start();
  Link forward(drop_every);
  Link backward(0);
  sender->SetInterface(&forward);
  receiver->SetInterface(&backward);
  sender->OnReadyToSend(true);
  receiver->OnReadyToSend(true);

  // RTX is offered for VP8 only.
  std::vector<VideoCodec> codecs = {codec};
  StreamParams sp = StreamParams::CreateLegacy(kSsrc);
  if (codec.id == 100) {
    codecs.push_back(VideoCodec::CreateRtxCodec(96, 100));
    sp.AddFidSsrc(kSsrc, kRtxSsrc);
  }
  sp.cname = "loopback";
  EXPECT_TRUE(sender->SetSendCodecs(codecs));
  EXPECT_TRUE(sender->AddSendStream(sp));
  EXPECT_TRUE(receiver->SetSendCodecs(codecs));
  EXPECT_TRUE(receiver->AddRecvStream(sp));
  EXPECT_TRUE(receiver->SetRenderer(kSsrc, &reader));
  EXPECT_TRUE(sender->SetEccodedFrameCallback(kSsrc, &encoded, true));

  rtc::scoped_refptr<FrameNumberCapturer> capturer(
      new rtc::RefCountedObject<FrameNumberCapturer>());
  const VideoFormat format(kWidth, kHeight, 33333333, FOURCC_I420);
  capturer->ResetSupportedFormats({format});
  EXPECT_TRUE(capturer->StartCapturing(format));
  EXPECT_TRUE(sender->SetCapturer(kSsrc, capturer.get()));
  EXPECT_TRUE(sender->SetSend(true));

  // Decoding and rendering run on this thread, after every millisecond.
  auto step = [&](int ms) {
    for (int i = 0; i < ms; ++i) {
      forward.DeliverTo(receiver.get());
      backward.DeliverTo(sender.get());
      stepper.AdvanceTimeMilliseconds(1);
      call_factory.StepCalls();
    }
  };
  for (int n = 1; n <= frames; ++n) {
    EXPECT_TRUE(capturer->CaptureNumberedFrame(
        static_cast<uint32_t>(n), kWidth, kHeight, n * 33333333LL));
    // The capture thread hands the frame to the encoder.
    if (!encoded.WaitFor(n)) {
      ADD_FAILURE() << "frame " << n << " was not encoded";
      break;
    }
    step(33);
  }
  // Let the last frames (and repairs) arrive, decode and come due.
  step(500);

  Result result;
  result.numbers = reader.numbers();
  for (double psnr : reader.psnrs())
    result.min_psnr = std::min(result.min_psnr, psnr);
  result.dropped = forward.dropped();
  result.plis = backward.plis();
  sender->GetStats(&result.sender_stats);
  receiver->GetStats(&result.receiver_stats);

  EXPECT_TRUE(sender->SetCapturer(kSsrc, nullptr));
  capturer->Stop();
  sender->SetInterface(nullptr);
  receiver->SetInterface(nullptr);
  stepper.Stop();
  return result;
}

TEST(WebRtcVideoEngine2LoopbackTest, NumberedFramesArriveInOrderAndClean) {
  const struct {
    VideoCodec codec;
    int drop_every;
  } cases[] = {
      {MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"), 0},
      {MakeVideoCodecWithDefaultFeedbackParams(120, "H264"), 0},
      {MakeVideoCodecWithDefaultFeedbackParams(119, "H265"), 0},
      // One packet in twenty lost: NACK and RTX repair it.
      {MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"), 20},
  };
  const int kFrames = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.codec.name << " drop every " << c.drop_every);
    const Result r = RunLoopback(c.codec, c.drop_every, kFrames);
    // Every frame, once, in order.
    std::vector<uint32_t> expected;
    for (int n = 1; n <= kFrames; ++n)
      expected.push_back(static_cast<uint32_t>(n));
    EXPECT_EQ(expected, r.numbers);
    EXPECT_GE(r.min_psnr, 30.0);
    ASSERT_EQ(1u, r.sender_stats.senders.size());
    ASSERT_EQ(1u, r.receiver_stats.receivers.size());
    EXPECT_EQ(c.codec.name, r.sender_stats.senders[0].codec_name);
    EXPECT_GT(r.receiver_stats.receivers[0].packets_received, 0);
    if (c.drop_every > 0) {
      EXPECT_GT(r.dropped, 0);
      EXPECT_GT(r.receiver_stats.receivers[0].nack_packets_sent, 0);
      EXPECT_GT(r.sender_stats.senders[0].nack_packets_received, 0);
    }
  }
}

}  // namespace
}  // namespace cricket
