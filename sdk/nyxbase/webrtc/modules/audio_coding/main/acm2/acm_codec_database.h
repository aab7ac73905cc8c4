#pragma once

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"

namespace webrtc {
namespace acm2 {

// The fixed list of send and receive codec configurations of the audio
// coding module. A codec's row index is its identity inside the module; the
// payload types are this system's own choice (Opus at 111, AAC at 114 to 116
// and 121 to 125). Every function is stateless over the constant table.
class ACMCodecDB {
 public:
  enum { kNumCodecs = 30, kMaxNumPacketSize = 6 };

  // Refusals of CodecNumber.
  enum {
    kInvalidCodec = -10,
    kInvalidPayloadtype = -30,
    kInvalidPacketSize = -40,
    kInvalidRate = -50
  };

  // What a row allows beyond its default record.
  struct CodecSettings {
    int num_packet_sizes;
    int packet_sizes_samples[kMaxNumPacketSize];
    int channel_support;
  };

  static int NumberOfCodecs() { return kNumCodecs; }
  // 0 and a copy of row |codec_id|; -1 (nothing written) outside the table.
  static int Codec(int codec_id, CodecInst* codec_inst);
  // 0 and the row CodecId finds, with |channels| set to the asked count; -1
  // with the record cleared (|pltype| -1) when no row matches.
  static int Codec(const char* payload_name, CodecInst* codec_inst,
                   int sampling_freq_hz, int channels);
  static int CodecFreq(int codec_id);
  // The first row whose name matches without regard to case, whose rate
  // matches (-1: any), and whose channel count matches (Opus: 1 or 2).
  static int CodecId(const char* payload_name, int frequency, int channels);
  static int CodecId(const CodecInst& codec_inst);
  // The row of a valid configuration, else one of the refusals above.
  static int CodecNumber(const CodecInst& codec_inst);
  static bool IsCodecValid(const CodecInst& codec_inst) {
    return CodecNumber(codec_inst) >= 0;
  }
  static bool ValidPayloadType(int payload_type) {
    return payload_type >= 0 && payload_type <= 127;
  }

  // The row's extra settings and jitter-buffer decoder type; rows are
  // assumed valid (0 to 29).
  static const CodecSettings& Settings(int codec_id);
  static NetEqDecoder Decoder(int codec_id);
  // Whether row |codec_id| is named |name|, without regard to case.
  static bool IsNamed(int codec_id, const char* name);
};

}  // namespace acm2
}  // namespace webrtc
