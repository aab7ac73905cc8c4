/*
 * Reads and writes audio as WAV, iLBC, raw 16-bit PCM and length-prefixed frames, over streams
 * that can go forward or rewind to the start but not seek. A Begin method handles the header,
 * fills codec_ and codec_id_ and sets reading_ or writing_; the matching data method then moves
 * one block or frame per call. When data runs out, the reader rewinds and goes on from the start,
 * so whether playout loops or ends depends on whether the stream lets itself be rewound. WAV, iLBC
 * and PCM also restart at the stop point by running their Begin method again. The formats share
 * the same position, codec and scratch fields, so one object serves one stream at a time.
 */
#include "webrtc/modules/utility/source/media_file_utility.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

const char kIlbc20Header[] = "#!iLBC20\n";
const char kIlbc30Header[] = "#!iLBC30\n";
// Counts the newline but not the terminating zero of the two strings above, which must keep the
// same length.
const size_t kIlbcHeaderBytes = 9;
const size_t kMaxIlbcHeaderLine = 64;
// 38 bytes are 304 bits for 20 ms and 50 bytes are 400 bits for 30 ms; FileDurationMs uses the
// same bit counts.
const size_t kIlbc20FrameBytes = 38;
const size_t kIlbc30FrameBytes = 50;

// Putting the value together byte by byte makes it independent of the host's byte order and of the
// pointer's alignment.
uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are widened to unsigned before shifting, since a top byte of 128 or more would
// overflow a signed int.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A short read counts as a failure just like an error, and the bytes it did take are gone from the
// stream. A length of 0 succeeds without touching the stream, so an empty frame is not taken for
// the end.
bool ReadFully(InStream& in, void* buf, size_t len) {
  return len == 0 || in.Read(buf, len) == static_cast<int>(len);
}

void SetCodec(CodecInst* codec,
              int pltype,
              const char* name,
              int freq,
              int pacsize,
              int channels,
              int rate) {
  codec->pltype = pltype;
  memset(codec->plname, 0, sizeof(codec->plname));
  // Copies at most one byte less than the field holds; with the clearing above, a long name is cut
  // but still terminated.
  strncpy(codec->plname, name, sizeof(codec->plname) - 1);
  codec->plfreq = freq;
  codec->pacsize = pacsize;
  codec->channels = channels;
  codec->rate = rate;
}

// 16-bit little-endian sample |i| of |p|.
int16_t Sample16(const uint8_t* p, size_t i) {
  return static_cast<int16_t>(Le16(p + 2 * i));
}

// An 8-bit linear WAV sample (unsigned, 128 is silence) as 16-bit.
int16_t Widen8(uint8_t v) {
  // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512, so the result fits 16 bits.
  return static_cast<int16_t>((static_cast<int>(v) - 128) * 256);
}

void PutSample16(int8_t* out, size_t i, int16_t v) {
  PutLe16(reinterpret_cast<uint8_t*>(out) + 2 * i, static_cast<uint16_t>(v));
}

}  // namespace

MediaFileUtility::MediaFileUtility(int32_t /*id*/) {
  memset(&codec_, 0, sizeof(codec_));
  // Together with the empty name this marks that no codec is known yet. The -1 is not enough by
  // itself, because L16 is also stored with it.
  codec_.pltype = -1;
  memset(scratch_, 0, sizeof(scratch_));
}

// Maps a codec to the number that framed files carry as their first byte. Names match in either
// case; L16 and isac are split by frequency and ilbc by packet size. The payload type plays no
// part.
int MediaFileUtility::CodecNumberOf(const CodecInst& codec) {
  if (strcasecmp(codec.plname, "PCMU") == 0)
    return kCodecPcmu;
  if (strcasecmp(codec.plname, "PCMA") == 0)
    return kCodecPcma;
  if (strcasecmp(codec.plname, "L16") == 0) {
    switch (codec.plfreq) {
      case 8000:
        return kCodecL16_8Khz;
      case 16000:
        return kCodecL16_16kHz;
      case 32000:
        return kCodecL16_32Khz;
    }
    return kCodecNoCodec;
  }
  if (strcasecmp(codec.plname, "ilbc") == 0) {
    // At 8 kHz, 160 samples last 20 ms and 240 last 30 ms.
    if (codec.pacsize == 160)
      return kCodecIlbc20Ms;
    if (codec.pacsize == 240)
      return kCodecIlbc30Ms;
    return kCodecNoCodec;
  }
  if (strcasecmp(codec.plname, "isac") == 0) {
    if (codec.plfreq == 16000)
      return kCodecIsac;
    if (codec.plfreq == 32000)
      return kCodecIsacSwb;
    return kCodecNoCodec;
  }
  if (strcasecmp(codec.plname, "G722") == 0)
    return kCodecG722;
  return kCodecNoCodec;
}

