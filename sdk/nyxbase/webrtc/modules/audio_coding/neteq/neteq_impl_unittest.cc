/*
 * Feeds packets made from a tone into the jitter buffer, pulls 10 ms blocks out, and checks return
 * codes, timestamps, statistics and the energy of the sound. NetEqApiTest supplies an 8 kHz
 * instance with four payload types registered, while tests that need another configuration create
 * their own. FailingDecoder takes the place of a real codec to force a decode error. A refused
 * insert or registration returns -1 and normally leaves its reason in LastError, which has to be
 * read before another failure replaces it.
 */
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/neteq_simulator.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

namespace webrtc {
namespace {

class NetEqApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetEqConfig config;
    config.sample_rate_hz = 8000;
    neteq_.reset(static_cast<NetEqImpl*>(NetEq::Create(config)));
    // The tests refer to types 0, 101 and 127 by number and use 55 as an unregistered one, so a
    // change to this set affects them.
    ASSERT_EQ(0, neteq_->RegisterPayloadType(kDecoderPCMu, 0));
    ASSERT_EQ(0, neteq_->RegisterPayloadType(kDecoderAVT, 101));
    ASSERT_EQ(0, neteq_->RegisterPayloadType(kDecoderCNGnb, 13));
    ASSERT_EQ(0, neteq_->RegisterPayloadType(kDecoderRED, 127));
  }
  int Insert(const test::SimPacket& p) {
    return neteq_->InsertPacket(p.header, p.payload.data(), p.payload.size(), 0);
  }
  // Cuts out from 960 samples to the spc * ch that were delivered, 80 for a mono block at 8 kHz.
  // out is filled even when GetAudio fails, so check the returned code first.
  int Pull(std::vector<int16_t>* out = nullptr) {
    std::vector<int16_t> block(960);
    int spc = 0, ch = 0;
    const int r = neteq_->GetAudio(block.size(), block.data(), &spc, &ch, nullptr);
    if (out) {
      block.resize(spc * ch);
      *out = block;
    }
    return r;
  }
  std::unique_ptr<NetEqImpl> neteq_;
};

TEST(NetEqConfigTest, TextAndUnsupportedRates) {
  NetEqConfig config;
  EXPECT_EQ(
      "sample_rate_hz=16000, enable_audio_classifier=false, "
      "max_packets_in_buffer=50, background_noise_mode=2, playout_mode=0, "
      "enable_fast_accelerate=0",
      config.ToString());
  // None of these rates is accepted, so creation falls back to 8000 Hz instead of failing. The
  // empty buffer still delivers a block: 10 ms at 8000 Hz is 80 mono samples.
  for (int rate : {44100, 22050, 0}) {
    config.sample_rate_hz = rate;
    std::unique_ptr<NetEqImpl> neteq(static_cast<NetEqImpl*>(NetEq::Create(config)));
    EXPECT_EQ(8000, neteq->sample_rate_hz()) << rate;
    std::vector<int16_t> out(1000);
    int spc = 0, ch = 0;
    EXPECT_EQ(0, neteq->GetAudio(out.size(), out.data(), &spc, &ch, nullptr));
    EXPECT_EQ(80, spc);
    EXPECT_EQ(1, ch);
  }
}

TEST_F(NetEqApiTest, RegistrationErrors) {
  struct Case { NetEqDecoder codec; int pt; int error; } cases[] = {
      {kDecoderPCMu, 0, NetEq::kErrDecoderExists},
      {kDecoderPCMu, 128, NetEq::kErrInvalidPayloadType},
      {static_cast<NetEqDecoder>(36), 9, NetEq::kErrCodecNotSupported},
  };
  // The rows cover a type already taken in SetUp, 128 as the first value past the 7-bit RTP range,
  // and an unsupported codec. Each error is read right after its call because LastError holds just
  // the latest one.
  for (const Case& c : cases) {
    EXPECT_EQ(-1, neteq_->RegisterPayloadType(c.codec, static_cast<uint8_t>(c.pt)));
    EXPECT_EQ(c.error, neteq_->LastError());
  }
  EXPECT_EQ(-1, neteq_->RemovePayloadType(55));
  EXPECT_EQ(NetEq::kErrDecoderNotFound, neteq_->LastError());
  // A null decoder is refused without setting an error, so LastError still shows the code left by
  // removing type 55.
  EXPECT_EQ(-1, neteq_->RegisterExternalDecoder(nullptr, kDecoderPCMu, 96, 8000));
  EXPECT_EQ(NetEq::kErrDecoderNotFound, neteq_->LastError());  // unchanged
  EXPECT_EQ(0, neteq_->RemovePayloadType(101));
}

