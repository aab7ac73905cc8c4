/*
 * Checks AudioCodingModuleImpl by itself, with a mock in place of its jitter buffer. Send-side
 * tests register a codec or a scripted encoder, feed 10 ms frames through Add10MsData and read
 * from the recording transport what came out, which works without waiting because the module calls
 * back before Add10MsData returns. Receive-side tests set their expectations on the mock first and
 * then call the module. The fixture wires module, mock, clock and transport together; tests that
 * look at construction or configuration build a module of their own.
 */
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module_impl.h"

#include <math.h>
#include <string.h>

#include <deque>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/main/acm2/testing/mock_neteq.h"
#include "webrtc/system_wrappers/include/clock.h"

using ::testing::_;
using ::testing::Field;
using ::testing::NiceMock;
using ::testing::Return;

namespace webrtc {
namespace acm2 {
namespace {

CodecInst Inst(int pltype, const char* name, int freq, int pacsize,
               int channels, int rate) {
  CodecInst c;
  memset(&c, 0, sizeof(c));
  c.pltype = pltype;
  // The struct is zeroed and the copy leaves the last byte alone, so plname is terminated even
  // when the name is cut.
  strncpy(c.plname, name, sizeof(c.plname) - 1);
  c.plfreq = freq;
  c.pacsize = pacsize;
  c.channels = channels;
  c.rate = rate;
  return c;
}

// What SendData was given.
struct Sent {
  FrameType frame_type;
  uint8_t payload_type;
  uint32_t timestamp;
  std::vector<uint8_t> payload;
  // Keeps a null fragmentation header apart from one that lists no blocks.
  bool has_fragmentation;
  // These vectors and the two below share an index: entry i of each describes block i of the
  // payload.
  std::vector<size_t> offsets, lengths;
  std::vector<uint16_t> time_diffs;
  std::vector<uint8_t> payload_types;
};

class RecordingTransport : public AudioPacketizationCallback,
                           public ACMVADCallback {
 public:
  int32_t SendData(FrameType frame_type, uint8_t payload_type,
                   uint32_t timestamp, const uint8_t* payload_data,
                   size_t payload_len_bytes,
                   const RTPFragmentationHeader* fragmentation) override {
    Sent s;
    s.frame_type = frame_type;
    s.payload_type = payload_type;
    s.timestamp = timestamp;
    // The pointers are good only for the call, so payload and fragmentation are copied. A length
    // of 0 leaves an empty payload.
    s.payload.assign(payload_data, payload_data + payload_len_bytes);
    s.has_fragmentation = fragmentation != nullptr;
    if (fragmentation) {
      for (int i = 0; i < fragmentation->fragmentationVectorSize; ++i) {
        s.offsets.push_back(fragmentation->fragmentationOffset[i]);
        s.lengths.push_back(fragmentation->fragmentationLength[i]);
        s.time_diffs.push_back(fragmentation->fragmentationTimeDiff[i]);
        s.payload_types.push_back(fragmentation->fragmentationPlType[i]);
      }
    }
    sent.push_back(s);
    return 0;
  }
  int32_t InFrameType(FrameType frame_type) override {
    vad_types.push_back(frame_type);
    return 0;
  }
  std::vector<Sent> sent;
  std::vector<FrameType> vad_types;
};

// An encoder whose results are scripted, one per 10 ms block.
class ScriptedEncoder : public AudioEncoderMutable {
 public:
  // The two rates are separate so that a test can have an RTP clock slower than the sampling, as
  // with 16000 and 8000.
  ScriptedEncoder(int rate, int rtp_rate) : rate_(rate), rtp_rate_(rtp_rate) {}
  int SampleRateHz() const override { return rate_; }
  int NumChannels() const override { return 1; }
  size_t MaxEncodedBytes() const override { return 1000; }
  int RtpTimestampRateHz() const override { return rtp_rate_; }
  // With one block per packet, every Add10MsData that gets through consumes one entry of the
  // script.
  size_t Num10MsFramesInNextPacket() const override { return 1; }
  size_t Max10MsFramesInAPacket() const override { return 1; }
  int GetTargetBitrate() const override { return 32000; }
  // Notes its arguments for the test, then answers with the next scripted result. Once the script
  // has run out it answers with a default EncodedInfo.
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp, const int16_t* audio,
                             size_t max_encoded_bytes,
                             uint8_t* encoded) override {
    capacities.push_back(max_encoded_bytes);
    timestamps.push_back(rtp_timestamp);
    first_samples.push_back(audio[0]);
    EncodedInfo info;
    if (!script.empty()) {
      info = script.front();
      script.pop_front();
    }
    // Writes exactly as many bytes as the result claims, so a scripted size must fit the buffer
    // passed in.
    memset(encoded, 0xab, info.encoded_bytes);
    return info;
  }
  void Reset() override {}
  // The setters refuse or do nothing, which leaves the script as the only thing that shapes the
  // output.
  bool SetFec(bool) override { return false; }
  bool SetDtx(bool) override { return false; }
  bool SetApplication(Application) override { return false; }
  void SetMaxPayloadSize(int) override {}
  void SetMaxRate(int) override {}
  bool SetMaxPlaybackRate(int) override { return false; }

