#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/include/module_common_types.h"

namespace webrtc {

// Encodes and decodes file audio through a private audio coding module, for
// the file formats that are not plain 16-bit PCM.
class FileAudioCoder : public AudioPacketizationCallback {
 public:
  // Room the destination of Encode must have.
  static constexpr size_t kMaxEncodedBytes = 3840;

  explicit FileAudioCoder(uint32_t instance_id);
  ~FileAudioCoder() override;

  int32_t SetEncodeCodec(const CodecInst& codec, int32_t packing_format);
  int32_t SetDecodeCodec(const CodecInst& codec, int32_t packing_format);

  // Encodes 10 ms; |encoded_length| is 0 until a packet is complete.
  int32_t Encode(const AudioFrame& audio,
                 int8_t* encoded_data,
                 size_t* encoded_length);
  // Inserts |encoded| (when |length| > 0) and takes 10 ms of playout at
  // |sample_rate_hz|.
  int32_t Decode(AudioFrame* decoded,
                 int sample_rate_hz,
                 const int8_t* encoded,
                 size_t length);

  int32_t SendData(FrameType frame_type,
                   uint8_t payload_type,
                   uint32_t timestamp,
                   const uint8_t* payload_data,
                   size_t payload_size,
                   const RTPFragmentationHeader* fragmentation) override;

 private:
  std::unique_ptr<AudioCodingModule> acm_;
  CodecInst receive_codec_;
  uint32_t encode_timestamp_ = 0;
  int8_t* encoded_destination_ = nullptr;
  size_t encoded_length_ = 0;
  uint32_t decode_timestamp_ = 0;
  AudioFrame scratch_frame_;
};

}  // namespace webrtc
