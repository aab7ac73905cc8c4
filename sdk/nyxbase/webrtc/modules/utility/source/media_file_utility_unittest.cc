/*
 * Checks MediaFileUtility on WAV, iLBC and pre-encoded data held in memory. A reading test puts
 * the bytes together, wraps them in a MemoryInStream and calls a Begin function before the
 * matching Read function, because Begin sets up the codec, block size and position that the later
 * calls rely on. Stream and utility both move forward as they are read, so each new reading gets a
 * fresh pair. The writing tests compare output bytes with the expected layout, and the framed test
 * also feeds its output back through a reader.
 */
#include "webrtc/modules/utility/source/media_file_utility.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/utility/testing/memory_streams.h"

namespace webrtc {
namespace {

using testing::MemoryInStream;
using testing::MemoryOutStream;
using testing::WavBuilder;

std::vector<uint8_t> Bytes(size_t n, uint8_t v = 0) {
  return std::vector<uint8_t>(n, v);
}

// One row of the WAV table. The fields after ok are compared only when ok is true, so refused rows
// can leave the name null and the numbers 0.
struct WavCase {
  const char* name;
  std::vector<uint8_t> file;
  bool ok;
  const char* codec;  // expected codec name when ok
  int freq;
  // For 16 kHz mono with 16-bit samples this is 160 samples * 2 bytes = 320.
  int read_size;     // bytes a 10 ms block reads
  // Differs from read_size when samples are converted: 80 bytes of linear 8-bit become 160, and
  // 1760 bytes of 16-bit stereo become 880.
  int mono_bytes;    // bytes one block delivers as mono
};

// The row count also sets the parameter range below, so a row added here is run without further
// changes.
std::vector<WavCase> WavCases() {
  return {
      {"pcm16_mono_16k", WavBuilder().Fmt(1, 1, 16000, 16).Data(Bytes(640)).Build(),
       true, "L16", 16000, 320, 320},
      {"fmt18_and_list", WavBuilder().Fmt(1, 1, 8000, 16, 18).Other("LIST", 26)
                             .Data(Bytes(320)).Build(),
       true, "L16", 8000, 160, 160},
      {"odd_chunk_padded", WavBuilder().Fmt(1, 1, 8000, 16).Other("junk", 3)
                               .Data(Bytes(320)).Build(),
       true, "L16", 8000, 160, 160},
      {"alaw_tag6", WavBuilder().Fmt(6, 1, 8000, 8).Data(Bytes(160)).Build(),
       true, "PCMA", 8000, 80, 80},
      {"mulaw_tag7", WavBuilder().Fmt(7, 1, 8000, 8).Data(Bytes(160)).Build(),
       true, "PCMU", 8000, 80, 80},
      // Linear 8-bit is widened to 16-bit for the L16 readers.
      {"pcm8_mono", WavBuilder().Fmt(1, 1, 8000, 8).Data(Bytes(160, 128)).Build(),
       true, "L16", 8000, 80, 160},
      {"stereo_44k1", WavBuilder().Fmt(1, 2, 44100, 16).Data(Bytes(3520)).Build(),
       true, "L16", 44000, 1760, 880},
      {"pcm24_refused", WavBuilder().Fmt(1, 1, 16000, 24).Data(Bytes(960)).Build(),
       false, nullptr, 0, 0, 0},
      {"three_channels_refused",
       WavBuilder().Fmt(1, 3, 16000, 16).Data(Bytes(960)).Build(), false, nullptr,
       0, 0, 0},
      {"zero_channels_refused",
       WavBuilder().Fmt(1, 0, 16000, 16).Data(Bytes(960)).Build(), false, nullptr,
       0, 0, 0},
      {"fmt12_refused", WavBuilder().Fmt(1, 1, 16000, 16, 12).Data(Bytes(640)).Build(),
       false, nullptr, 0, 0, 0},
      {"rate0_refused", WavBuilder().Fmt(1, 1, 0, 16).Data(Bytes(640)).Build(),
       false, nullptr, 0, 0, 0},
      {"rate999_refused", WavBuilder().Fmt(1, 1, 999, 16).Data(Bytes(640)).Build(),
       false, nullptr, 0, 0, 0},
      {"tag3_float_refused", WavBuilder().Fmt(3, 1, 16000, 16).Data(Bytes(640)).Build(),
       false, nullptr, 0, 0, 0},
      {"l16_odd_rate_refused",
       WavBuilder().Fmt(1, 1, 12000, 16).Data(Bytes(640)).Build(), false, nullptr,
       0, 0, 0},
      {"no_data_chunk", WavBuilder().Fmt(1, 1, 16000, 16).Build(), false, nullptr,
       0, 0, 0},
      {"chunk_past_end", WavBuilder().Fmt(1, 1, 16000, 16).Other("LIST", 8)
                             .Build(), false, nullptr, 0, 0, 0},
      {"not_riff", std::vector<uint8_t>{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A',
                                        'V', 'E'},
       false, nullptr, 0, 0, 0},
      {"short", std::vector<uint8_t>{'R', 'I', 'F', 'F'}, false, nullptr, 0, 0, 0},
  };
}

// The parameter is a row index into WavCases(); the test adds the row's name to failure messages
// through SCOPED_TRACE.
class WavParseTest : public ::testing::TestWithParam<size_t> {};

TEST_P(WavParseTest, ParsesOrRefuses) {
  // This has to be a copy: the vector WavCases() returns is gone at the end of the statement, and
  // a reference into it would dangle.
  const WavCase c = WavCases()[GetParam()];
  SCOPED_TRACE(c.name);
  std::vector<uint8_t> file = c.file;
  // Cut the last chunk's bytes off for the "past the end" case: the LIST
  // chunk claims 8 bytes the file no longer has.
  if (strcmp(c.name, "chunk_past_end") == 0)
    file.resize(file.size() - 8);
  MemoryInStream in(file);
  MediaFileUtility utility(0);
  // Must come before BeginWavRead, which checks chunk sizes against it. It is the length after the
  // cut above, so the LIST chunk's claim of 8 bytes exceeds what is left.
  utility.set_stream_size(file.size());
  ASSERT_EQ(c.ok ? 0 : -1, utility.BeginWavRead(in, 0, 0));
  if (!c.ok)
    return;
  CodecInst codec;
  ASSERT_EQ(0, utility.codec_info(&codec));
  EXPECT_STREQ(c.codec, codec.plname);
  EXPECT_EQ(c.freq, codec.plfreq);
  EXPECT_EQ(c.read_size, utility.read_size_bytes());
  int8_t out[1920];
  EXPECT_EQ(c.mono_bytes, utility.ReadWavDataAsMono(in, out, sizeof(out)));
}

// Range leaves out its upper end, so the 19 rows run as parameters 0 to 18.
INSTANTIATE_TEST_SUITE_P(Table, WavParseTest,
                         ::testing::Range<size_t>(0, WavCases().size()));

TEST(WavReadTest, DownMixesStereoWithRounding) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 160; ++i) {
    // left 3, right 4 -> (3 + 4 + 1) >> 1 = 4; then left -1, right 0 -> 0.
    const int16_t l = (i % 2) ? -1 : 3;
    const int16_t r = (i % 2) ? 0 : 4;
    // WAV samples are interleaved, left then right, each with its low byte first. A sample of -1
    // becomes 0xff 0xff.
    data.push_back(static_cast<uint8_t>(l));
    data.push_back(static_cast<uint8_t>(l >> 8));
    data.push_back(static_cast<uint8_t>(r));
    data.push_back(static_cast<uint8_t>(r >> 8));
  }
  MemoryInStream in(WavBuilder().Fmt(1, 2, 16000, 16).Data(data).Build());
  MediaFileUtility utility(0);
  ASSERT_EQ(0, utility.BeginWavRead(in, 0, 0));
  int16_t out[160];
  ASSERT_EQ(320, utility.ReadWavDataAsMono(in, reinterpret_cast<int8_t*>(out),
                                           sizeof(out)));
  // Both samples depend on the rounding term: without the + 1, 7 >> 1 would give 3 and -1 >> 1
  // would give -1.
  EXPECT_EQ(4, out[0]);
  EXPECT_EQ(0, out[1]);
}