TEST_F(NetEqApiTest, DelayLimitsAndStubs) {
  EXPECT_FALSE(neteq_->SetMinimumDelay(10000));
  EXPECT_FALSE(neteq_->SetMinimumDelay(-1));
  EXPECT_TRUE(neteq_->SetMinimumDelay(100));
  // A maximum of 0 is accepted even though the minimum was just set to 100.
  EXPECT_TRUE(neteq_->SetMaximumDelay(0));
  EXPECT_FALSE(neteq_->SetMaximumDelay(-5));
  EXPECT_EQ(NetEq::kNotImplemented, neteq_->SetTargetDelay());
  EXPECT_EQ(NetEq::kNotImplemented, neteq_->TargetDelay());
  EXPECT_EQ(NetEq::kNotImplemented, neteq_->CurrentDelay());
  EXPECT_EQ(NetEq::kNotImplemented, neteq_->SetTargetNumberOfChannels());
  EXPECT_EQ(NetEq::kNotImplemented, neteq_->SetTargetSampleRate());
  neteq_->SetPlayoutMode(kPlayoutFax);
  EXPECT_EQ(kPlayoutFax, neteq_->PlayoutMode());
}

TEST_F(NetEqApiTest, InsertErrors) {
  RTPHeader h;
  h.payloadType = 0;
  EXPECT_EQ(-1, neteq_->InsertPacket(h, nullptr, 10, 0));
  EXPECT_EQ(NetEq::kErrInvalidPointer, neteq_->LastError());
  const uint8_t payload[160] = {0};
  h.payloadType = 55;
  EXPECT_EQ(-1, neteq_->InsertPacket(h, payload, sizeof(payload), 0));
  EXPECT_EQ(NetEq::kErrUnknownPayloadType, neteq_->LastError());
  // A sync packet first is refused.
  h.payloadType = 0;
  // The stream has not started although a packet was tried before: first_packet_ is cleared only
  // once the queue has taken a packet, and type 55 was refused earlier than that.
  EXPECT_EQ(-1, neteq_->InsertSyncPacket(h, 0));
  EXPECT_EQ(NetEq::kErrSyncPacketNotAccepted, neteq_->LastError());
  // RED whose block runs past the payload: nothing is inserted.
  h.payloadType = 127;
  const uint8_t red[] = {0x80, 0x02, 0x83, 0xFF, 0x00, 1, 2, 3};
  EXPECT_EQ(-1, neteq_->InsertPacket(h, red, sizeof(red), 0));
  EXPECT_EQ(NetEq::kErrRedundancySplit, neteq_->LastError());
  // n starts at -1, so a 0 shows that the call wrote it. 50 is the default max_packets_in_buffer.
  int n = -1, max = 0;
  neteq_->PacketBufferStatistics(&n, &max);
  EXPECT_EQ(0, n);
  EXPECT_EQ(50, max);
  // A telephone event that does not parse.
  h.payloadType = 101;
  EXPECT_EQ(-1, neteq_->InsertPacket(h, payload, 3, 0));
  EXPECT_EQ(NetEq::kErrDtmfParsing, neteq_->LastError());
}

