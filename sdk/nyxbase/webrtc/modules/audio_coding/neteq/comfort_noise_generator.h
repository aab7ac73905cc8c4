#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class ChannelVectors;
class CngDecoderSource;
class PlayoutBuffer;

// Comfort noise in playout: hands SID payloads to the comfort-noise
// decoder of their payload type and generates one block of noise per
// cycle. The first block of a noise period is cross-faded into the end of
// the playout buffer.
class ComfortNoiseGenerator {
 public:
  enum ReturnCodes {
    kOK = 0,
    kUnknownPayloadType = 1,
    kInternalError = 2,
    kMultiChannelNotSupported = 3
  };

  ComfortNoiseGenerator(int fs_hz, CngDecoderSource* decoders, PlayoutBuffer* playout_buffer);
  virtual ~ComfortNoiseGenerator();

  ComfortNoiseGenerator(const ComfortNoiseGenerator&) = delete;
  ComfortNoiseGenerator& operator=(const ComfortNoiseGenerator&) = delete;

  // Starts a new noise period at the next Generate.
  virtual void Reset();
  // Takes a SID payload; its payload type becomes the active comfort-noise
  // decoder. The caller keeps (and frees) the packet.
  virtual int UpdateParameters(uint8_t payload_type, const uint8_t* payload, size_t length);
  // |requested_length| samples of noise into |output| (mono only).
  virtual int Generate(size_t requested_length, ChannelVectors* output);
  virtual int internal_error_code() const { return internal_error_code_; }

 private:
  const int fs_hz_;
  bool first_call_;
  const size_t overlap_length_;
  CngDecoderSource* const decoders_;
  PlayoutBuffer* const playout_buffer_;
  int internal_error_code_;
};

}  // namespace webrtc
