#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"

#include <string.h>

namespace webrtc {
namespace isac {
namespace {

// The interval split at CDF value |c| of a width, in 32-bit arithmetic that
// cannot overflow: (w >> 16) * c + (((w & 0xFFFF) * c) >> 16).
inline uint32_t Split(uint32_t width, uint32_t c) {
  return (width >> 16) * c + (((width & 0xFFFF) * c) >> 16);
}

// Adds one to the bytes already written, carrying backwards through 0xFF.
void PropagateCarry(BitStream* s) {
  int i = (s->position < kStreamBufferBytes ? s->position : kStreamBufferBytes) - 1;
  while (i >= 0 && s->buffer[i] == 0xFF) {
    s->buffer[i] = 0;
    --i;
  }
  if (i >= 0)
    ++s->buffer[i];
}

void AddToLow(BitStream* s, uint32_t add) {
  const uint32_t before = s->range_low;
  s->range_low += add;
  if (s->range_low < before)
    PropagateCarry(s);
}

// Writes the top byte of low; a stream never grows past its buffer (the
// logistic coder stops at 400 bytes and table symbols are few).
void WriteTopByte(BitStream* s) {
  if (s->position < kStreamBufferBytes)
    s->buffer[s->position++] = static_cast<uint8_t>(s->range_low >> 24);
  s->range_low <<= 8;
}

// Codes the interval [split(lo), split(hi)) of the current width.
void EncodeInterval(BitStream* s, uint32_t lo, uint32_t hi) {
  const uint32_t low_add = Split(s->range_width, lo) + 1;
  const uint32_t high = Split(s->range_width, hi);
  s->range_width = high - low_add;
  AddToLow(s, low_add);
  while (s->range_width < (1u << 24)) {
    WriteTopByte(s);
    s->range_width <<= 8;
  }
}

// Next byte of a decoded stream: bytes past the stream read as 0, and a read
// further than the coder's look-ahead beyond it is an error.
inline bool NextByte(BitStream* s, uint32_t* byte) {
  const int32_t index = s->position + 1;
  if (index >= s->length + kDecoderLookAhead + 1 ||
      index >= kStreamBufferBytes + kDecoderLookAhead + 1)
    return false;
  *byte = index < s->length ? s->buffer[index] : 0;
  s->position = index;
  return true;
}

// Loads the first four bytes on the first read of a stream.
inline int StartDecoding(BitStream* s) {
  if (s->range_width == 0)
    return kErrorZeroWidth;
  if (s->position == 0) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t b = i < s->length ? s->buffer[i] : 0;
      value = (value << 8) | b;
    }
    s->range_low = value;
    s->position = 3;
  }
  return 0;
}

// Takes the interval (lower, upper] of the code value and renormalises.
inline int DecodeInterval(BitStream* s, uint32_t lower, uint32_t upper) {
  s->range_width = upper - lower - 1;
  s->range_low -= lower + 1;
  while (s->range_width < (1u << 24)) {
    uint32_t byte;
    if (!NextByte(s, &byte))
      return kErrorPastEnd;
    s->range_low = (s->range_low << 8) | byte;
    s->range_width <<= 8;
  }
  return 0;
}

inline int BytesConsumed(const BitStream* s) {
  return s->position - 1 - (s->range_width > 0x1FFFFFF ? 1 : 0);
}

inline uint32_t CdfAt(const Cdf& cdf, int index) {
  return index < cdf.size ? cdf.values[index] : 65535;
}

// The logistic curve: 51 segments over [-5.0, 5.0] in Q16. Segment n starts
// at floor(65536 * 0.2 * (n - 25)).
constexpr int32_t FloorDiv5(int32_t v) {
  return v >= 0 ? v / 5 : -((-v + 4) / 5);
}
constexpr int32_t SegmentStart(int n) { return FloorDiv5(65536 * (n - 25)); }

const int32_t kSlopes[51] = {
    5,     5,     5,     5,     5,     5,     5,     5,     5,    5,    5,
    5,     13,    23,    47,    87,    154,   315,   700,   1088, 2471, 6064,
    14221, 21463, 36634, 36924, 19750, 13270, 5806,  2312,  1095, 660,  316,
    145,   86,    41,    32,    5,     5,     5,     5,     5,    5,    5,
    5,     5,     5,     5,     5,     2,     0};
const int32_t kValues[51] = {
    0,     2,     4,     6,     8,     10,    12,    14,    16,    18,    20,
    22,    24,    29,    38,    57,    92,    153,   279,   559,   994,   1983,
    4408,  10097, 18682, 33336, 48105, 56005, 61313, 63636, 64560, 64998, 65262,
    65389, 65447, 65481, 65497, 65510, 65512, 65514, 65516, 65518, 65520, 65522,
    65524, 65526, 65528, 65530, 65532, 65534, 65535};

// The argument (v + offset) * envelope, saturated before it can overflow:
// anything beyond +-5.0 clamps anyway.
inline int32_t LogisticArg(int32_t v, uint32_t envelope) {
  const int64_t x = static_cast<int64_t>(v) * envelope;
  if (x > 327680)
    return 327680;
  if (x < -327680)
    return -327680;
  return static_cast<int32_t>(x);
}

// An envelope of 0 would make every interval empty; it codes as 1.
inline uint32_t EnvelopeAt(const uint16_t* envelope, int index) {
  return envelope[index] == 0 ? 1u : envelope[index];
}

inline int EnvelopeIndex(int k, bool is_12khz) {
  return is_12khz ? k >> 1 : k >> 2;
}

}  // namespace