  std::deque<EncodedInfo> script;
  std::vector<uint32_t> timestamps;
  std::vector<int16_t> first_samples;
  std::vector<size_t> capacities;

 private:
  const int rate_, rtp_rate_;
};

// Puts the same sample in every channel. first_sample carries the phase from block to block:
// passing b * 480 at 48000 Hz makes consecutive frames one unbroken tone. The frame's timestamp is
// left for the caller to set.
void FillTone(AudioFrame* f, int rate, int channels, double freq, double amp,
              uint32_t first_sample) {
  f->sample_rate_hz_ = rate;
  f->num_channels_ = channels;
  f->samples_per_channel_ = rate / 100;
  for (size_t i = 0; i < f->samples_per_channel_; ++i)
    for (int c = 0; c < channels; ++c)
      f->data_[i * channels + c] = static_cast<int16_t>(
          amp * sin(2 * M_PI * freq * (first_sample + i) / rate));
}

class AudioCodingModuleTest : public ::testing::Test {
 protected:
  AudioCodingModuleTest() : clock_(0) {
    config_.clock = &clock_;
    neteq_ = new NiceMock<MockNetEq>;
    // The defaults must be in place before the module is built, because its constructor already
    // registers payload types and sets delays on the mock.
    ON_CALL(*neteq_, RegisterPayloadType(_, _)).WillByDefault(Return(0));
    ON_CALL(*neteq_, RemovePayloadType(_)).WillByDefault(Return(0));
    ON_CALL(*neteq_, InsertPacket(_, _, _, _)).WillByDefault(Return(0));
    ON_CALL(*neteq_, SetMinimumDelay(_)).WillByDefault(Return(true));
    ON_CALL(*neteq_, SetMaximumDelay(_)).WillByDefault(Return(true));
    // The module takes the mock as its jitter buffer. The fixture keeps the raw pointer just to
    // set expectations and doesn't delete it.
    acm_.reset(new AudioCodingModuleImpl(config_, neteq_));
    acm_->RegisterTransportCallback(&transport_);
    acm_->RegisterVADCallback(&transport_);
  }

  // Declared ahead of the module, so the clock is destroyed after it.
  SimulatedClock clock_;
  AudioCodingModule::Config config_;
  NiceMock<MockNetEq>* neteq_;
  std::unique_ptr<AudioCodingModuleImpl> acm_;
  RecordingTransport transport_;
};

TEST_F(AudioCodingModuleTest, Add10MsDataRefusesBadBlocks) {
  AudioFrame frame;
  FillTone(&frame, 16000, 1, 500, 1000, 0);
  EXPECT_EQ(-1, acm_->Add10MsData(frame));  // no send codec yet
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(108, "L16", 16000, 160, 1, 256000)));
  // In turn: 160 samples where 48000 Hz needs 480, an empty block, a rate that is refused although
  // its 960 samples fit it, three channels, none, and a negative rate.
  struct {
    int rate, channels;
    size_t samples;
  } bad[] = {{48000, 1, 160}, {16000, 1, 0}, {96000, 1, 960},
             {16000, 3, 160}, {16000, 0, 160}, {-16000, 1, 160}};
  for (const auto& b : bad) {
    frame.sample_rate_hz_ = b.rate;
    frame.num_channels_ = b.channels;
    frame.samples_per_channel_ = b.samples;
    EXPECT_EQ(-1, acm_->Add10MsData(frame)) << b.rate << " " << b.channels;
  }
  // A refused block must not leave anything behind in the transport.
  EXPECT_TRUE(transport_.sent.empty());
  FillTone(&frame, 44100, 1, 500, 1000, 0);
  // 44100 Hz isn't an encoder rate but is accepted as input: 441 samples become 160, which are 320
  // bytes of L16.
  EXPECT_EQ(320, acm_->Add10MsData(frame));
}

