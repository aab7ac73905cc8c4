#include <math.h>

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/utility/testing/memory_streams.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/testing/engine_fixture.h"

namespace webrtc {
namespace {

using testing::EngineFixture;
using testing::MemoryInStream;
using testing::PacketQueue;

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0;
  to = std::min(to, s.size());
  for (size_t i = from; i < to; ++i)
    sum += static_cast<double>(s[i]) * s[i];
  return to > from ? sqrt(sum / (to - from)) : 0;
}

// One second of a 500 Hz tone as raw 16 kHz PCM.
std::vector<uint8_t> ToneFile() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 16000; ++i) {
    const int16_t v = static_cast<int16_t>(6000 * sin(2 * M_PI * 500 * i / 16000.0));
    bytes.push_back(static_cast<uint8_t>(v & 0xff));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  }
  return bytes;
}

TEST(ChannelEngineTest, PlayoutMakesTheChannelMixable) {
  EngineFixture f;
  const int ch = f.NewChannel(nullptr);
  voe::Channel* channel = f.channel(ch);
  voe::OutputMixer* mixer = f.impl()->output_mixer();
  EXPECT_FALSE(mixer->IsMixable(*channel));
  ASSERT_EQ(0, f.base()->StartPlayout(ch));
  EXPECT_TRUE(mixer->IsMixable(*channel));
  ASSERT_EQ(0, f.base()->StopPlayout(ch));
  EXPECT_FALSE(mixer->IsMixable(*channel));

  // With external mixing the channel stays out of the engine's mix.
  channel->SetExternalMixing(true);
  ASSERT_EQ(0, channel->StartPlayout());
  EXPECT_FALSE(mixer->IsMixable(*channel));
  ASSERT_EQ(0, channel->StopPlayout());
  channel->SetExternalMixing(false);

  // A mixer that refuses: 10035 and the channel does not play.
  mixer->SetMixabilityStatus(*channel, true);
  EXPECT_EQ(-1, channel->StartPlayout());
  EXPECT_EQ(VE_AUDIO_CONF_MIX_MODULE_ERROR, f.base()->LastError());
  EXPECT_FALSE(channel->Playing());
}

TEST(ChannelEngineTest, ALocalFileIsAlwaysMixedAndHeard) {
  EngineFixture f;
  const int ch = f.NewChannel(nullptr);
  voe::Channel* channel = f.channel(ch);
  voe::OutputMixer* mixer = f.impl()->output_mixer();
  MemoryInStream file(ToneFile());
  // Started before playout: attached only once the channel plays.
  ASSERT_EQ(0, channel->StartPlayingFileLocally(&file, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                nullptr));
  EXPECT_FALSE(mixer->IsAnonymouslyMixable(*channel));
  ASSERT_EQ(0, f.base()->StartPlayout(ch));
  EXPECT_TRUE(mixer->IsAnonymouslyMixable(*channel));
  for (int i = 0; i < 30; ++i)
    f.Playout();
  // The tone, not the channel's silent stream, is what plays.
  EXPECT_GT(test::GoertzelPower(f.played.data() + 1600, 1600, 16000, 500), 1e6);

  ASSERT_EQ(0, channel->StopPlayingFileLocally());
  EXPECT_FALSE(mixer->IsAnonymouslyMixable(*channel));
  EXPECT_TRUE(mixer->IsMixable(*channel));
}

TEST(ChannelEngineTest, ALocalFileTheMixerRefusesIsDropped) {
  EngineFixture f;
  const int ch = f.NewChannel(nullptr);
  voe::Channel* channel = f.channel(ch);
  // Outside the engine's mix the channel cannot become a file participant.
  channel->SetExternalMixing(true);
  ASSERT_EQ(0, channel->StartPlayout());
  MemoryInStream file(ToneFile());
  EXPECT_EQ(-1, channel->StartPlayingFileLocally(&file, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                 nullptr));
  EXPECT_EQ(VE_AUDIO_CONF_MIX_MODULE_ERROR, f.base()->LastError());
  EXPECT_EQ(0, channel->IsPlayingFileLocally());
  // The player is gone: a new one can start.
  channel->SetExternalMixing(false);
  channel->StopPlayout();
  MemoryInStream again(ToneFile());
  EXPECT_EQ(0, channel->StartPlayingFileLocally(&again, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                nullptr));
}

// A digit the channel sends is played into the speaker mix only when asked,
// whether it goes in band or out of band.
TEST(ChannelEngineTest, SentDigitsArePlayedLocallyWhenAsked) {
  struct Case {
    bool inband;
    bool play;
  };
  for (const Case& c : {Case{false, true}, Case{false, false}, Case{true, true},
                        Case{true, false}}) {
    SCOPED_TRACE(::testing::Message() << "inband " << c.inband << " play " << c.play);
    PacketQueue queue;  // outlives the engine's channels
    EngineFixture f;
    const int ch = f.NewChannel(&queue);
    voe::Channel* channel = f.channel(ch);
    ASSERT_EQ(0, f.base()->StartSend(ch));
    ASSERT_EQ(0, f.base()->StartPlayout(ch));
    for (int i = 0; i < 5; ++i) {
      f.Capture(0);
      f.Playout();
    }
    if (c.inband)
      ASSERT_EQ(0, channel->SendTelephoneEventInband(5, 300, 10, c.play));
    else
      ASSERT_EQ(0, channel->SendTelephoneEventOutband(5, 300, 10, c.play));
    const size_t start = f.played.size();
    for (int i = 0; i < 30; ++i) {
      f.Capture(0);
      f.Playout();
    }
    // Nothing was delivered back: whatever plays is the local tone.
    const size_t window = f.played.size() - start;
    if (c.play) {
      EXPECT_EQ(5, test::DetectDtmfEvent(f.played.data() + start, window, 16000));
    } else {
      EXPECT_EQ(0.0, Rms(f.played, start, f.played.size()));
    }
  }
}

