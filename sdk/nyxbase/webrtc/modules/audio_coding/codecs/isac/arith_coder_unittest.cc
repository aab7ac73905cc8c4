/*
 * Checks the range coder, the logistic coder and the CRC by round trips, by hand-set coder states
 * and by damaged input. A round trip encodes into one BitStream, ends it with TerminateStream,
 * loads exactly that many bytes into a second stream and expects the decoder to give back both the
 * values and the length. The hand-set cases write fields after ResetStream or LoadStream, since a
 * later reset would undo them. Random input comes from generators with fixed seeds, so a failing
 * trial can be repeated.
 */
#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"

#include <string.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/crc.h"

namespace webrtc {
namespace isac {
namespace {

// A random strictly increasing CDF of |symbols| symbols.
std::vector<uint16_t> RandomCdf(std::mt19937* rng, int symbols) {
  // One symbol needs two bounds, so n symbols take n + 1 values and n - 1 inner cuts.
  std::vector<uint16_t> cdf(symbols + 1);
  std::vector<int> cuts;
  // The ends 0 and 65535 are kept out of the draw, so no cut can equal them and give a symbol an
  // empty interval.
  std::uniform_int_distribution<int> pick(1, 65534);
  // Duplicates are thrown away and drawn again, so the loop ends only while fewer than 65535 cuts
  // are asked for. With one symbol it does not run, and the result is {0, 65535}.
  while (static_cast<int>(cuts.size()) < symbols - 1) {
    int c = pick(*rng);
    bool dup = false;
    for (int x : cuts)
      dup |= x == c;
    if (!dup)
      cuts.push_back(c);
  }
  std::sort(cuts.begin(), cuts.end());
  cdf[0] = 0;
  for (int i = 0; i < symbols - 1; ++i)
    cdf[i + 1] = static_cast<uint16_t>(cuts[i]);
  cdf[symbols] = 65535;
  return cdf;
}

// Doubles from 1 until n is reached: 5 gives 8, 8 stays 8, and 81, the largest table size used
// here, gives 128. The result serves as Cdf::bisection, which must be a power of two and reach
// across the whole table.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n)
    p *= 2;
  return p;
}

TEST(IsacArithCoderTest, TableSymbolsRoundTripWithBothDecoders) {
  std::mt19937 rng(26);
  for (int trial = 0; trial < 40; ++trial) {
    const int count = 1 + rng() % 300;
    // Both vectors have their full size before the loop, because each Cdf only points into its
    // table and the tables must outlive the encoding and both decodings.
    std::vector<std::vector<uint16_t>> tables(count);
    std::vector<Cdf> cdfs(count);
    std::vector<int> symbols(count);
    for (int k = 0; k < count; ++k) {
      const int n = 1 + rng() % 80;
      tables[k] = RandomCdf(&rng, n);
      // The start index may be any symbol from 0 to n - 1, so the one-step decoder has to search
      // upwards in some trials and downwards in others.
      cdfs[k] = Cdf{tables[k].data(), static_cast<int16_t>(n + 1),
                    static_cast<int16_t>(rng() % n),
                    static_cast<int16_t>(NextPowerOfTwo(n + 1))};
      symbols[k] = rng() % n;
    }
    BitStream enc;
    ResetStream(&enc);
    EncodeSymbols(&enc, symbols.data(), cdfs.data(), count);
    const int length = TerminateStream(&enc);
    ASSERT_GT(length, 0);
    ASSERT_LE(length, kStreamBufferBytes);

    // Both decoders read the same bytes, which shows that the stream does not depend on the search
    // method.
    for (bool bisect : {false, true}) {
      BitStream dec;
      LoadStream(&dec, enc.buffer, length);
      // No symbol is -1, so an entry that the decoder skipped shows up in the comparison.
      std::vector<int> out(count, -1);
      const int used = bisect ? DecodeSymbolsBisect(&dec, out.data(), cdfs.data(), count)
                              : DecodeSymbolsStep(&dec, out.data(), cdfs.data(), count);
      EXPECT_EQ(length, used) << "trial " << trial << " bisect " << bisect;
      EXPECT_EQ(symbols, out) << "trial " << trial << " bisect " << bisect;
    }
  }
}

// Symbol 0 of the two-value table owns the whole range and so carries no information. Even 5000 of
// them must leave encoder and decoder in step for the five real symbols that follow.
TEST(IsacArithCoderTest, FullIntervalSymbolsKeepRenormalising) {
  static const uint16_t kAll[] = {0, 65535};
  static const uint16_t kThree[] = {0, 100, 65000, 65535};
  const Cdf all{kAll, 2, 0, 2};
  const Cdf three{kThree, 4, 1, 4};
  BitStream enc;
  ResetStream(&enc);
  std::vector<int> zeros(5000, 0);
  const int tail[] = {0, 2, 1, 0, 2};
  EncodeSymbolsSameCdf(&enc, zeros.data(), all, 5000);
  EncodeSymbolsSameCdf(&enc, tail, three, 5);
  const int length = TerminateStream(&enc);
  BitStream dec;
  LoadStream(&dec, enc.buffer, length);
  // Filled with 7 so that the zeros found afterwards must have come from the decoder.
  std::vector<int> out(5000, 7);
  // The stream is only partly read here, so the count need only be free of error. The next call
  // goes on from the state left in dec, and only then must the count equal the full length.
  ASSERT_GE(DecodeSymbolsStep(&dec, out.data(), std::vector<Cdf>(5000, all).data(), 5000), 0);
  EXPECT_EQ(zeros, out);
  int got[5];
  EXPECT_EQ(length, DecodeSymbolsStep(&dec, got, std::vector<Cdf>(5, three).data(), 5));
  EXPECT_EQ(std::vector<int>(tail, tail + 5), std::vector<int>(got, got + 5));
}

// Sets the interval by hand to pin both sides of the limit. With low 0x12345678, a width of
// 0x2000000 adds 2^24 and writes the top byte of 0x13345678, which is 0x13. A width of 0x1FFFFFF
// adds 2^16 and writes the two top bytes of 0x12355678, 0x12 and 0x35.
TEST(IsacArithCoderTest, TerminationWritesOneByteOnlyAboveTheThreshold) {
  struct Case {
    uint32_t width;
    int bytes;
    uint8_t first;  // top byte of low + 2^24, or of low + 2^16
  } cases[] = {{0x2000000, 1, 0x13}, {0xFFFFFFFF, 1, 0x13}, {0x1FFFFFF, 2, 0x12},
               {0x1000000, 2, 0x12}};
  for (const Case& c : cases) {
    BitStream s;
    ResetStream(&s);
    s.range_width = c.width;
    s.range_low = 0x12345678;
    EXPECT_EQ(c.bytes, TerminateStream(&s)) << std::hex << c.width;
    EXPECT_EQ(c.first, s.buffer[0]);
    if (c.bytes == 2) {
      EXPECT_EQ(0x35, s.buffer[1]);
    }
  }
}

// Starts as if four bytes were already written. The symbol owns the upper half, so low 0xF0000000
// rises by about 0x80000000 and overflows 32 bits. The carry must travel back through the bytes in
// the buffer: each 0xFF becomes 0x00 and passes it on, and 0x12 becomes 0x13 and stops it.
TEST(IsacArithCoderTest, CarryTurnsARunOfFFIntoZerosAndIncrementsTheByteBefore) {
  BitStream s;
  ResetStream(&s);
  const uint8_t written[] = {0x12, 0xFF, 0xFF, 0xFF};
  memcpy(s.buffer, written, 4);
  s.position = 4;
  s.range_low = 0xF0000000;
  static const uint16_t kHalf[] = {0, 32768, 65535};
  const Cdf half{kHalf, 3, 1, 4};
  const int one = 1;
  EncodeSymbols(&s, &one, &half, 1);  // adds about 2^31: wraps past 2^32
  EXPECT_EQ(0x13, s.buffer[0]);
  EXPECT_EQ(0x00, s.buffer[1]);
  EXPECT_EQ(0x00, s.buffer[2]);
  EXPECT_EQ(0x00, s.buffer[3]);
}

TEST(IsacArithCoderTest, BadStreamsFailWithTheirCodes) {
  static const uint16_t kEmptyFirst[] = {0, 0, 65535};
  // Symbol 0 has the empty interval [0, 0). Zero bytes give code value 0, which both decoders must
  // report as outside the distribution instead of answering with a symbol.
  const Cdf empty_first{kEmptyFirst, 3, 1, 4};
  const uint8_t zeros[16] = {0};
  int symbol = -1;
  BitStream s;
  LoadStream(&s, zeros, sizeof(zeros));
  EXPECT_EQ(kErrorOutsideCdf, DecodeSymbolsStep(&s, &symbol, &empty_first, 1));
  LoadStream(&s, zeros, sizeof(zeros));
  EXPECT_EQ(kErrorOutsideCdf, DecodeSymbolsBisect(&s, &symbol, &empty_first, 1));
  LoadStream(&s, zeros, sizeof(zeros));
  // Has to follow LoadStream, which resets the stream. Table and bytes are those of the first
  // case, so the zero width alone decides which error comes back.
  s.range_width = 0;
  EXPECT_EQ(kErrorZeroWidth, DecodeSymbolsStep(&s, &symbol, &empty_first, 1));
}

TEST(IsacArithCoderTest, DecodingNeverReadsFarPastTheStream) {
  // A long run of symbols from a stream of a few bytes: reads past the end
  // see zeros, and going further than the look-ahead is an error.
  static const uint16_t kCdf[] = {0, 1, 2, 65535};
  // Symbols 0 and 1 are one unit wide out of 65535, so decoding either uses up about 16 bits,
  // while symbol 2 takes almost nothing.
  const Cdf cdf{kCdf, 4, 2, 4};
  const uint8_t bytes[3] = {0xFF, 0xFF, 0xFF};
  BitStream s;
  LoadStream(&s, bytes, sizeof(bytes));
  std::vector<int> out(100);
  const int r = DecodeSymbolsStep(&s, out.data(), std::vector<Cdf>(100, cdf).data(), 100);
  EXPECT_LT(r, 0);
  // Three coded bytes plus the look-ahead allow position 6 at most, also after a failure.
  EXPECT_LE(s.position, 3 + kDecoderLookAhead);
}

TEST(IsacArithCoderTest, TruncatedAndRandomStreamsEndInAValueOrAnError) {
  std::mt19937 rng(7);
  std::vector<uint16_t> table = RandomCdf(&rng, 40);
  // 41 values describe 40 symbols. The search starts in the middle, and 64 is the next power of
  // two above 41.
  const Cdf cdf{table.data(), 41, 20, 64};
  std::vector<Cdf> cdfs(200, cdf);
  // 480 samples at one envelope value for every four need 120 entries.
  std::vector<uint16_t> env(120, 300);
  std::vector<int16_t> dither(480, 5);
  for (int trial = 0; trial < 300; ++trial) {
    // Lengths run from 0 to 39, so the empty stream is covered too.
    std::vector<uint8_t> bytes(rng() % 40);
    for (auto& b : bytes)
      b = rng();
    BitStream s;
    std::vector<int> out(200);
    LoadStream(&s, bytes.data(), bytes.size());
    int r = trial % 3 == 0   ? DecodeSymbolsStep(&s, out.data(), cdfs.data(), 200)
            : trial % 3 == 1 ? DecodeSymbolsBisect(&s, out.data(), cdfs.data(), 200)
                             : 0;
    // Every third trial goes to the logistic decoder, which replaces the placeholder result 0 from
    // above.
    if (trial % 3 == 2) {
      std::vector<int16_t> samples(480);
      r = DecodeLogistic(&s, samples.data(), env.data(), dither.data(), 480, false);
    }
    EXPECT_LE(s.position, static_cast<int>(bytes.size()) + kDecoderLookAhead);
    // Random bytes may decode to something or fail, and a negative r passes as well. What counts
    // is that decoding returns and stays within the look-ahead.
    EXPECT_LE(r, static_cast<int>(bytes.size()) + kDecoderLookAhead);
  }
}

TEST(IsacArithCoderTest, LogisticCurveMatchesItsEndsAndCentreAndRises) {
  // 327680 is 5.0 in Q16. Arguments beyond that on either side must be held at the end values and
  // not extrapolated.
  EXPECT_EQ(0, LogisticCdf(-327680));
  EXPECT_EQ(0, LogisticCdf(-10000000));
  EXPECT_EQ(65535, LogisticCdf(327680));
  EXPECT_EQ(65535, LogisticCdf(10000000));
  // The centre is 33336 and not 32768, so the curve must not be taken as symmetric.
  EXPECT_EQ(33336, LogisticCdf(0));
  // Segment 26 starts at 0.2 in Q16 (13107) with the value 48105.
  EXPECT_EQ(48105, LogisticCdf(13107));
  int32_t last = -1;
  // The sweep starts and ends beyond ±327680, so it crosses both clamped ends. Equal neighbours
  // are allowed, but a fall would turn an interval between two points of the curve inside out.
  for (int32_t x = -330000; x <= 330000; x += 37) {
    const int32_t f = LogisticCdf(x);
    EXPECT_GE(f, last) << x;
    last = f;
  }
}

// Draws dithered Q7 samples k * 128 - d the way the spectrum coder does.
void RandomSamples(std::mt19937* rng, int count, int spread,
                   std::vector<int16_t>* samples, std::vector<int16_t>* dither) {
  samples->resize(count);
  dither->resize(count);
  for (int i = 0; i < count; ++i) {
    (*dither)[i] = static_cast<int16_t>(static_cast<int>(rng->operator()() % 128) - 64);
    // k lies between -spread and spread. Adding the dither back to a sample gives a multiple of
    // 128: k = 2 with dither -10 gives 266, and 266 - 10 = 256.
    const int k = static_cast<int>(rng->operator()() % (2 * spread + 1)) - spread;
    (*samples)[i] = static_cast<int16_t>(128 * k - (*dither)[i]);
  }
}

TEST(IsacArithCoderTest, LogisticSamplesRoundTripInBothEnvelopeModes) {
  std::mt19937 rng(11);
  int coded = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const bool is_12khz = trial % 2;
    const int count = is_12khz ? 240 : 480;
    // Both modes come to 120 entries: 240 / 2 and 480 / 4.
    std::vector<uint16_t> env(count / (is_12khz ? 2 : 4));
    for (auto& e : env) {
      // About a third of the entries are the extremes 0 and 65535, and the rest lie between 1 and
      // 3000.
      const int kind = rng() % 6;
      e = kind == 0 ? 0 : kind == 1 ? 65535 : static_cast<uint16_t>(1 + rng() % 3000);
    }
    std::vector<int16_t> samples, dither;
    RandomSamples(&rng, count, 1 + trial % 6, &samples, &dither);
    // EncodeLogistic may write moved samples back, so the input is kept for comparison.
    const std::vector<int16_t> original = samples;
    BitStream enc;
    ResetStream(&enc);
    const int r = EncodeLogistic(&enc, samples.data(), env.data(), count, is_12khz);
    // A full stream is a permitted outcome for the wilder trials. The count after the loop keeps
    // such skips from hiding an encoder that gives up too often.
    if (r == kErrorStreamFull)
      continue;
    ASSERT_EQ(0, r);
    for (int i = 0; i < count; ++i) {
      // Moved only towards zero, in whole steps.
      EXPECT_EQ(0, (original[i] - samples[i]) % 128);
      // The extra 64 leaves room for a step across zero: 60 moved by 128 becomes -68, which is
      // larger in size but within 124.
      EXPECT_LE(std::abs(samples[i]), std::abs(original[i]) + 64);
    }
    const int length = TerminateStream(&enc);
    BitStream dec;
    LoadStream(&dec, enc.buffer, length);
    std::vector<int16_t> out(count);
    EXPECT_EQ(length, DecodeLogistic(&dec, out.data(), env.data(), dither.data(), count, is_12khz))
        << trial;
    // Compared with the samples as the encoder left them, since those are what the stream holds.
    EXPECT_EQ(samples, out) << trial;
    ++coded;
  }
  EXPECT_GE(coded, 40);
}

TEST(IsacArithCoderTest, LogisticEncoderStopsPast400Bytes) {
  std::mt19937 rng(3);
  std::vector<uint16_t> env(120, 40);
  std::vector<int16_t> samples, dither;
  // A spread of 200 gives samples up to about 25600 in size, far too costly for 400 bytes under so
  // small an envelope.
  RandomSamples(&rng, 480, 200, &samples, &dither);
  BitStream enc;
  ResetStream(&enc);
  EXPECT_EQ(kErrorStreamFull, EncodeLogistic(&enc, samples.data(), env.data(), 480, false));
  // The position may end a few bytes beyond the limit, so callers must not take 400 as a hard
  // bound after a failure.
  EXPECT_LE(enc.position, kLogisticMaxBytes + 4);
}

// A bit-by-bit CRC as the independent reference.
uint32_t BitwiseCrc(const std::vector<uint8_t>& data) {
  // Works from the highest bit down, starts from all ones and inverts the result, so empty data
  // gives 0.
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t byte : data) {
    for (int bit = 7; bit >= 0; --bit) {
      // The top bit has to be read before the shift below pushes it out.
      const bool in = ((byte >> bit) & 1) ^ (crc >> 31);
      crc <<= 1;
      if (in)
        crc ^= 0x04C11DB7;
    }
  }
  return ~crc;
}

TEST(IsacCrcTest, MatchesTheBzip2CheckValueAndABitwiseReference) {
  const char* check = "123456789";
  uint32_t crc = 0;
  ASSERT_EQ(0, ComputeCrc(reinterpret_cast<const uint8_t*>(check), 9, &crc));
  EXPECT_EQ(0xFC891918u, crc);
  ASSERT_EQ(0, ComputeCrc(reinterpret_cast<const uint8_t*>(check), 0, &crc));
  // crc still held the previous result, so 0 shows that a zero length does write its output.
  EXPECT_EQ(0u, crc);
  std::mt19937 rng(1);
  for (int n : {1, 4, 17, 255, 600}) {
    std::vector<uint8_t> data(n);
    for (auto& b : data)
      b = rng();
    ASSERT_EQ(0, ComputeCrc(data.data(), data.size(), &crc));
    EXPECT_EQ(BitwiseCrc(data), crc) << n;
  }
  // A null pointer with a length is refused with -1.
  EXPECT_EQ(-1, ComputeCrc(nullptr, 4, &crc));
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