int32_t MediaFileUtility::Skip(InStream& in, uint64_t length) {
  // Streams cannot seek: skipping reads whole blocks, never byte by byte.
  while (length > 0) {
    // The minimum is taken in 64 bits, before narrowing to size_t. The skipped bytes land in
    // scratch_, so whatever it held is lost.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, kScratchBytes));
    if (!ReadFully(in, scratch_, n))
      return -1;
    length -= n;
  }
  return 0;
}

// Walks the chunks up to "data" and leaves the stream at the first audio byte, with wav_format_,
// data_size_ and read_size_bytes_ filled in. A stream_size_ of 0 means the length is unknown, and
// the checks against the file size are then left out.
int32_t MediaFileUtility::ParseWavHeader(InStream& wav) {
  wav_format_ = WavFormat();
  data_size_ = 0;
  uint8_t riff[12];
  if (!ReadFully(wav, riff, sizeof(riff))) {
    LOG(LS_ERROR) << "Not a WAV file: too short.";
    return -1;
  }
  if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0) {
    LOG(LS_ERROR) << "Not a WAV file: no RIFF/WAVE header.";
    return -1;
  }
  uint64_t consumed = sizeof(riff);
  bool have_fmt = false;
  bool have_data = false;
  uint8_t chunk[8];
  while (ReadFully(wav, chunk, sizeof(chunk))) {
    consumed += sizeof(chunk);
    const uint32_t size = Le32(chunk + 4);
    // Guarded because the subtraction is unsigned and would wrap to a huge value if more has been
    // consumed than the stated size.
    const uint64_t remaining =
        stream_size_ > consumed ? stream_size_ - consumed : 0;
    if (memcmp(chunk, "data", 4) == 0) {
      uint64_t data = size;
      // A writer that could not seek back leaves the count open (often all
      // ones): only the bytes the file really holds are played.
      if (stream_size_ > 0)
        data = std::min<uint64_t>(data, remaining);
      // Limited to what a signed 32-bit count can hold, as the read position is compared with it
      // in signed arithmetic.
      data_size_ = static_cast<int32_t>(std::min<uint64_t>(data, INT32_MAX));
      have_data = true;
      // Reading on would consume the audio itself. A fmt chunk therefore has to come before the
      // data chunk, or the file is refused below.
      break;
    }
    // RIFF chunks are padded to an even length.
    const uint64_t padded = static_cast<uint64_t>(size) + (size & 1);
    if (stream_size_ > 0 && padded > remaining) {
      LOG(LS_ERROR) << "WAV chunk of " << size << " bytes runs past the file.";
      return -1;
    }
    if (memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below take 16 bytes. The check also keeps the later padded - 16 from
      // wrapping below zero.
      if (size < 16) {
        LOG(LS_ERROR) << "WAV fmt chunk of " << size << " bytes is too small.";
        return -1;
      }
      uint8_t fmt[16];
      if (!ReadFully(wav, fmt, sizeof(fmt)))
        return -1;
      wav_format_.format_tag = Le16(fmt);
      wav_format_.channels = Le16(fmt + 2);
      wav_format_.samples_per_sec = Le32(fmt + 4);
      wav_format_.avg_bytes_per_sec = Le32(fmt + 8);
      wav_format_.block_align = Le16(fmt + 12);
      wav_format_.bits_per_sample = Le16(fmt + 14);
      // Passes over an extended fmt chunk; a size of 18, for instance, leaves 2 bytes to skip.
      if (Skip(wav, padded - 16) != 0)
        return -1;
      have_fmt = true;
    } else if (Skip(wav, padded) != 0) {
      LOG(LS_ERROR) << "WAV chunk runs past the end of the stream.";
      return -1;
    }
    consumed += padded;
  }
  if (!have_fmt || !have_data) {
    LOG(LS_ERROR) << "WAV file without fmt or data chunk.";
    return -1;
  }
  const WavFormat& f = wav_format_;
  // Tag 1 is linear PCM, 6 is A-law and 7 is µ-law.
  if (f.format_tag != 1 && f.format_tag != 6 && f.format_tag != 7) {
    LOG(LS_ERROR) << "WAV format tag " << f.format_tag << " not supported.";
    return -1;
  }
  if (f.channels != 1 && f.channels != 2) {
    LOG(LS_ERROR) << "WAV with " << f.channels << " channels not supported.";
    return -1;
  }
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) {
    LOG(LS_ERROR) << "WAV with " << f.bits_per_sample
                  << " bits per sample not supported.";
    return -1;
  }
  // The lower limit keeps the 10 ms sample count, the rate divided by 100, at 10 or more, so a
  // block is not empty.
  if (f.samples_per_sec < 1000 || f.samples_per_sec > 192000) {
    LOG(LS_ERROR) << "WAV sample rate " << f.samples_per_sec
                  << " not supported.";
    return -1;
  }
  bytes_per_sample_ = f.bits_per_sample / 8;
  uint32_t samples = f.samples_per_sec / 100;
  if (f.format_tag == 1) {
    // 44100 / 100 would give 441 samples, but the codec is reported as 44000 Hz, for which 10 ms
    // are 440. The other two rates already divide down to 220 and 110.
    if (f.samples_per_sec == 44100)
      samples = 440;
    else if (f.samples_per_sec == 22050)
      samples = 220;
    else if (f.samples_per_sec == 11025)
      samples = 110;
  }
  // One 10 ms block over both channels: 16 kHz stereo at 16 bits gives 160 * 2 * 2 = 640 bytes.
  read_size_bytes_ =
      static_cast<int32_t>(samples * f.channels * bytes_per_sample_);
  return 0;
}

