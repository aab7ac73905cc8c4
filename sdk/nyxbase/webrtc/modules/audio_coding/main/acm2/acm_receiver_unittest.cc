#include "webrtc/modules/audio_coding/main/acm2/acm_receiver.h"

#include <math.h>
#include <string.h>

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/main/acm2/acm_codec_database.h"
#include "webrtc/modules/audio_coding/main/acm2/testing/mock_neteq.h"
#include "webrtc/system_wrappers/include/clock.h"

using ::testing::_;
using ::testing::DoAll;
using ::testing::Field;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgPointee;

namespace webrtc {
namespace acm2 {
namespace {

constexpr int kPcmuRow = 9;
constexpr int kG722Row = 14;
constexpr int kOpusRow = 16;
constexpr int kCnRow = 17;
constexpr int kRedRow = 21;

WebRtcRTPHeader Header(uint8_t pt, uint16_t seq, uint32_t ts) {
  WebRtcRTPHeader h;
  memset(&h.type, 0, sizeof(h.type));
  h.frameType = kAudioFrameSpeech;
  h.header.payloadType = pt;
  h.header.sequenceNumber = seq;
  h.header.timestamp = ts;
  return h;
}

class AcmReceiverTest : public ::testing::Test {
 protected:
  AcmReceiverTest() : clock_(1000000) {
    config_.clock = &clock_;
    neteq_ = new NiceMock<MockNetEq>;
    ON_CALL(*neteq_, RegisterPayloadType(_, _)).WillByDefault(Return(0));
    ON_CALL(*neteq_, RegisterExternalDecoder(_, _, _, _)).WillByDefault(Return(0));
    ON_CALL(*neteq_, RemovePayloadType(_)).WillByDefault(Return(0));
    ON_CALL(*neteq_, InsertPacket(_, _, _, _)).WillByDefault(Return(0));
    ON_CALL(*neteq_, SetMinimumDelay(_)).WillByDefault(Return(true));
    ON_CALL(*neteq_, DecodedRtpInfo(_, _)).WillByDefault(Return(-1));
    receiver_.reset(new AcmReceiver(config_, neteq_));
  }

  void AddRow(int row, int channels = -1) {
    CodecInst c;
    ACMCodecDB::Codec(row, &c);
    ASSERT_EQ(0, receiver_->AddCodec(row, static_cast<uint8_t>(c.pltype),
                                     channels < 0 ? c.channels : channels,
                                     c.plfreq, nullptr));
  }

  // Scripts the jitter buffer's next block: |samples| per channel of |data|.
  void ScriptBlock(const std::vector<int16_t>& data, int samples, int channels,
                   NetEqOutputType type) {
    EXPECT_CALL(*neteq_, GetAudio(_, _, _, _, _))
        .WillOnce(Invoke([=](size_t, int16_t* out, int* spc, int* ch,
                             NetEqOutputType* t) {
          memcpy(out, data.data(), data.size() * sizeof(int16_t));
          *spc = samples;
          *ch = channels;
          *t = type;
          return 0;
        }))
        .RetiresOnSaturation();
  }

