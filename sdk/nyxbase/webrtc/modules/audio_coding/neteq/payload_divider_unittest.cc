#include "webrtc/modules/audio_coding/neteq/payload_divider.h"

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/rtp_timestamp_scaler.h"

namespace webrtc {
namespace {

NetEqPacket* MakePacket(uint8_t pt, uint32_t ts, std::vector<uint8_t> payload) {
  NetEqPacket* p = new NetEqPacket;
  p->header.payloadType = pt;
  p->header.timestamp = ts;
  p->header.sequenceNumber = 7;
  p->payload = std::move(payload);
  return p;
}

class PayloadDividerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.RegisterPayload(0, kDecoderPCMu);
    registry_.RegisterPayload(97, kDecoderILBC);
    registry_.RegisterPayload(9, kDecoderG722);
    registry_.RegisterPayload(101, kDecoderAVT);
    registry_.RegisterPayload(13, kDecoderCNGnb);
    registry_.RegisterPayload(100, kDecoderCNGswb48kHz);
    registry_.RegisterPayload(111, kDecoderOpus);
    registry_.RegisterPayload(11, kDecoderPCM16Bswb48kHz_2ch);
  }
  void TearDown() override { DeletePacketList(&list_); }

  DecoderRegistry registry_;
  PayloadDivider divider_;
  NetEqPacketList list_;
};

TEST_F(PayloadDividerTest, SplitAudioTable) {
  struct Case {
    uint8_t pt;
    size_t bytes;
    int result;
    std::vector<size_t> piece_bytes;
    std::vector<uint32_t> piece_ts;  // offsets from 1000
  } cases[] = {
      {0, 160, 0, {160}, {0}},
      {0, 320, 0, {160, 160}, {0, 160}},
      {0, 400, 0, {200, 200}, {0, 200}},
      {0, 480, 0, {240, 240}, {0, 240}},
      {0, 100, 0, {100}, {0}},
      {9, 320, 0, {160, 160}, {0, 320}},           // G.722: 16 ts per byte-ms
      {11, 3840, 0, {3840}, {0}},                  // 20 ms of 48 kHz stereo
      {11, 7680, 0, {3840, 3840}, {0, 960}},
      {97, 76, 0, {38, 38}, {0, 160}},
      {97, 100, 0, {50, 50}, {0, 240}},
      {97, 38, 0, {38}, {0}},
      {97, 60, PayloadDivider::kFrameSplitError, {}, {}},
      {97, 950, PayloadDivider::kTooLargePayload, {}, {}},
      {111, 60, 0, {60}, {0}},                     // never split
      {55, 60, PayloadDivider::kUnknownPayloadType, {}, {}},
  };
  for (const Case& c : cases) {
    NetEqPacketList list;
    std::vector<uint8_t> payload(c.bytes);
    for (size_t i = 0; i < payload.size(); ++i)
      payload[i] = static_cast<uint8_t>(i);
    list.push_back(MakePacket(c.pt, 1000, payload));
    EXPECT_EQ(c.result, divider_.SplitAudio(&list, &registry_)) << int(c.pt) << "/" << c.bytes;
    if (c.result == 0) {
      ASSERT_EQ(c.piece_bytes.size(), list.size()) << int(c.pt) << "/" << c.bytes;
      size_t i = 0, offset = 0;
      for (NetEqPacket* p : list) {
        EXPECT_EQ(c.piece_bytes[i], p->payload.size());
        EXPECT_EQ(1000 + c.piece_ts[i], p->header.timestamp);
        EXPECT_EQ(static_cast<uint8_t>(offset), p->payload[0]);
        offset += p->payload.size();
        ++i;
      }
    }
    DeletePacketList(&list);
  }
}

TEST_F(PayloadDividerTest, SplitRedPutsThePrimaryFirst) {
  // One redundant block of 20 bytes at offset 160, then a 30-byte primary.
  std::vector<uint8_t> red = {0x80 | 0, 160 >> 6, (160 & 0x3F) << 2, 20, 0};
  red.insert(red.end(), 20, 0xAA);
  red.insert(red.end(), 30, 0xBB);
  list_.push_back(MakePacket(127, 5000, red));
  EXPECT_EQ(0, divider_.SplitRed(&list_));
  ASSERT_EQ(2u, list_.size());
  NetEqPacket* primary = list_.front();
  NetEqPacket* redundant = list_.back();
  EXPECT_TRUE(primary->primary);
  EXPECT_EQ(5000u, primary->header.timestamp);
  EXPECT_EQ(30u, primary->payload.size());
  EXPECT_EQ(0xBB, primary->payload[0]);
  EXPECT_FALSE(redundant->primary);
  EXPECT_EQ(4840u, redundant->header.timestamp);
  EXPECT_EQ(20u, redundant->payload.size());
  EXPECT_EQ(0xAA, redundant->payload[19]);
  EXPECT_EQ(0, redundant->header.payloadType);
}

TEST_F(PayloadDividerTest, SplitRedRefusesBadLayouts) {
  const std::vector<std::vector<uint8_t>> bad = {
      {},                                   // no header at all
      {0x80, 0x00, 0x00},                   // ends inside a 4-byte header
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // bit 7 set throughout
      {0x80, 0x02, 0x80, 50, 0x00, 1, 2, 3},  // block longer than the payload
  };
  for (const auto& payload : bad) {
    NetEqPacketList list;
    list.push_back(MakePacket(127, 5000, payload));
    EXPECT_EQ(PayloadDivider::kRedLengthMismatch, divider_.SplitRed(&list))
        << payload.size();
    for (NetEqPacket* p : list)
      EXPECT_LE(p->payload.size(), payload.size());
    DeletePacketList(&list);
  }
}