int32_t LogisticCdf(int32_t x) {
  if (x > 327680)
    x = 327680;
  if (x < -327680)
    x = -327680;
  const int n = (5 * x + 25 * 65536) >> 16;
  return (((x - SegmentStart(n)) * kSlopes[n]) >> 15) + kValues[n];
}

void ResetStream(BitStream* stream) {
  stream->range_width = 0xFFFFFFFF;
  stream->range_low = 0;
  stream->position = 0;
  stream->length = 0;
}

void LoadStream(BitStream* stream, const uint8_t* data, size_t length) {
  ResetStream(stream);
  const size_t kept =
      length < static_cast<size_t>(kStreamBufferBytes) ? length : kStreamBufferBytes;
  if (kept > 0)
    memcpy(stream->buffer, data, kept);
  stream->length = static_cast<int32_t>(kept);
}

void EncodeSymbols(BitStream* stream, const int* symbols, const Cdf* cdfs,
                   int count) {
  for (int k = 0; k < count; ++k) {
    const int s = symbols[k];
    EncodeInterval(stream, cdfs[k].values[s], cdfs[k].values[s + 1]);
  }
}

void EncodeSymbolsSameCdf(BitStream* stream, const int* symbols, const Cdf& cdf,
                          int count) {
  for (int k = 0; k < count; ++k)
    EncodeInterval(stream, cdf.values[symbols[k]], cdf.values[symbols[k] + 1]);
}

int TerminateStream(BitStream* stream) {
  if (stream->range_width > 0x1FFFFFF) {
    AddToLow(stream, 1u << 24);
    WriteTopByte(stream);
  } else {
    AddToLow(stream, 1u << 16);
    WriteTopByte(stream);
    WriteTopByte(stream);
  }
  return stream->position;
}

int DecodeSymbolsStep(BitStream* stream, int* symbols, const Cdf* cdfs,
                      int count) {
  int r = StartDecoding(stream);
  if (r < 0)
    return r;
  for (int k = 0; k < count; ++k) {
    const Cdf& cdf = cdfs[k];
    const uint32_t width = stream->range_width;
    const uint32_t code = stream->range_low;
    int i = cdf.start;
    uint32_t t = Split(width, cdf.values[i]);
    uint32_t lower, upper;
    if (t < code) {
      // Up until the split reaches the code value; the last entry is the end.
      do {
        lower = t;
        if (i + 1 >= cdf.size)
          return kErrorOutsideCdf;
        ++i;
        t = Split(width, cdf.values[i]);
      } while (t < code);
      symbols[k] = i - 1;
      upper = t;
    } else {
      do {
        upper = t;
        if (i == 0)
          return kErrorOutsideCdf;
        --i;
        t = Split(width, cdf.values[i]);
      } while (!(t < code));
      symbols[k] = i;
      lower = t;
    }
    r = DecodeInterval(stream, lower, upper);
    if (r < 0)
      return r;
  }
  return BytesConsumed(stream);
}

