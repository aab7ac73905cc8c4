// The codec, DTMF and external-media interfaces beyond the state table:
// codec records as handed out, event and tone ranges, frames pulled by an
// application that mixes a channel itself.

#include <string.h>

#include <gtest/gtest.h>

#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/include/voe_codec.h"
#include "webrtc/voice/include/voe_dtmf.h"
#include "webrtc/voice/include/voe_external_media.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/testing/voice_engine_fixture.h"
#include "webrtc/voice/voe_codec_impl.h"

namespace webrtc {
namespace {

using testing::VoiceEngineFixture;

class CountingTransport : public Transport {
 public:
  int SendPacket(int, const void*, size_t len) override {
    ++rtp;
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int rtp = 0;
};

CodecInst Codec(const char* name, int frequency, int packet_size) {
  CodecInst codec = {0, "", frequency, packet_size, 1, 0};
  strncpy(codec.plname, name, sizeof(codec.plname) - 1);
  return codec;
}

// SILK's packet sizes differ between the caller's view and the coding
// module's at 12 and 24 kHz; everything else passes as it is.
TEST(VoECodecConversionTest, SilkPacketSizes) {
  struct Case {
    const char* name;
    int frequency;
    int acm;
    int external;
    bool round_trips;
  } const cases[] = {
      {"SILK", 12000, 320, 240, true},
      {"silk", 12000, 640, 480, true},
      {"Silk", 12000, 960, 720, true},
      {"SILK", 24000, 640, 480, true},
      {"SILK", 24000, 1280, 960, true},
      {"SILK", 24000, 1920, 1440, true},
      // Handed out as 1440, which comes back as 1920.
      {"SILK", 24000, 3840, 1440, false},
      {"SILK", 16000, 320, 320, true},
      {"SILK", 12000, 100, 100, true},
      {"ISAC", 12000, 320, 320, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.acm));
    CodecInst out;
    VoECodecImpl::AcmToExternalCodecRepresentation(
        out, Codec(c.name, c.frequency, c.acm));
    EXPECT_EQ(c.external, out.pacsize);
    EXPECT_STREQ(c.name, out.plname);
    CodecInst back;
    VoECodecImpl::ExternalToAcmCodecRepresentation(back, out);
    EXPECT_EQ(c.round_trips, back.pacsize == c.acm);
  }
}

class VoECodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, f_.Init());
    codec_ = VoECodec::GetInterface(f_.engine());
    dtmf_ = VoEDtmf::GetInterface(f_.engine());
    media_ = VoEExternalMedia::GetInterface(f_.engine());
    network_ = VoENetwork::GetInterface(f_.engine());
    channel_ = f_.NewChannel();
    ASSERT_GE(channel_, 0);
  }
  void TearDown() override {
    codec_->Release();
    dtmf_->Release();
    media_->Release();
    network_->Release();
  }

  void StartSending() {
    const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
    ASSERT_EQ(0, codec_->SetSendCodec(channel_, pcmu));
    ASSERT_EQ(0, network_->RegisterExternalTransport(channel_, transport_));
    ASSERT_EQ(0, f_.base()->StartSend(channel_));
    f_.ClearError();
  }

  // Outlives the engine, whose channels still send RTCP while they close.
  CountingTransport transport_;
  VoiceEngineFixture f_;
  VoECodec* codec_ = nullptr;
  VoEDtmf* dtmf_ = nullptr;
  VoEExternalMedia* media_ = nullptr;
  VoENetwork* network_ = nullptr;
  int channel_ = -1;
};

TEST_F(VoECodecTest, CodecListAndSendCodec) {
  const int count = codec_->NumOfCodecs();
  ASSERT_GT(count, 0);
  CodecInst codec;
  EXPECT_EQ(0, codec_->GetCodec(count - 1, codec));
  EXPECT_NE('\0', codec.plname[0]);
  for (int index : {-1, count}) {
    f_.ClearError();
    EXPECT_EQ(-1, codec_->GetCodec(index, codec));
    EXPECT_EQ(VE_CODEC_INDEX_OUT_OF_RANGE, f_.LastError());
  }
  // The codec set, as handed out.
  const CodecInst opus = {111, "opus", 48000, 960, 2, 32000};
  ASSERT_EQ(0, codec_->SetSendCodec(channel_, opus));
  ASSERT_EQ(0, codec_->GetSendCodec(channel_, codec));
  EXPECT_STREQ("opus", codec.plname);
  EXPECT_EQ(48000, codec.plfreq);
  EXPECT_EQ(2, codec.channels);
}