TEST_F(NetEqApiTest, FirstPacketStartsTheTimeline) {
  int seq = 0;
  uint32_t ts = 0;
  EXPECT_EQ(-1, neteq_->DecodedRtpInfo(&seq, &ts));
  EXPECT_FALSE(neteq_->GetPlayoutTimestamp(&ts));
  test::StreamSpec stream_spec;
  const std::vector<test::SimPacket> packets =
      test::PacketizePcmu(test::Tone(8000, 400, 8000, 1600), stream_spec);
  // 1600 samples in 10 packets means 160 samples, or 20 ms, per packet, so one packet covers two
  // pulls.
  ASSERT_EQ(10u, packets.size());
  ASSERT_EQ(0, Insert(packets[0]));
  ASSERT_EQ(0, Insert(packets[1]));
  std::vector<int16_t> out;
  ASSERT_EQ(0, Pull(&out));
  EXPECT_EQ(80u, out.size());
  EXPECT_EQ(0, neteq_->DecodedRtpInfo(&seq, &ts));
  EXPECT_EQ(stream_spec.first_sequence, seq);
  EXPECT_EQ(stream_spec.first_timestamp, ts);
  ASSERT_TRUE(neteq_->GetPlayoutTimestamp(&ts));
  // The playout position may trail the decoded packet by up to one 80-sample block.
  EXPECT_GE(ts, stream_spec.first_timestamp - 80);
  neteq_->FlushBuffers();
  EXPECT_FALSE(neteq_->GetPlayoutTimestamp(&ts));
  // After a flush the next packet starts the timeline again.
  ASSERT_EQ(0, Insert(packets[5]));
  ASSERT_EQ(0, Pull());
  EXPECT_EQ(0, neteq_->DecodedRtpInfo(&seq, &ts));
  // Packet 5 is decoded at the first pull: the flushed buffer does not wait for packets 2 to 4.
  EXPECT_EQ(stream_spec.first_sequence + 5, seq);
}

TEST_F(NetEqApiTest, ShortPayloadsAreHeardUnlessMutingIsConfigured) {
  for (bool mute : {false, true}) {
    NetEqConfig config;
    config.sample_rate_hz = 8000;
    config.mute_short_payloads = mute;
    std::unique_ptr<NetEq> neteq(NetEq::Create(config));
    neteq->RegisterPayloadType(kDecoderPCMu, 0);
    test::StreamSpec stream_spec;
    stream_spec.frame_ms = 2;  // 16-byte payloads
    const std::vector<test::SimPacket> packets =
        test::PacketizePcmu(test::Tone(8000, 500, 8000, 800), stream_spec);
    // 800 samples at 16 per packet make 50 packets, which equals the default queue limit. The 8
    // blocks pulled below need 640 samples, so there is sound for all of them.
    for (const auto& p : packets)
      neteq->InsertPacket(p.header, p.payload.data(), p.payload.size(), 0);
    std::vector<int16_t> out(80);
    int spc, ch;
    double energy = 0;
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(0, neteq->GetAudio(out.size(), out.data(), &spc, &ch, nullptr));
      for (int16_t s : out) energy += static_cast<double>(s) * s;
    }
    // Muting has to give exact zeros. For the other case, 1e6 over 640 samples is an RMS near 40,
    // far below the level of the tone.
    if (mute)
      EXPECT_EQ(0, energy);
    else
      EXPECT_GT(energy, 1e6);
  }
}

TEST_F(NetEqApiTest, TooSmallOutputFailsWithUnderrun) {
  // 40 samples are half of what a block needs at 8 kHz. The fill value 7 shows that the call
  // itself wrote the zeros checked below.
  std::vector<int16_t> out(40, 7);
  int spc = 0, ch = 0;
  EXPECT_EQ(-1, neteq_->GetAudio(out.size(), out.data(), &spc, &ch, nullptr));
  EXPECT_EQ(NetEq::kErrSampleUnderrun, neteq_->LastError());
  for (int16_t s : out)
    EXPECT_EQ(0, s);
}

// Big-endian 16-bit samples; a payload starting with 0xEE fails with the
// decoder's own error code 77.
class FailingDecoder : public AudioDecoder {
 public:
  int Init() override { return 0; }
  size_t Channels() const override { return 1; }
  // Two bytes make a sample, so 320 bytes last 160 samples; an odd trailing byte is not counted,
  // here or in DecodeInternal.
  int PacketDuration(const uint8_t*, size_t len) const override {
    return static_cast<int>(len / 2);
  }
  int ErrorCode() override { return error_; }