TEST_F(PayloadDividerTest, DropsForeignRedPayloads) {
  list_.push_back(MakePacket(13, 0, {1}));
  list_.push_back(MakePacket(0, 0, {1}));
  list_.push_back(MakePacket(101, 0, {1}));
  list_.push_back(MakePacket(9, 0, {1}));
  list_.push_back(MakePacket(0, 160, {1}));
  EXPECT_EQ(1, divider_.DropForeignRedPayloads(&list_, &registry_));
  EXPECT_EQ(4u, list_.size());
  for (NetEqPacket* p : list_)
    EXPECT_NE(9, p->header.payloadType);
}

TEST_F(PayloadDividerTest, OpusFecGetsARedundantCopyEarlier) {
  OpusEncInst* enc = nullptr;
  ASSERT_EQ(0, WebRtcOpus_EncoderCreate(&enc, 1, 0));
  WebRtcOpus_SetBitRate(enc, 32000);
  WebRtcOpus_EnableFec(enc);
  WebRtcOpus_SetPacketLossRate(enc, 20);
  std::vector<int16_t> pcm(960);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(8000 * ((i / 40) % 2 ? 1 : -1));
  std::vector<uint8_t> out(1500);
  int len = 0;
  // The second frame carries the first one's FEC.
  for (int i = 0; i < 3; ++i)
    len = WebRtcOpus_Encode(enc, pcm.data(), 960, out.size(), out.data());
  WebRtcOpus_EncoderFree(enc);
  ASSERT_GT(len, 0);
  out.resize(len);
  list_.push_back(MakePacket(111, 9600, out));
  ASSERT_EQ(0, divider_.SplitFec(&list_, &registry_));
  ASSERT_EQ(2u, list_.size());
  EXPECT_FALSE(list_.front()->primary);
  EXPECT_EQ(9600u - 960u, list_.front()->header.timestamp);
  EXPECT_EQ(out, list_.front()->payload);
  EXPECT_TRUE(list_.back()->primary);
  list_.push_back(MakePacket(55, 0, {1}));
  EXPECT_EQ(PayloadDivider::kUnknownPayloadType,
            divider_.SplitFec(&list_, &registry_));
}

TEST_F(PayloadDividerTest, CutIntoFramesAndChunks) {
  NetEqPacket p;
  p.payload.assign(90, 0);
  NetEqPacketList out;
  EXPECT_EQ(PayloadDivider::kFrameSplitError,
            PayloadDivider::CutIntoFrames(p, 40, 160, &out));
  EXPECT_EQ(PayloadDivider::kNoSplit,
            PayloadDivider::CutIntoFrames(p, 90, 160, &out));
  EXPECT_EQ(0, PayloadDivider::CutIntoFrames(p, 30, 160, &out));
  EXPECT_EQ(3u, out.size());
  DeletePacketList(&out);
  // 100 ms of PCMU: halved to 400, then 200 (25 ms), five pieces... no:
  // chunks of 25 ms while two remain, the remainder in the last.
  p.payload.assign(800, 0);
  PayloadDivider::CutIntoChunks(p, 8, 8, &out);
  ASSERT_EQ(4u, out.size());
  for (NetEqPacket* piece : out)
    EXPECT_EQ(200u, piece->payload.size());
  DeletePacketList(&out);
  p.payload.clear();  // an empty payload stays one (empty) piece
  PayloadDivider::CutIntoChunks(p, 8, 8, &out);
  ASSERT_EQ(1u, out.size());
  DeletePacketList(&out);
  p.payload.assign(560, 0);  // 70 ms: 35 ms chunk, two pieces
  PayloadDivider::CutIntoChunks(p, 8, 8, &out);
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(280u, out.back()->payload.size());
  DeletePacketList(&out);
}

TEST_F(PayloadDividerTest, TimestampScaling) {
  RtpTimestampScaler scaler(&registry_);
  // PCMU is left alone.
  EXPECT_EQ(12345u, scaler.ToInternal(12345, 0));
  scaler.Reset();
  const uint32_t ext[] = {0, 160, 320};
  const uint32_t in[] = {0, 320, 640};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(in[i], scaler.ToInternal(ext[i], 9));
  // An event between G.722 packets keeps the 2/1 ratio.
  EXPECT_EQ(800u, scaler.ToInternal(400, 101));
  EXPECT_EQ(960u, scaler.ToInternal(480, 9));
  EXPECT_EQ(480u, scaler.ToExternal(960));
  EXPECT_EQ(320u, scaler.ToExternal(640));
  EXPECT_EQ(1u, scaler.ToInternal(1, 55));  // unknown type

  RtpTimestampScaler cng(&registry_);
  EXPECT_EQ(3000u, cng.ToInternal(3000, 100));
  EXPECT_EQ(3000u + 640u, cng.ToInternal(3960, 100));  // 48 kHz clock, 32 kHz samples
  EXPECT_EQ(3960u, cng.ToExternal(3640));

  // Across the 32-bit wrap.
  RtpTimestampScaler wrap(&registry_);
  EXPECT_EQ(0xFFFFFF00u, wrap.ToInternal(0xFFFFFF00u, 9));
  EXPECT_EQ(0x100u, wrap.ToInternal(0x0u, 9));
}

}  // namespace
}  // namespace webrtc
