/*
 * Tests the layout of the codec record, the checks in AudioEncoder::Encode and the generic
 * reconfigurable wrapper. A fake encoder completes a packet on every second block and reports a
 * size the test chooses. That size is static and shared by all instances, so tests that depend on
 * it set it before they encode. The wrapper tests reconfigure through SetFec and Reset, then look
 * at the inner encoder or at the packet boundaries to see whether it was rebuilt.
 */
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"

#include <stddef.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/logging.h"
#include "webrtc/common_types.h"

#include "webrtc/modules/audio_coding/codecs/audio_encoder_mutable_impl.h"

namespace webrtc {
namespace {

// The voice engine hands codec records across as a fixed layout of 32-bit
// fields around a 32-byte name, copied by value.
TEST(CodecInstTest, LayoutAndCopy) {
  // The type takes bytes 0 to 3 and the name bytes 4 to 35; four 32-bit fields follow at 36, 40,
  // 44 and 48, which makes 52 in all.
  EXPECT_EQ(0u, offsetof(CodecInst, pltype));
  EXPECT_EQ(4u, offsetof(CodecInst, plname));
  EXPECT_EQ(32u, sizeof(CodecInst().plname));
  EXPECT_EQ(36u, offsetof(CodecInst, plfreq));
  EXPECT_EQ(40u, offsetof(CodecInst, pacsize));
  EXPECT_EQ(44u, offsetof(CodecInst, channels));
  EXPECT_EQ(48u, offsetof(CodecInst, rate));
  EXPECT_EQ(52u, sizeof(CodecInst));
  EXPECT_EQ(4u, sizeof(CodecInst().rate));

  CodecInst a = {111, "opus", 48000, 960, 2, 64000};
  const CodecInst b = a;
  // The name is an array inside the record, not a pointer, so writing to the original must leave
  // the copy alone.
  strcpy(a.plname, "PCMU");
  a.rate = -1;
  EXPECT_STREQ("opus", b.plname);
  EXPECT_EQ(64000, b.rate);
  EXPECT_EQ(111, b.pltype);
  EXPECT_EQ(48000, b.plfreq);
  EXPECT_EQ(960, b.pacsize);
  EXPECT_EQ(2, b.channels);
}

// An encoder whose answer the test sets; 16 kHz mono, one block a packet.
class ScriptedEncoder : public AudioEncoder {
 public:
  struct Config {
    // A record that asks for FEC is valid only with fec_ok set, which gives the tests both a
    // change the wrapper must refuse and one it must accept.
    bool IsOk() const { return fec_ok || !fec; }
    int payload_type = 96;
    bool fec = false;
    bool fec_ok = false;
  };
  explicit ScriptedEncoder(const Config& config) : config_(config) {}
  int SampleRateHz() const override { return 16000; }
  int NumChannels() const override { return 1; }
  size_t MaxEncodedBytes() const override { return 100; }
  size_t Num10MsFramesInNextPacket() const override { return 2; }
  size_t Max10MsFramesInAPacket() const override { return 2; }
  int GetTargetBitrate() const override { return 32000; }
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                             const int16_t*,
                             size_t,
                             uint8_t*) override {
    // Odd calls only note the timestamp, so a packet carries that of its first block: blocks at
    // 2000 and 2160 give 2000. The count lives in the encoder, so a rebuilt one starts a new pair.
    ++calls_;
    EncodedInfo info;
    // Every second block completes a packet.
    if (calls_ % 2 == 0) {
      info.encoded_bytes = answer_bytes;
      info.encoded_timestamp = first_;
      info.payload_type = config_.payload_type;
    } else {
      first_ = rtp_timestamp;
    }
    return info;
  }
  const Config& config() const { return config_; }

  // Static so that it outlives the encoders the wrapper discards. It is a plain variable and must
  // not be written while another thread encodes.
  static size_t answer_bytes;