// 48 kHz stereo into a mono 16 kHz encoder: down-mixed, resampled and sent
// as 160 samples of the same tone.
TEST_F(AudioCodingModuleTest, StereoInputIsDownMixedAndResampled) {
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(108, "L16", 16000, 160, 1, 256000)));
  AudioFrame frame;
  uint32_t ts = 1000;
  for (int b = 0; b < 10; ++b) {
    FillTone(&frame, 48000, 2, 1000, 10000, b * 480);
    frame.timestamp_ = ts;
    // The input clock steps by 480 a block at 48000 Hz, while the encoder's timestamps checked
    // below step by 160 at 16000 Hz.
    ts += 480;
    ASSERT_EQ(320, acm_->Add10MsData(frame));
  }
  ASSERT_EQ(10u, transport_.sent.size());
  // The last block is measured, well clear of the resampler's start.
  const Sent& last = transport_.sent.back();
  EXPECT_EQ(108, last.payload_type);
  EXPECT_EQ(kAudioFrameSpeech, last.frame_type);
  // Timestamps in encoder samples from the first input timestamp on.
  for (int b = 0; b < 10; ++b)
    EXPECT_EQ(1000u + 160 * b, transport_.sent[b].timestamp);
  double energy = 0;
  for (size_t i = 0; i < 160; ++i) {
    // L16 is sent with the high byte first.
    const int16_t v = static_cast<int16_t>(last.payload[2 * i] << 8 | last.payload[2 * i + 1]);
    energy += static_cast<double>(v) * v;
  }
  // The block holds ten whole periods of the tone, so its RMS is the full 10000 / sqrt(2), about
  // 7071. Both channels carry the same samples, so the down-mix doesn't change the level.
  EXPECT_NEAR(10000 / sqrt(2.0), sqrt(energy / 160), 150);
}

// A jump of the input timestamps reaches the encoder timestamps through the
// truncated rate ratio: nothing below 1, the whole jump at 1.
TEST_F(AudioCodingModuleTest, InputTimestampJumpsUseTheTruncatedRatio) {
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(108, "L16", 16000, 160, 1, 256000)));
  AudioFrame frame;
  FillTone(&frame, 48000, 1, 500, 1000, 0);
  frame.timestamp_ = 0;
  acm_->Add10MsData(frame);
  frame.timestamp_ = 480 + 480;  // one block skipped
  acm_->Add10MsData(frame);
  ASSERT_EQ(2u, transport_.sent.size());
  // The 480 extra input ticks are scaled by 16000 / 48000, which truncates to 0, so the encoder's
  // step stays at the ordinary 160.
  EXPECT_EQ(160u, transport_.sent[1].timestamp - transport_.sent[0].timestamp);

  FillTone(&frame, 16000, 1, 500, 1000, 0);
  frame.timestamp_ = 5000;
  acm_->Add10MsData(frame);
  // Here the ratio is 1: the block's own 160 and the 320 skipped ticks both count, which gives the
  // 480 expected below.
  frame.timestamp_ = 5000 + 160 + 320;
  acm_->Add10MsData(frame);
  ASSERT_EQ(4u, transport_.sent.size());
  EXPECT_EQ(480u, transport_.sent[3].timestamp - transport_.sent[2].timestamp);
}