TEST_F(VoECodecTest, VadModes) {
  struct Case {
    int mode;
    VadModes read_back;
  } const cases[] = {{kVadAggressiveLow, kVadAggressiveLow},
                     {kVadAggressiveHigh, kVadAggressiveHigh},
                     {kVadConventional, kVadConventional},
                     {kVadAggressiveMid, kVadAggressiveMid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(0, codec_->SetVADStatus(channel_, true,
                                      static_cast<VadModes>(c.mode), false));
    bool enabled = false, dtx_disabled = false;
    VadModes mode = kVadAggressiveMid;
    ASSERT_EQ(0, codec_->GetVADStatus(channel_, enabled, mode, dtx_disabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(c.read_back, mode);
    EXPECT_FALSE(dtx_disabled);
  }
}

// Event, length and attenuation ranges of a sending channel: digits 0..15
// in band, 0..255 out of band, 100..60000 ms, 0..36 dB.
TEST_F(VoECodecTest, TelephoneEventRanges) {
  StartSending();
  struct Case {
    int event;
    bool out_of_band;
    int length_ms;
    int attenuation_db;
    int result;
  } const cases[] = {
      {16, false, 160, 10, -1}, {15, false, 160, 10, 0},
      {16, true, 160, 10, 0},   {255, true, 160, 10, 0},
      {256, true, 160, 10, -1}, {-1, true, 160, 10, -1},
      {5, true, 99, 10, -1},    {5, true, 100, 10, 0},
      {5, true, 60000, 10, 0},  {5, true, 60001, 10, -1},
      {5, false, 160, -1, -1},  {5, false, 160, 36, 0},
      {5, false, 160, 37, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.event << (c.out_of_band ? " out " : " in ") << c.length_ms
                 << " ms " << c.attenuation_db << " dB");
    f_.ClearError();
    EXPECT_EQ(c.result,
              dtmf_->SendTelephoneEvent(channel_, c.event, c.out_of_band,
                                        c.length_ms, c.attenuation_db));
    EXPECT_EQ(c.result == 0 ? 0 : VE_INVALID_ARGUMENT, f_.LastError());
  }
}

TEST_F(VoECodecTest, LocalToneNeedsPlayoutAndItsRanges) {
  EXPECT_EQ(-1, dtmf_->PlayDtmfTone(3, 200, 10));
  EXPECT_EQ(VE_NO_PLAYING_CHANNEL, f_.LastError());
  f_.adm().playing = true;
  struct Case {
    int event, length_ms, attenuation_db, result;
  } const cases[] = {{0, 100, 0, 0},    {15, 60000, 36, 0}, {16, 200, 10, -1},
                     {-1, 200, 10, -1}, {3, 99, 10, -1},    {3, 60001, 10, -1},
                     {3, 200, 37, -1},  {3, 200, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.event << " " << c.length_ms << " " << c.attenuation_db);
    f_.ClearError();
    EXPECT_EQ(c.result,
              dtmf_->PlayDtmfTone(c.event, c.length_ms, c.attenuation_db));
    EXPECT_EQ(c.result == 0 ? 0 : VE_INVALID_ARGUMENT, f_.LastError());
  }
}

TEST_F(VoECodecTest, DtmfFeedbackFlags) {
  bool enabled = false, direct = true;
  ASSERT_EQ(0, dtmf_->GetDtmfFeedbackStatus(enabled, direct));
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(direct);
  ASSERT_EQ(0, dtmf_->SetDtmfFeedbackStatus(false, true));
  ASSERT_EQ(0, dtmf_->GetDtmfFeedbackStatus(enabled, direct));
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(direct);
  uint8_t type = 0;
  ASSERT_EQ(0, dtmf_->SetSendTelephoneEventPayloadType(channel_, 101));
  ASSERT_EQ(0, dtmf_->GetSendTelephoneEventPayloadType(channel_, type));
  EXPECT_EQ(101, type);
}

// A frame is pulled only from a channel that plays and is mixed by the
// application; a desired rate of -1 is refused, 0 means the channel's own.
TEST_F(VoECodecTest, PullingFramesOfAnExternallyMixedChannel) {
  AudioFrame frame;
  EXPECT_EQ(-1, media_->GetAudioFrame(channel_, 16000, &frame));
  EXPECT_EQ(VE_INVALID_OPERATION, f_.LastError());
  ASSERT_EQ(0, media_->SetExternalMixing(channel_, true));
  f_.ClearError();
  EXPECT_EQ(-1, media_->GetAudioFrame(channel_, 16000, &frame));
  EXPECT_EQ(VE_INVALID_OPERATION, f_.LastError());
  ASSERT_EQ(0, f_.base()->StartPlayout(channel_));
  f_.ClearError();
  EXPECT_EQ(-1, media_->GetAudioFrame(channel_, -1, &frame));
  EXPECT_EQ(VE_BAD_SAMPLE_RATE, f_.LastError());
  EXPECT_EQ(-1, media_->GetAudioFrame(channel_, 16000, nullptr));
  EXPECT_EQ(VE_INVALID_ARGUMENT, f_.LastError());
  ASSERT_EQ(0, media_->GetAudioFrame(channel_, 32000, &frame));
  EXPECT_EQ(32000, frame.sample_rate_hz_);
  EXPECT_EQ(320u, frame.samples_per_channel_);
  AudioFrame own;
  ASSERT_EQ(0, media_->GetAudioFrame(channel_, 0, &own));
  EXPECT_GT(own.sample_rate_hz_, 0);
  EXPECT_EQ(static_cast<size_t>(own.sample_rate_hz_ / 100),
            own.samples_per_channel_);
  // Mixing cannot be switched while the channel plays.
  EXPECT_EQ(-1, media_->SetExternalMixing(channel_, false));
}

// The mixed processing types go to the mixers whatever the channel says;
// the per-channel ones to the channel.
TEST_F(VoECodecTest, ProcessingTypesRouteToChannelOrMixers) {
  struct : ExternalMediaProcessor {
    void Process(int, int, int16_t[], size_t, int, bool) override {}
  } processor;
  for (ProcessingTypes type :
       {kPlaybackAllChannelsMixed, kRecordingAllChannelsMixed,
        kRecordingPreprocessing}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(0, media_->RegisterExternalMediaProcessing(99, type, processor));
    EXPECT_EQ(0, media_->DeRegisterExternalMediaProcessing(99, type));
  }
  for (ProcessingTypes type : {kPlaybackPerChannel, kRecordingPerChannel}) {
    SCOPED_TRACE(type);
    f_.ClearError();
    EXPECT_EQ(-1, media_->RegisterExternalMediaProcessing(99, type, processor));
    EXPECT_EQ(VE_CHANNEL_NOT_FOUND, f_.LastError());
    ASSERT_EQ(
        0, media_->RegisterExternalMediaProcessing(channel_, type, processor));
    // One processor per slot.
    EXPECT_EQ(
        -1, media_->RegisterExternalMediaProcessing(channel_, type, processor));
    f_.ClearError();
    EXPECT_EQ(0, media_->DeRegisterExternalMediaProcessing(channel_, type));
    EXPECT_EQ(0, f_.LastError());
  }
}

// Energy of the next |blocks| 10 ms of playout at 16 kHz mono, each after
// 10 ms of silent capture (which the sending channel encodes and sends).
double PlayoutEnergy(VoiceEngineFixture& f, int blocks) {
  double energy = 0;
  for (int b = 0; b < blocks; ++b) {
    int16_t samples[160] = {0};
    uint32_t new_mic_level = 0;
    f.base()->audio_transport()->OnRecordedData(samples, 160, 2, 1, 16000, 0, 0, 0,
                                                false, new_mic_level);
    uint32_t written = 0;
    int64_t elapsed = 0, ntp = 0;
    f.base()->audio_transport()->OnPlayoutDataNeeded(160, 2, 1, 16000, samples,
                                                     written, &elapsed, &ntp);
    for (int16_t v : samples)
      energy += static_cast<double>(v) * v;
  }
  return energy;
}

// With feedback on a sent digit is heard in the engine's playout: played
// by the engine at once with direct feedback, else by the channel as it
// sends it (here in band, generated in the channel's capture path); with
// feedback off the playout stays silent.
TEST_F(VoECodecTest, FeedbackPlaysSentDigitsLocally) {
  StartSending();
  struct Case {
    bool feedback, direct;
    bool heard;
  } const cases[] = {{true, true, true},
                     {true, false, true},
                     {false, true, false},
                     {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.feedback << c.direct);
    ASSERT_EQ(0, dtmf_->SetDtmfFeedbackStatus(c.feedback, c.direct));
    ASSERT_EQ(0, dtmf_->SendTelephoneEvent(channel_, 5, false, 400, 10));
    EXPECT_EQ(c.heard, PlayoutEnergy(f_, 10) > 0);
    PlayoutEnergy(f_, 40);  // let the tone end
  }
}

}  // namespace
}  // namespace webrtc