int DecodeSymbolsBisect(BitStream* stream, int* symbols, const Cdf* cdfs,
                        int count) {
  int r = StartDecoding(stream);
  if (r < 0)
    return r;
  for (int k = 0; k < count; ++k) {
    const Cdf& cdf = cdfs[k];
    const uint32_t width = stream->range_width;
    const uint32_t code = stream->range_low;
    int s = cdf.bisection / 2;
    int index = s - 1;
    uint32_t t;
    for (;;) {
      t = Split(width, CdfAt(cdf, index));
      s /= 2;
      if (s == 0)
        break;
      if (code > t)
        index += s;
      else
        index -= s;
    }
    const int symbol = code > t ? index : index - 1;
    // Outside the distribution: below its first interval or above its end.
    if (symbol < 0 || symbol + 1 >= cdf.size)
      return kErrorOutsideCdf;
    const uint32_t lower = Split(width, cdf.values[symbol]);
    const uint32_t upper = Split(width, cdf.values[symbol + 1]);
    if (!(lower < code) || code > upper)
      return kErrorOutsideCdf;
    symbols[k] = symbol;
    r = DecodeInterval(stream, lower, upper);
    if (r < 0)
      return r;
  }
  return BytesConsumed(stream);
}

int EncodeLogistic(BitStream* stream, int16_t* samples,
                   const uint16_t* envelope, int count, bool is_12khz) {
  for (int k = 0; k < count; ++k) {
    const uint32_t e = EnvelopeAt(envelope, EnvelopeIndex(k, is_12khz));
    int32_t v = samples[k];
    int32_t lo = LogisticCdf(LogisticArg(v - 64, e));
    int32_t hi = LogisticCdf(LogisticArg(v + 64, e));
    while (hi <= lo + 1) {
      // Nothing to code here: move the sample one step towards zero. The
      // step that straddles zero always has room, so this ends.
      v += v <= 0 ? 128 : -128;
      lo = LogisticCdf(LogisticArg(v - 64, e));
      hi = LogisticCdf(LogisticArg(v + 64, e));
    }
    samples[k] = static_cast<int16_t>(v);
    EncodeInterval(stream, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
    if (stream->position > kLogisticMaxBytes)
      return kErrorStreamFull;
  }
  return 0;
}

int DecodeLogistic(BitStream* stream, int16_t* samples,
                   const uint16_t* envelope, const int16_t* dither, int count,
                   bool is_12khz) {
  int r = StartDecoding(stream);
  if (r < 0)
    return kErrorLogistic;
  for (int k = 0; k < count; ++k) {
    const uint32_t e = EnvelopeAt(envelope, EnvelopeIndex(k, is_12khz));
    const uint32_t width = stream->range_width;
    const uint32_t code = stream->range_low;
    int32_t t = 64 - dither[k];
    uint32_t split = Split(width, static_cast<uint32_t>(LogisticCdf(LogisticArg(t, e))));
    uint32_t lower, upper;
    int32_t sample;
    if (split < code) {
      do {
        lower = split;
        t += 128;
        split = Split(width, static_cast<uint32_t>(LogisticCdf(LogisticArg(t, e))));
        if (split == lower)
          return kErrorLogistic;
      } while (split < code);
      upper = split;
      sample = t - 64;
    } else {
      do {
        upper = split;
        t -= 128;
        split = Split(width, static_cast<uint32_t>(LogisticCdf(LogisticArg(t, e))));
        if (split == upper)
          return kErrorLogistic;
      } while (!(split < code));
      lower = split;
      sample = t + 64;
    }
    if (sample > 32767 || sample < -32768)
      return kErrorLogistic;
    samples[k] = static_cast<int16_t>(sample);
    if (DecodeInterval(stream, lower, upper) < 0)
      return kErrorLogistic;
  }
  return BytesConsumed(stream);
}

}  // namespace isac
}  // namespace webrtc
