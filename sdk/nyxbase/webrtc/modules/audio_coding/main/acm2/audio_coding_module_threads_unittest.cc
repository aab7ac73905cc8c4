// The module's threads as the voice engine runs them: capture encodes,
// network inserts, playout decodes and an API thread changes settings, all
// at once. Run under ThreadSanitizer to check the locking.

#include <math.h>
#include <string.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// The payload is owned, so a packet can outlive the encoder's buffer and cross to the network
// thread.
struct QueuedPacket {
  WebRtcRTPHeader header;
  std::vector<uint8_t> payload;
};

// Turns sent payloads into received packets for the network thread.
class PacketQueue : public AudioPacketizationCallback {
 public:
  int32_t SendData(FrameType frame_type, uint8_t payload_type,
                   uint32_t timestamp, const uint8_t* payload_data,
                   size_t payload_len_bytes,
                   const RTPFragmentationHeader*) override {
    // Empty frames take no sequence number, so the receiver sees no gap where one was dropped.
    if (frame_type == kEmptyFrame || payload_len_bytes == 0)
      return 0;
    QueuedPacket p;
    memset(&p.header.type, 0, sizeof(p.header.type));
    p.header.frameType = frame_type;
    p.header.header.payloadType = payload_type;
    p.header.header.timestamp = timestamp;
    p.header.header.ssrc = 77;
    p.payload.assign(payload_data, payload_data + payload_len_bytes);
    // The payload is copied before the lock is taken to keep it short. Number and push share one
    // lock, so the queue's order is that of the sequence numbers.
    std::lock_guard<std::mutex> lock(mutex_);
    p.header.header.sequenceNumber = seq_++;
    queue_.push_back(std::move(p));
    return 0;
  }
  // Never waits: false means that the queue is empty at this moment, not that the sender is
  // finished.
  bool Pop(QueuedPacket* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty())
      return false;
    *p = std::move(queue_.front());
    queue_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<QueuedPacket> queue_;
  uint16_t seq_ = 0;
};

TEST(AudioCodingModuleThreadsTest, CaptureNetworkPlayoutAndApiRunTogether) {
  SimulatedClock clock(0);
  std::unique_ptr<AudioCodingModule> acm(AudioCodingModule::Create(3, &clock));
  PacketQueue queue;
  // The callback is set before the threads start, so the first finished packet already has
  // somewhere to go.
  acm->RegisterTransportCallback(&queue);
  CodecInst opus = {111, "opus", 48000, 960, 1, 32000};
  ASSERT_EQ(0, acm->RegisterSendCodec(opus));
  ASSERT_EQ(0, acm->RegisterReceiveCodec(opus));
  ASSERT_EQ(0, acm->EnableNack(100));

  constexpr int kBlocks = 300;
  std::atomic<bool> capture_done(false);
  std::atomic<int> add_failures(0), insert_failures(0), playout_failures(0);
  std::atomic<int> inserted(0);

  std::thread capture([&] {
    AudioFrame frame;
    for (int b = 0; b < kBlocks; ++b) {
      frame.sample_rate_hz_ = 48000;
      frame.num_channels_ = 1;
      frame.samples_per_channel_ = 480;
      frame.timestamp_ = b * 480;
      for (int i = 0; i < 480; ++i)
        frame.data_[i] = static_cast<int16_t>(6000 * sin(0.13 * (b * 480 + i)));
      if (acm->Add10MsData(frame) < 0)
        ++add_failures;
    }
    // Set after the last Add10MsData has returned, and so after the last packet was queued.
    capture_done = true;
  });
  std::thread network([&] {
    QueuedPacket p;
    while (true) {
      if (queue.Pop(&p)) {
        if (acm->IncomingPacket(p.payload.data(), p.payload.size(), p.header) != 0)
          ++insert_failures;
        ++inserted;
      } else if (capture_done) {
        // A packet may have been queued between the failed Pop and the reading of capture_done.
        // This second Pop catches it; without it the count could end at 149 instead of 150.
        if (!queue.Pop(&p))
          break;
        acm->IncomingPacket(p.payload.data(), p.payload.size(), p.header);
        ++inserted;
      } else {
        std::this_thread::yield();
      }
    }
  });
  std::thread playout([&] {
    AudioFrame frame;
    for (int b = 0; b < kBlocks; ++b) {
      if (acm->PlayoutData10Ms(48000, &frame) != 0)
        ++playout_failures;
      // Only this thread moves the simulated clock, so time passes at 10 ms per played block
      // however fast the threads run.
      clock.AdvanceTimeMilliseconds(10);
    }
  });
  std::thread api([&] {
    for (int i = 0; i < 100; ++i) {
      // Alternates 40000 for even and 24000 for odd rounds. The results of these calls are
      // ignored, since their purpose is to contend with the other threads for the module's state.
      acm->SetBitRate(i % 2 ? 24000 : 40000);
      AudioNetworkStatistics stats;
      acm->GetNetworkStatistics(&stats);
      acm->GetNackList(20);
      CodecInst c;
      acm->SendCodec(&c);
      acm->ReceiveCodec(&c);
      acm->SetPacketLossRate(i % 10);
      std::this_thread::yield();
    }
  });
  // All threads are joined before the counters and the module's statistics are read.
  capture.join();
  network.join();
  playout.join();
  api.join();

  EXPECT_EQ(0, add_failures.load());
  EXPECT_EQ(0, insert_failures.load());
  EXPECT_EQ(0, playout_failures.load());
  EXPECT_EQ(kBlocks / 2, inserted.load());  // 20 ms packets
  AudioDecodingCallStats calls;
  acm->GetDecodingCallStatistics(&calls);
  // Each of the 300 playout calls must have been served by the jitter buffer, none by the silence
  // generator.
  EXPECT_EQ(kBlocks, calls.calls_to_neteq);
}