TEST_F(AudioCodingModuleTest, G722StampsAtHalfItsSampleRate) {
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(9, "G722", 16000, 160, 1, 64000)));
  AudioFrame frame;
  for (int b = 0; b < 4; ++b) {
    FillTone(&frame, 16000, 1, 500, 1000, b * 160);
    frame.timestamp_ = 777 + b * 160;
    // 10 ms at 64000 bit/s are 80 bytes. The timestamps also step by 80, since 160 samples at
    // 16000 Hz are 80 ticks of the 8000 Hz RTP clock, but they start from the input's own 777.
    ASSERT_EQ(80, acm_->Add10MsData(frame));
  }
  ASSERT_EQ(4u, transport_.sent.size());
  for (int b = 0; b < 4; ++b)
    EXPECT_EQ(777u + 80 * b, transport_.sent[b].timestamp);
}

TEST_F(AudioCodingModuleTest, OddTimestampJumpIsRoundedNotFatal) {
  ScriptedEncoder encoder(16000, 8000);
  acm_->RegisterExternalSendCodec(&encoder);
  AudioFrame frame;
  FillTone(&frame, 16000, 1, 500, 1000, 0);
  frame.timestamp_ = 0;
  acm_->Add10MsData(frame);
  // 161 samples at 16000 Hz are 80.5 ticks at 8000 Hz, and the half is rounded up to 81.
  frame.timestamp_ = 161;  // odd step
  acm_->Add10MsData(frame);
  ASSERT_EQ(2u, encoder.timestamps.size());
  EXPECT_EQ(81u, encoder.timestamps[1]);
  // Every encoder gets the module's 15360-byte payload buffer.
  EXPECT_EQ(15360u, encoder.capacities[0]);
}

TEST_F(AudioCodingModuleTest, RedPayloadsCarryTheirFragmentation) {
  // A pacsize of 160 is two blocks of 80 samples, so the four blocks below make two packets.
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(0, "PCMU", 8000, 160, 1, 64000)));
  ASSERT_EQ(0, acm_->SetREDStatus(true));
  EXPECT_TRUE(acm_->REDStatus());
  AudioFrame frame;
  for (int b = 0; b < 4; ++b) {
    FillTone(&frame, 8000, 1, 500, 1000, b * 80);
    frame.timestamp_ = b * 80;
    acm_->Add10MsData(frame);
  }
  ASSERT_EQ(2u, transport_.sent.size());
  // The first packet has nothing older to repeat, so the second is the one that carries two
  // blocks.
  const Sent& second = transport_.sent[1];
  // The packet as a whole bears RED's payload type 127, while the blocks inside keep PCMU's 0.
  EXPECT_EQ(127, second.payload_type);
  ASSERT_TRUE(second.has_fragmentation);
  ASSERT_EQ(2u, second.offsets.size());
  EXPECT_EQ(0u, second.offsets[0]);
  // The blocks lie back to back with the newest first: 160 bytes at offset 0, then the older one
  // at 160.
  EXPECT_EQ(second.lengths[0], second.offsets[1]);
  EXPECT_EQ(second.payload.size(), second.lengths[0] + second.lengths[1]);
  EXPECT_EQ(160u, second.lengths[0]);
  // The older block lies one packet (160 samples) back.
  EXPECT_EQ(0, second.time_diffs[0]);
  EXPECT_EQ(160, second.time_diffs[1]);
  EXPECT_EQ(0, second.payload_types[0]);
  EXPECT_EQ(0, second.payload_types[1]);
}

TEST_F(AudioCodingModuleTest, RedundantBlockTooOldForSixteenBitsIsLeftOut) {
  ScriptedEncoder encoder(16000, 16000);
  acm_->RegisterExternalSendCodec(&encoder);
  AudioEncoder::EncodedInfo info;
  // The total of 30 is the 20 bytes of the primary block and the 10 of the old one.
  info.encoded_bytes = 30;
  info.encoded_timestamp = 200000;
  info.payload_type = 127;
  AudioEncoder::EncodedInfoLeaf primary, old_block;
  primary.encoded_bytes = 20;
  primary.encoded_timestamp = 200000;
  primary.payload_type = 96;
  old_block.encoded_bytes = 10;
  // 70000 ticks back is more than the 65535 that a 16-bit time difference can hold.
  old_block.encoded_timestamp = 200000 - 70000;
  old_block.payload_type = 96;
  info.redundant = {primary, old_block};
  encoder.script.push_back(info);
  AudioFrame frame;
  FillTone(&frame, 16000, 1, 500, 1000, 0);
  // The return value is still the encoder's 30 bytes, although the fragmentation then lists only
  // the 20-byte primary block.
  ASSERT_EQ(30, acm_->Add10MsData(frame));
  ASSERT_EQ(1u, transport_.sent.size());
  ASSERT_TRUE(transport_.sent[0].has_fragmentation);
  ASSERT_EQ(1u, transport_.sent[0].offsets.size());
  EXPECT_EQ(20u, transport_.sent[0].lengths[0]);
}

