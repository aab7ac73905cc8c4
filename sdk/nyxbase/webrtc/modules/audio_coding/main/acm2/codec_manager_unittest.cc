/*
 * Drives CodecManager through its public calls and checks return codes, the stored send codec and
 * payload types, and the encoder stack that results. Whether a wrapper was built is read from two
 * pointers: CurrentEncoder() equal to CurrentSpeechEncoder() means a bare speech encoder, unequal
 * means comfort noise or RED sits on top. Each test makes its own manager, so nothing carries over
 * between tests. Within a test the order of calls matters, because a registration works on the
 * flags and codec left by the calls before it.
 */
#include "webrtc/modules/audio_coding/main/acm2/codec_manager.h"

#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

namespace webrtc {
namespace acm2 {
namespace {

CodecInst Inst(int pltype, const char* name, int freq, int pacsize,
               int channels, int rate) {
  // The zeroing also terminates the name: strncpy stops one byte short of the array and writes no
  // terminator after a name that fills that space.
  CodecInst c;
  memset(&c, 0, sizeof(c));
  c.pltype = pltype;
  strncpy(c.plname, name, sizeof(c.plname) - 1);
  c.plfreq = freq;
  c.pacsize = pacsize;
  c.channels = channels;
  c.rate = rate;
  return c;
}

// Both records ask for 20 ms packets: 160 samples at 8000 Hz and 960 at 48000 Hz.
const CodecInst kPcmu = Inst(0, "PCMU", 8000, 160, 1, 64000);
const CodecInst kOpus = Inst(111, "opus", 48000, 960, 1, 64000);

// Encodes 10 ms blocks of silence until a packet comes out; answers it.
AudioEncoder::EncodedInfo EncodeUntilPacket(AudioEncoder* encoder) {
  // The block holds 10 ms of all channels together, 8000 / 100 * 2 = 160 values for stereo at 8
  // kHz, while Encode is given the length per channel, 80. The vector starts zeroed, which is the
  // silence.
  std::vector<int16_t> block(encoder->SampleRateHz() / 100 *
                             encoder->NumChannels());
  std::vector<uint8_t> out(4000);
  uint32_t ts = 0;
  // Twenty blocks are 200 ms of audio. The bound makes an encoder that never delivers end in a
  // default result instead of an endless loop.
  for (int i = 0; i < 20; ++i) {
    AudioEncoder::EncodedInfo info = encoder->Encode(
        ts, block.data(), block.size() / encoder->NumChannels(), out.size(),
        out.data());
    // Timestamps count samples per channel, so 10 ms at 16 kHz is a step of 160 whatever the
    // number of channels.
    ts += encoder->SampleRateHz() / 100;
    if (info.encoded_bytes > 0)
      return info;
  }
  return AudioEncoder::EncodedInfo();
}

TEST(CodecManagerTest, InitialPayloadTypesComeFromTheTable) {
  CodecManager m;
  EXPECT_EQ(13, m.CngPayloadType(8000));
  EXPECT_EQ(98, m.CngPayloadType(16000));
  EXPECT_EQ(99, m.CngPayloadType(32000));
  // 255 does not fit RTP's seven-bit payload type and marks 48 kHz as unset, whereas -1 means the
  // rate has no entry at all. CodecOwner builds no comfort noise for either.
  EXPECT_EQ(255, m.CngPayloadType(48000));
  EXPECT_EQ(-1, m.CngPayloadType(44100));
  EXPECT_EQ(-1, m.CngPayloadType(12345));  // refused, not fatal
  EXPECT_EQ(127, m.RedPayloadType(8000));
  for (int rate : {16000, 22050, 32000, 44100, 48000, 0})
    EXPECT_EQ(-1, m.RedPayloadType(rate)) << rate;
  CodecInst c;
  EXPECT_EQ(-1, m.GetCodecInst(&c));
  EXPECT_EQ(nullptr, m.CurrentEncoder());
}

TEST(CodecManagerTest, RegisteringCnOrRedOnlyStoresPayloadTypes) {
  CodecManager m;
  EXPECT_EQ(0, m.RegisterEncoder(Inst(98, "CN", 16000, 480, 1, 0)));
  // A second CN record of the same rate replaces the first (98 becomes 100) and leaves the 8 kHz
  // type at 13.
  EXPECT_EQ(0, m.RegisterEncoder(Inst(100, "CN", 16000, 480, 1, 0)));
  EXPECT_EQ(100, m.CngPayloadType(16000));
  EXPECT_EQ(13, m.CngPayloadType(8000));
  EXPECT_EQ(0, m.RegisterEncoder(Inst(120, "red", 8000, 0, 1, 0)));
  EXPECT_EQ(120, m.RedPayloadType(8000));
  CodecInst c;
  // Storing payload types creates no send codec, so there is still no record to hand out.
  EXPECT_EQ(-1, m.GetCodecInst(&c));
}

TEST(CodecManagerTest, RefusedRecords) {
  CodecManager m;
  const CodecInst bad[] = {
      Inst(0, "PCMU", 8000, 160, 3, 64000),             // channels
      Inst(0, "PCMU", 8000, 160, 0, 64000),             // channels
      Inst(0, "PCMU", 8000, 170, 1, 64000),             // size
      Inst(300, "L16", 8000, 80, 2, 128000),            // payload type
      Inst(106, "telephone-event", 8000, 240, 1, 0),    // never sent
      Inst(111, "opus", 48000, 960, 3, 64000),          // channels
      Inst(103, "ISAC", 16000, 480, 1, 56000),          // iSAC's 16 kHz rates
  };
  // One manager takes all the records in turn, so the null encoder also shows that no earlier
  // refusal left a partly built stack behind.
  for (const CodecInst& c : bad) {
    EXPECT_EQ(-1, m.RegisterEncoder(c)) << c.plname << " " << c.channels;
    EXPECT_EQ(nullptr, m.CurrentEncoder());
  }
}

// Sending and receiving iSAC share one codec instance: the decoder the
// receive side gets is the send encoder, before and after the send codec is
// chosen, and it stays when another codec takes over the sending.
TEST(CodecManagerTest, IsacSharesOneInstanceBetweenSendAndReceive) {
  CodecManager m;
  // The instance is created by the receive side here, before any send codec exists; the later
  // registration has to update that object instead of replacing it.
  AudioDecoder* decoder = m.GetAudioDecoder(Inst(103, "ISAC", 16000, 480, 1, 32000));
  ASSERT_NE(nullptr, decoder);
  EXPECT_EQ(decoder, m.GetAudioDecoder(Inst(104, "isac", 32000, 960, 1, 56000)));
  EXPECT_EQ(nullptr, m.GetAudioDecoder(Inst(0, "PCMU", 8000, 160, 1, 64000)));
  ASSERT_EQ(0, m.RegisterEncoder(Inst(103, "ISAC", 16000, 480, 1, 32000)));
  AudioEncoder* encoder = m.CurrentEncoder();
  ASSERT_NE(nullptr, encoder);
  // The encoder and decoder faces have different static types, so the cast across to AudioDecoder
  // is what makes the two pointers comparable as one object.
  EXPECT_EQ(decoder, dynamic_cast<AudioDecoder*>(encoder));
  EXPECT_EQ(16000, encoder->SampleRateHz());
  EXPECT_EQ(32000, encoder->GetTargetBitrate());
  // Adaptive rate, super-wideband: the same instance takes the record.
  ASSERT_EQ(0, m.RegisterEncoder(Inst(104, "ISAC", 32000, 960, 1, -1)));
  EXPECT_EQ(decoder, dynamic_cast<AudioDecoder*>(m.CurrentEncoder()));
  EXPECT_EQ(32000, m.CurrentEncoder()->SampleRateHz());
  EXPECT_EQ(-1, m.CurrentEncoder()->GetTargetBitrate());
  ASSERT_EQ(0, m.RegisterEncoder(Inst(0, "PCMU", 8000, 160, 1, 64000)));
  EXPECT_NE(decoder, dynamic_cast<AudioDecoder*>(m.CurrentEncoder()));
  // With PCMU sending, the iSAC instance must live on, because the receive side may still hold the
  // pointer it was given.
  EXPECT_EQ(decoder, m.GetAudioDecoder(Inst(103, "ISAC", 16000, 480, 1, 32000)));
}

TEST(CodecManagerTest, StereoSwitchesDtxOffAndRefusesIt) {
  CodecManager m;
  // DTX can be switched on before a codec is registered; the setting is kept and then judged
  // against the codec that arrives.
  EXPECT_EQ(0, m.SetVAD(true, 1));
  bool dtx, vad;
  int mode;
  m.VAD(&dtx, &vad, &mode);
  EXPECT_TRUE(dtx);
  EXPECT_TRUE(vad);
  EXPECT_EQ(1, mode);
  ASSERT_EQ(0, m.RegisterEncoder(Inst(110, "PCMU", 8000, 160, 2, 64000)));
  m.VAD(&dtx, &vad, &mode);
  EXPECT_FALSE(dtx);
  // Once stereo is the send codec, asking for DTX is an error, not a request that is quietly
  // dropped.
  EXPECT_EQ(-1, m.SetVAD(true, 1));
  EXPECT_EQ(m.CurrentEncoder(), m.CurrentSpeechEncoder());
  EXPECT_EQ(2, m.CurrentEncoder()->NumChannels());
}

TEST(CodecManagerTest, OpusSwitchesDtxOffAndKeepsItOff) {
  CodecManager m;
  EXPECT_EQ(0, m.SetVAD(true, 0));
  ASSERT_EQ(0, m.RegisterEncoder(kOpus));
  bool dtx, vad;
  int mode;
  m.VAD(&dtx, &vad, &mode);
  EXPECT_FALSE(dtx);
  // Unlike stereo and AAC, Opus answers success here although DTX stays off, so a caller has to
  // read the state back through VAD().
  EXPECT_EQ(0, m.SetVAD(true, 0));
  m.VAD(&dtx, &vad, &mode);
  EXPECT_FALSE(dtx);
  EXPECT_EQ(m.CurrentEncoder(), m.CurrentSpeechEncoder());
}

TEST(CodecManagerTest, DtxWrapsMonoSpeechInComfortNoiseOfItsRate) {
  CodecManager m;
  ASSERT_EQ(0, m.RegisterEncoder(Inst(9, "G722", 16000, 320, 1, 64000)));
  ASSERT_EQ(0, m.SetVAD(true, 3));
  // With RED off, differing pointers can come from the comfort-noise wrapper alone.
  ASSERT_NE(m.CurrentEncoder(), m.CurrentSpeechEncoder());
  // Silence gives a SID payload of the 16 kHz comfort-noise type.
  AudioEncoder::EncodedInfo info = EncodeUntilPacket(m.CurrentEncoder());
  EXPECT_EQ(98, info.payload_type);
  EXPECT_FALSE(info.speech);
  // Switching DTX off rebuilds the wrappers, which leaves the speech encoder as the top of the
  // stack again.
  ASSERT_EQ(0, m.SetVAD(false, 3));
  EXPECT_EQ(m.CurrentEncoder(), m.CurrentSpeechEncoder());
}

TEST(CodecManagerTest, AacRefusesDtx) {
  CodecManager m;
  ASSERT_EQ(0, m.SetVAD(true, 0));
  // A packet of 1024 samples at 48 kHz lasts about 21.3 ms, which is not a whole number of 10 ms
  // blocks.
  ASSERT_EQ(0, m.RegisterEncoder(Inst(116, "AAC", 48000, 1024, 1, 32000)));
  EXPECT_EQ(m.CurrentEncoder(), m.CurrentSpeechEncoder());
  EXPECT_EQ(-1, m.SetVAD(true, 0));
  EXPECT_EQ(m.CurrentEncoder(), m.CurrentSpeechEncoder());
  ASSERT_EQ(0, m.RegisterEncoder(Inst(124, "AAC", 44100, 1024, 1, 32000)));
  EXPECT_EQ(m.CurrentEncoder(), m.CurrentSpeechEncoder());
}

TEST(CodecManagerTest, NewRateOnlySetsTheTargetWithoutRebuilding) {
  CodecManager m;
  ASSERT_EQ(0, m.RegisterEncoder(kOpus));
  // The address serves as identity: if it is unchanged after the next registration, the encoder
  // was kept along with its coding state.
  AudioEncoderMutable* before = m.CurrentSpeechEncoder();
  CodecInst faster = kOpus;
  faster.rate = 32000;
  ASSERT_EQ(0, m.RegisterEncoder(faster));
  EXPECT_EQ(before, m.CurrentSpeechEncoder());
  EXPECT_EQ(32000, m.CurrentSpeechEncoder()->GetTargetBitrate());
  CodecInst c;
  ASSERT_EQ(0, m.GetCodecInst(&c));
  EXPECT_EQ(32000, c.rate);
  // A new packet size rebuilds.
  CodecInst longer = faster;
  longer.pacsize = 1920;
  ASSERT_EQ(0, m.RegisterEncoder(longer));
  // 1920 samples at 48 kHz are 40 ms, hence four 10 ms frames.
  EXPECT_EQ(4u, m.CurrentSpeechEncoder()->Num10MsFramesInNextPacket());
  // A new payload type only is stored, as the encoder was built.
  CodecInst other_pt = longer;
  other_pt.pltype = 100;
  ASSERT_EQ(0, m.RegisterEncoder(other_pt));
  ASSERT_EQ(0, m.GetCodecInst(&c));
  EXPECT_EQ(100, c.pltype);
}

TEST(CodecManagerTest, RedOnlyAtEightKilohertzAndExclusiveWithFec) {
  CodecManager m;
  // Before any send codec there is no rate to find RED for.
  EXPECT_FALSE(m.SetCopyRed(true));
  ASSERT_EQ(0, m.RegisterEncoder(Inst(9, "G722", 16000, 320, 1, 64000)));
  EXPECT_FALSE(m.SetCopyRed(true));
  ASSERT_EQ(0, m.RegisterEncoder(kPcmu));
  EXPECT_TRUE(m.SetCopyRed(true));
  EXPECT_TRUE(m.red_enabled());
  ASSERT_NE(m.CurrentEncoder(), m.CurrentSpeechEncoder());
  // The first packet is drawn and dropped, so that the one checked has a predecessor whose payload
  // RED can repeat.
  EncodeUntilPacket(m.CurrentEncoder());
  AudioEncoder::EncodedInfo info = EncodeUntilPacket(m.CurrentEncoder());
  EXPECT_EQ(127, info.payload_type);
  // RED is on at this point, and the two kinds of redundancy exclude each other, whichever was
  // enabled first.
  EXPECT_EQ(-1, m.SetCodecFEC(true));
  // Moving to a rate without RED switches it off.
  ASSERT_EQ(0, m.RegisterEncoder(kOpus));
  EXPECT_FALSE(m.red_enabled());
  EXPECT_EQ(m.CurrentEncoder(), m.CurrentSpeechEncoder());
}

TEST(CodecManagerTest, CodecFecFollowsWhatTheCodecCanDo) {
  CodecManager m;
  EXPECT_EQ(-1, m.SetCodecFEC(true));  // no codec yet: refused, not fatal
  ASSERT_EQ(0, m.RegisterEncoder(kPcmu));
  EXPECT_EQ(-1, m.SetCodecFEC(true));
  EXPECT_FALSE(m.codec_fec_enabled());
  // Switching FEC off succeeds even for a codec that has none; it is enabling that needs the
  // codec's support.
  EXPECT_EQ(0, m.SetCodecFEC(false));
  ASSERT_EQ(0, m.RegisterEncoder(kOpus));
  EXPECT_EQ(0, m.SetCodecFEC(true));
  EXPECT_TRUE(m.codec_fec_enabled());
  EXPECT_FALSE(m.SetCopyRed(true));
}

TEST(CodecManagerTest, ExternalEncoderGetsAMadeUpRecord) {
  CodecManager m;
  AudioEncoderPcmU::Config config;
  config.frame_size_ms = 30;
  config.payload_type = 0;
  // The manager does not own this encoder. It lives on the test's stack and has to outlast the
  // calls that use it.
  AudioEncoderMutablePcmU external(config);
  m.RegisterEncoder(&external);
  CodecInst c;
  ASSERT_EQ(0, m.GetCodecInst(&c));
  EXPECT_STREQ("external", c.plname);
  // An external encoder has no codec record, so payload type and rate read -1, while frequency,
  // channels and packet size come from the encoder: 30 ms at 8000 Hz is 240 samples.
  EXPECT_EQ(-1, c.pltype);
  EXPECT_EQ(-1, c.rate);
  EXPECT_EQ(8000, c.plfreq);
  EXPECT_EQ(240, c.pacsize);
  EXPECT_EQ(1, c.channels);
  EXPECT_EQ(&external, m.CurrentSpeechEncoder());
  EXPECT_EQ(&external, m.CurrentEncoder());
}

}  // namespace
}  // namespace acm2
}  // namespace webrtc