  SimulatedClock clock_;
  AudioCodingModule::Config config_;
  NiceMock<MockNetEq>* neteq_;  // owned by the receiver
  std::unique_ptr<AcmReceiver> receiver_;
};

TEST_F(AcmReceiverTest, UnknownPayloadTypeIsRefused) {
  AddRow(kPcmuRow);
  uint8_t payload[160] = {0};
  EXPECT_CALL(*neteq_, InsertPacket(_, _, _, _)).Times(0);
  EXPECT_EQ(-1, receiver_->InsertPacket(Header(8, 1, 0), payload, 160));
}

TEST_F(AcmReceiverTest, RedIsResolvedByItsFirstByte) {
  AddRow(kRedRow);
  AddRow(kOpusRow, 1);
  const uint8_t payload[] = {0x80 | 111, 0, 0, 0, 111, 1, 2};
  EXPECT_CALL(*neteq_, InsertPacket(Field(&RTPHeader::payloadType, 127), _, 7, _))
      .WillOnce(Return(0));
  EXPECT_EQ(0, receiver_->InsertPacket(Header(127, 1, 0), payload, 7));
  EXPECT_EQ(kOpusRow, receiver_->last_audio_codec_id());
  // An empty RED payload names no codec: dropped.
  EXPECT_CALL(*neteq_, InsertPacket(_, _, _, _)).Times(0);
  EXPECT_EQ(-1, receiver_->InsertPacket(Header(127, 2, 960), payload, 0));
  // A RED payload naming an unknown type is refused.
  const uint8_t unknown[] = {0x80 | 50, 0, 0, 0, 50, 1};
  EXPECT_EQ(-1, receiver_->InsertPacket(Header(127, 3, 1920), unknown, 6));
}

TEST_F(AcmReceiverTest, StereoOpusRegistersTheStereoDecoderOnce) {
  EXPECT_CALL(*neteq_, RegisterPayloadType(kDecoderOpus_2ch, 111)).WillOnce(Return(0));
  ASSERT_EQ(0, receiver_->AddCodec(kOpusRow, 111, 2, 48000, nullptr));
  // The same again does not reach the jitter buffer.
  ASSERT_EQ(0, receiver_->AddCodec(kOpusRow, 111, 2, 48000, nullptr));
  // Another codec on the same payload type replaces it.
  EXPECT_CALL(*neteq_, RemovePayloadType(111)).WillOnce(Return(0));
  EXPECT_CALL(*neteq_, RegisterPayloadType(kDecoderOpus, 111)).WillOnce(Return(0));
  ASSERT_EQ(0, receiver_->AddCodec(kOpusRow, 111, 1, 48000, nullptr));
  // A failed registration leaves the payload type unmapped.
  EXPECT_CALL(*neteq_, RemovePayloadType(111)).WillOnce(Return(0));
  EXPECT_CALL(*neteq_, RegisterPayloadType(kDecoderPCMu, 111)).WillOnce(Return(-1));
  EXPECT_EQ(-1, receiver_->AddCodec(kPcmuRow, 111, 1, 8000, nullptr));
  uint8_t payload[10] = {0};
  EXPECT_EQ(-1, receiver_->InsertPacket(Header(111, 1, 0), payload, 10));
}

TEST_F(AcmReceiverTest, ComfortNoiseIsDroppedDuringAStereoStream) {
  AddRow(kOpusRow, 2);
  AddRow(kCnRow);
  uint8_t payload[20] = {1};
  EXPECT_CALL(*neteq_, InsertPacket(Field(&RTPHeader::payloadType, 111), _, _, _))
      .WillOnce(Return(0));
  EXPECT_CALL(*neteq_, InsertPacket(Field(&RTPHeader::payloadType, 13), _, _, _))
      .Times(0);
  EXPECT_EQ(0, receiver_->InsertPacket(Header(111, 1, 0), payload, 20));
  EXPECT_EQ(0, receiver_->InsertPacket(Header(13, 2, 960), payload, 1));
}

TEST_F(AcmReceiverTest, ReceiveTimestampIsTheMaskedClockInCodecUnits) {
  AddRow(kG722Row);  // 16 kHz row
  // 0x04000005 ms: the low 26 bits are 5.
  clock_.SetTimeMicroseconds((int64_t{0x04000005}) * 1000);
  uint8_t payload[160] = {0};
  EXPECT_CALL(*neteq_, InsertPacket(_, _, 160, 5u * 16)).WillOnce(Return(0));
  EXPECT_EQ(0, receiver_->InsertPacket(Header(9, 1, 0), payload, 160));
}

TEST_F(AcmReceiverTest, NackListIsResetByANewCodec) {
  AddRow(kPcmuRow);
  AddRow(kG722Row);
  uint8_t payload[160] = {0};
  receiver_->InsertPacket(Header(0, 10, 0), payload, 160);
  receiver_->InsertPacket(Header(0, 14, 640), payload, 160);
  EXPECT_EQ(std::vector<uint16_t>({11}), receiver_->GetNackList(0));
  EXPECT_TRUE(receiver_->GetNackList(-1).empty());
  receiver_->InsertPacket(Header(9, 15, 800), payload, 160);
  EXPECT_TRUE(receiver_->GetNackList(0).empty());
  receiver_->DisableNack();
  receiver_->InsertPacket(Header(9, 25, 3000), payload, 160);
  EXPECT_TRUE(receiver_->GetNackList(0).empty());
}

TEST_F(AcmReceiverTest, NackListSizeLimits) {
  EXPECT_EQ(-1, receiver_->EnableNack(0));
  EXPECT_EQ(-1, receiver_->EnableNack(501));
  EXPECT_EQ(0, receiver_->EnableNack(500));
}

TEST_F(AcmReceiverTest, SpeechTypeAndActivityFollowTheOutputType) {
  struct {
    NetEqOutputType type;
    AudioFrame::SpeechType speech;
    AudioFrame::VADActivity vad;
  } cases[] = {
      {kOutputNormal, AudioFrame::kNormalSpeech, AudioFrame::kVadActive},
      {kOutputPlc, AudioFrame::kPLC, AudioFrame::kVadActive},  // unchanged
      {kOutputCng, AudioFrame::kCNG, AudioFrame::kVadPassive},
      {kOutputPlc, AudioFrame::kPLC, AudioFrame::kVadPassive},  // unchanged
      {kOutputPlcToCng, AudioFrame::kPLCCNG, AudioFrame::kVadPassive},
      {kOutputVadPassive, AudioFrame::kNormalSpeech, AudioFrame::kVadPassive},
  };
  std::vector<int16_t> block(160, 7);
  AudioFrame frame;
  for (const auto& c : cases) {
    ScriptBlock(block, 160, 1, c.type);
    ASSERT_EQ(0, receiver_->GetAudio(-1, &frame));
    EXPECT_EQ(c.speech, frame.speech_type_) << c.type;
    EXPECT_EQ(c.vad, frame.vad_activity_) << c.type;
    EXPECT_EQ(16000, frame.sample_rate_hz_);
    EXPECT_EQ(160u, frame.samples_per_channel_);
    EXPECT_EQ(7, frame.data_[159]);
  }
  AudioDecodingCallStats stats;
  receiver_->GetDecodingCallStatistics(&stats);
  EXPECT_EQ(6, stats.calls_to_neteq);
  EXPECT_EQ(2, stats.decoded_normal);
  EXPECT_EQ(2, stats.decoded_plc);
  EXPECT_EQ(1, stats.decoded_cng);
  EXPECT_EQ(1, stats.decoded_plc_cng);
  EXPECT_EQ(0, stats.calls_to_silence_generator);
}

TEST_F(AcmReceiverTest, FrameTimestampIsThePlayoutTimestampOfTheFirstSample) {
  std::vector<int16_t> block(320, 0);
  ScriptBlock(block, 160, 2, kOutputNormal);
  EXPECT_CALL(*neteq_, GetPlayoutTimestamp(_))
      .WillOnce(DoAll(SetArgPointee<0>(5000u), Return(true)));
  AudioFrame frame;
  ASSERT_EQ(0, receiver_->GetAudio(-1, &frame));
  EXPECT_EQ(4840u, frame.timestamp_);
  EXPECT_EQ(2, frame.num_channels_);
  ScriptBlock(block, 160, 2, kOutputNormal);
  EXPECT_CALL(*neteq_, GetPlayoutTimestamp(_)).WillOnce(Return(false));
  ASSERT_EQ(0, receiver_->GetAudio(-1, &frame));
  EXPECT_EQ(0u, frame.timestamp_);
}

// Switching to a new output rate primes the resampler with the previous
// block: the output equals a resampler that saw both blocks.
TEST_F(AcmReceiverTest, ResamplerIsPrimedWithThePreviousBlock) {
  std::vector<int16_t> first(160), second(160);
  for (int i = 0; i < 160; ++i) {
    first[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 440 * i / 16000.));
    second[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 440 * (i + 160) / 16000.));
  }
  AudioFrame frame;
  ScriptBlock(first, 160, 1, kOutputNormal);
  ASSERT_EQ(0, receiver_->GetAudio(-1, &frame));
  ScriptBlock(second, 160, 1, kOutputNormal);
  ASSERT_EQ(0, receiver_->GetAudio(48000, &frame));
  ASSERT_EQ(480u, frame.samples_per_channel_);
  EXPECT_EQ(48000, frame.sample_rate_hz_);
  EXPECT_EQ(16000, receiver_->current_sample_rate_hz());