TEST(ChannelEngineTest, TheDevicePlayoutDelayMovesThePlayoutTimestampBack) {
  PacketQueue queue;  // outlives the engine's channels
  EngineFixture f;
  const int ch = f.NewChannel(&queue);
  voe::Channel* channel = f.channel(ch);
  f.adm()->playout_delay_ms = 50;
  ASSERT_EQ(0, f.base()->StartReceive(ch));
  ASSERT_EQ(0, f.base()->StartPlayout(ch));
  ASSERT_EQ(0, f.base()->StartSend(ch));
  for (int i = 0; i < 40; ++i) {
    f.Capture(1000);
    f.Deliver(&queue, ch);
    f.Playout();
  }
  // The channel's own 1 kHz tone came back through RTP and played out.
  EXPECT_GT(Rms(f.played, 3200, f.played.size()), 1000);

  // Two blocks make one 20 ms packet, received after the last playout.
  f.Capture(1000);
  f.Capture(1000);
  f.Deliver(&queue, ch);
  uint32_t jitter_buffer_ts = 0;
  ASSERT_EQ(0, channel->audio_coding()->PlayoutTimestamp(&jitter_buffer_ts));
  uint32_t playout_ts = 0;
  ASSERT_EQ(0, channel->GetPlayoutTimestamp(playout_ts));
  // PCMU plays at 8 kHz: 50 ms are 400 samples.
  EXPECT_EQ(jitter_buffer_ts - 400, playout_ts);
  int jitter_ms = 0;
  int playout_buffer_ms = 0;
  if (channel->GetDelayEstimate(&jitter_ms, &playout_buffer_ms)) {
    EXPECT_EQ(50, playout_buffer_ms);
  }

  // A device that cannot say: 9033, the timestamp stays.
  f.adm()->Fail("PlayoutDelay");
  f.Playout();
  f.Capture(1000);
  f.Capture(1000);
  f.Deliver(&queue, ch);
  EXPECT_EQ(VE_CANNOT_RETRIEVE_VALUE, f.base()->LastError());
  uint32_t unchanged = 0;
  ASSERT_EQ(0, channel->GetPlayoutTimestamp(unchanged));
  EXPECT_EQ(playout_ts, unchanged);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Frames the extended device delivers already encoded reach only sending
// channels' RTP, unchanged.
TEST(EngineCallbacksTest, EncodedFramesFromTheDeviceGoOutAsRtp) {
  PacketQueue sending_queue;
  PacketQueue idle_queue;
  EngineFixture f;
  const int sending = f.NewChannel(&sending_queue);
  f.NewChannel(&idle_queue);
  ASSERT_EQ(0, f.base()->StartSend(sending));
  const uint8_t payload[160] = {0x55, 0x66};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0, f.base()->audio_transport()->DeliverEncodedData(payload, sizeof(payload), 0,
                                                                 8000, 1, 160));
  }
  std::deque<PacketQueue::Packet> sent = sending_queue.Take();
  size_t rtp = 0;
  for (const PacketQueue::Packet& p : sent) {
    if (p.rtcp)
      continue;
    ++rtp;
    ASSERT_EQ(12u + sizeof(payload), p.bytes.size());
    EXPECT_EQ(0, p.bytes[1] & 0x7F);
    EXPECT_EQ(0x55, p.bytes[12]);
    EXPECT_EQ(0x66, p.bytes[13]);
  }
  EXPECT_GE(rtp, 1u);
  EXPECT_EQ(0, idle_queue.rtp_count.load());
}

// Capture for listed channels only: with processing it runs through the
// transmit mixer, without it goes to each listed sending channel directly.
TEST(EngineCallbacksTest, CaptureForListedChannelsReachesOnlyThem) {
  for (bool processing : {true, false}) {
    SCOPED_TRACE(processing);
    PacketQueue listed_queue;
    PacketQueue other_queue;
    EngineFixture f;
    const int listed = f.NewChannel(&listed_queue);
    const int other = f.NewChannel(&other_queue);
    ASSERT_EQ(0, f.base()->StartSend(listed));
    ASSERT_EQ(0, f.base()->StartSend(other));
    std::vector<int16_t> samples(160, 1000);
    const int ids[] = {listed, 99};  // an unknown id is passed over
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(0, f.base()->audio_transport()->OnCapturedDataForChannels(
                       ids, 2, samples.data(), 16000, 1, 160, 0, 0, false, processing));
    }
    EXPECT_GE(listed_queue.rtp_count.load(), 2);
    EXPECT_EQ(0, other_queue.rtp_count.load());
  }
}

TEST(EngineCallbacksTest, AssociateSendChannelLooksUpBoth) {
  EngineFixture f;
  const int a = f.NewChannel(nullptr);
  const int b = f.NewChannel(nullptr);
  EXPECT_EQ(-1, f.base()->AssociateSendChannel(a, b + 10));
  EXPECT_EQ(VE_CHANNEL_NOT_FOUND, f.base()->LastError());
  EXPECT_EQ(0, f.base()->AssociateSendChannel(a, b));
  // Deleting the associated channel leaves the first one working.
  EXPECT_EQ(0, f.base()->DeleteChannel(b));
  EXPECT_EQ(0, f.base()->StartPlayout(a));
}

}  // namespace
}  // namespace webrtc
