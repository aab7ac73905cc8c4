/*
 * Exercises the AAC encoder, its rebuildable wrapper and the decoder in process, without outside
 * programs. Most tests run a sine through EncodeTone in 10 ms blocks, gather the non-empty outputs
 * as payloads, and then check their timestamps and headers or pass them to AudioDecoderACC.
 * ToneLevelDb judges decoded sound by level, since a lossy codec does not return the same samples.
 * Where return values do not tell why something failed, captured log lines do, and the capture has
 * to exist before the call that logs.
 */
#include <math.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/audio_coding/codecs/aac/audio_decoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/aac/audio_encoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

// Level in dB RMS of one tone in one channel, measured from sample from to the end of the buffer.
// Summing against both cosine and sine removes the phase, so a delayed tone or a missing first
// frame gives the same level. from must lie inside the signal, or n stays 0 and the division has
// no meaning.
double ToneLevelDb(const std::vector<int16_t>& s,
                   int channels,
                   int channel,
                   size_t from,
                   int rate,
                   double freq) {
  double re = 0, im = 0;
  size_t n = 0;
  for (size_t i = from; i * channels + channel < s.size(); ++i, ++n) {
    const double v = s[i * channels + channel] / 32768.0;
    re += v * cos(2 * M_PI * freq * i / rate);
    im += v * sin(2 * M_PI * freq * i / rate);
  }
  return 20 * log10(2 * sqrt(re * re + im * im) / n / sqrt(2.0));
}

struct Payload {
  std::vector<uint8_t> bytes;
  uint32_t timestamp;
};

// Returns fewer entries than blocks, because a block without output adds none. The encoder may
// already hold samples from earlier calls; they are then completed by the first blocks of the
// tone.
std::vector<Payload> EncodeTone(AudioEncoder* enc, double freq, size_t blocks) {
  const int rate = enc->SampleRateHz();
  const int channels = enc->NumChannels();
  const size_t per_block = static_cast<size_t>(rate / 100);
  const std::vector<int16_t> pcm =
      testing::Sine(rate, channels, freq, 0.5, per_block * blocks);
  std::vector<uint8_t> out(enc->MaxEncodedBytes());
  std::vector<Payload> payloads;
  for (size_t b = 0; b < blocks; ++b) {
    // The input timestamps 777, 778, ... are deliberately unlike any multiple of 1024, so the
    // tests that expect 1024, 2048, ... prove the encoder counts for itself instead of passing
    // these on.
    AudioEncoder::EncodedInfo info = enc->Encode(
        static_cast<uint32_t>(777 + b), &pcm[b * per_block * channels], per_block,
        out.size(), out.data());
    if (info.encoded_bytes > 0) {
      payloads.push_back(
          {std::vector<uint8_t>(out.begin(), out.begin() + info.encoded_bytes),
           info.encoded_timestamp});
    }
  }
  return payloads;
}

AudioEncoderSoftwareAac::Config AacConfig(int rate, int channels) {
  AudioEncoderSoftwareAac::Config config;
  config.sample_rate = rate;
  config.num_channels = channels;
  // Enough bits a channel that the full band the encoder is given (band
  // width = bit rate a channel, up to half the rate) keeps a tone's level.
  config.bit_rate = (rate > 32000 ? 96000 : 48000) * channels;
  config.payload_type = 101;
  return config;
}