TEST_F(AudioCodingModuleTest, EmptyFramesKeepThePreviousPayloadType) {
  ScriptedEncoder encoder(48000, 48000);
  acm_->RegisterExternalSendCodec(&encoder);
  AudioEncoder::EncodedInfo speech, empty, quiet;
  speech.encoded_bytes = 40;
  speech.payload_type = 111;
  // This flag is what separates the two results without bytes: |empty| goes out as a frame of its
  // own, while |quiet| is not sent at all.
  empty.send_even_if_empty = true;
  empty.payload_type = 5;
  quiet.encoded_bytes = 0;  // nothing to send
  // The script's order matters: the speech result comes first to set the payload type that the
  // empty frame takes over.
  encoder.script = {speech, quiet, empty};
  AudioFrame frame;
  FillTone(&frame, 48000, 1, 500, 1000, 0);
  EXPECT_EQ(40, acm_->Add10MsData(frame));
  EXPECT_EQ(0, acm_->Add10MsData(frame));
  EXPECT_EQ(0, acm_->Add10MsData(frame));
  ASSERT_EQ(2u, transport_.sent.size());
  EXPECT_EQ(kEmptyFrame, transport_.sent[1].frame_type);
  // The 5 in the scripted result is ignored in favour of the 111 of the speech before it.
  EXPECT_EQ(111, transport_.sent[1].payload_type);
  EXPECT_TRUE(transport_.sent[1].payload.empty());
  EXPECT_FALSE(transport_.sent[1].has_fragmentation);
  // The VAD callback hears of the two frames that were sent and not of the quiet block between
  // them.
  EXPECT_EQ(std::vector<FrameType>({kAudioFrameSpeech, kEmptyFrame}),
            transport_.vad_types);
}

TEST_F(AudioCodingModuleTest, MonoInputIsUpMixedForAStereoEncoder) {
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(112, "L16", 16000, 160, 2, 256000)));
  AudioFrame frame;
  FillTone(&frame, 16000, 1, 500, 5000, 3);
  // 160 samples in two channels of two bytes each.
  ASSERT_EQ(640, acm_->Add10MsData(frame));
  const std::vector<uint8_t>& p = transport_.sent[0].payload;
  for (size_t i = 0; i < 160; ++i) {
    // Each sample pair takes four bytes: left high, left low, right high, right low. Both must
    // equal the mono input bit for bit, as neither rate nor level changes.
    const int16_t l = static_cast<int16_t>(p[4 * i] << 8 | p[4 * i + 1]);
    const int16_t r = static_cast<int16_t>(p[4 * i + 2] << 8 | p[4 * i + 3]);
    EXPECT_EQ(frame.data_[i], l);
    EXPECT_EQ(frame.data_[i], r);
  }
}

TEST_F(AudioCodingModuleTest, AddEncodedDataPassesPayloadsThrough) {
  uint8_t payload[300];
  memset(payload, 0x5a, sizeof(payload));
  // Encoded data also need a registered send codec, even though nothing is encoded.
  EXPECT_EQ(-1, acm_->AddEncodedData(100, payload, 300, 116, 0, 0, 0));
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(116, "AAC", 48000, 1024, 1, 32000)));
  // A length of 0 is answered with 0 and doesn't reach the transport.
  EXPECT_EQ(0, acm_->AddEncodedData(100, payload, 0, 116, 0, 0, 0));
  EXPECT_TRUE(transport_.sent.empty());
  // The timestamp comes out as it went in, with no scaling to an encoder clock.
  EXPECT_EQ(300, acm_->AddEncodedData(123456, payload, 300, 116, 1, 2, 3));
  ASSERT_EQ(1u, transport_.sent.size());
  EXPECT_EQ(kAudioFrameSpeech, transport_.sent[0].frame_type);
  EXPECT_EQ(123456u, transport_.sent[0].timestamp);
  EXPECT_EQ(116, transport_.sent[0].payload_type);
  EXPECT_EQ(300u, transport_.sent[0].payload.size());
}