 private:
  const Config config_;
  int calls_ = 0;
  uint32_t first_ = 0;
};
size_t ScriptedEncoder::answer_bytes = 10;

class MutableScripted : public AudioEncoderMutableImpl<ScriptedEncoder> {
 public:
  explicit MutableScripted(const ScriptedEncoder::Config& c)
      : AudioEncoderMutableImpl<ScriptedEncoder>(c) {}
  bool SetFec(bool enable) override {
    // The lambda edits a copy of the record; the encoder is replaced only if that copy passes
    // IsOk.
    return ChangeConfig([enable](ScriptedEncoder::Config* c) { c->fec = enable; });
  }
  // The pointer is valid only until the next successful reconfiguration, which destroys the
  // encoder.
  ScriptedEncoder* inner() const { return encoder(); }
};

TEST(AudioEncoderTest, DefaultEncodedInfo) {
  AudioEncoder::EncodedInfo info;
  EXPECT_EQ(0u, info.encoded_bytes);
  EXPECT_EQ(0u, info.encoded_timestamp);
  EXPECT_EQ(0, info.payload_type);
  EXPECT_FALSE(info.send_even_if_empty);
  EXPECT_TRUE(info.speech);
  EXPECT_TRUE(info.redundant.empty());
}

TEST(AudioEncoderTest, CopyingEncodedInfoCopiesTheRedundantBlocks) {
  AudioEncoder::EncodedInfo info;
  info.encoded_bytes = 30;
  AudioEncoder::EncodedInfoLeaf leaf;
  leaf.encoded_bytes = 20;
  leaf.payload_type = 3;
  info.redundant.push_back(leaf);
  leaf.encoded_bytes = 10;
  info.redundant.push_back(leaf);
  AudioEncoder::EncodedInfo copy = info;
  // Emptying the source shows that the copy holds a vector of its own.
  info.redundant.clear();
  ASSERT_EQ(2u, copy.redundant.size());
  EXPECT_EQ(20u, copy.redundant[0].encoded_bytes);
  EXPECT_EQ(3, copy.redundant[1].payload_type);
}

TEST(AudioEncoderTest, OutputEqualToTheCapacityPasses) {
  ScriptedEncoder enc{ScriptedEncoder::Config()};
  ScriptedEncoder::answer_bytes = 50;
  std::vector<int16_t> block(160);
  uint8_t out[50];
  enc.Encode(0, block.data(), 160, sizeof out, out);
  // The first call only buffers. The second reports 50 bytes for a capacity of 50, the largest
  // size the check lets through.
  EXPECT_EQ(50u, enc.Encode(160, block.data(), 160, sizeof out, out).encoded_bytes);
}

using AudioEncoderDeathTest = ::testing::Test;

TEST(AudioEncoderDeathTest, WrongBlockLengthEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // At 16 kHz only 160 is accepted, and the test tries both neighbours. The vector holds 161 so
  // that the longer length stays within it.
  std::vector<int16_t> block(161);
  uint8_t out[100];
  for (size_t n : {159u, 161u}) {
    // Logging is turned on inside the statement because that runs in the child process, whose
    // stderr is matched against the pattern. The group with the newline bridges the lines between
    // the log message and the check failure.
    EXPECT_DEATH(
        {
          rtc::LogMessage::LogToDebug(rtc::LS_ERROR);
          ScriptedEncoder enc{ScriptedEncoder::Config()};
          enc.Encode(0, block.data(), n, sizeof out, out);
        },
        "invalid. num_samples_per_channel:" + std::to_string(n) +
            " samplerate:16000(.|\n)*Check failed: num_samples_per_channel == "
            "static_cast<size_t>\\(SampleRateHz\\(\\) / 100\\)");
  }
}

TEST(AudioEncoderDeathTest, OutputPastTheCapacityEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  std::vector<int16_t> block(160);
  uint8_t out[100];
  // The size is set in the child process, so the parent's value stays as it was for later tests.
  // The first call reports 0 bytes and passes; the second reports 51 against 50 and dies.
  EXPECT_DEATH(
      {
        rtc::LogMessage::LogToDebug(rtc::LS_ERROR);
        ScriptedEncoder::answer_bytes = 51;
        ScriptedEncoder enc{ScriptedEncoder::Config()};
        enc.Encode(0, block.data(), 160, 50, out);
        enc.Encode(0, block.data(), 160, 50, out);
      },
      "invalid. encoded_bytes:51 max_encoded_bytes:50(.|\n)*Check failed: "
      "info.encoded_bytes <= max_encoded_bytes");
}

TEST(AudioEncoderMutableTest, ForwardsAndRebuildsOnlyForValidRecords) {
  ScriptedEncoder::answer_bytes = 10;
  ScriptedEncoder::Config config;
  config.payload_type = 100;
  MutableScripted mutable_enc(config);
  EXPECT_EQ(16000, mutable_enc.SampleRateHz());
  // The fake does not override this method, so the answer comes from the base class default,
  // reached through the wrapper.
  EXPECT_EQ(16000, mutable_enc.RtpTimestampRateHz());
  EXPECT_EQ(32000, mutable_enc.GetTargetBitrate());
  EXPECT_EQ(100u, mutable_enc.MaxEncodedBytes());

  // The codec has no FEC: the record is refused and the encoder stays.
  ScriptedEncoder* before = mutable_enc.inner();
  EXPECT_FALSE(mutable_enc.SetFec(true));
  EXPECT_EQ(before, mutable_enc.inner());
  // The base answers of operations no codec override supplies.
  EXPECT_FALSE(mutable_enc.SetDtx(true));
  EXPECT_FALSE(mutable_enc.SetApplication(AudioEncoderMutable::kApplicationAudio));
  EXPECT_FALSE(mutable_enc.SetMaxPlaybackRate(8000));
}

TEST(AudioEncoderMutableTest, ResetStartsANewPacket) {
  ScriptedEncoder::answer_bytes = 10;
  MutableScripted mutable_enc{ScriptedEncoder::Config()};
  std::vector<int16_t> block(160);
  uint8_t out[100];
  EXPECT_EQ(0u, mutable_enc.Encode(1000, block.data(), 160, 100, out).encoded_bytes);
  mutable_enc.Reset();
  // The half-built packet is gone: this block starts a new one.
  EXPECT_EQ(0u, mutable_enc.Encode(2000, block.data(), 160, 100, out).encoded_bytes);
  // Without the rebuild, the block at 2000 would have been the second one and completed a packet
  // stamped 1000.
  AudioEncoder::EncodedInfo info =
      mutable_enc.Encode(2160, block.data(), 160, 100, out);
  EXPECT_EQ(10u, info.encoded_bytes);
  EXPECT_EQ(2000u, info.encoded_timestamp);
}

TEST(AudioEncoderMutableTest, SupportedChangeRebuildsTheCodec) {
  ScriptedEncoder::Config config;
  config.fec_ok = true;
  MutableScripted mutable_enc(config);
  EXPECT_TRUE(mutable_enc.SetFec(true));
  // The rebuilt encoder and the record kept by the wrapper must change together, so both are
  // checked.
  EXPECT_TRUE(mutable_enc.inner()->config().fec);
  EXPECT_TRUE(mutable_enc.config().fec);
}

// Reconfiguration from one thread while another encodes: every encode sees
// a whole encoder (run under ThreadSanitizer as well).
TEST(AudioEncoderMutableTest, ReconfigurationRacesEncodingSafely) {
  ScriptedEncoder::answer_bytes = 10;
  ScriptedEncoder::Config config;
  config.fec_ok = true;
  MutableScripted mutable_enc(config);
  std::atomic<bool> stop(false);
  std::thread reconfigure([&] {
    for (int i = 0; i < 2000; ++i) {
      // Even rounds turn FEC on and odd ones off. With fec_ok set both records are valid, so each
      // round builds a new encoder while the other thread may be inside Encode.
      mutable_enc.SetFec(i % 2 == 0);
      if (i % 7 == 0)
        mutable_enc.Reset();
    }
    stop = true;
  });
  std::vector<int16_t> block(160);
  uint8_t out[100];
  size_t packets = 0;
  while (!stop) {
    // A rebuild can fall between the two blocks of a packet, so the count varies from run to run
    // and is not asserted.
    packets += mutable_enc.Encode(0, block.data(), 160, sizeof out, out).encoded_bytes > 0;
    EXPECT_EQ(16000, mutable_enc.SampleRateHz());
  }
  // The thread uses locals by reference, and destroying a std::thread that is still joinable ends
  // the process, so it is joined first.
  reconfigure.join();
  SUCCEED() << packets << " packets";
}

}  // namespace
}  // namespace webrtc