// The channel's queries of the receive codec and the playout rate while
// packets switch between two codecs and blocks play: every answer is one
// codec's registration whole, and the rate one of the two codecs'.
TEST(AudioCodingModuleThreadsTest, ReceiveCodecIsReadWholeWhileCodecsSwitch) {
  SimulatedClock clock(0);
  std::unique_ptr<AudioCodingModule> acm(AudioCodingModule::Create(4, &clock));
  const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  const CodecInst g722 = {9, "G722", 16000, 320, 1, 64000};
  ASSERT_EQ(0, acm->RegisterReceiveCodec(pcmu));
  ASSERT_EQ(0, acm->RegisterReceiveCodec(g722));
  std::atomic<bool> done(false);
  std::atomic<int> reads(0), torn(0), wrong_rate(0);
  std::thread reader([&] {
    while (!done.load()) {
      CodecInst c;
      // Until a packet has chosen a codec there may be no answer, so a failing call isn't counted
      // as torn.
      if (acm->ReceiveCodec(&c) == 0) {
        const bool is_pcmu = c.pltype == 0 && strcmp(c.plname, "PCMU") == 0 &&
                             c.plfreq == 8000 && c.channels == 1;
        const bool is_g722 = c.pltype == 9 && strcmp(c.plname, "G722") == 0 &&
                             c.plfreq == 16000 && c.channels == 1;
        // A mixed answer, such as payload type 9 with a frequency of 8000, fits neither
        // description and is counted.
        if (!is_pcmu && !is_g722)
          ++torn;
      }
      const int rate = acm->PlayoutFrequency();
      if (rate != 8000 && rate != 16000 && rate != 32000 && rate != 48000)
        ++wrong_rate;
      ++reads;
    }
  });
  std::thread playout([&] {
    AudioFrame frame;
    while (!done.load()) {
      // -1 asks for no particular output rate, so the block comes at whatever rate the module is
      // at and the rate can follow the codec.
      acm->PlayoutData10Ms(-1, &frame);
      std::this_thread::yield();
    }
  });
  uint8_t payload[160] = {0};
  int packets = 0;
  // The readers may start late on a loaded machine: the packets go on
  // until they have read a while.
  while (packets < 2000 || reads.load() < 2000) {
    // The codec changes every ten packets: 0 to 9 are PCMU, 10 to 19 G722, and so on.
    const bool g = (packets / 10) % 2 == 1;
    WebRtcRTPHeader h = WebRtcRTPHeader();
    h.frameType = kAudioFrameSpeech;
    h.header.payloadType = g ? 9 : 0;
    h.header.sequenceNumber = static_cast<uint16_t>(packets);
    // 160 bytes are 20 ms in both codecs, and both run an 8000 Hz RTP clock, so a step of 160
    // keeps the timestamps continuous across a switch.
    h.header.timestamp = static_cast<uint32_t>(packets) * 160;
    h.type.Audio.channel = 1;
    acm->IncomingPacket(payload, 160, h);
    ++packets;
  }
  // Ends both loops; the threads must be joined before the module they use is destroyed.
  done = true;
  reader.join();
  playout.join();
  EXPECT_EQ(0, torn.load());
  EXPECT_EQ(0, wrong_rate.load());
}

}  // namespace
}  // namespace webrtc