TEST(WavReadTest, WidensLinear8Bit) {
  // 80 bytes make one block.
  std::vector<uint8_t> data = {0, 128, 255};
  // Keeps the three test values and fills the block up to 80 bytes with 128, the zero level of
  // unsigned 8-bit samples.
  data.resize(80, 128);
  MemoryInStream in2(WavBuilder().Fmt(1, 1, 8000, 8).Data(data).Build());
  MediaFileUtility utility(0);
  ASSERT_EQ(0, utility.BeginWavRead(in2, 0, 0));
  int16_t out[80];
  ASSERT_EQ(160, utility.ReadWavDataAsMono(in2, reinterpret_cast<int8_t*>(out),
                                           sizeof(out)));
  // Widening is (value - 128) * 256: 0 gives -32768, 128 gives 0 and 255 gives 127 * 256 = 32512.
  EXPECT_EQ(-32768, out[0]);
  EXPECT_EQ(0, out[1]);
  EXPECT_EQ(32512, out[2]);
}

TEST(WavReadTest, EndsAtDataEndUnlessLooping) {
  // 320 bytes at 8 kHz, 16-bit mono, are exactly two 10 ms blocks of 160 bytes.
  const auto file = WavBuilder().Fmt(1, 1, 8000, 16).Data(Bytes(320)).Build();
  int8_t out[1920];
  {
    MemoryInStream in(file);
    MediaFileUtility utility(0);
    ASSERT_EQ(0, utility.BeginWavRead(in, 0, 0));
    EXPECT_EQ(160, utility.ReadWavDataAsMono(in, out, sizeof(out)));
    EXPECT_EQ(160, utility.ReadWavDataAsMono(in, out, sizeof(out)));
    // Running out of data is a normal end and answers 0, not the -1 of an error.
    EXPECT_EQ(0, utility.ReadWavDataAsMono(in, out, sizeof(out)));
  }
  {
    MemoryInStream in(file, /*loop=*/true);
    MediaFileUtility utility(0);
    ASSERT_EQ(0, utility.BeginWavRead(in, 0, 0));
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(160, utility.ReadWavDataAsMono(in, out, sizeof(out)));
    // With two blocks in each pass, seven reads need three new passes, for reads 3, 5 and 7.
    EXPECT_EQ(3, in.rewinds());
  }
}

