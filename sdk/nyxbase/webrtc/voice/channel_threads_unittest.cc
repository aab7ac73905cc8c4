// A channel receiving on the network thread while the mixer thread pulls
// playout and an API thread changes settings: run under ThreadSanitizer.

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/utility/testing/memory_streams.h"
#include "webrtc/voice/testing/channel_pair.h"

namespace webrtc {
namespace voe {
namespace {

// Does nothing with the decision. Only the registering and deregistering race against the mixer
// matters here.
class NullVad : public RxVadObserver {
 public:
  void OnRxVad(int, int) override {}
};

class NullProcessor : public ExternalMediaProcessor {
 public:
  void Process(int, int, int16_t*, size_t, int, bool) override {}
};

// The packets are built before any thread starts, so only B is shared between the three threads.
TEST(ChannelThreadsTest, ReceiveWhilePlayoutPullsAndSettingsChange) {
  testing::ChannelPair pair;
  // Packets made up front: 2 s of PCMU from A.
  pair.a()->StartSend();
  for (int i = 0; i < 200; ++i)
    pair.Step(&pair.ToneFrame(8000, 1000, 6000), 8000);
  // A copy, so the network thread reads its own data and not the pair's list.
  const std::vector<std::vector<uint8_t>> packets = pair.sent_rtp(0);
  ASSERT_EQ(100u, packets.size());

  Channel* b = pair.b();
  b->StartReceiving();
  b->StartPlayout();
  testing::MemoryOutStream recording;
  NullVad vad;
  NullProcessor processor;
  std::atomic<bool> done(false);
  std::atomic<int> frames(0);
  std::thread network([&] {
    for (const auto& p : packets) {
      b->ReceivedRTPPacket(p.data(), p.size());
      std::this_thread::yield();
    }
    // Set after the last packet, so the mixer keeps pulling while packets arrive.
    done = true;
  });
  std::thread mixer([&] {
    AudioFrame frame;
    // Ends only when the packets are through and 50 frames were played, so a quick network thread
    // cannot end the overlap early.
    while (!done || frames < 50) {
      frame.sample_rate_hz_ = 16000;
      if (b->GetAudioFrame(0, &frame) == 0)
        ++frames;
      b->NeededSampleRate(0);
    }
  });
  for (int i = 0; i < 50; ++i) {
    b->SetChannelOutputVolumeScaling(i % 2 ? 1.0f : 2.0f);
    b->SetOutputVolumePan(1.0f, i % 3 ? 1.0f : 0.5f);
    b->SetMute(i % 2);
    unsigned int avg, max, discarded;
    b->GetRTPStatistics(avg, max, discarded);
    // The recording runs from pass 10 to pass 40, so it starts and stops while frames are being
    // pulled.
    if (i == 10) {
      const CodecInst l16 = {-1, "L16", 16000, 160, 1, 256000};
      b->StartRecordingPlayout(&recording, &l16);
    }
    if (i == 40)
      b->StopRecordingPlayout();
    // Receive processing rebuilt and observers swapped under the mixer.
    b->SetRxAgcStatus(i % 4 < 2, i % 8 < 4 ? 1 : 4);
    b->SetRxNsStatus(i % 5 < 3, 2);
    // Odd passes register and even ones deregister, so a slot is empty before each registration.
    // Pass 49 leaves both in place, so they must outlive the mixer thread joined below.
    if (i % 2) {
      b->RegisterRxVadObserver(vad);
      b->RegisterExternalMediaProcessing(0, processor);
    } else {
      b->DeRegisterRxVadObserver();
      b->DeRegisterExternalMediaProcessing(0);
    }
    CallStatistics call;
    b->GetRTPStatistics(call);
    uint32_t level;
    b->GetSpeechOutputLevel(level);
    std::this_thread::yield();
  }
  network.join();
  mixer.join();
  EXPECT_GE(frames.load(), 50);
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
