/*
 * Checks the decoders through their public interface, from the type the factory picks to the
 * samples that come out. Several tests probe a limit from both sides, with an output one byte too
 * small and then one that just fits. The G.722 stereo test compares against two mono decoders, and
 * the Opus test watches guard values behind the output. The last test switches a process-wide flag
 * and has to put it back.
 */
#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/aac/audio_decoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"
#include "webrtc/modules/audio_coding/codecs/g722/audio_encoder_g722.h"
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

// The class expected for a table row; kNone stands for a null result.
enum Kind { kNone, kPcmU, kPcmA, kIlbc, kPcm16B, kG722, kG722Stereo, kCng, kOpus, kAac, kIsac };

// The table is indexed by the numeric value of NetEqDecoder, so reordering or inserting a type
// there means changing the rows here.
TEST(CreateAudioDecoderTest, FactoryTable) {
  const struct {
    Kind kind;
    size_t channels;
  } kTable[36] = {
      {kPcmU, 1},   {kPcmA, 1},   {kPcmU, 2},   {kPcmA, 2},       {kIlbc, 1},
      {kIsac, 1},   {kIsac, 1},   {kIsac, 1},   {kPcm16B, 1},     {kPcm16B, 1},
      {kPcm16B, 1}, {kPcm16B, 1}, {kPcm16B, 2}, {kPcm16B, 2},     {kPcm16B, 2},
      {kPcm16B, 2}, {kPcm16B, 5}, {kG722, 1},   {kG722Stereo, 2}, {kNone, 0},
      {kNone, 0},   {kCng, 1},    {kCng, 1},    {kCng, 1},        {kCng, 1},
      {kNone, 0},   {kOpus, 1},   {kOpus, 2},   {kAac, 1},        {kAac, 1},
      {kAac, 1},    {kAac, 2},    {kAac, 2},    {kAac, 2},        {kAac, 1},
      {kAac, 2}};
  for (int t = 0; t < 36; ++t) {
    // The smart pointer takes over the object the factory hands to its caller.
    std::unique_ptr<AudioDecoder> d(CreateAudioDecoder(static_cast<NetEqDecoder>(t)));
    if (kTable[t].kind == kNone) {
      EXPECT_EQ(nullptr, d) << t;
      continue;
    }
    // Stops the test on null, before the pointer is used below.
    ASSERT_NE(nullptr, d) << t;
    EXPECT_EQ(kTable[t].channels, d->Channels()) << t;
    Kind kind = kNone;
    // A multichannel class also matches its mono base here, so the channel count checked above is
    // what tells those two apart.
    if (dynamic_cast<AudioDecoderPcmU*>(d.get()))
      kind = kPcmU;
    else if (dynamic_cast<AudioDecoderPcmA*>(d.get()))
      kind = kPcmA;
    else if (dynamic_cast<AudioDecoderIlbc*>(d.get()))
      kind = kIlbc;
    else if (dynamic_cast<AudioDecoderPcm16B*>(d.get()))
      kind = kPcm16B;
    else if (dynamic_cast<AudioDecoderG722*>(d.get()))
      kind = kG722;
    else if (dynamic_cast<AudioDecoderG722Stereo*>(d.get()))
      kind = kG722Stereo;
    else if (dynamic_cast<AudioDecoderCng*>(d.get()))
      kind = kCng;
    else if (dynamic_cast<AudioDecoderOpus*>(d.get()))
      kind = kOpus;
    else if (dynamic_cast<AudioDecoderACC*>(d.get()))
      kind = kAac;
    else if (dynamic_cast<AudioCodecIsac*>(d.get()))
      kind = kIsac;
    EXPECT_EQ(kTable[t].kind, kind) << t;
  }
  // The first value past the table must reach the factory's default case.
  EXPECT_EQ(nullptr, CreateAudioDecoder(static_cast<NetEqDecoder>(36)));
}

// 160 one-byte samples need 320 bytes of output, so 319 is refused and 320 accepted.
TEST(AudioDecoderImplTest, G711CapacityAndLength) {
  AudioDecoderPcmU dec;
  ASSERT_EQ(0, dec.Init());
  std::vector<uint8_t> payload(160, 0x80);
  std::vector<int16_t> out(40000);
  AudioDecoder::SpeechType type;
  EXPECT_EQ(-1, dec.Decode(payload.data(), 160, 8000, 319, out.data(), &type));
  EXPECT_EQ(160, dec.Decode(payload.data(), 160, 8000, 320, out.data(), &type));
  EXPECT_EQ(AudioDecoder::kSpeech, type);
  EXPECT_EQ(G711ULawToLinear(0x80), out[0]);
  // Longer than a 16-bit count: refused, not read with a negative count.
  std::vector<uint8_t> huge(32768, 0xFF);
  // The output holds 80000 bytes and 65536 would be enough, so the refusal comes from the payload
  // length and not from the capacity.
  EXPECT_EQ(-1, dec.Decode(huge.data(), huge.size(), 8000, out.size() * 2, out.data(), &type));
  AudioDecoderPcmAMultiCh stereo(2);
  // Duration is per channel, 160 / 2 = 80, while Decode() returns all 160 samples.
  EXPECT_EQ(80, stereo.PacketDuration(payload.data(), 160));
  EXPECT_EQ(160, stereo.Decode(payload.data(), 160, 8000, 320, out.data(), &type));
}