TEST(WavReadTest, SkipsToTheStartPosition) {
  // Three 10 ms blocks of 320 bytes, 30 ms in all.
  std::vector<uint8_t> data(320 * 3);
  for (size_t i = 0; i < data.size(); i += 2)
    data[i] = static_cast<uint8_t>(i / 320);  // block number in each sample
  MemoryInStream in(WavBuilder().Fmt(1, 1, 16000, 16).Data(data).Build());
  MediaFileUtility utility(0);
  // Skipping 20 ms passes over 640 bytes, so the next read delivers block 2. The position starts
  // at 20, not 0, and each block adds 10.
  ASSERT_EQ(0, utility.BeginWavRead(in, 20, 0));
  EXPECT_EQ(20u, utility.PlayoutPositionMs());
  int16_t out[160];
  ASSERT_EQ(320, utility.ReadWavDataAsMono(in, reinterpret_cast<int8_t*>(out),
                                           sizeof(out)));
  EXPECT_EQ(2, out[0]);
  EXPECT_EQ(30u, utility.PlayoutPositionMs());
  MediaFileUtility past_end(0);
  MemoryInStream again(WavBuilder().Fmt(1, 1, 16000, 16).Data(data).Build());
  // A start of 40 ms lies beyond the 30 ms of data, so Begin itself fails.
  EXPECT_EQ(-1, past_end.BeginWavRead(again, 40, 0));
}

TEST(WavWriteTest, HeaderMatchesTheLayout) {
  uint8_t h[44];
  MediaFileUtility::BuildWavHeader(h, 1, 2, 16000, 2, 1000);
  // Multi-byte fields are little-endian. The RIFF size is 1000 + 36 = 1036 (0x040c), the byte rate
  // is 16000 * 2 * 2 = 64000 (0xfa00) and the block align is 2 * 2 = 4.
  const uint8_t expected[44] = {
      'R', 'I', 'F', 'F', 0x0c, 0x04, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't',
      ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0x3e, 0, 0, 0x00, 0xfa, 0, 0, 4, 0,
      16, 0, 'd', 'a', 't', 'a', 0xe8, 0x03, 0, 0};
  EXPECT_EQ(0, memcmp(expected, h, 44));
}

TEST(WavWriteTest, OnlyL16AndG711AreWritten) {
  CodecInst opus = {111, "opus", 48000, 960, 2, 64000};
  CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  MemoryOutStream out;
  MediaFileUtility utility(0);
  EXPECT_EQ(-1, utility.BeginWavWrite(out, opus));
  EXPECT_EQ(0, utility.BeginWavWrite(out, pcmu));
  // The refused opus call used the same stream, so exactly 44 bytes also shows that it wrote
  // nothing.
  ASSERT_EQ(44u, out.bytes().size());
  EXPECT_EQ(7, out.bytes()[20]);   // µ-law
  EXPECT_EQ(8, out.bytes()[34]);   // bits
}

// pacsize counts samples at 8 kHz: 20 ms is 160 and 30 ms is 240.
struct IlbcHeaderCase {
  std::string header;
  bool ok;
  int pacsize;
};