TEST(AudioEncoderAacTest, TimestampsCountFramesProduced) {
  AudioEncoderSoftwareAac enc(AacConfig(48000, 1));
  // The largest uint32_t stands in for a block count, as 1024 samples do not divide into whole 10
  // ms blocks.
  EXPECT_EQ(4294967295u, enc.Num10MsFramesInNextPacket());
  EXPECT_EQ(4294967295u, enc.Max10MsFramesInAPacket());
  EXPECT_EQ(96000, enc.GetTargetBitrate());
  EXPECT_GE(enc.MaxEncodedBytes(), 768u);
  const std::vector<Payload> payloads = EncodeTone(&enc, 1000, 300);
  // 300 blocks of 480 samples make 140 frames of 1024; the library holds a
  // frame or two back.
  EXPECT_GE(payloads.size(), 137u);
  EXPECT_LE(payloads.size(), 140u);
  for (size_t i = 0; i < payloads.size(); ++i) {
    // A payload is stamped with the running total including itself: the first carries 1024, not 0.
    EXPECT_EQ(1024u * (i + 1), payloads[i].timestamp);
    const std::vector<uint8_t>& f = payloads[i].bytes;
    ASSERT_GE(f.size(), 7u);
    EXPECT_EQ(0xFF, f[0]);
    // The mask keeps the last four sync bits and the two layer bits, which must be 0. It ignores
    // the MPEG version bit and the checksum bit, so 0xF1 and 0xF9 both pass.
    EXPECT_EQ(0xF0, f[1] & 0xF6);
    // The 13-bit ADTS frame length counts the header too. It is spread over two bits of byte 3,
    // all of byte 4 and the top three of byte 5: a 300-byte frame has 0, 37 and 4 there, and 37 *
    // 8 + 4 = 300.
    const size_t length = ((f[3] & 3u) << 11) | (f[4] << 3) | (f[5] >> 5);
    EXPECT_EQ(f.size(), length);
  }
}

// At 48 kHz mono a frame is ready on blocks 3, 5, 7, 9, 11, 13, 15, 18 ...:
// each block adds 480 samples, each frame takes 1024.
TEST(AudioEncoderAacTest, EncodesWhenAFrameIsBuffered) {
  AudioEncoderSoftwareAac enc(AacConfig(48000, 1));
  std::vector<int16_t> block(480, 0);
  std::vector<uint8_t> out(enc.MaxEncodedBytes());
  // Payloads can only follow the blocks that complete an input frame.
  size_t buffered = 0;
  for (int b = 1; b <= 40; ++b) {
    // Mirrors the encoder's input buffer. After block 3 it holds 1440, gives up 1024 and keeps
    // 416; block 5 brings it to 1376 and leaves 352.
    buffered += 480;
    const bool frame_ready = buffered >= 1024;
    if (frame_ready)
      buffered -= 1024;
    AudioEncoder::EncodedInfo info = enc.Encode(0, block.data(), 480, out.size(), out.data());
    // Only the blocks without a full frame are checked. A completed frame may still return nothing
    // while the library holds it back.
    if (!frame_ready) {
      EXPECT_EQ(0u, info.encoded_bytes) << "block " << b;
    }
  }
}

TEST(AudioEncoderAacTest, RefusedFormatProducesNothing) {
  rtc::LogCapture log(rtc::LS_ERROR);
  // 22000 is a multiple of 100, so it passes the constructor's rate check and the refusal comes
  // from the library. AacConfig gives it 48000 bits per second, the bitrate in the expected log
  // line.
  AudioEncoderSoftwareAac enc(AacConfig(22000, 1));  // not an AAC rate
  EXPECT_TRUE(log.Contains(
      "webrtc::AudioEncoderSoftwareAac::AudioEncoderSoftwareAac: faacEncOpen "
      "failed. config: sample_rate = 22000 channels=1 bitrate=48000"));
  std::vector<int16_t> block(220);
  uint8_t out[10];
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(0u, enc.Encode(0, block.data(), 220, sizeof out, out).encoded_bytes);
}

TEST(AudioEncoderAacTest, WrapperAcceptsEveryRecordAndHasNoFec) {
  AudioEncoderMutableAac enc(AacConfig(44100, 2));
  EXPECT_EQ(44100, enc.SampleRateHz());
  EXPECT_FALSE(enc.SetFec(true));
  EXPECT_FALSE(enc.SetDtx(true));
  // Rebuilding replaces the whole configuration, so the wrapper reports the new sample rate at
  // once.
  EXPECT_TRUE(enc.Reconstruct(AacConfig(16000, 1)));
  EXPECT_EQ(16000, enc.SampleRateHz());
}

// AAC never completes a packet in whole 10 ms blocks, so a DTX wrapper over
// it would buffer without end: it is refused when it is built.
TEST(AudioEncoderAacTest, DtxWrapperRefusesAac) {
  // At 16 kHz a block is 160 samples, and 1024 / 160 = 6.4 blocks.
  AudioEncoderSoftwareAac aac(AacConfig(16000, 1));
  AudioEncoderCng::Config config;
  config.speech_encoder = &aac;
  EXPECT_FALSE(config.IsOk());
}