TEST(AudioDecoderImplTest, Pcm16bOddByteAndLength) {
  AudioDecoderPcm16B dec;
  const uint8_t payload[] = {0x12, 0x34, 0xFF};
  int16_t out[2] = {0, 0};
  AudioDecoder::SpeechType type;
  // Three bytes hold one whole sample; the last byte is ignored. The high byte comes first, so the
  // result is 0x1234.
  EXPECT_EQ(1, dec.Decode(payload, 3, 8000, 4, out, &type));
  EXPECT_EQ(0x1234, out[0]);
  AudioDecoderPcm16BMultiCh five(5);
  // Only the length is used here, so a count larger than the array does no harm.
  EXPECT_EQ(2, five.PacketDuration(payload, 20));
  std::vector<uint8_t> huge(32768);
  std::vector<int16_t> big(20000);
  // 32768 bytes would give 16384 samples and the output holds 20000, so again the length limit is
  // what refuses.
  EXPECT_EQ(-1, dec.Decode(huge.data(), huge.size(), 8000, big.size() * 2, big.data(), &type));
}

// The high nibbles 1 and 3 form the left byte, the low nibbles 2 and 4 the right one.
TEST(AudioDecoderImplTest, G722StereoSplit) {
  const uint8_t payload[] = {0x12, 0x34};
  uint8_t split[2];
  AudioDecoderG722Stereo::SplitStereoPacket(payload, 2, split);
  EXPECT_EQ(0x13, split[0]);
  EXPECT_EQ(0x24, split[1]);
}

// Our stereo encoder's packets decode to what each channel's mono decoder
// makes of its own stream; an odd last byte is ignored.
TEST(AudioDecoderImplTest, G722StereoRoundTripAndOddLength) {
  AudioEncoderG722::Config config;
  config.num_channels = 2;
  AudioEncoderG722 enc(config);
  const std::vector<int16_t> pcm = testing::Sine(16000, 2, 500, 0.4, 320);
  std::vector<uint8_t> packet(320);
  // The encoder takes 10 ms blocks and puts out a packet after the second one: 320 samples in each
  // of two channels make 320 bytes.
  enc.Encode(0, pcm.data(), 160, 320, packet.data());
  ASSERT_EQ(320u, enc.Encode(160, pcm.data() + 320, 160, 320, packet.data()).encoded_bytes);

  // The reference streams come from separate mono encoders, each with its own state, fed with one
  // channel of the same signal.
  AudioEncoderG722 left_enc{AudioEncoderG722::Config()}, right_enc{AudioEncoderG722::Config()};
  std::vector<int16_t> left(320), right(320);
  for (size_t i = 0; i < 320; ++i) {
    left[i] = pcm[2 * i];
    right[i] = pcm[2 * i + 1];
  }
  std::vector<uint8_t> lp(160), rp(160);
  left_enc.Encode(0, left.data(), 160, 160, lp.data());
  left_enc.Encode(0, left.data() + 160, 160, 160, lp.data());
  right_enc.Encode(0, right.data(), 160, 160, rp.data());
  right_enc.Encode(0, right.data() + 160, 160, 160, rp.data());
  AudioDecoderG722 ldec, rdec;
  ldec.Init();
  rdec.Init();
  std::vector<int16_t> lout(320), rout(320);
  AudioDecoder::SpeechType type;
  ASSERT_EQ(320, ldec.Decode(lp.data(), 160, 16000, 640, lout.data(), &type));
  ASSERT_EQ(320, rdec.Decode(rp.data(), 160, 16000, 640, rout.data(), &type));

  AudioDecoderG722Stereo dec;
  ASSERT_EQ(0, dec.Init());
  std::vector<int16_t> out(640);
  // 320 samples in each of two channels take 1280 bytes, so one byte less must be refused.
  EXPECT_EQ(-1, dec.Decode(packet.data(), 320, 16000, 1279, out.data(), &type));
  ASSERT_EQ(640, dec.Decode(packet.data(), 320, 16000, 1280, out.data(), &type));
  for (size_t i = 0; i < 320; ++i) {
    ASSERT_EQ(lout[i], out[2 * i]) << i;
    ASSERT_EQ(rout[i], out[2 * i + 1]) << i;
  }

  // Three bytes: one whole pair (two samples a channel) and a stray byte.
  AudioDecoderG722Stereo a, b;
  a.Init();
  b.Init();
  const uint8_t odd[] = {0x5A, 0xC3, 0x77};
  int16_t oa[8], ob[8];
  EXPECT_EQ(2, a.PacketDuration(odd, 3));
  EXPECT_EQ(4, a.Decode(odd, 3, 16000, sizeof oa, oa, &type));
  EXPECT_EQ(4, b.Decode(odd, 2, 16000, sizeof ob, ob, &type));
  EXPECT_EQ(0, memcmp(oa, ob, 4 * sizeof(int16_t)));
  // Nothing whole to decode: no samples.
  EXPECT_EQ(0, a.Decode(odd, 1, 16000, sizeof oa, oa, &type));
  // Null input with length 0 is answered before the codec is called, so it yields no samples and
  // no concealment.
  EXPECT_EQ(0, a.Decode(nullptr, 0, 16000, sizeof oa, oa, &type));
}