// Turns the parsed fmt fields into codec_ and codec_id_, so ParseWavHeader must have succeeded
// first.
int32_t MediaFileUtility::SetWavCodec() {
  const WavFormat& f = wav_format_;
  const int rate = static_cast<int>(f.bits_per_sample * f.samples_per_sec);
  const int pacsize_g711 = static_cast<int>(f.samples_per_sec / 100);
  if (f.format_tag == 6) {
    SetCodec(&codec_, 8, "PCMA", 8000, pacsize_g711, f.channels, rate);
    codec_id_ = kCodecPcma;
    return 0;
  }
  if (f.format_tag == 7) {
    SetCodec(&codec_, 0, "PCMU", 8000, pacsize_g711, f.channels, rate);
    codec_id_ = kCodecPcmu;
    return 0;
  }
  int freq = static_cast<int>(f.samples_per_sec);
  // Bytes of one channel in 10 ms: 16 bits at 8000 Hz give 16 * 80 / 8 = 160.
  int pacsize = f.bits_per_sample * (freq / 100) / 8;
  switch (f.samples_per_sec) {
    case 8000:
      codec_id_ = kCodecL16_8Khz;
      break;
    case 16000:
      codec_id_ = kCodecL16_16kHz;
      break;
    case 32000:
      codec_id_ = kCodecL16_32Khz;
      break;
    // Reported as 11000 Hz so that 10 ms is a whole 110 samples. This rate, 22050, 44100 and 48000
    // share the 16 kHz codec number; the frequency in codec_ tells them apart.
    case 11025:
      freq = 11000;
      pacsize = 110;
      codec_id_ = kCodecL16_16kHz;
      break;
    case 22050:
      freq = 22000;
      pacsize = 220;
      codec_id_ = kCodecL16_16kHz;
      break;
    case 44100:
      freq = 44000;
      pacsize = 440;
      codec_id_ = kCodecL16_16kHz;
      break;
    case 48000:
      pacsize = 480;
      codec_id_ = kCodecL16_16kHz;
      break;
    // The header check lets other rates through, such as 96000, and they are refused here.
    default:
      LOG(LS_ERROR) << "WAV sample rate " << f.samples_per_sec
                    << " not supported for L16.";
      return -1;
  }
  SetCodec(&codec_, -1, "L16", freq, pacsize, f.channels, rate);
  return 0;
}

int32_t MediaFileUtility::BeginWavRead(InStream& wav,
                                       uint32_t start_ms,
                                       uint32_t stop_ms) {
  // Cleared first and set again as the last step, so a failure on the way leaves the reader in the
  // ended state. The same method serves the first start and the restarts in ReadWavBlock.
  reading_ = false;
  start_point_ms_ = start_ms;
  stop_point_ms_ = stop_ms;
  playout_position_ms_ = 0;
  read_pos_ = 0;
  if (ParseWavHeader(wav) != 0 || SetWavCodec() != 0)
    return -1;
  // ReadWavBlock fetches a whole block into scratch_ in one read, so a larger block has to be
  // refused here.
  if (static_cast<size_t>(read_size_bytes_) > kScratchBytes) {
    LOG(LS_ERROR) << "WAV block of " << read_size_bytes_ << " bytes too large.";
    return -1;
  }
  // Skips whole blocks, which rounds the start up to the next 10 ms: a start of 25 drops three
  // blocks and sets the position to 30.
  while (playout_position_ms_ < start_point_ms_) {
    if (data_size_ - read_pos_ < read_size_bytes_ ||
        !ReadFully(wav, scratch_, read_size_bytes_)) {
      LOG(LS_ERROR) << "WAV data ends before the start position.";
      return -1;
    }
    read_pos_ += read_size_bytes_;
    playout_position_ms_ += 10;
  }
  reading_ = true;
  return 0;
}

bool MediaFileUtility::StopPointReached() const {
  // A stop point of 0 means there is none.
  return stop_point_ms_ > 0 && playout_position_ms_ >= stop_point_ms_;
}