TEST(AudioEncoderAacTest, ConfigFromCodecRecords) {
  // The record's fields are payload type, name, sample rate, packet size, channels and bit rate.
  // The three packet sizes differ, and none of the checks below depends on them.
  const struct {
    CodecInst inst;
    bool raw_format;
  } cases[] = {
      {{114, "AAC", 16000, 1024, 1, 32000}, false},
      {{125, "AAC", 44100, 2048, 2, 32000}, true},
      {{123, "aac", 48000, 0, 2, 128000}, false},  // the packet size is unused
  };
  for (const auto& c : cases) {
    const AudioEncoderSoftwareAac::Config config =
        AudioEncoderMutableAac::CreateConfig(c.inst, c.raw_format);
    EXPECT_EQ(c.inst.plfreq, config.sample_rate);
    EXPECT_EQ(c.inst.channels, config.num_channels);
    EXPECT_EQ(c.inst.rate, config.bit_rate);
    EXPECT_EQ(c.inst.pltype, config.payload_type);
    EXPECT_EQ(c.raw_format, config.raw_format);
  }
}

// ADTS frames unless raw ones are asked for; time stamps count frames.
TEST(AudioEncoderAacTest, CreateAacEncoderFromCodecRecord) {
  for (const bool raw : {false, true}) {
    std::unique_ptr<AudioEncoderMutableAac> enc =
        CreateAacEncoder(CodecInst{116, "AAC", 48000, 1024, 1, 64000}, raw);
    ASSERT_TRUE(enc);
    EXPECT_EQ(48000, enc->SampleRateHz());
    EXPECT_EQ(1, enc->NumChannels());
    EXPECT_EQ(64000, enc->GetTargetBitrate());
    EXPECT_EQ(4294967295u, enc->Num10MsFramesInNextPacket());
    std::vector<int16_t> block(480, 0);
    std::vector<uint8_t> out(enc->MaxEncodedBytes());
    // Two blocks are 960 samples, 64 short of a frame, so both calls must come back empty whatever
    // the library's delay.
    EXPECT_EQ(0u, enc->Encode(5, block.data(), 480, out.size(), out.data())
                      .encoded_bytes);
    EXPECT_EQ(0u, enc->Encode(6, block.data(), 480, out.size(), out.data())
                      .encoded_bytes);
    // The 960 samples above are still buffered, so 30 more blocks give 960 + 14400 = 15360
    // samples, exactly 15 frames. Asking for 10 leaves room for what the library holds back.
    const std::vector<Payload> payloads = EncodeTone(enc.get(), 1000, 30);
    ASSERT_GE(payloads.size(), 10u) << raw;
    EXPECT_EQ(1024u, payloads[0].timestamp);
    EXPECT_EQ(2048u, payloads[1].timestamp);
    const std::vector<uint8_t>& f = payloads[1].bytes;
    ASSERT_GE(f.size(), 2u);
    // The same sync test as for ADTS above; a raw frame starts with codec data and is expected not
    // to match it.
    const bool adts = f[0] == 0xFF && (f[1] & 0xF6) == 0xF0;
    EXPECT_EQ(!raw, adts) << raw;
  }
}

