// Two channels over the RTP/RTCP modules' in-memory link, which delays,
// reorders and duplicates packets: the received tone must survive it.

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/rtp_rtcp/testing/module_loopback.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/voice/channel.h"

namespace webrtc {
namespace voe {
namespace {

using testing::ModuleLoopback;

// Feeds each RTP packet that comes off the link into the channel's receive side; the channel is
// borrowed and must outlive the packets.
class ChannelSink : public ModuleLoopback::RtpSink {
 public:
  explicit ChannelSink(Channel* channel) : channel_(channel) {}
  void OnRtpPacket(const uint8_t* packet, size_t length) override {
    channel_->ReceivedRTPPacket(packet, length);
  }

 private:
  Channel* const channel_;
};

// Audio runs one way: A sends the tone and only B receives and plays. The return link has a delay
// but no duplicates or reordering.
TEST(ChannelLoopbackTest, DuplicatedAndReorderedPacketsStillPlayTheTone) {
  ::webrtc::testing::SimulatedClockPair clocks;
  ::webrtc::testing::ManualProcessStepper idle(&clocks);  // never advanced
  ModuleLoopback::LinkConfig forward;
  forward.delay_ms = 30;
  forward.duplicate_percent = 30;
  forward.duplicate_delay_ms = 7;
  forward.reorder_percent = 10;
  forward.reorder_delay_ms = 15;
  ModuleLoopback::LinkConfig back;
  back.delay_ms = 30;
  // Declared before the channels, so it is destroyed after them; they keep using its transports
  // until then.
  ModuleLoopback loop(clocks.clock(), forward, back);
  Statistics stats_a(1), stats_b(1);
  ChannelConfig config;
  config.clock = clocks.clock();
  Channel a(0, 1, config), b(1, 1, config);
  a.SetEngineInformation(stats_a, idle);
  b.SetEngineInformation(stats_b, idle);
  ASSERT_EQ(0, a.Init());
  ASSERT_EQ(0, b.Init());
  a.RegisterExternalTransport(*loop.transport(ModuleLoopback::kA));
  b.RegisterExternalTransport(*loop.transport(ModuleLoopback::kB));
  ChannelSink sink_b(&b);
  loop.Attach(ModuleLoopback::kA, a.rtp_rtcp(), nullptr);
  loop.Attach(ModuleLoopback::kB, b.rtp_rtcp(), &sink_b);
  a.StartSend();
  b.StartReceiving();
  b.StartPlayout();
  AudioFrame in, out;
  std::vector<int16_t> received;
  int64_t phase = 0;
  // Each turn is 10 ms on both sides: 80 samples in at 8 kHz, 10 ms on the link, one block out.
  for (int i = 0; i < 300; ++i) {
    in.Reset();
    in.sample_rate_hz_ = 8000;
    in.num_channels_ = 1;
    in.samples_per_channel_ = 80;
    // The phase carries on from frame to frame, so the tone has no jumps at block edges.
    for (int k = 0; k < 80; ++k, ++phase)
      in.data_[k] = static_cast<int16_t>(8000 * sin(2 * M_PI * 1000.0 * phase / 8000));
    a.Demultiplex(in);
    a.PrepareEncodeAndSend(8000);
    a.EncodeAndSend();
    loop.RunFor(10);
    out.sample_rate_hz_ = 8000;
    ASSERT_EQ(0, b.GetAudioFrame(0, &out));
    // The first 2 s are left out while playout settles; the last 100 turns of 80 samples give the
    // 8000 checked below.
    if (i >= 200)
      received.insert(received.end(), out.data_, out.data_ + out.samples_per_channel_);
  }
  const ModuleLoopback::LinkStats link = loop.stats(ModuleLoopback::kA);
  // Without these two checks a link that disturbed nothing would pass too. At 20 ms a packet, 300
  // turns make about 150 packets, so roughly 45 duplicates and 15 reordered ones are expected.
  EXPECT_GT(link.duplicated, 20);
  EXPECT_GT(link.reordered, 5);
  ASSERT_EQ(8000u, received.size());
  // Amplitude 8000: power about 8000^2 / 4.
  const double tone = ::webrtc::test::GoertzelPower(received.data(), received.size(),
                                                    8000, 1000);
  // From 8e6 to 3.2e7, which is 3 dB either way.
  EXPECT_GT(tone, 0.5 * 1.6e7);
  EXPECT_LT(tone, 2.0 * 1.6e7);
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