// Fetches the next interleaved block into scratch_ for both the mono and the stereo reader.
// Returns its size in bytes, or 0 once playout has ended.
int32_t MediaFileUtility::ReadWavBlock(InStream& wav) {
  if (!reading_)
    return 0;
  const size_t want = static_cast<size_t>(read_size_bytes_);
  bool restarted = false;
  // A rest smaller than one block is dropped: 700 bytes of data in blocks of 320 play as two
  // blocks, leaving 60. Stopping by count also keeps chunks that follow the audio from being
  // played.
  if (data_size_ - read_pos_ < read_size_bytes_) {
    if (wav.Rewind() != 0 ||
        BeginWavRead(wav, start_point_ms_, stop_point_ms_) != 0) {
      reading_ = false;
      return 0;
    }
    restarted = true;
  }
  int n = wav.Read(scratch_, want);
  if (n != static_cast<int>(want)) {
    // If this call has already restarted, a short read ends playout instead of rewinding a second
    // time.
    if (restarted || wav.Rewind() != 0 ||
        BeginWavRead(wav, start_point_ms_, stop_point_ms_) != 0) {
      reading_ = false;
      return 0;
    }
    n = wav.Read(scratch_, want);
    if (n != static_cast<int>(want)) {
      reading_ = false;
      return 0;
    }
  }
  read_pos_ += read_size_bytes_;
  playout_position_ms_ += 10;
  if (StopPointReached()) {
    if (wav.Rewind() != 0 ||
        BeginWavRead(wav, start_point_ms_, stop_point_ms_) != 0) {
      // This block still plays; the next read ends.
      reading_ = false;
    }
  }
  return n;
}

// Delivers one block as a single channel. The return value is the size written to the buffer, not
// the size read: a stereo block of 640 bytes comes out as 320.
int32_t MediaFileUtility::ReadWavDataAsMono(InStream& wav,
                                            int8_t* out,
                                            size_t buffer_size) {
  if (out == nullptr || read_size_bytes_ <= 0)
    return -1;
  const size_t channels = wav_format_.channels;
  const size_t frames = read_size_bytes_ / (channels * bytes_per_sample_);
  const bool linear8 = wav_format_.format_tag == 1 && bytes_per_sample_ == 1;
  // Linear 8-bit samples are handed on as 16-bit: the codec taken from the
  // file is "L16", and its readers take two bytes a sample.
  const size_t out_bytes = linear8 ? frames * 2 : frames * bytes_per_sample_;
  // Checked before the block is read, so a call with too small a buffer consumes no audio.
  if (buffer_size < out_bytes) {
    LOG(LS_ERROR) << "WAV read buffer of " << buffer_size << " bytes too small.";
    return -1;
  }
  const int32_t n = ReadWavBlock(wav);
  if (n <= 0)
    return n;
  for (size_t i = 0; i < frames; ++i) {
    if (bytes_per_sample_ == 2) {
      // The sum is formed in an int because two 16-bit samples can exceed 16 bits. Adding 1 before
      // halving rounds up: 3 and 4 give 4, and twice 32767 stays 32767.
      int v = Sample16(scratch_, i * channels);
      if (channels == 2)
        v = (v + Sample16(scratch_, i * 2 + 1) + 1) >> 1;
      PutSample16(out, i, static_cast<int16_t>(v));
    } else if (linear8) {
      // The average is taken on the unsigned bytes and widened afterwards; two silent samples of
      // 128 stay 128 and become 0.
      int v = scratch_[i * channels];
      if (channels == 2)
        v = (v + scratch_[i * 2 + 1] + 1) >> 1;
      PutSample16(out, i, Widen8(static_cast<uint8_t>(v)));
    } else {
      // A-law and µ-law bytes: the side taken is the left one, since their
      // codes cannot be averaged.
      out[i] = static_cast<int8_t>(scratch_[i * channels]);
    }
  }
  return static_cast<int32_t>(out_bytes);
}

// Splits one block into its two sides. The buffer size applies to each side separately, and the
// return value is the bytes written per side. A mono file is refused, so callers must check the
// channel count first.
int32_t MediaFileUtility::ReadWavDataAsStereo(InStream& wav,
                                              int8_t* left,
                                              int8_t* right,
                                              size_t buffer_size) {
  if (left == nullptr || right == nullptr || wav_format_.channels != 2 ||
      read_size_bytes_ <= 0)
    return -1;
  const size_t frames = read_size_bytes_ / (2 * bytes_per_sample_);
  const bool linear8 = wav_format_.format_tag == 1 && bytes_per_sample_ == 1;
  const size_t side_bytes = linear8 ? frames * 2 : frames * bytes_per_sample_;
  if (buffer_size < side_bytes)
    return -1;
  const int32_t n = ReadWavBlock(wav);
  if (n <= 0)
    return n;
  for (size_t i = 0; i < frames; ++i) {
    if (bytes_per_sample_ == 2) {
      PutSample16(left, i, Sample16(scratch_, 2 * i));
      PutSample16(right, i, Sample16(scratch_, 2 * i + 1));
    } else if (linear8) {
      PutSample16(left, i, Widen8(scratch_[2 * i]));
      PutSample16(right, i, Widen8(scratch_[2 * i + 1]));
    } else {
      left[i] = static_cast<int8_t>(scratch_[2 * i]);
      right[i] = static_cast<int8_t>(scratch_[2 * i + 1]);
    }
  }
  return static_cast<int32_t>(side_bytes);
}