TEST_F(AudioCodingModuleTest, OperationsThatAnswerMinusOne) {
  acm_->RegisterExternalSendCodec(nullptr);  // ignored
  EXPECT_EQ(-1, acm_->ResetEncoder());
  EXPECT_EQ(-1, acm_->SendFrequency());
  EXPECT_EQ(-1, acm_->SetISACMaxRate(32000));
  EXPECT_EQ(-1, acm_->SetISACMaxPayloadSize(200));
  EXPECT_EQ(-1, acm_->SetOpusApplication(kVoip));
  EXPECT_EQ(-1, acm_->SetOpusMaxPlaybackRate(16000));
  EXPECT_EQ(-1, acm_->EnableOpusDtx());
  EXPECT_EQ(-1, acm_->DisableOpusDtx());
  EXPECT_EQ(-1, acm_->SetREDStatus(true));  // no send codec: not fatal
  EXPECT_EQ(-1, acm_->SetCodecFEC(true));
  // The loss rate is accepted without a codec, unlike the settings around it.
  EXPECT_EQ(0, acm_->SetPacketLossRate(10));
  CodecInst c;
  EXPECT_EQ(-1, acm_->SendCodec(&c));
  // Calls no caller makes answer -1 instead of ending the process.
  EXPECT_EQ(-1, acm_->DeprecatedSendQuery());
  EXPECT_EQ(-1, acm_->DeadSendSetting(1));
  EXPECT_EQ(-1, acm_->DeadSendSwitch(true));
  EXPECT_EQ(-1, acm_->DeadIsacSendSetting(1, 2, 3));
  EXPECT_EQ(-1, acm_->DeadIsacReceiveQuery());

  // From here on an encoder exists, so the settings that were refused above for want of one are
  // accepted.
  ASSERT_EQ(0, acm_->RegisterSendCodec(Inst(111, "opus", 48000, 960, 2, 64000)));
  EXPECT_EQ(0, acm_->ResetEncoder());
  EXPECT_EQ(48000, acm_->SendFrequency());
  EXPECT_EQ(0, acm_->SetOpusApplication(kAudio));
  EXPECT_EQ(0, acm_->SetOpusMaxPlaybackRate(16000));
  EXPECT_EQ(0, acm_->EnableOpusDtx());
  EXPECT_EQ(0, acm_->DisableOpusDtx());
  EXPECT_EQ(0, acm_->SetCodecFEC(true));
  EXPECT_TRUE(acm_->CodecFEC());
  // Succeeds with Opus as the send codec: the -1 above came from the missing encoder, not from its
  // type.
  EXPECT_EQ(0, acm_->SetISACMaxRate(32000));
  EXPECT_EQ(-1, acm_->DeadSendSwitch(true));
  EXPECT_EQ(-1, acm_->DeadIsacSendSetting(1, 2, 3));
  // Starts out false so that the check shows the query has written to it.
  bool flag = false;
  EXPECT_EQ(0, acm_->DeadSendFlagQuery(&flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(acm_->PlayoutFlagStub());
  EXPECT_EQ(0, acm_->SetPlayoutFlagStub(false));
  EXPECT_EQ(0, acm_->ResetReceiverStub());
  // Stereo: DTX refused.
  EXPECT_EQ(-1, acm_->SetVAD(true, true, VADNormal));
  bool dtx, vad;
  ACMVADMode mode;
  // Reads the state back to show that the refused call left DTX off.
  EXPECT_EQ(0, acm_->VAD(&dtx, &vad, &mode));
  EXPECT_FALSE(dtx);
}

TEST_F(AudioCodingModuleTest, PlayoutDelayLimitsStopBeforeTheJitterBuffer) {
  // With no calls allowed on the mock, the values below must be turned down by the module itself:
  // the accepted range ends at 10000.
  EXPECT_CALL(*neteq_, SetMinimumDelay(_)).Times(0);
  EXPECT_CALL(*neteq_, SetMaximumDelay(_)).Times(0);
  EXPECT_EQ(-1, acm_->SetMinimumPlayoutDelay(10001));
  EXPECT_EQ(-1, acm_->SetMinimumPlayoutDelay(-1));
  EXPECT_EQ(-1, acm_->SetMaximumPlayoutDelay(10001));
  ::testing::Mock::VerifyAndClearExpectations(neteq_);
  // 10000 is still in range and gets through, and a false from the jitter buffer comes back as -1.
  EXPECT_CALL(*neteq_, SetMinimumDelay(10000)).WillOnce(Return(false));
  EXPECT_EQ(-1, acm_->SetMinimumPlayoutDelay(10000));
  EXPECT_CALL(*neteq_, SetMaximumDelay(300)).WillOnce(Return(true));
  EXPECT_EQ(0, acm_->SetMaximumPlayoutDelay(300));
}

TEST(AudioCodingModuleInitTest, ReceiverStartsWithRedAndComfortNoise) {
  SimulatedClock clock(0);
  AudioCodingModule::Config config;
  config.clock = &clock;
  NiceMock<MockNetEq>* neteq = new NiceMock<MockNetEq>;
  // The expectations precede the construction because the constructor itself initialises the
  // receiver; set any later, they would miss the calls.
  EXPECT_CALL(*neteq, RegisterPayloadType(kDecoderCNGnb, 13)).WillOnce(Return(0));
  EXPECT_CALL(*neteq, RegisterPayloadType(kDecoderCNGwb, 98)).WillOnce(Return(0));
  EXPECT_CALL(*neteq, RegisterPayloadType(kDecoderCNGswb32kHz, 99)).WillOnce(Return(0));
  EXPECT_CALL(*neteq, RegisterPayloadType(kDecoderRED, 127)).WillOnce(Return(0));
  EXPECT_CALL(*neteq, SetMinimumDelay(0)).WillRepeatedly(Return(true));
  EXPECT_CALL(*neteq, SetMaximumDelay(0)).WillRepeatedly(Return(true));
  EXPECT_CALL(*neteq, FlushBuffers());
  AudioCodingModuleImpl acm(config, neteq);
  ::testing::Mock::VerifyAndClearExpectations(neteq);
  // Initialising again removes them and registers them anew.
  EXPECT_CALL(*neteq, RemovePayloadType(_)).Times(4).WillRepeatedly(Return(0));
  // The same four types come back after their removal, so a second initialisation leaves no
  // duplicates.
  EXPECT_CALL(*neteq, RegisterPayloadType(_, _)).Times(4).WillRepeatedly(Return(0));
  EXPECT_EQ(0, acm.InitializeReceiver());
}

TEST_F(AudioCodingModuleTest, ReceiveCodecRegistration) {
  // Allows a single registration, so any of the four refused codecs below that reached the jitter
  // buffer would fail the test.
  EXPECT_CALL(*neteq_, RegisterPayloadType(kDecoderOpus, 111)).WillOnce(Return(0));
  EXPECT_EQ(0, acm_->RegisterReceiveCodec(Inst(111, "opus", 48000, 960, 1, 64000)));
  // Refused in turn for three channels, a negative channel count, an unknown name, and payload
  // type 128, one above the largest that RTP's seven bits hold.
  EXPECT_EQ(-1, acm_->RegisterReceiveCodec(Inst(111, "opus", 48000, 960, 3, 64000)));
  EXPECT_EQ(-1, acm_->RegisterReceiveCodec(Inst(111, "opus", 48000, 960, -1, 64000)));
  EXPECT_EQ(-1, acm_->RegisterReceiveCodec(Inst(111, "nope", 48000, 960, 1, 64000)));
  EXPECT_EQ(-1, acm_->RegisterReceiveCodec(Inst(128, "PCMU", 8000, 160, 1, 64000)));
  // No size or rate test on the receive side.
  EXPECT_CALL(*neteq_, RegisterPayloadType(kDecoderPCMu, 0)).WillOnce(Return(0));
  // A pacsize of 7 and a rate of 1 would make no sense for sending, but a receiver takes what the
  // packets bring.
  EXPECT_EQ(0, acm_->RegisterReceiveCodec(Inst(0, "PCMU", 8000, 7, 1, 1)));
  uint8_t payload[160] = {0};
  WebRtcRTPHeader h;
  memset(&h.type, 0, sizeof(h.type));
  h.header.payloadType = 0;
  // The codec queries below answer for the codec of the last packet, so one has to be inserted
  // first.
  EXPECT_EQ(0, acm_->IncomingPacket(payload, 160, h));
  EXPECT_EQ(8000, acm_->ReceiveFrequency());
  CodecInst c;
  ASSERT_EQ(0, acm_->ReceiveCodec(&c));
  EXPECT_STREQ("PCMU", c.plname);
  // Removing the type received last also forgets it as the current codec.
  EXPECT_EQ(0, acm_->UnregisterReceiveCodec(0));
  EXPECT_EQ(16000, acm_->ReceiveFrequency());  // the output rate again
}

TEST_F(AudioCodingModuleTest, IncomingPayloadMakesUpHeadersFrom4660) {
  ::testing::InSequence seq;
  // The mock expects both packets in this order, with the sequence number counting up by one and
  // the timestamp taken from each call.
  EXPECT_CALL(*neteq_, InsertPacket(
                           ::testing::AllOf(Field(&RTPHeader::payloadType, 96),
                                            Field(&RTPHeader::sequenceNumber, 4660),
                                            Field(&RTPHeader::timestamp, 100u)),
                           _, 10, _));
  EXPECT_CALL(*neteq_, InsertPacket(
                           ::testing::AllOf(Field(&RTPHeader::payloadType, 96),
                                            Field(&RTPHeader::sequenceNumber, 4661),
                                            Field(&RTPHeader::timestamp, 200u)),
                           _, 10, _));
  uint8_t payload[10] = {0};
  ASSERT_EQ(0, acm_->RegisterReceiveCodec(Inst(96, "L16", 8000, 80, 1, 128000)));
  EXPECT_EQ(0, acm_->IncomingPayload(payload, 10, 96, 100));
  // Passes 97, yet the header expected for it above still says 96: the payload type is fixed by
  // the first call.
  EXPECT_EQ(0, acm_->IncomingPayload(payload, 10, 97, 200));
}

TEST_F(AudioCodingModuleTest, PlayoutFrameCarriesTheModuleId) {
  AudioCodingModule::Config config;
  config.id = 42;
  config.clock = &clock_;
  NiceMock<MockNetEq>* neteq = new NiceMock<MockNetEq>;
  // This mock is not the fixture's and needs its own default, or the module's registrations would
  // not return a scripted success.
  ON_CALL(*neteq, RegisterPayloadType(_, _)).WillByDefault(Return(0));
  // The first call delivers one block of 160 silent mono samples, which is 10 ms at 16000 Hz, and
  // the second fails.
  EXPECT_CALL(*neteq, GetAudio(_, _, _, _, _))
      .WillOnce(::testing::Invoke([](size_t, int16_t* out, int* spc, int* ch,
                                     NetEqOutputType* t) {
        // Clears just the 160 samples that are reported as filled; the two numbers have to stay
        // equal.
        memset(out, 0, 160 * sizeof(int16_t));
        *spc = 160;
        *ch = 1;
        *t = kOutputNormal;
        return 0;
      }))
      .WillOnce(Return(-1));
  AudioCodingModuleImpl acm(config, neteq);
  AudioFrame frame;
  ASSERT_EQ(0, acm.PlayoutData10Ms(-1, &frame));
  EXPECT_EQ(42, frame.id_);
  // A failing GetAudio makes the playout call fail too, rather than pass on the earlier block.
  EXPECT_EQ(-1, acm.PlayoutData10Ms(-1, &frame));
}

}  // namespace
}  // namespace acm2
}  // namespace webrtc