  ACMResampler reference;
  int16_t out[480];
  ASSERT_EQ(480, reference.Resample10Msec(first.data(), 16000, 48000, 1, 480, out));
  ASSERT_EQ(480, reference.Resample10Msec(second.data(), 16000, 48000, 1, 480, out));
  EXPECT_EQ(0, memcmp(out, frame.data_, sizeof(out)));
}

TEST_F(AcmReceiverTest, FailedJitterBufferCallFailsThePlayout) {
  EXPECT_CALL(*neteq_, GetAudio(_, _, _, _, _)).WillOnce(Return(-1));
  AudioFrame frame;
  EXPECT_EQ(-1, receiver_->GetAudio(-1, &frame));
}

TEST_F(AcmReceiverTest, WaitingTimeStatistics) {
  struct {
    std::vector<int> times;
    int mean, median, min, max;
  } cases[] = {
      {{}, -1, -1, -1, -1},
      {{10, 30}, 20, 20, 10, 30},
      {{9, 1, 5}, 5, 5, 1, 9},
      {{1, 2, 4, 100}, 26, 3, 1, 100},
  };
  for (const auto& c : cases) {
    EXPECT_CALL(*neteq_, WaitingTimes(_)).WillOnce(SetArgPointee<0>(c.times));
    EXPECT_CALL(*neteq_, NetworkStatistics(_))
        .WillOnce(Invoke([](NetEqNetworkStatistics* s) {
          s->current_buffer_size_ms = 60;
          s->expand_rate = 1234;
          s->jitter_peaks_found = 3;
          return 0;
        }));
    AudioNetworkStatistics stats;
    receiver_->GetNetworkStatistics(&stats);
    EXPECT_EQ(c.mean, stats.mean_waiting_time_ms);
    EXPECT_EQ(c.median, stats.median_waiting_time_ms);
    EXPECT_EQ(c.min, stats.min_waiting_time_ms);
    EXPECT_EQ(c.max, stats.max_waiting_time_ms);
    EXPECT_EQ(60, stats.current_buffer_size_ms);
    EXPECT_EQ(1234, stats.expand_rate);
    EXPECT_TRUE(stats.jitter_peaks_found);
  }
}

TEST_F(AcmReceiverTest, SilenceWhileTheInitialDelayFills) {
  EXPECT_EQ(-1, receiver_->SetInitialDelay(10001));
  EXPECT_EQ(-1, receiver_->SetInitialDelay(-1));
  EXPECT_CALL(*neteq_, SetMinimumDelay(200)).WillOnce(Return(true));
  ASSERT_EQ(0, receiver_->SetInitialDelay(200));
  AddRow(kPcmuRow);
  EXPECT_CALL(*neteq_, PacketBufferStatistics(_, _))
      .WillRepeatedly(DoAll(SetArgPointee<0>(3), SetArgPointee<1>(100)));
  EXPECT_CALL(*neteq_, GetAudio(_, _, _, _, _)).Times(0);
  uint8_t payload[160] = {0};
  ASSERT_EQ(0, receiver_->InsertPacket(Header(0, 1, 0), payload, 160));
  AudioFrame frame;
  frame.data_[0] = 99;
  ASSERT_EQ(0, receiver_->GetAudio(32000, &frame));
  EXPECT_EQ(320u, frame.samples_per_channel_);
  EXPECT_EQ(32000, frame.sample_rate_hz_);
  EXPECT_EQ(0, frame.data_[0]);
  EXPECT_EQ(AudioFrame::kCNG, frame.speech_type_);
  EXPECT_EQ(AudioFrame::kVadPassive, frame.vad_activity_);
  ASSERT_EQ(0, receiver_->GetAudio(-1, &frame));
  EXPECT_EQ(80u, frame.samples_per_channel_);  // the codec's 8 kHz
  AudioDecodingCallStats stats;
  receiver_->GetDecodingCallStatistics(&stats);
  EXPECT_EQ(2, stats.calls_to_silence_generator);
  EXPECT_EQ(0, stats.calls_to_neteq);
  // Audio arrived: too late to change the delay.
  EXPECT_EQ(-1, receiver_->SetInitialDelay(100));
  // While buffering the playout timestamp is the manager's: 200 ms behind.
  uint32_t ts = 0;
  EXPECT_TRUE(receiver_->GetPlayoutTimestamp(&ts));
  EXPECT_EQ(static_cast<uint32_t>(0 - 1600), ts);
}

TEST_F(AcmReceiverTest, NearlyFullBufferEndsTheInitialDelay) {
  ASSERT_EQ(0, receiver_->SetInitialDelay(500));
  EXPECT_CALL(*neteq_, PacketBufferStatistics(_, _))
      .WillRepeatedly(DoAll(SetArgPointee<0>(91), SetArgPointee<1>(100)));
  std::vector<int16_t> block(160, 3);
  ScriptBlock(block, 160, 1, kOutputNormal);
  AudioFrame frame;
  ASSERT_EQ(0, receiver_->GetAudio(-1, &frame));
  EXPECT_EQ(3, frame.data_[0]);
  AudioDecodingCallStats stats;
  receiver_->GetDecodingCallStatistics(&stats);
  EXPECT_EQ(0, stats.calls_to_silence_generator);
}

TEST_F(AcmReceiverTest, GapsUnderInitialDelayBecomeSyncPackets) {
  ASSERT_EQ(0, receiver_->SetInitialDelay(100));
  AddRow(kPcmuRow);
  uint8_t payload[160] = {0};
  ASSERT_EQ(0, receiver_->InsertPacket(Header(0, 10, 0), payload, 160));
  ASSERT_EQ(0, receiver_->InsertPacket(Header(0, 11, 160), payload, 160));
  // 12..16 missing: sync packets for 13, 14, 15.
  EXPECT_CALL(*neteq_, InsertSyncPacket(Field(&RTPHeader::sequenceNumber, 13), _));
  EXPECT_CALL(*neteq_, InsertSyncPacket(Field(&RTPHeader::sequenceNumber, 14), _));
  EXPECT_CALL(*neteq_, InsertSyncPacket(Field(&RTPHeader::sequenceNumber, 15), _));
  ASSERT_EQ(0, receiver_->InsertPacket(Header(0, 17, 7 * 160), payload, 160));
}

TEST_F(AcmReceiverTest, LastAudioCodecCarriesTheRegisteredValues) {
  CodecInst c;
  EXPECT_EQ(-1, receiver_->LastAudioCodec(&c));
  ASSERT_EQ(0, receiver_->AddCodec(kPcmuRow, 96, 1, 8000, nullptr));
  uint8_t payload[160] = {0};
  ASSERT_EQ(0, receiver_->InsertPacket(Header(96, 1, 0), payload, 160));
  ASSERT_EQ(0, receiver_->LastAudioCodec(&c));
  EXPECT_STREQ("PCMU", c.plname);
  EXPECT_EQ(96, c.pltype);
  ASSERT_EQ(0, receiver_->RemoveCodec(96));
  EXPECT_EQ(-1, receiver_->last_audio_codec_id());
  EXPECT_EQ(0, receiver_->RemoveCodec(96));  // unmapped: nothing to do
}

// The last audio codec follows the packets from one registered codec to
// the next with every field of its registration; comfort noise leaves it.
TEST_F(AcmReceiverTest, LastAudioCodecFollowsTheCodecOfTheLastPacket) {
  struct Step {
    uint8_t payload_type;
    const char* name;
    int channels;
    int plfreq;
    int codec_id;
  };
  ASSERT_EQ(0, receiver_->AddCodec(kPcmuRow, 0, 1, 8000, nullptr));
  ASSERT_EQ(0, receiver_->AddCodec(kG722Row, 9, 1, 16000, nullptr));
  ASSERT_EQ(0, receiver_->AddCodec(kOpusRow, 111, 2, 48000, nullptr));
  ASSERT_EQ(0, receiver_->AddCodec(kCnRow, 13, 1, 8000, nullptr));
  const Step steps[] = {
      {0, "PCMU", 1, 8000, kPcmuRow},
      {111, "opus", 2, 48000, kOpusRow},
      {13, "opus", 2, 48000, kOpusRow},  // comfort noise: dropped in stereo
      {9, "G722", 1, 16000, kG722Row},
      {13, "G722", 1, 16000, kG722Row},  // comfort noise keeps the codec
      {0, "PCMU", 1, 8000, kPcmuRow},
  };
  uint8_t payload[160] = {0};
  uint16_t seq = 0;
  for (const Step& step : steps) {
    ASSERT_EQ(0, receiver_->InsertPacket(Header(step.payload_type, seq, seq * 160u),
                                         payload, sizeof(payload)));
    ++seq;
    CodecInst c;
    ASSERT_EQ(0, receiver_->LastAudioCodec(&c)) << seq;
    EXPECT_STREQ(step.name, c.plname) << seq;
    EXPECT_EQ(step.channels, c.channels) << seq;
    EXPECT_EQ(step.plfreq, c.plfreq) << seq;
    EXPECT_EQ(step.codec_id, receiver_->last_audio_codec_id()) << seq;
  }
  CodecInst c;
  ASSERT_EQ(0, receiver_->LastAudioCodec(&c));
  EXPECT_EQ(0, c.pltype);
  ASSERT_EQ(0, receiver_->RemoveAllCodecs());
  EXPECT_EQ(-1, receiver_->LastAudioCodec(&c));
}

// The playout rate is the rate of the block the jitter buffer gave last.
TEST_F(AcmReceiverTest, SampleRateIsThatOfTheLastBlock) {
  EXPECT_EQ(config_.neteq_config.sample_rate_hz,
            receiver_->current_sample_rate_hz());
  for (int samples : {160, 480, 320}) {
    ScriptBlock(std::vector<int16_t>(samples, 0), samples, 1, kOutputNormal);
    AudioFrame frame;
    ASSERT_EQ(0, receiver_->GetAudio(-1, &frame));
    EXPECT_EQ(samples * 100, receiver_->current_sample_rate_hz());
  }
}

TEST_F(AcmReceiverTest, PlayoutModesMapToTheJitterBuffer) {
  EXPECT_CALL(*neteq_, SetPlayoutMode(kPlayoutFax));
  receiver_->SetPlayoutMode(fax);
  EXPECT_CALL(*neteq_, SetPlayoutMode(kPlayoutOn));
  receiver_->SetPlayoutMode(voice);
  EXPECT_CALL(*neteq_, PlayoutMode()).WillOnce(Return(kPlayoutStreaming));
  EXPECT_EQ(streaming, receiver_->PlayoutMode());
}

}  // namespace
}  // namespace acm2
}  // namespace webrtc