// Reads up to the newline one byte at a time, because bytes read beyond it could not be put back
// and would be missing from the first frame.
int32_t MediaFileUtility::ReadIlbcHeader(InStream& in) {
  char line[kMaxIlbcHeaderLine];
  size_t len = 0;
  while (true) {
    // Stops a file without a newline after 63 bytes, which leaves room for the terminating zero.
    if (len >= kMaxIlbcHeaderLine - 1) {
      LOG(LS_ERROR) << "iLBC header line too long.";
      return -1;
    }
    if (!ReadFully(in, &line[len], 1))
      return -1;
    if (line[len++] == '\n')
      break;
  }
  line[len] = '\0';
  // The length is compared as well, so a line ending in a carriage return and newline, 10 bytes
  // long, does not match.
  if (len == kIlbcHeaderBytes && memcmp(line, kIlbc20Header, len) == 0) {
    SetCodec(&codec_, 102, "ilbc", 8000, 160, 1, 13300);
    codec_id_ = kCodecIlbc20Ms;
    return 0;
  }
  if (len == kIlbcHeaderBytes && memcmp(line, kIlbc30Header, len) == 0) {
    SetCodec(&codec_, 102, "ilbc", 8000, 240, 1, 13300);
    codec_id_ = kCodecIlbc30Ms;
    return 0;
  }
  LOG(LS_ERROR) << "Not an iLBC file header.";
  return -1;
}

int32_t MediaFileUtility::BeginIlbcRead(InStream& in,
                                        uint32_t start_ms,
                                        uint32_t stop_ms) {
  reading_ = false;
  start_point_ms_ = start_ms;
  stop_point_ms_ = stop_ms;
  playout_position_ms_ = 0;
  if (ReadIlbcHeader(in) != 0)
    return -1;
  const bool mode20 = codec_id_ == kCodecIlbc20Ms;
  const size_t frame = mode20 ? kIlbc20FrameBytes : kIlbc30FrameBytes;
  const uint32_t frame_ms = mode20 ? 20 : 30;
  // The loop runs at least once when entered, so without this test a start of 0 would lose the
  // first frame.
  if (start_point_ms_ > 0) {
    while (playout_position_ms_ <= start_point_ms_) {
      if (!ReadFully(in, scratch_, frame))
        return -1;
      playout_position_ms_ += frame_ms;
    }
  }
  reading_ = true;
  return 0;
}

// Hands out one encoded frame per call, 38 or 50 bytes, and moves the position on by the 20 or 30
// ms it stands for.
int32_t MediaFileUtility::ReadIlbcData(InStream& in,
                                       int8_t* out,
                                       size_t buffer_size) {
  if (out == nullptr)
    return -1;
  const bool mode20 = codec_id_ == kCodecIlbc20Ms;
  const size_t frame = mode20 ? kIlbc20FrameBytes : kIlbc30FrameBytes;
  if (buffer_size < frame)
    return -1;
  if (!reading_)
    return 0;
  // An incomplete frame at the end is thrown away. After the rewind the header is read again, and
  // the whole frame is read into the buffer from its beginning.
  if (!ReadFully(in, out, frame)) {
    if (in.Rewind() != 0 || BeginIlbcRead(in, start_point_ms_, stop_point_ms_) != 0 ||
        !ReadFully(in, out, frame)) {
      reading_ = false;
      return 0;
    }
  }
  playout_position_ms_ += mode20 ? 20 : 30;
  // The restart skips through scratch_ and not through the caller's buffer, so the frame just read
  // is still intact.
  if (StopPointReached() &&
      (in.Rewind() != 0 || BeginIlbcRead(in, start_point_ms_, stop_point_ms_) != 0))
    reading_ = false;
  return static_cast<int32_t>(frame);
}

// Raw PCM has no header, so the format rests on the frequency the caller gives, and just three
// rates are accepted.
int32_t MediaFileUtility::BeginPcmRead(InStream& pcm,
                                       uint32_t start_ms,
                                       uint32_t stop_ms,
                                       uint32_t frequency_hz) {
  reading_ = false;
  start_point_ms_ = start_ms;
  stop_point_ms_ = stop_ms;
  playout_position_ms_ = 0;
  switch (frequency_hz) {
    case 8000:
      SetCodec(&codec_, -1, "L16", 8000, 160, 1, 128000);
      codec_id_ = kCodecL16_8Khz;
      break;
    case 16000:
      SetCodec(&codec_, -1, "L16", 16000, 320, 1, 256000);
      codec_id_ = kCodecL16_16kHz;
      break;
    case 32000:
      SetCodec(&codec_, -1, "L16", 32000, 320, 1, 512000);
      codec_id_ = kCodecL16_32Khz;
      break;
    default:
      return -1;
  }
  pcm_frequency_hz_ = frequency_hz;
  // Two bytes a sample and 100 blocks a second: 16000 Hz gives 320 bytes. It is derived from the
  // frequency because the packet size is 320 for both 16000 and 32000 Hz.
  read_size_bytes_ = static_cast<int32_t>(2 * frequency_hz / 100);
  while (playout_position_ms_ < start_point_ms_) {
    if (!ReadFully(pcm, scratch_, read_size_bytes_))
      return -1;
    playout_position_ms_ += 10;
  }
  reading_ = true;
  return 0;
}