// The wrapper takes every record, even one the library refuses to open.
TEST(AudioEncoderAacTest, WrapperFromCodecRecordRebuildsFromANewRecord) {
  std::unique_ptr<AudioEncoderMutableAac> enc =
      CreateAacEncoder(CodecInst{114, "AAC", 16000, 1024, 1, 32000}, false);
  EXPECT_EQ(16000, enc->SampleRateHz());
  // Every property of the old record has to change with the rebuild: rate, channels, bit rate and
  // payload type.
  EXPECT_TRUE(enc->Reconstruct(AudioEncoderMutableAac::CreateConfig(
      CodecInst{125, "AAC", 44100, 2048, 2, 64000}, false)));
  EXPECT_EQ(44100, enc->SampleRateHz());
  EXPECT_EQ(2, enc->NumChannels());
  EXPECT_EQ(64000, enc->GetTargetBitrate());
  EXPECT_EQ(125, enc->config().payload_type);
  const std::vector<Payload> payloads = EncodeTone(enc.get(), 1000, 30);
  ASSERT_GE(payloads.size(), 10u);
  EXPECT_EQ(1024u, payloads[0].timestamp);

  rtc::LogCapture log(rtc::LS_ERROR);
  // Reconstruct returns true although the library does not open. Callers learn of the failure from
  // the log and from an encoder that gives no payloads.
  EXPECT_TRUE(enc->Reconstruct(AudioEncoderMutableAac::CreateConfig(
      CodecInst{100, "AAC", 22000, 1024, 1, 32000}, false)));
  EXPECT_EQ(22000, enc->SampleRateHz());
  EXPECT_TRUE(log.Contains("faacEncOpen failed. config: sample_rate = 22000"));
  // 20 blocks of 220 samples are 4400, enough for four frames, so an empty result is not just a
  // matter of too little input.
  EXPECT_TRUE(EncodeTone(enc.get(), 1000, 20).empty());
}

TEST(AudioEncoderAacDeathTest, RateNotAMultipleOfHundredEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // 44110 leaves 10 when divided by 100, so a 10 ms block would not be a whole number of samples.
  // The pattern is a regular expression, hence the escaped parentheses. The threadsafe style runs
  // the statement in a freshly started copy of the test program.
  EXPECT_DEATH(AudioEncoderSoftwareAac{AacConfig(44110, 1)},
               "a % b == static_cast<T>\\(0\\)");
  EXPECT_DEATH(CreateAacEncoder(CodecInst{124, "AAC", 44110, 1024, 1, 32000},
                                false),
               "a % b == static_cast<T>\\(0\\)");
}

struct RateCase {
  int rate;
  int channels;
};

class AacRoundTripTest : public ::testing::TestWithParam<RateCase> {};