 protected:
  int DecodeInternal(const uint8_t* encoded, size_t len, int, int16_t* decoded,
                     SpeechType* type) override {
    *type = kSpeech;
    // The marker is also the high byte of a sample: values from -4608 to -4353 start with 0xEE, so
    // a test signal must not begin a packet with one of them.
    if (len > 0 && encoded[0] == 0xEE) {
      error_ = 77;
      return -1;
    }
    for (size_t i = 0; i < len / 2; ++i)
      decoded[i] = static_cast<int16_t>(encoded[2 * i] << 8 | encoded[2 * i + 1]);
    return static_cast<int>(len / 2);
  }

 private:
  int error_ = 0;
};

TEST(NetEqCycleTest, DecoderErrorBecomesConcealment) {
  NetEqConfig config;
  config.sample_rate_hz = 8000;
  std::unique_ptr<NetEqImpl> neteq(static_cast<NetEqImpl*>(NetEq::Create(config)));
  FailingDecoder decoder;
  ASSERT_EQ(0, neteq->RegisterExternalDecoder(&decoder, kDecoderPCM16B, 96, 8000));
  test::StreamSpec stream_spec;
  stream_spec.payload_type = 96;
  std::vector<test::SimPacket> packets =
      test::PacketizePcm16b(test::Tone(8000, 300, 8000, 8000), 8000, 1, stream_spec);
  // The header and length stay intact, so packet 6 is accepted at insertion and fails only when it
  // is decoded.
  packets[6].payload[0] = 0xEE;
  std::vector<int16_t> out(960);
  int failures = 0;
  for (size_t b = 0; b < 80; ++b) {
    // One 20 ms packet goes in for two 10 ms pulls, which keeps the buffer level steady. The 80
    // blocks use packets 0 to 39 of the 50, so the stream does not end inside the loop.
    if (b % 2 == 0 && b / 2 < packets.size()) {
      const test::SimPacket& p = packets[b / 2];
      ASSERT_EQ(0, neteq->InsertPacket(p.header, p.payload.data(), p.payload.size(), 0));
    }
    int spc = 0, ch = 0;
    NetEqOutputType type;
    if (neteq->GetAudio(out.size(), out.data(), &spc, &ch, &type) != 0) {
      ++failures;
      // LastError gives the general kind of failure, while LastDecoderError passes on the codec's
      // own number.
      EXPECT_EQ(NetEq::kErrDecoderCode, neteq->LastError());
      EXPECT_EQ(77, neteq->LastDecoderError());
      // The failed decode turned into an expand, and the block was still
      // delivered in full.
      EXPECT_EQ(kOpExpand, neteq->last_operation());
      EXPECT_EQ(80, spc);
    }
  }
  // One bad packet costs one failed call. A retry of the same payload, or treating the 77 that
  // ErrorCode keeps returning as a new failure, would raise this count.
  EXPECT_EQ(1, failures);
}

TEST(NetEqCycleTest, DecodedRtpInfoIsTheFirstOfTheExtraction) {
  NetEqConfig config;
  config.sample_rate_hz = 8000;
  std::unique_ptr<NetEq> neteq(NetEq::Create(config));
  neteq->RegisterPayloadType(kDecoderPCMu, 0);
  test::StreamSpec stream_spec;
  stream_spec.frame_ms = 5;  // 5 ms packets: two of them fill a block
  const std::vector<test::SimPacket> packets =
      test::PacketizePcmu(test::Tone(8000, 300, 8000, 800), stream_spec);
  for (const auto& p : packets)
    neteq->InsertPacket(p.header, p.payload.data(), p.payload.size(), 0);
  std::vector<int16_t> out(80);
  int spc, ch;
  ASSERT_EQ(0, neteq->GetAudio(out.size(), out.data(), &spc, &ch, nullptr));
  int seq = 0;
  uint32_t ts = 0;
  ASSERT_EQ(0, neteq->DecodedRtpInfo(&seq, &ts));
  // The first block needs 80 samples and takes packets 0 and 1 of 40 samples each; the first of
  // the pair is reported, not the last one decoded.
  EXPECT_EQ(stream_spec.first_sequence, seq);
  ASSERT_EQ(0, neteq->GetAudio(out.size(), out.data(), &spc, &ch, nullptr));
  ASSERT_EQ(0, neteq->DecodedRtpInfo(&seq, &ts));
  EXPECT_EQ(stream_spec.first_sequence + 2, seq);  // the two before went together
  EXPECT_EQ(stream_spec.first_timestamp + 80, ts);
}