int32_t MediaFileUtility::ReadPcmData(InStream& pcm,
                                      int8_t* out,
                                      size_t buffer_size) {
  const size_t want = static_cast<size_t>(read_size_bytes_);
  if (out == nullptr || want == 0 || buffer_size < want)
    return -1;
  if (!reading_)
    return 0;
  int n = pcm.Read(out, want);
  // An error counts as nothing read, which keeps the offset and the remaining length used below in
  // range.
  if (n < 0)
    n = 0;
  // Unlike WAV, a short last block is kept and filled up from the start point: with 100 bytes left
  // of 320, the other 220 come from there, so a loop has no gap. If the rewind fails, the rest is
  // dropped and playout ends.
  if (static_cast<size_t>(n) < want) {
    if (pcm.Rewind() != 0 ||
        BeginPcmRead(pcm, start_point_ms_, stop_point_ms_, pcm_frequency_hz_) != 0) {
      reading_ = false;
      return 0;
    }
    const int rest = pcm.Read(out + n, want - n);
    if (rest != static_cast<int>(want - n)) {
      reading_ = false;
      return 0;
    }
  }
  playout_position_ms_ += 10;
  // The restart reads into scratch_, so the block already in the caller's buffer is not disturbed.
  if (StopPointReached() &&
      (pcm.Rewind() != 0 ||
       BeginPcmRead(pcm, start_point_ms_, stop_point_ms_, pcm_frequency_hz_) != 0))
    reading_ = false;
  return static_cast<int32_t>(want);
}

// Opens a file whose first byte is a codec number, which must match the codec the caller names.
// That byte has been consumed even when the match fails, so another attempt needs a rewound
// stream.
int32_t MediaFileUtility::BeginFramedRead(InStream& in, const CodecInst& codec) {
  reading_ = false;
  uint8_t number = 0;
  if (!ReadFully(in, &number, 1))
    return -1;
  const int expected = CodecNumberOf(codec);
  // The first test keeps an unknown codec from being accepted through a file byte that happens to
  // equal kCodecNoCodec.
  if (expected == kCodecNoCodec || number != expected) {
    LOG(LS_ERROR) << "Pre-encoded file of codec " << static_cast<int>(number)
                  << " does not match the codec asked for.";
    return -1;
  }
  codec_ = codec;
  codec_id_ = expected;
  reading_ = true;
  return 0;
}

// Reads a two-byte little-endian length and then that many bytes. The position is not moved, since
// a frame does not say how long it lasts.
int32_t MediaFileUtility::ReadFramedData(InStream& in,
                                         int8_t* out,
                                         size_t buffer_size) {
  if (out == nullptr)
    return -1;
  if (!reading_)
    return 0;
  uint8_t len_bytes[2];
  if (!ReadFully(in, len_bytes, 2)) {
    if (in.Rewind() != 0)
      return -1;
    // After the rewind the codec byte comes first again and must be taken off before the length;
    // it was checked at the start and is not compared again.
    uint8_t number;
    if (!ReadFully(in, &number, 1) || !ReadFully(in, len_bytes, 2)) {
      reading_ = false;
      return 0;
    }
  }
  const size_t frame = Le16(len_bytes);
  if (frame > buffer_size) {
    LOG(LS_ERROR) << "Pre-encoded frame of " << frame
                  << " bytes does not fit the buffer.";
    return -1;
  }
  if (!ReadFully(in, out, frame)) {
    LOG(LS_ERROR) << "Pre-encoded frame cut short.";
    return -1;
  }
  return static_cast<int32_t>(frame);
}

// Fills the 44-byte header with a plain 16-byte fmt chunk followed directly by the data chunk.
// Offsets are fixed, so the second call at the end of a recording covers exactly the bytes of the
// first.
void MediaFileUtility::BuildWavHeader(uint8_t header[kWavHeaderBytes],
                                      uint16_t format_tag,
                                      uint16_t channels,
                                      uint32_t sample_rate_hz,
                                      uint16_t bytes_per_sample,
                                      uint32_t data_bytes) {
  memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the audio; 32000 bytes
  // of audio give 32036.
  PutLe32(header + 4, 36 + data_bytes);
  // Covers both the "WAVE" mark and the "fmt " chunk name, which are adjacent; the length of 8
  // leaves out the terminating zero.
  memcpy(header + 8, "WAVEfmt ", 8);
  PutLe32(header + 16, 16);
  PutLe16(header + 20, format_tag);
  PutLe16(header + 22, channels);
  PutLe32(header + 24, sample_rate_hz);
  // Bytes per second; 16000 Hz mono at 2 bytes gives 32000.
  PutLe32(header + 28, sample_rate_hz * channels * bytes_per_sample);
  PutLe16(header + 32, static_cast<uint16_t>(channels * bytes_per_sample));
  PutLe16(header + 34, static_cast<uint16_t>(8 * bytes_per_sample));
  memcpy(header + 36, "data", 4);
  PutLe32(header + 40, data_bytes);
}