TEST(IlbcReadTest, HeaderLineTable) {
  const IlbcHeaderCase cases[] = {
      {"#!iLBC20\n", true, 160},
      {"#!iLBC30\n", true, 240},
      {"#!iLBC40\n", false, 0},
      {"#!iLBC20", false, 0},
      {"#!ilbc20\n", false, 0},
      {"#!iLBC20 \n", false, 0},
      {std::string(70, 'x') + "\n", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    std::vector<uint8_t> file(c.header.begin(), c.header.end());
    // Gives every row bytes after its header text, including the row that lacks the newline.
    file.resize(file.size() + 200, 0);
    MemoryInStream in(file);
    MediaFileUtility utility(0);
    ASSERT_EQ(c.ok ? 0 : -1, utility.BeginIlbcRead(in, 0, 0));
    if (!c.ok)
      continue;
    CodecInst codec;
    ASSERT_EQ(0, utility.codec_info(&codec));
    EXPECT_STREQ("ilbc", codec.plname);
    EXPECT_EQ(102, codec.pltype);
    EXPECT_EQ(c.pacsize, codec.pacsize);
  }
}

TEST(IlbcReadTest, ThirtyMsFramesAdvanceThePosition) {
  std::string header = "#!iLBC30\n";
  std::vector<uint8_t> file(header.begin(), header.end());
  // Four frames of 50 bytes, one more than the loop reads. The last call then still has a frame
  // waiting, and its -1 comes from the 49-byte buffer, not from the end of the data.
  file.resize(file.size() + 50 * 4, 1);
  MemoryInStream in(file);
  MediaFileUtility utility(0);
  ASSERT_EQ(0, utility.BeginIlbcRead(in, 0, 0));
  int8_t frame[50];
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(50, utility.ReadIlbcData(in, frame, sizeof(frame)));
  EXPECT_EQ(90u, utility.PlayoutPositionMs());
  EXPECT_EQ(-1, utility.ReadIlbcData(in, frame, 49));
}

TEST(FramedTest, WritesCodecByteAndLittleEndianLengths) {
  CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  MemoryOutStream out;
  MediaFileUtility writer(0);
  ASSERT_EQ(0, writer.BeginFramedWrite(out, pcmu));
  const int8_t frame[3] = {1, 2, 3};
  // The answer counts the frame's bytes only, without the two length bytes written before them.
  EXPECT_EQ(3, writer.WriteFramedData(out, frame, 3));
  std::vector<int8_t> big(300, 9);
  EXPECT_EQ(300, writer.WriteFramedData(out, big.data(), big.size()));
  // One byte more than kMaxFramedBytes (32767).
  std::vector<int8_t> huge(32768, 0);
  EXPECT_EQ(-1, writer.WriteFramedData(out, huge.data(), huge.size()));
  const std::vector<uint8_t>& b = out.bytes();
  // One codec byte, then a two-byte length before each frame. The refused frame must leave no
  // trace, not even its length.
  ASSERT_EQ(1u + 2 + 3 + 2 + 300, b.size());
  EXPECT_EQ(7, b[0]);
  EXPECT_EQ(3, b[1]);
  EXPECT_EQ(0, b[2]);
  EXPECT_EQ(0x2c, b[6]);  // 300 = 0x012c, little-endian
  EXPECT_EQ(0x01, b[7]);

  // Read back; a reader asking for PCMA is refused.
  CodecInst pcma = {8, "PCMA", 8000, 160, 1, 64000};
  MemoryInStream wrong(b);
  MediaFileUtility refuse(0);
  EXPECT_EQ(-1, refuse.BeginFramedRead(wrong, pcma));
  MemoryInStream in(b);
  MediaFileUtility reader(0);
  ASSERT_EQ(0, reader.BeginFramedRead(in, pcmu));
  int8_t buf[400];
  EXPECT_EQ(3, reader.ReadFramedData(in, buf, sizeof(buf)));
  EXPECT_EQ(3, buf[2]);
  // The stored frame is 300 bytes, so a buffer size of 299 is one too small and the read is
  // refused.
  EXPECT_EQ(-1, reader.ReadFramedData(in, buf, 299));
}

// Names match in either case. L16 and iSAC are then told apart by sample rate and iLBC by packet
// size; a combination without a number gives 0.
TEST(CodecNumberTest, MapsByNameRateAndPacketSize) {
  // The expected numbers are numerals, not enum names, so renumbering the enum fails here. Files
  // already written carry these values in their first byte.
  struct {
    CodecInst codec;
    int number;
  } cases[] = {
      {{0, "pcmu", 8000, 160, 1, 0}, 7},
      {{8, "PCMA", 8000, 160, 1, 0}, 8},
      {{-1, "L16", 8000, 80, 1, 0}, 4},
      {{-1, "l16", 16000, 160, 1, 0}, 5},
      {{-1, "L16", 32000, 320, 1, 0}, 6},
      {{-1, "L16", 48000, 480, 1, 0}, 0},
      {{102, "ILBC", 8000, 160, 1, 0}, 9},
      {{102, "ilbc", 8000, 240, 1, 0}, 10},
      {{102, "ilbc", 8000, 480, 1, 0}, 0},
      {{103, "ISAC", 16000, 480, 1, 0}, 1},
      {{104, "isac", 32000, 960, 1, 0}, 2},
      {{9, "G722", 16000, 320, 1, 0}, 11},
      {{111, "opus", 48000, 960, 2, 0}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.number, MediaFileUtility::CodecNumberOf(c.codec)) << c.codec.plname;
}

}  // namespace
}  // namespace webrtc