// Loss in the off and fax playout modes: zeros counted as added, or the
// last block repeated.
TEST(NetEqCycleTest, OffAndFaxModesFillGaps) {
  for (NetEqPlayoutMode mode : {kPlayoutOff, kPlayoutFax}) {
    NetEqConfig config;
    config.sample_rate_hz = 8000;
    config.playout_mode = mode;
    std::unique_ptr<NetEq> neteq(NetEq::Create(config));
    neteq->RegisterPayloadType(kDecoderPCMu, 0);
    test::StreamSpec stream_spec;
    const std::vector<test::SimPacket> packets =
        test::PacketizePcmu(test::Tone(8000, 250, 8000, 8000), stream_spec);
    std::vector<int16_t> out(80), prev(80);
    int spc, ch;
    int repeats = 0;
    // 100 blocks are one second, the length of the 50-packet tone. The ten lost packets leave a
    // gap of 1600 samples, or 20 blocks.
    for (size_t b = 0; b < 100; ++b) {
      // Packets 10 to 19 are lost.
      if (b % 2 == 0 && b / 2 < packets.size() && (b / 2 < 10 || b / 2 >= 20)) {
        const test::SimPacket& p = packets[b / 2];
        neteq->InsertPacket(p.header, p.payload.data(), p.payload.size(), 0);
      }
      prev = out;
      ASSERT_EQ(0, neteq->GetAudio(out.size(), out.data(), &spc, &ch, nullptr)) << b;
      // 250 Hz makes 2.5 cycles in an 80-sample block, so normal playout is inverted from one
      // block to the next and equal neighbours point to a repeat. The level test keeps runs of
      // zeros from counting.
      if (b > 4 && out == prev && test::Rms(out) > 100)
        ++repeats;
    }
    NetEqNetworkStatistics stats;
    neteq->NetworkStatistics(&stats);
    if (mode == kPlayoutOff) {
      EXPECT_GT(stats.added_zero_samples, 80 * 10) << mode;
      EXPECT_EQ(0, repeats);
    } else {
      EXPECT_EQ(0, stats.added_zero_samples);
      EXPECT_GT(repeats, 10);
    }
    EXPECT_EQ(0, stats.expand_rate);
  }
}

TEST_F(NetEqApiTest, SyncPacketsPlaySilenceInTheStream) {
  test::StreamSpec stream_spec;
  const std::vector<test::SimPacket> packets =
      test::PacketizePcmu(test::Tone(8000, 400, 8000, 1600), stream_spec);
  ASSERT_EQ(0, Insert(packets[0]));
  // Reusing the header of packet 1 gives the sync packet the payload type, SSRC, sequence number
  // and timestamp that come next in the stream.
  RTPHeader h = packets[1].header;
  EXPECT_EQ(0, neteq_->InsertSyncPacket(h, 0));
  h.sequenceNumber++;
  h.timestamp += 160;
  h.payloadType = 101;  // an event type is never a sync packet
  EXPECT_EQ(-1, neteq_->InsertSyncPacket(h, 0));
  EXPECT_EQ(NetEq::kErrSyncPacketNotAccepted, neteq_->LastError());
  h.payloadType = 0;
  // The refusal comes before any stream state is touched. An ordinary packet with this SSRC would
  // flush the queue, and the blocks below would lose packets 0 and 1.
  h.ssrc ^= 1;  // nor one of another stream
  EXPECT_EQ(-1, neteq_->InsertSyncPacket(h, 0));
  std::vector<int16_t> out;
  std::vector<double> rms;
  for (int b = 0; b < 4; ++b) {
    ASSERT_EQ(0, Pull(&out));
    rms.push_back(test::Rms(out));
  }
  // The output runs a concealment overlap (under a block) behind the
  // packets: the tone fills the first two blocks, the sync packet's zeros
  // the fourth.
  EXPECT_GT(rms[1], 1000);
  // The third block is left unchecked, as it can mix the end of the tone with the first zeros.
  EXPECT_EQ(0, rms[3]);
}

}  // namespace
}  // namespace webrtc