// Our encoder's payloads through our decoder: full frames of 1024 samples a
// channel, the tone at its level.
TEST_P(AacRoundTripTest, DecoderGetsTheToneBack) {
  const RateCase c = GetParam();
  AudioEncoderSoftwareAac enc(AacConfig(c.rate, c.channels));
  // 400 blocks are four seconds. The lowest rate is the tightest case: 64000 samples at 16 kHz
  // make 62 full frames, still above the 50 required.
  const std::vector<Payload> payloads = EncodeTone(&enc, 1000, 400);
  ASSERT_GT(payloads.size(), 50u);
  AudioDecoderACC dec(c.channels);
  ASSERT_EQ(0, dec.Init());
  std::vector<int16_t> decoded;
  std::vector<int16_t> out(1024 * c.channels);
  int failures = 0;
  for (const Payload& p : payloads) {
    AudioDecoder::SpeechType type;
    const int n = dec.Decode(p.bytes.data(), p.bytes.size(), c.rate,
                             out.size() * 2, out.data(), &type);
    // Checked before the result, so the decoder must set the speech type even for a payload it
    // returns an error for.
    EXPECT_EQ(AudioDecoder::kSpeech, type);
    if (n < 0) {
      ++failures;  // the library's first frame only fills its delay line
      continue;
    }
    EXPECT_EQ(1024 * c.channels, n);
    decoded.insert(decoded.end(), out.begin(), out.begin() + n);
  }
  EXPECT_LE(failures, 1);
  for (int ch = 0; ch < c.channels; ++ch) {
    // Skips the first 4096 samples a channel, four frames, where the codec is still settling. The
    // expected level is that of amplitude 0.5, about -9.03 dB.
    EXPECT_NEAR(20 * log10(0.5 / sqrt(2.0)),
                ToneLevelDb(decoded, c.channels, ch, 4096, c.rate, 1000.0 * (ch + 1)),
                1.0)
        << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(RatesAndChannels,
                         AacRoundTripTest,
                         ::testing::Values(RateCase{16000, 1}, RateCase{32000, 2},
                                           RateCase{44100, 1}, RateCase{44100, 2},
                                           RateCase{48000, 1}, RateCase{48000, 2}));

TEST(AudioDecoderAacTest, CapacityAndEmptyPayload) {
  AudioEncoderSoftwareAac enc(AacConfig(44100, 2));
  const std::vector<Payload> payloads = EncodeTone(&enc, 1000, 30);
  ASSERT_GE(payloads.size(), 3u);
  AudioDecoderACC dec(2);
  EXPECT_EQ(-1, dec.PacketDuration(nullptr, 0));
  // The duration does not come from parsing: a single byte is enough to get 1024, and only an
  // empty payload gives -1.
  EXPECT_EQ(1024, dec.PacketDuration(payloads[0].bytes.data(), 1));
  std::vector<int16_t> out(2048);
  AudioDecoder::SpeechType type;
  // Captured from LS_INFO so that the line about opening the library is seen, and its absence
  // means something.
  rtc::LogCapture log(rtc::LS_INFO);
  // One byte short of a stereo frame: refused before the library is opened.
  EXPECT_EQ(-1, dec.Decode(payloads[1].bytes.data(), payloads[1].bytes.size(),
                           44100, 4095, out.data(), &type));
  EXPECT_FALSE(log.Contains("faacDecInit"));
  // The result is ignored because the first frame may only prime the decoder. What matters is that
  // this call, with room for 2048 samples of 2 bytes, opens the library.
  dec.Decode(payloads[0].bytes.data(), payloads[0].bytes.size(), 44100, 4096,
             out.data(), &type);
  EXPECT_TRUE(log.Contains(
      "webrtc::AudioDecoderACC::InitDecoderByEncodedData: faacDecInit "
      "faaDecodedSamplerate = 44100, faaDecodedChannels = 2"));
  // The count covers both channels: 1024 * 2.
  EXPECT_EQ(2048, dec.Decode(payloads[1].bytes.data(), payloads[1].bytes.size(),
                             44100, 4096, out.data(), &type));
}

TEST(AudioDecoderAacTest, CorruptFrameReopensTheDecoder) {
  AudioEncoderSoftwareAac enc(AacConfig(48000, 1));
  std::vector<Payload> payloads = EncodeTone(&enc, 1000, 60);
  ASSERT_GE(payloads.size(), 20u);
  AudioDecoderACC dec(1);
  std::vector<int16_t> out(1024);
  AudioDecoder::SpeechType type;
  // Ten good frames first, so that the damage hits a decoder that is open and running.
  for (size_t i = 0; i < 10; ++i)
    dec.Decode(payloads[i].bytes.data(), payloads[i].bytes.size(), 48000, 2048,
               out.data(), &type);
  // Keep the header, garble the frame.
  std::vector<uint8_t> corrupt = payloads[10].bytes;
  // Starts after the 7 header bytes, leaving the sync word and the length field valid so the error
  // arises inside the frame. The bytes vary with i but are the same on every run: i = 7 gives
  // 0xA6.
  for (size_t i = 7; i < corrupt.size(); ++i)
    corrupt[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
  rtc::LogCapture log(rtc::LS_INFO);
  const int n = dec.Decode(corrupt.data(), corrupt.size(), 48000, 2048, out.data(), &type);
  // Exactly one such line is expected, even if the retry on the reopened decoder fails as well.
  EXPECT_EQ(1u, log.Count("webrtc::AudioDecoderACC::DecodeInternal: faacDecDecode, error = "));
  // The garbled bytes may or may not decode on the second try, so both outcomes pass; a failure
  // must say in the log which way it failed.
  if (n < 0) {
    EXPECT_TRUE(log.Contains("failed again") || log.Contains("frameInfo.samples = "));
  }
  // The stream goes on with the fresh decoder.
  int good = 0;
  for (size_t i = 11; i < payloads.size(); ++i) {
    // The comparison adds 1 for a full frame and 0 otherwise.
    good += dec.Decode(payloads[i].bytes.data(), payloads[i].bytes.size(), 48000,
                       2048, out.data(), &type) == 1024;
  }
  // size - 11 payloads are fed after the corrupt one, so the bound allows two misses while the new
  // decoder starts up: with 28 payloads, 17 are fed and 15 must decode.
  EXPECT_GE(good, static_cast<int>(payloads.size()) - 13);
}

}  // namespace
}  // namespace webrtc
