#include "webrtc/modules/audio_coding/main/acm2/acm_codec_database.h"

#include <string.h>

#include <string>

#include <gtest/gtest.h>

namespace webrtc {
namespace acm2 {
namespace {

CodecInst Inst(int pltype, const char* name, int freq, int pacsize,
               int channels, int rate) {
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

TEST(ACMCodecDBTest, TableRowsAndTheSystemsPayloadTypes) {
  EXPECT_EQ(30, ACMCodecDB::NumberOfCodecs());
  struct {
    int row;
    int pltype;
    const char* name;
    int freq, channels;
    NetEqDecoder decoder;
  } rows[] = {
      {0, 103, "ISAC", 16000, 1, kDecoderISAC},
      {6, 300, "L16", 8000, 2, kDecoderPCM16B_2ch},
      {9, 0, "PCMU", 8000, 1, kDecoderPCMu},
      {14, 9, "G722", 16000, 1, kDecoderG722},
      {16, 111, "opus", 48000, 2, kDecoderOpus},
      {19, 99, "CN", 32000, 1, kDecoderCNGswb32kHz},
      {20, 106, "telephone-event", 8000, 1, kDecoderAVT},
      {21, 127, "red", 8000, 1, kDecoderRED},
      {22, 114, "AAC", 16000, 1, kDecoderAAC16kHz},
      {24, 116, "AAC", 48000, 1, kDecoderAAC48kHz},
      {25, 121, "AAC", 16000, 2, kDecoderAAC16kHz_2ch},
      {29, 125, "AAC", 44100, 2, kDecoderAAC44kHz_2ch},
  };
  for (const auto& r : rows) {
    CodecInst c;
    ASSERT_EQ(0, ACMCodecDB::Codec(r.row, &c)) << r.row;
    EXPECT_EQ(r.pltype, c.pltype) << r.row;
    EXPECT_STREQ(r.name, c.plname) << r.row;
    EXPECT_EQ(r.freq, c.plfreq) << r.row;
    EXPECT_EQ(r.channels, c.channels) << r.row;
    EXPECT_EQ(r.freq, ACMCodecDB::CodecFreq(r.row));
    EXPECT_EQ(r.decoder, ACMCodecDB::Decoder(r.row)) << r.row;
  }
  // The AAC payload types, all distinct from every other row's.
  const int aac_rows[] = {22, 23, 24, 25, 26, 27, 28, 29};
  const int aac_pt[] = {114, 115, 116, 121, 122, 123, 124, 125};
  for (int i = 0; i < 8; ++i) {
    CodecInst c;
    ACMCodecDB::Codec(aac_rows[i], &c);
    EXPECT_EQ(aac_pt[i], c.pltype);
  }
  CodecInst untouched = Inst(77, "x", 1, 2, 3, 4);
  EXPECT_EQ(-1, ACMCodecDB::Codec(30, &untouched));
  EXPECT_EQ(-1, ACMCodecDB::Codec(-1, &untouched));
  EXPECT_EQ(77, untouched.pltype);
  EXPECT_EQ(-1, ACMCodecDB::CodecFreq(30));
}

TEST(ACMCodecDBTest, CodecIdMatchesNameRateAndChannels) {
  struct {
    const char* name;
    int freq, channels, want;
  } cases[] = {
      {"OPUS", 48000, 1, 16},  {"opus", 48000, 2, 16},
      {"opus", 48000, 3, -1},  {"opus", 16000, 1, -1},
      {"PCMU", -1, 2, 11},     {"pcma", 8000, 1, 10},
      {"L16", 8000, 2, 6},     {"isac", 32000, 1, 1},
      {"G722", 16000, 2, 15},  {"AAC", 44100, 1, 28},
      {"CN", 16000, 1, 18},    {"CN", 48000, 1, -1},
      {"RED", 8000, 1, 21},    {"nope", -1, 1, -1},
      {"PCMU", 8000, 3, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, ACMCodecDB::CodecId(c.name, c.freq, c.channels))
        << c.name << " " << c.freq << " " << c.channels;
}

TEST(ACMCodecDBTest, CodecByNameSetsChannelsOrClearsTheRecord) {
  CodecInst c;
  ASSERT_EQ(0, ACMCodecDB::Codec("opus", &c, 48000, 1));
  EXPECT_EQ(111, c.pltype);
  EXPECT_EQ(1, c.channels);
  EXPECT_EQ(960, c.pacsize);
  c = Inst(5, "PCMU", 8000, 160, 1, 64000);
  EXPECT_EQ(-1, ACMCodecDB::Codec("opus", &c, 48000, 3));
  EXPECT_EQ(-1, c.pltype);
  EXPECT_STREQ("", c.plname);
  EXPECT_EQ(0, c.plfreq);
  EXPECT_EQ(0, c.pacsize);
  EXPECT_EQ(0, c.rate);
  EXPECT_EQ(1, c.channels);  // left as it was
}

TEST(ACMCodecDBTest, CodecNumberAnswers) {
  struct {
    CodecInst inst;
    int want;
  } cases[] = {
      {Inst(111, "opus", 48000, 960, 1, 64000), 16},
      {Inst(111, "opus", 48000, 960, 2, 510000), 16},
      {Inst(111, "opus", 48000, 960, 1, 5999), -50},
      {Inst(111, "opus", 48000, 960, 1, 510001), -50},
      {Inst(111, "opus", 48000, 1000, 1, 64000), -40},
      {Inst(128, "opus", 48000, 960, 1, 64000), -30},
      {Inst(-1, "opus", 48000, 960, 1, 64000), -30},
      {Inst(111, "opus", 44100, 960, 1, 64000), -10},
      {Inst(300, "L16", 8000, 80, 2, 128000), -30},
      {Inst(100, "L16", 8000, 80, 2, 128000), 6},
      {Inst(100, "L16", 8000, 80, 2, 64000), -50},
      {Inst(13, "CN", 8000, 0, 1, 0), 17},
      {Inst(127, "red", 8000, 0, 1, 0), 21},
      {Inst(102, "ILBC", 8000, 240, 1, 15200), -50},
      {Inst(102, "ILBC", 8000, 240, 1, 13300), 13},
      {Inst(102, "ILBC", 8000, 480, 1, 13300), 13},
      {Inst(102, "ILBC", 8000, 160, 1, 15200), 13},
      {Inst(102, "ILBC", 8000, 320, 1, 13300), -50},
      {Inst(124, "AAC", 44100, 1024, 1, 32000), 28},
      {Inst(124, "AAC", 44100, 1024, 1, 64000), -50},
      {Inst(103, "ISAC", 16000, 480, 1, -1), 0},
      {Inst(103, "ISAC", 16000, 960, 1, 56000), 0},
      {Inst(103, "ISAC", 16000, 480, 1, 9999), -50},
      {Inst(103, "ISAC", 16000, 480, 1, 56001), -50},
      {Inst(0, "PCMU", 8000, 0, 1, 64000), -40},
      {Inst(0, "PCMU", 8000, -80, 1, 64000), -40},
      {Inst(9, "G722", 16000, 960, 1, 64000), 14},
      {Inst(106, "telephone-event", 8000, 240, 1, 0), 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, ACMCodecDB::CodecNumber(c.inst))
        << c.inst.plname << " pt " << c.inst.pltype << " size "
        << c.inst.pacsize << " rate " << c.inst.rate;
    EXPECT_EQ(c.want >= 0, ACMCodecDB::IsCodecValid(c.inst));
  }
}

TEST(ACMCodecDBTest, UnterminatedNameIsReadWithinItsArray) {
  CodecInst c = Inst(0, "", 8000, 160, 1, 64000);
  memset(c.plname, 'A', sizeof(c.plname));
  EXPECT_EQ(-10, ACMCodecDB::CodecNumber(c));
}

TEST(ACMCodecDBTest, ValidPayloadTypes) {
  EXPECT_TRUE(ACMCodecDB::ValidPayloadType(0));
  EXPECT_TRUE(ACMCodecDB::ValidPayloadType(127));
  EXPECT_FALSE(ACMCodecDB::ValidPayloadType(128));
  EXPECT_FALSE(ACMCodecDB::ValidPayloadType(-1));
}

}  // namespace
}  // namespace acm2
}  // namespace webrtc