// Starts a WAV file with a data size of 0, as the length is not known yet. UpdateWavHeader must
// run when recording ends to put in the real one.
int32_t MediaFileUtility::BeginWavWrite(OutStream& wav, const CodecInst& codec) {
  uint16_t tag;
  uint32_t rate;
  if (strcasecmp(codec.plname, "L16") == 0) {
    tag = 1;
    bytes_per_sample_ = 2;
    rate = static_cast<uint32_t>(codec.plfreq);
    // Below 100 Hz the 10 ms sample count would be 0, and UpdateWavHeader divides by it.
    if (codec.plfreq < 100 || codec.plfreq > 192000)
      return -1;
  } else if (strcasecmp(codec.plname, "PCMU") == 0) {
    tag = 7;
    bytes_per_sample_ = 1;
    rate = 8000;
  } else if (strcasecmp(codec.plname, "PCMA") == 0) {
    tag = 6;
    bytes_per_sample_ = 1;
    rate = 8000;
  } else {
    LOG(LS_ERROR) << "Codec " << codec.plname << " cannot be written as WAV.";
    return -1;
  }
  // A channel count of 0 is taken as mono.
  const uint16_t channels = codec.channels == 0 ? 1 : codec.channels;
  if (channels > 2)
    return -1;
  wav_format_.format_tag = tag;
  wav_format_.channels = channels;
  wav_format_.samples_per_sec = rate;
  wav_format_.bits_per_sample = static_cast<uint16_t>(8 * bytes_per_sample_);
  uint8_t header[kWavHeaderBytes];
  BuildWavHeader(header, tag, channels, rate,
                 static_cast<uint16_t>(bytes_per_sample_), 0);
  if (!wav.Write(header, sizeof(header)))
    return -1;
  codec_ = codec;
  codec_id_ = CodecNumberOf(codec);
  // Counts audio alone, without the 44 header bytes, because UpdateWavHeader takes the data size
  // from it. iLBC and framed writing do include their header bytes.
  bytes_written_ = 0;
  writing_ = true;
  return 0;
}

// Replaces the header once the audio size is known, using the fields BeginWavWrite stored. It
// needs writing_ still set, so it has to come before that flag is cleared.
int32_t MediaFileUtility::UpdateWavHeader(OutStream& wav) {
  if (!writing_ || bytes_per_sample_ == 0)
    return -1;
  const uint32_t f = (wav_format_.samples_per_sec / 100) * wav_format_.channels;
  if (f == 0)
    return -1;
  // Rounds the byte count down to a multiple of f. For 16 kHz mono f is 160, so 32100 bytes are
  // counted as 32000, giving 16000 samples.
  const uint32_t samples = f * (bytes_written_ / f) / bytes_per_sample_;
  uint8_t header[kWavHeaderBytes];
  BuildWavHeader(header, wav_format_.format_tag, wav_format_.channels,
                 wav_format_.samples_per_sec,
                 static_cast<uint16_t>(bytes_per_sample_),
                 samples * bytes_per_sample_);
  // The stream is left just behind the header, so audio written after this would go over the start
  // of the recording.
  if (wav.Rewind() != 0 || !wav.Write(header, sizeof(header)))
    return -1;
  return 0;
}

int32_t MediaFileUtility::WriteWavData(OutStream& out,
                                       const int8_t* buffer,
                                       size_t length) {
  if (!writing_ || buffer == nullptr || !out.Write(buffer, length))
    return -1;
  // Counted after the write has succeeded, so a failed block does not enter the header's size.
  bytes_written_ += static_cast<uint32_t>(length);
  return static_cast<int32_t>(length);
}

// The packet size picks the header line, and that line is how ReadIlbcHeader later learns the
// frame length. Other packet sizes are refused before anything is written.
int32_t MediaFileUtility::BeginIlbcWrite(OutStream& out, const CodecInst& codec) {
  if (strcasecmp(codec.plname, "ilbc") != 0)
    return -1;
  const char* line;
  if (codec.pacsize == 160) {
    line = kIlbc20Header;
    codec_id_ = kCodecIlbc20Ms;
  } else if (codec.pacsize == 240) {
    line = kIlbc30Header;
    codec_id_ = kCodecIlbc30Ms;
  } else {
    return -1;
  }
  if (!out.Write(line, kIlbcHeaderBytes))
    return -1;
  codec_ = codec;
  bytes_written_ = kIlbcHeaderBytes;
  writing_ = true;
  return 0;
}

int32_t MediaFileUtility::WriteIlbcData(OutStream& out,
                                        const int8_t* buffer,
                                        size_t length) {
  if (!writing_ || buffer == nullptr || !out.Write(buffer, length))
    return -1;
  bytes_written_ += static_cast<uint32_t>(length);
  return static_cast<int32_t>(length);
}

