/*
 * Checks the Opus layer at two levels: the C-style functions over libopus, then the encoder
 * classes built on them. The first group feeds generated tones, noise, silence and speech-like
 * audio through real encoders and decoders, or hands hand-built header bytes to the packet
 * inspectors. The second group feeds 10 ms blocks to the encoder class and its rebuildable wrapper
 * and looks at packets, clamping, loss steps and configuration. Small owner classes create and
 * free the codec states, so a test that stops at a failed assertion does not leak them.
 */
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

#include <math.h>
#include <opus/opus.h>

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

// Speech-like: a few harmonics of a gliding pitch under a syllable envelope.
std::vector<int16_t> SpeechLike(size_t samples_per_channel, int channels) {
  // Samples are interleaved, and each channel gets the same signal.
  std::vector<int16_t> out(samples_per_channel * channels);
  double phase = 0;
  for (size_t i = 0; i < samples_per_channel; ++i) {
    const double t = i / 48000.0;
    const double pitch = 140 + 40 * sin(2 * M_PI * 0.7 * t);
    // The phase is summed step by step because the pitch moves between 100 and 180 Hz; computing
    // it as pitch times t would distort the glide.
    phase += 2 * M_PI * pitch / 48000.0;
    const double envelope = 0.5 + 0.5 * sin(2 * M_PI * 3 * t);
    double v = 0;
    // Eight harmonics falling off as 1/h reach at most 1440 Hz. Their sum stays below 2, so the
    // peak is under 12000 and fits int16_t.
    for (int h = 1; h <= 8; ++h)
      v += sin(h * phase) / h;
    for (int c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<int16_t>(6000 * envelope * v);
  }
  return out;
}

// Owns one encoder for the length of a test. The constructor uses EXPECT because the fatal ASSERT
// macros cannot be used in constructors; after a failed create the pointer stays null, which the
// free function answers with -1.
class OpusEncoderPtr {
 public:
  OpusEncoderPtr(int channels, int application) {
    EXPECT_EQ(0, WebRtcOpus_EncoderCreate(&inst_, channels, application));
  }
  ~OpusEncoderPtr() { WebRtcOpus_EncoderFree(inst_); }
  OpusEncInst* get() { return inst_; }

 private:
  OpusEncInst* inst_ = nullptr;
};

// The decoder counterpart; it also runs the reset once, so tests start from a freshly initialised
// state.
class OpusDecoderPtr {
 public:
  explicit OpusDecoderPtr(int channels) {
    EXPECT_EQ(0, WebRtcOpus_DecoderCreate(&inst_, channels));
    EXPECT_EQ(0, WebRtcOpus_DecoderInit(inst_));
  }
  ~OpusDecoderPtr() { WebRtcOpus_DecoderFree(inst_); }
  OpusDecInst* get() { return inst_; }

 private:
  OpusDecInst* inst_ = nullptr;
};

// Bad arguments must come back as -1 without a crash. An unknown application is refused before
// libopus is called, while three channels are refused by libopus itself.
TEST(OpusInterfaceTest, MissingStateAndBadArguments) {
  OpusEncInst* enc = nullptr;
  EXPECT_EQ(-1, WebRtcOpus_EncoderCreate(&enc, 1, 2));  // unknown application
  EXPECT_EQ(nullptr, enc);
  EXPECT_EQ(-1, WebRtcOpus_EncoderCreate(&enc, 3, 0));
  EXPECT_EQ(-1, WebRtcOpus_SetBitRate(nullptr, 32000));
  EXPECT_EQ(-1, WebRtcOpus_EnableDtx(nullptr));
  EXPECT_EQ(-1, WebRtcOpus_EncoderFree(nullptr));
  EXPECT_EQ(-1, WebRtcOpus_DecoderInit(nullptr));
  OpusEncoderPtr e(1, 0);
  // One sample over the limit of 2880, with a buffer that really holds that many.
  std::vector<int16_t> pcm(2881);
  uint8_t out[1000];
  EXPECT_EQ(-1, WebRtcOpus_Encode(e.get(), pcm.data(), 2881, 1000, out));
}

// One case: the playback rate limits the coded band, and the tone has to lie inside that band to
// survive.
struct RoundTrip {
  int max_playback_rate_hz;
  int channels;
  double tone_hz;
  double min_snr_db;
};

class OpusRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// A tone inside the band the far end plays comes back through the encoder
// and decoder; libopus's delay is found by search.
TEST_P(OpusRoundTripTest, ToneComesBack) {
  const RoundTrip& c = GetParam();
  OpusEncoderPtr enc(c.channels, 1);
  OpusDecoderPtr dec(c.channels);
  // The rate grows with the channel count, so stereo gets as many bits per channel as mono.
  ASSERT_EQ(0, WebRtcOpus_SetBitRate(enc.get(), 64000 * c.channels));
  ASSERT_EQ(0, WebRtcOpus_SetMaxPlaybackRate(enc.get(), c.max_playback_rate_hz));
  // One second per channel, which is exactly 50 packets of 960, so the loop below never reads a
  // partial frame at the end.
  const std::vector<int16_t> pcm =
      testing::Sine(48000, c.channels, c.tone_hz, 0.3, 48000);
  std::vector<int16_t> decoded;
  std::vector<int16_t> frame(960 * c.channels);
  uint8_t packet[1500];
  for (size_t at = 0; at < pcm.size(); at += 960 * c.channels) {
    const int bytes = WebRtcOpus_Encode(enc.get(), &pcm[at], 960, sizeof packet, packet);
    // DTX is off, so a result of 0 or 1 would mean that the audio was lost.
    ASSERT_GT(bytes, 1);
    int16_t type = -1;
    ASSERT_EQ(960, WebRtcOpus_Decode(dec.get(), packet, bytes, frame.data(),
                                     frame.size(), &type));
    EXPECT_EQ(0, type);
    decoded.insert(decoded.end(), frame.begin(), frame.end());
  }
  // Compare channel by channel.
  for (int ch = 0; ch < c.channels; ++ch) {
    // Picks one channel out of the interleaved samples, so that a swapped or silent channel cannot
    // hide behind a good one.
    std::vector<int16_t> ref, got;
    for (size_t i = ch; i < pcm.size(); i += c.channels) {
      ref.push_back(pcm[i]);
      got.push_back(decoded[i]);
    }
    const double snr = testing::BestSnrDb(ref, got, 4800, 800);
    EXPECT_GT(snr, c.min_snr_db) << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bandwidths,
    OpusRoundTripTest,
    ::testing::Values(RoundTrip{8000, 1, 500, 15},
                      RoundTrip{12000, 1, 1000, 15},
                      RoundTrip{16000, 2, 1500, 15},
                      RoundTrip{24000, 1, 3000, 15},
                      RoundTrip{48000, 1, 5000, 15},
                      RoundTrip{48000, 2, 2000, 15}));

// The far end's playback rate caps the coded band.
TEST(OpusInterfaceTest, MaxPlaybackRateCapsTheBand) {
  // Mediumband exists only in the speech coder: that pair runs as VoIP at a
  // speech rate.
  const struct {
    // The rates 12000 and 12001, and 24000 and 24001, sit on either side of a limit and must land
    // in different bands.
    int rate;
    int application;
    int bitrate;
    int bandwidth;
  } cases[] = {{8000, 1, 128000, OPUS_BANDWIDTH_NARROWBAND},
               {12000, 0, 20000, OPUS_BANDWIDTH_MEDIUMBAND},
               {12001, 0, 20000, OPUS_BANDWIDTH_WIDEBAND},
               {16000, 1, 128000, OPUS_BANDWIDTH_WIDEBAND},
               {24000, 1, 128000, OPUS_BANDWIDTH_SUPERWIDEBAND},
               {24001, 1, 128000, OPUS_BANDWIDTH_FULLBAND}};
  // Noise has energy across the whole spectrum, so the cap, not the signal, decides the band. The
  // fixed seed makes each run the same, and the remainder of 0 to 16000 less 8000 gives -8000 to
  // 8000.
  std::vector<int16_t> noise(48000);
  unsigned seed = 5;
  for (auto& s : noise) {
    seed = seed * 1103515245u + 12345u;
    s = static_cast<int16_t>(static_cast<int>((seed >> 16) % 16001) - 8000);
  }
  for (const auto& c : cases) {
    // A new encoder for each case, so no band choice carries over from the one before.
    OpusEncoderPtr enc(1, c.application);
    WebRtcOpus_SetBitRate(enc.get(), c.bitrate);
    ASSERT_EQ(0, WebRtcOpus_SetMaxPlaybackRate(enc.get(), c.rate));
    int widest = 0;
    // libopus may pick a narrower band for single packets, so the widest one seen is compared. The
    // bandwidth constants rise with the width, which makes max meaningful.
    for (size_t at = 0; at < noise.size(); at += 960) {
      uint8_t packet[1500];
      const int bytes = WebRtcOpus_Encode(enc.get(), &noise[at], 960, sizeof packet, packet);
      ASSERT_GT(bytes, 1);
      widest = std::max(widest, opus_packet_get_bandwidth(packet));
    }
    EXPECT_EQ(c.bandwidth, widest) << c.rate;
  }
}

TEST(OpusInterfaceTest, DtxSendsOneHeaderPacketThenNothing) {
  OpusEncoderPtr enc(1, 0);
  ASSERT_EQ(0, WebRtcOpus_EnableDtx(enc.get()));
  std::vector<int16_t> silence(960, 0);
  uint8_t packet[1500];
  std::vector<int> sizes;
  // 50 packets of 20 ms are one second of silence, enough for libopus to go over to DTX.
  for (int i = 0; i < 50; ++i)
    sizes.push_back(WebRtcOpus_Encode(enc.get(), silence.data(), 960, sizeof packet, packet));
  // Somewhere libopus switches to DTX: exactly one 1-byte packet, then 0s
  // (libopus still sends a refresh packet now and then).
  size_t first = 0;
  while (first < sizes.size() && sizes[first] != 1)
    ++first;
  ASSERT_LT(first, sizes.size());
  EXPECT_EQ(0, sizes[first + 1]);
  // A negative size would be a failed encode; 0 is a valid answer in DTX.
  for (int s : sizes)
    EXPECT_GE(s, 0);
}

TEST(OpusInterfaceTest, FecDetectionFollowsTheEncoderSetting) {
  // The same speech runs with FEC off and on, so the detector is tested for false alarms as well
  // as for misses.
  for (bool fec : {false, true}) {
    OpusEncoderPtr enc(1, 0);
    WebRtcOpus_SetBitRate(enc.get(), 32000);
    // libopus spends bits on FEC when it expects loss, so the setting alone would not be enough to
    // make it appear.
    WebRtcOpus_SetPacketLossRate(enc.get(), 20);
    if (fec) {
      ASSERT_EQ(0, WebRtcOpus_EnableFec(enc.get()));
    } else {
      ASSERT_EQ(0, WebRtcOpus_DisableFec(enc.get()));
    }
    // Two seconds at 960 samples a packet make 100 packets.
    const std::vector<int16_t> speech = SpeechLike(48000 * 2, 1);
    int with_fec = 0, packets = 0;
    OpusDecoderPtr dec(1);
    for (size_t at = 0; at < speech.size(); at += 960) {
      uint8_t packet[1500];
      const int bytes = WebRtcOpus_Encode(enc.get(), &speech[at], 960, sizeof packet, packet);
      ASSERT_GT(bytes, 0);
      ++packets;
      // Speech at this rate is coded by the speech coder (top bit clear).
      EXPECT_EQ(0, packet[0] & 0x80);
      const int has = WebRtcOpus_PacketHasFec(packet, bytes);
      with_fec += has;
      if (has) {
        // Each packet is a single 20 ms frame, so its FEC data covers 960 samples.
        EXPECT_EQ(960, WebRtcOpus_FecDurationEst(packet, bytes));
        // libopus itself finds FEC data to decode in the packet.
        std::vector<int16_t> out(960);
        int16_t type;
        EXPECT_EQ(960, WebRtcOpus_DecodeFec(dec.get(), packet, bytes, out.data(),
                                            out.size(), &type));
      } else {
        EXPECT_EQ(0, WebRtcOpus_FecDurationEst(packet, bytes));
      }
    }
    if (fec) {
      // More than 80 of the 100 packets are asked for, not all: FEC data describes an earlier
      // frame, so the first packet has none to carry.
      EXPECT_GT(with_fec, packets * 8 / 10);
    } else {
      EXPECT_EQ(0, with_fec);
    }
  }
}

TEST(OpusInterfaceTest, PacketHasFecRefusesEmptyAndCeltOnly) {
  // The 0xFF bytes would set the bits the detector looks at, so it is the top bit of the first
  // byte that must stop both packets. 0xFC also has the stereo bit set.
  const uint8_t celt[] = {0x80, 0xFF, 0xFF};
  const uint8_t top[] = {0xFC, 0xFF, 0xFF};
  EXPECT_EQ(0, WebRtcOpus_PacketHasFec(nullptr, 0));
  // A valid pointer with length 0 must be refused before its first byte is read.
  EXPECT_EQ(0, WebRtcOpus_PacketHasFec(celt, 0));
  EXPECT_EQ(0, WebRtcOpus_PacketHasFec(celt, sizeof celt));
  EXPECT_EQ(0, WebRtcOpus_PacketHasFec(top, sizeof top));
  // A SILK packet whose frame is a single byte carries nothing.
  const uint8_t tiny[] = {0x08, 0xFF};
  // Length 1 passes the header byte alone, which leaves a first frame of size 0; the detector has
  // to stop before reading that frame's first byte.
  EXPECT_EQ(0, WebRtcOpus_PacketHasFec(tiny, 1));
}

// Table-of-contents bytes built by hand: configuration in bits 7..3, stereo
// bit, frame-count code in bits 1..0 (code 3 adds a count byte).
TEST(OpusInterfaceTest, DurationEstimates) {
  // The cases surround the 5760 limit: 6 * 960 and 2 * 2880 just reach it and count, while 7 * 960
  // = 6720 is over it and gives 0.
  const struct {
    std::vector<uint8_t> packet;
    int samples;
  } cases[] = {
      {{16 << 3, 0}, 120},                  // one 2.5 ms frame
      {{31 << 3, 0}, 960},                  // one 20 ms frame
      {{(1 << 3) | 1, 0, 0}, 1920},         // two 20 ms frames
      {{(1 << 3) | 3, 6, 0, 0, 0, 0, 0, 0}, 5760},  // six 20 ms frames
      {{(3 << 3) | 3, 2, 0, 0}, 5760},      // two 60 ms frames
      {{(1 << 3) | 3, 7, 0, 0, 0, 0, 0, 0, 0}, 0},  // 140 ms: too long
      {{(1 << 3) | 3}, 0},                  // count byte missing
      {{}, 0},
  };
  for (const auto& c : cases) {
    // The state argument is not used, so null is fine here.
    EXPECT_EQ(c.samples, WebRtcOpus_DurationEst(nullptr, c.packet.data(),
                                                c.packet.size()))
        << (c.packet.empty() ? -1 : c.packet[0]);
  }
}

// Concealment after long stereo packets never writes past the output: the
// length is capped at the capacity divided by the channels.
TEST(OpusInterfaceTest, ConcealmentIsCappedAtTheCapacity) {
  OpusEncoderPtr enc(2, 0);
  ASSERT_EQ(0, WebRtcOpus_EnableDtx(enc.get()));
  OpusDecoderPtr dec(2);
  // 60 ms in stereo, 5760 interleaved values: the longest frame the encode function takes.
  const std::vector<int16_t> speech = SpeechLike(2880, 2);
  uint8_t packet[4000];
  const int bytes = WebRtcOpus_Encode(enc.get(), speech.data(), 2880, sizeof packet, packet);
  ASSERT_GT(bytes, 1);
  // 2880 samples of the jitter buffer's comfort-noise buffer, with guards.
  std::vector<int16_t> out(5760 + 16, 0x5A5A);
  int16_t type;
  // Makes 2880 the remembered length, which is more than the next call has room for.
  ASSERT_EQ(2880, WebRtcOpus_Decode(dec.get(), packet, bytes, out.data(), 5760, &type));
  // Wipes the decoded audio, so whatever differs from the pattern afterwards was written by the
  // concealment.
  std::fill(out.begin(), out.end(), 0x5A5A);
  // A capacity of 2880 over two channels allows 1440 each, so the remembered 2880 is cut to 1440,
  // a multiple of 120 that needs no further rounding.
  const int concealed = WebRtcOpus_Decode(dec.get(), nullptr, 0, out.data(), 2880, &type);
  EXPECT_EQ(1440, concealed);
  // 1440 per channel fill indexes 0 to 2879; everything from 2880 on must still hold the pattern.
  for (size_t i = 2880; i < out.size(); ++i)
    ASSERT_EQ(0x5A5A, out[i]) << i;
  // With room, concealment repeats the last length (here 1440 per channel).
  EXPECT_EQ(1440, WebRtcOpus_Decode(dec.get(), nullptr, 0, out.data(), 5760, &type));
  // A packet larger than the output fails instead of overrunning.
  EXPECT_EQ(-1, WebRtcOpus_Decode(dec.get(), packet, bytes, out.data(), 2880, &type));
}

TEST(AudioEncoderOpusTest, PacketsAndSettings) {
  AudioEncoderOpus::Config config;
  AudioEncoderOpus enc(config);
  EXPECT_EQ(48000, enc.SampleRateHz());
  EXPECT_EQ(2u, enc.Num10MsFramesInNextPacket());
  // 2 × 20 ms × (64000 / 8000 + 1) bytes.
  EXPECT_EQ(360u, enc.MaxEncodedBytes());
  const std::vector<int16_t> speech = SpeechLike(960, 1);
  std::vector<uint8_t> out(enc.MaxEncodedBytes());
  // The first 10 ms block is only buffered, so no bytes come out until the second completes the 20
  // ms packet.
  EXPECT_EQ(0u, enc.Encode(100, speech.data(), 480, out.size(), out.data()).encoded_bytes);
  AudioEncoder::EncodedInfo info =
      enc.Encode(580, speech.data() + 480, 480, out.size(), out.data());
  EXPECT_GT(info.encoded_bytes, 1u);
  // The packet carries the timestamp of its first block, not the 580 of the call that completed
  // it.
  EXPECT_EQ(100u, info.encoded_timestamp);
  EXPECT_EQ(120, info.payload_type);
  EXPECT_TRUE(info.send_even_if_empty);
  EXPECT_TRUE(info.speech);

  // Rates outside the accepted range are clamped, not refused: 400 rises to 500 and 600000 falls
  // to 512000.
  enc.SetTargetBitrate(400);
  EXPECT_EQ(500, enc.GetTargetBitrate());
  enc.SetTargetBitrate(600000);
  EXPECT_EQ(512000, enc.GetTargetBitrate());
}

TEST(AudioEncoderOpusTest, LossRateStepsWithHysteresis) {
  const struct {
    double from;
    double fraction;
    double expected;
  } cases[] = {
      {0.0, 0.215, 0.10}, {0.0, 0.22, 0.20}, {0.20, 0.19, 0.20},
      {0.20, 0.17, 0.10}, {0.0, 0.005, 0.0}, {0.0, 0.01, 0.01},
      {0.0, 0.055, 0.01}, {0.0, 0.059, 0.01}, {0.0, 0.061, 0.05},
      {0.05, 0.045, 0.05}, {0.05, 0.039, 0.01},
      {0.10, 0.095, 0.10}, {0.0, 0.105, 0.05}, {0.0, 0.11, 0.10},
  };
  for (const auto& c : cases) {
    // The result depends on the step reached before, so each case starts with a new encoder at 0.
    AudioEncoderOpus enc{AudioEncoderOpus::Config()};
    // Reach the starting step from 0 with a fraction well above it.
    if (c.from > 0)
      enc.SetProjectedPacketLossRate(c.from + 0.03);
    // Confirms the starting step. For 0.05 the fraction is 0.08, enough for that step but too low
    // for 0.10.
    ASSERT_DOUBLE_EQ(c.from, enc.packet_loss_rate());
    enc.SetProjectedPacketLossRate(c.fraction);
    EXPECT_DOUBLE_EQ(c.expected, enc.packet_loss_rate())
        << "from " << c.from << " with " << c.fraction;
  }
}

TEST(AudioEncoderOpusTest, DtxPacketsThroughTheEncoder) {
  AudioEncoderOpus::Config config;
  config.dtx_enabled = true;
  AudioEncoderOpus enc(config);
  std::vector<int16_t> silence(480, 0);
  std::vector<uint8_t> out(enc.MaxEncodedBytes());
  std::vector<AudioEncoder::EncodedInfo> packets;
  // 100 blocks of 10 ms make 50 packets; the odd calls complete a packet, so only their results
  // are kept.
  for (int i = 0; i < 100; ++i) {
    AudioEncoder::EncodedInfo info =
        enc.Encode(i * 480, silence.data(), 480, out.size(), out.data());
    if (i % 2 == 1)
      packets.push_back(info);
  }
  size_t first = 0;
  while (first < packets.size() && packets[first].encoded_bytes != 1)
    ++first;
  // Makes sure there is a packet after the first DTX one, since the checks below read it.
  ASSERT_LT(first + 1, packets.size());
  // Once in DTX, the encoder reports no speech and no bytes but still flags the packet to be sent.
  EXPECT_FALSE(packets[first + 1].speech);
  EXPECT_EQ(0u, packets[first + 1].encoded_bytes);
  EXPECT_TRUE(packets[first + 1].send_even_if_empty);
}

// Each setter has to show up in the stored configuration, and an invalid configuration has to be
// refused.
TEST(AudioEncoderOpusTest, MutableWrapperRebuildsOnChanges) {
  AudioEncoderMutableOpus enc{AudioEncoderOpus::Config()};
  EXPECT_TRUE(enc.SetFec(true));
  EXPECT_TRUE(enc.config().fec_enabled);
  EXPECT_TRUE(enc.SetDtx(true));
  EXPECT_TRUE(enc.config().dtx_enabled);
  EXPECT_TRUE(enc.SetApplication(AudioEncoderMutable::kApplicationAudio));
  EXPECT_EQ(AudioEncoderOpus::kAudio, enc.config().application);
  EXPECT_TRUE(enc.SetMaxPlaybackRate(16000));
  EXPECT_EQ(16000, enc.config().max_playback_rate_hz);
  AudioEncoderOpus::Config bad;
  // libopus takes a complexity of 0 to 10.
  bad.complexity = 11;
  EXPECT_FALSE(enc.Reconstruct(bad));
  // Back to the defaults, so that the frame size is the one thing wrong in the next attempt.
  bad = AudioEncoderOpus::Config();
  // 25 ms cannot be made up of whole 10 ms blocks.
  bad.frame_size_ms = 25;
  EXPECT_FALSE(enc.Reconstruct(bad));
}

// The conversion copies values even when they are unusable; it is IsOk that rejects them. At 48
// samples per ms, 720 becomes 15 ms, which converts but is not a valid packet length.
TEST(AudioEncoderOpusTest, ConfigFromCodecRecords) {
  const struct {
    CodecInst inst;
    int frame_size_ms;
    AudioEncoderOpus::ApplicationMode application;
    bool ok;
  } cases[] = {
      {{111, "opus", 48000, 960, 2, 64000}, 20, AudioEncoderOpus::kAudio, true},
      {{111, "opus", 48000, 960, 1, 64000}, 20, AudioEncoderOpus::kVoip, true},
      {{100, "opus", 48000, 480, 1, 6000}, 10, AudioEncoderOpus::kVoip, true},
      {{101, "OPUS", 48000, 2880, 2, 510000}, 60, AudioEncoderOpus::kAudio,
       true},
      {{111, "opus", 48000, 1920, 1, 400}, 40, AudioEncoderOpus::kVoip, false},
      {{111, "opus", 48000, 720, 1, 64000}, 15, AudioEncoderOpus::kVoip, false},
      {{111, "opus", 48000, 960, 3, 64000}, 20, AudioEncoderOpus::kAudio,
       false},
  };
  // Settings the record does not carry are compared with a default configuration rather than with
  // literals, so the test still holds if a default changes.
  const AudioEncoderOpus::Config defaults;
  for (const auto& c : cases) {
    const AudioEncoderOpus::Config config =
        AudioEncoderMutableOpus::CreateConfig(c.inst);
    EXPECT_EQ(c.frame_size_ms, config.frame_size_ms) << c.inst.pacsize;
    EXPECT_EQ(c.inst.channels, config.num_channels);
    EXPECT_EQ(c.inst.rate, config.bitrate_bps);
    EXPECT_EQ(c.inst.pltype, config.payload_type);
    EXPECT_EQ(c.application, config.application) << c.inst.channels;
    EXPECT_EQ(c.ok, config.IsOk()) << c.inst.pacsize << " " << c.inst.rate;
    EXPECT_EQ(defaults.fec_enabled, config.fec_enabled);
    EXPECT_EQ(defaults.dtx_enabled, config.dtx_enabled);
    EXPECT_EQ(defaults.max_playback_rate_hz, config.max_playback_rate_hz);
    EXPECT_EQ(defaults.complexity, config.complexity);
  }
}

// Follows one wrapper through its life: built from a record, changed by a setter, rebuilt from a
// second record, then offered one it must refuse.
TEST(AudioEncoderOpusTest, WrapperFromCodecRecordEncodesAndRebuilds) {
  AudioEncoderMutableOpus enc(CodecInst{111, "opus", 48000, 960, 1, 32000});
  EXPECT_EQ(48000, enc.SampleRateHz());
  EXPECT_EQ(1, enc.NumChannels());
  EXPECT_EQ(2u, enc.Num10MsFramesInNextPacket());
  EXPECT_EQ(32000, enc.GetTargetBitrate());
  const std::vector<int16_t> tone = testing::Sine(48000, 2, 440, 0.3, 960);
  std::vector<int16_t> mono(960);
  // The tone is interleaved stereo, so every second value gives one channel of it.
  for (size_t i = 0; i < mono.size(); ++i)
    mono[i] = tone[2 * i];
  std::vector<uint8_t> out(enc.MaxEncodedBytes());
  EXPECT_EQ(0u, enc.Encode(7000, mono.data(), 480, out.size(), out.data())
                    .encoded_bytes);
  AudioEncoder::EncodedInfo info =
      enc.Encode(7480, mono.data() + 480, 480, out.size(), out.data());
  EXPECT_GT(info.encoded_bytes, 1u);
  EXPECT_EQ(7000u, info.encoded_timestamp);
  EXPECT_EQ(111, info.payload_type);
  // Reads the channel count from the packet itself, which shows what was really encoded rather
  // than what was configured.
  EXPECT_EQ(1, opus_packet_get_nb_channels(out.data()));

  // A setting changed afterwards keeps what the record gave.
  EXPECT_TRUE(enc.SetFec(true));
  EXPECT_EQ(111, enc.config().payload_type);
  EXPECT_EQ(20, enc.config().frame_size_ms);
  EXPECT_TRUE(enc.config().fec_enabled);

  // A new record: stereo 40 ms, general audio, a new payload type; the
  // settings the record does not carry go back to their defaults.
  EXPECT_TRUE(enc.Reconstruct(AudioEncoderMutableOpus::CreateConfig(
      CodecInst{120, "opus", 48000, 1920, 2, 96000})));
  EXPECT_EQ(2, enc.NumChannels());
  // 1920 samples are 40 ms, or four blocks of 480.
  EXPECT_EQ(4u, enc.Num10MsFramesInNextPacket());
  EXPECT_EQ(96000, enc.GetTargetBitrate());
  EXPECT_EQ(AudioEncoderOpus::kAudio, enc.config().application);
  EXPECT_FALSE(enc.config().fec_enabled);
  // The longer packet and higher rate raise the size bound, so the old buffer could be too small
  // for the new encoder.
  out.resize(enc.MaxEncodedBytes());
  // Three blocks are buffered without output. Each takes 480 samples per channel, 960 interleaved
  // values, so the first half of the tone is used three times.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0u, enc.Encode(100 + 480 * i, tone.data(), 480, out.size(),
                             out.data()).encoded_bytes);
  }
  // The fourth block completes the packet: 1540 is 100 + 3 * 480, and the data comes from the
  // second half of the tone.
  info = enc.Encode(1540, tone.data() + 960, 480, out.size(), out.data());
  ASSERT_GT(info.encoded_bytes, 1u);
  EXPECT_EQ(100u, info.encoded_timestamp);
  EXPECT_EQ(120, info.payload_type);
  EXPECT_EQ(2, opus_packet_get_nb_channels(out.data()));
  // Samples per channel, so the stereo packet counts 1920 and not 3840.
  EXPECT_EQ(1920, opus_packet_get_nb_samples(
                      out.data(), static_cast<opus_int32>(info.encoded_bytes),
                      48000));

  // A rate libopus cannot run at is refused and the stereo codec stays.
  EXPECT_FALSE(enc.Reconstruct(AudioEncoderMutableOpus::CreateConfig(
      CodecInst{111, "opus", 48000, 960, 1, 400})));
  // Channel count and payload type still come from the 40 ms record, so the failed rebuild
  // replaced neither the encoder nor its configuration.
  EXPECT_EQ(2, enc.NumChannels());
  EXPECT_EQ(120, enc.config().payload_type);
}

// 1000 samples at 48 per ms leave a remainder of 40, and the conversion ends the process while the
// wrapper is still being constructed. The threadsafe style runs the statement in a freshly started
// copy of the test program.
TEST(AudioEncoderOpusDeathTest, RecordNotWholeMillisecondsEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The last argument is a regular expression matched against the error output, so the brackets of
  // the check's text are escaped.
  EXPECT_DEATH(AudioEncoderMutableOpus(CodecInst{111, "opus", 48000, 1000, 1,
                                                 64000}),
               "a % b == static_cast<T>\\(0\\)");
}

}  // namespace
}  // namespace webrtc
