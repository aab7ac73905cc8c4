#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {

// The format work of the media file module: reading and writing WAV, iLBC
// files with their text header, raw 16-bit PCM and pre-encoded frames. The
// bytes come from outside, so every size is checked before it is used.
class MediaFileUtility {
 public:
  // Internal codec numbers; they are written into pre-encoded files.
  enum CodecNumber {
    kCodecNoCodec = 0,
    kCodecIsac = 1,
    kCodecIsacSwb = 2,
    kCodecL16_8Khz = 4,
    kCodecL16_16kHz = 5,
    kCodecL16_32Khz = 6,
    kCodecPcmu = 7,
    kCodecPcma = 8,
    kCodecIlbc20Ms = 9,
    kCodecIlbc30Ms = 10,
    kCodecG722 = 11,
  };

  struct WavFormat {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t samples_per_sec = 0;
    uint32_t avg_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
  };

  static constexpr size_t kScratchBytes = 1920;
  static constexpr size_t kWavHeaderBytes = 44;
  static constexpr size_t kMaxFramedBytes = 32767;

  explicit MediaFileUtility(int32_t id);

  // The internal number of |codec|, or kCodecNoCodec.
  static int CodecNumberOf(const CodecInst& codec);

  // Bytes the stream holds in all, when known (a file); 0 means unknown.
  // WAV chunk sizes are checked against it.
  void set_stream_size(uint64_t bytes) { stream_size_ = bytes; }

  // Reading. Each Begin call parses what the format has at the start and
  // skips to |start_ms|; 0 or -1.
  int32_t BeginWavRead(InStream& wav, uint32_t start_ms, uint32_t stop_ms);
  int32_t BeginIlbcRead(InStream& in, uint32_t start_ms, uint32_t stop_ms);
  int32_t BeginPcmRead(InStream& pcm,
                       uint32_t start_ms,
                       uint32_t stop_ms,
                       uint32_t frequency_hz);
  int32_t BeginFramedRead(InStream& in, const CodecInst& codec);

  // Each answers the bytes written to |out| (0 when the reading has ended),
  // or -1.
  int32_t ReadWavDataAsMono(InStream& wav, int8_t* out, size_t buffer_size);
  int32_t ReadWavDataAsStereo(InStream& wav,
                              int8_t* left,
                              int8_t* right,
                              size_t buffer_size);
  int32_t ReadIlbcData(InStream& in, int8_t* out, size_t buffer_size);
  int32_t ReadPcmData(InStream& pcm, int8_t* out, size_t buffer_size);
  int32_t ReadFramedData(InStream& in, int8_t* out, size_t buffer_size);

  // Writing.
  int32_t BeginWavWrite(OutStream& wav, const CodecInst& codec);
  int32_t BeginIlbcWrite(OutStream& out, const CodecInst& codec);
  int32_t BeginPcmWrite(OutStream& out, uint32_t frequency_hz);
  int32_t BeginFramedWrite(OutStream& out, const CodecInst& codec);
  // Each answers the bytes taken, or -1.
  int32_t WriteWavData(OutStream& out, const int8_t* buffer, size_t length);
  int32_t WriteIlbcData(OutStream& out, const int8_t* buffer, size_t length);
  int32_t WritePcmData(OutStream& out, const int8_t* buffer, size_t length);
  int32_t WriteFramedData(OutStream& out, const int8_t* buffer, size_t length);
  // Rewinds |wav| and writes the header again with the final data count.
  int32_t UpdateWavHeader(OutStream& wav);

  // The 44-byte header of a WAV file holding |data_bytes| of samples.
  static void BuildWavHeader(uint8_t header[kWavHeaderBytes],
                             uint16_t format_tag,
                             uint16_t channels,
                             uint32_t sample_rate_hz,
                             uint16_t bytes_per_sample,
                             uint32_t data_bytes);

  // The length of a file in ms; -1 when it cannot be told.
  int32_t FileDurationMs(const char* file_name_utf8,
                         FileFormats format,
                         uint32_t frequency_hz);

  uint32_t PlayoutPositionMs() const { return playout_position_ms_; }
  // The codec of what is read or written; -1 when there is none.
  int32_t codec_info(CodecInst* codec) const;
  const WavFormat& wav_format() const { return wav_format_; }
  int32_t read_size_bytes() const { return read_size_bytes_; }

 private:
  int32_t ParseWavHeader(InStream& wav);
  int32_t SetWavCodec();
  // Reads |length| bytes and throws them away; -1 when the stream ends first.
  int32_t Skip(InStream& in, uint64_t length);
  // 10 ms of WAV samples into the scratch buffer, rewinding once when the
  // data runs out; the bytes read, 0 at the end.
  int32_t ReadWavBlock(InStream& wav);
  int32_t ReadIlbcHeader(InStream& in);
  bool StopPointReached() const;

  WavFormat wav_format_;
  int32_t data_size_ = 0;
  int32_t read_size_bytes_ = 0;
  uint32_t stop_point_ms_ = 0;
  uint32_t start_point_ms_ = 0;
  uint32_t playout_position_ms_ = 0;
  uint32_t bytes_written_ = 0;
  CodecInst codec_;
  int32_t codec_id_ = kCodecNoCodec;
  uint32_t bytes_per_sample_ = 0;
  int32_t read_pos_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  uint64_t stream_size_ = 0;
  uint32_t pcm_frequency_hz_ = 0;
  uint8_t scratch_[kScratchBytes];
};

}  // namespace webrtc