// Writes nothing, as raw PCM has no header; whoever plays the file must know its frequency.
int32_t MediaFileUtility::BeginPcmWrite(OutStream& /*out*/, uint32_t frequency_hz) {
  switch (frequency_hz) {
    case 8000:
      SetCodec(&codec_, -1, "L16", 8000, 160, 1, 128000);
      codec_id_ = kCodecL16_8Khz;
      break;
    case 16000:
      SetCodec(&codec_, -1, "L16", 16000, 320, 1, 256000);
      codec_id_ = kCodecL16_16kHz;
      break;
    case 32000:
      SetCodec(&codec_, -1, "L16", 32000, 320, 1, 512000);
      codec_id_ = kCodecL16_32Khz;
      break;
    default:
      return -1;
  }
  bytes_written_ = 0;
  writing_ = true;
  return 0;
}

int32_t MediaFileUtility::WritePcmData(OutStream& out,
                                       const int8_t* buffer,
                                       size_t length) {
  if (!writing_ || buffer == nullptr || !out.Write(buffer, length))
    return -1;
  bytes_written_ += static_cast<uint32_t>(length);
  return static_cast<int32_t>(length);
}

// Stores the codec number as the first byte, the one BeginFramedRead compares. The numbers are
// thus part of the file format, and changing them would make existing files unreadable.
int32_t MediaFileUtility::BeginFramedWrite(OutStream& out, const CodecInst& codec) {
  const int number = CodecNumberOf(codec);
  if (number == kCodecNoCodec)
    return -1;
  const uint8_t byte = static_cast<uint8_t>(number);
  if (!out.Write(&byte, 1))
    return -1;
  codec_ = codec;
  codec_id_ = number;
  bytes_written_ = 1;
  writing_ = true;
  return 0;
}

int32_t MediaFileUtility::WriteFramedData(OutStream& out,
                                          const int8_t* buffer,
                                          size_t length) {
  // The length goes into two bytes, so kMaxFramedBytes must not be above 65535 or the stored
  // length would be cut.
  if (!writing_ || buffer == nullptr || length > kMaxFramedBytes)
    return -1;
  uint8_t len_bytes[2];
  PutLe16(len_bytes, static_cast<uint16_t>(length));
  if (!out.Write(len_bytes, 2) || !out.Write(buffer, length))
    return -1;
  bytes_written_ += static_cast<uint32_t>(2 + length);
  return static_cast<int32_t>(length);
}

// Works out the duration from the file size and, for WAV and iLBC, the header, without reading
// through the audio. The frequency is not used; for PCM the format alone gives the rate.
int32_t MediaFileUtility::FileDurationMs(const char* file_name_utf8,
                                         FileFormats format,
                                         uint32_t /*frequency_hz*/) {
  struct stat st;
  if (file_name_utf8 == nullptr || stat(file_name_utf8, &st) != 0 ||
      !S_ISREG(st.st_mode))
    return -1;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::unique_ptr<FileWrapper> file(FileWrapper::Create());
  if (file->OpenFile(file_name_utf8, true) != 0)
    return -1;
  uint64_t ms = 0;
  switch (format) {
    case kFileFormatWavFile: {
      // Gives the parser the real size, so it can refuse a chunk that runs past the end of the
      // file.
      stream_size_ = size;
      if (ParseWavHeader(*file) != 0 || size < kWavHeaderBytes)
        return -1;
      const uint32_t per_ms = wav_format_.avg_bytes_per_sec / 1000;
      // Fewer than 1000 bytes a second round down to 0, which cannot be divided by.
      if (per_ms == 0)
        return -1;
      // A file of 1644 bytes at 32 bytes a millisecond gives (1644 - 44) / 32 = 50 ms.
      ms = (size - kWavHeaderBytes) / per_ms;
      break;
    }
    case kFileFormatCompressedFile:
      if (ReadIlbcHeader(*file) != 0)
        return -1;
      // Bits per frame against samples per frame at 8 samples a millisecond, where the two factors
      // of 8 cancel: 38 bytes give 20 ms and 50 bytes give 30 ms.
      ms = codec_id_ == kCodecIlbc20Ms ? size * 160 / 304 : size * 240 / 400;
      break;
    case kFileFormatPcm16kHzFile:
      // 16000 samples of 2 bytes are 32 bytes a millisecond.
      ms = size / 32;
      break;
    case kFileFormatPcm8kHzFile:
      ms = size / 16;
      break;
    default:
      return -1;
  }
  // Held to the signed maximum so that a huge file does not turn into a negative number, which
  // callers would read as failure.
  return static_cast<int32_t>(std::min<uint64_t>(ms, INT32_MAX));
}

int32_t MediaFileUtility::codec_info(CodecInst* codec) const {
  // Both parts are needed: L16 has a payload type of -1 too, but with its name filled in.
  if (codec == nullptr || (codec_.pltype == -1 && codec_.plname[0] == '\0'))
    return -1;
  *codec = codec_;
  return 0;
}

}  // namespace webrtc