// After a 60 ms stereo packet, concealment into the jitter buffer's
// 2880-sample comfort-noise buffer stays inside it.
TEST(AudioDecoderImplTest, OpusConcealmentStaysInsideTheOutput) {
  AudioEncoderOpus::Config config;
  config.num_channels = 2;
  config.frame_size_ms = 60;
  // Discontinuous transmission can shrink a packet to almost nothing, hence the check below that
  // more than one byte came out.
  config.dtx_enabled = true;
  config.application = AudioEncoderOpus::kAudio;
  AudioEncoderOpus enc(config);
  const std::vector<int16_t> pcm = testing::Sine(48000, 2, 300, 0.3, 2880);
  std::vector<uint8_t> packet(enc.MaxEncodedBytes());
  AudioEncoder::EncodedInfo info;
  // Six blocks of 480 samples per channel make the 60 ms frame; the step of 960 covers both
  // channels, and only the last result is kept.
  for (int b = 0; b < 6; ++b)
    info = enc.Encode(0, &pcm[b * 960], 480, packet.size(), packet.data());
  ASSERT_GT(info.encoded_bytes, 1u);

  AudioDecoderOpus dec(2);
  ASSERT_EQ(0, dec.Init());
  EXPECT_EQ(2880, dec.PacketDuration(packet.data(), info.encoded_bytes));
  // 64 guard samples follow the 5760 of a full stereo packet, all holding a known pattern.
  std::vector<int16_t> out(5760 + 64, 0x3C3C);
  AudioDecoder::SpeechType type;
  ASSERT_EQ(5760, dec.Decode(packet.data(), info.encoded_bytes, 48000, 5760 * 2,
                             out.data(), &type));
  // Restores the pattern, since the decoded packet has overwritten the part that is checked next.
  std::fill(out.begin(), out.end(), 0x3C3C);
  // The room given is 2880 samples in total, 1440 per channel, which is half of what the preceding
  // packet produced.
  const int concealed = dec.Decode(nullptr, 0, 48000, 2880 * 2, out.data(), &type);
  EXPECT_GT(concealed, 0);
  EXPECT_LE(concealed, 2880);
  // Everything behind the granted room must still hold the pattern.
  for (size_t i = 2880; i < out.size(); ++i)
    ASSERT_EQ(0x3C3C, out[i]) << i;
}

TEST(AudioDecoderImplTest, CngAndIlbcDecoders) {
  AudioDecoderCng cng;
  EXPECT_EQ(0, cng.Init());
  EXPECT_NE(nullptr, cng.CngDecoderInstance());
  // Both ways of feeding the comfort-noise decoder as an ordinary codec are refused, though its
  // state is available.
  EXPECT_EQ(-1, cng.IncomingPacket(nullptr, 0, 0, 0, 0));
  int16_t out[160];
  uint8_t sid[9] = {40};
  AudioDecoder::SpeechType type;
  EXPECT_EQ(-1, cng.Decode(sid, 9, 8000, sizeof out, out, &type));

  // No iLBC library: initialisation answers the codec's error.
  AudioDecoderIlbc ilbc;
  EXPECT_EQ(-1, ilbc.Init());
  EXPECT_TRUE(ilbc.HasDecodePlc());
  EXPECT_EQ(-1, ilbc.Decode(sid, 9, 8000, sizeof out, out, &type));
  // Concealment reports its failure as no samples, not as a negative code.
  EXPECT_EQ(0, ilbc.DecodePlc(1, out));
}

TEST(AudioDecoderImplTest, DecodingSwitchStopsEveryDecoder) {
  // The flag is shared by the whole process, so leaving it off would make later tests fail.
  g_audio_decoding_enabled = false;
  std::vector<uint8_t> payload(40, 0x55);
  std::vector<int16_t> out(4096);
  for (int t = 0; t < 36; ++t) {
    // Creation does not depend on the flag; types without a decoder are skipped.
    std::unique_ptr<AudioDecoder> d(CreateAudioDecoder(static_cast<NetEqDecoder>(t)));
    if (!d)
      continue;
    d->Init();
    AudioDecoder::SpeechType type;
    // Uses EXPECT and not ASSERT, because leaving the test early would skip the line that turns
    // decoding on again.
    EXPECT_EQ(-1, d->Decode(payload.data(), payload.size(), 8000, out.size() * 2,
                            out.data(), &type))
        << t;
  }
  g_audio_decoding_enabled = true;
  AudioDecoderPcmA pcma;
  AudioDecoder::SpeechType type;
  // Shows that decoding works again once the flag is back: 40 bytes give 40 samples, which fill
  // the 80 bytes exactly.
  EXPECT_EQ(40, pcma.Decode(payload.data(), 40, 8000, 80, out.data(), &type));
}

}  // namespace
}  // namespace webrtc
