#include "webrtc/modules/utility/source/file_audio_coder.h"

#include <string.h>

#include <strings.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"

namespace webrtc {

FileAudioCoder::FileAudioCoder(uint32_t instance_id)
    : acm_(AudioCodingModule::Create(static_cast<int>(instance_id))) {
  memset(&receive_codec_, 0, sizeof(receive_codec_));
  acm_->InitializeReceiver();
  acm_->RegisterTransportCallback(this);
}

FileAudioCoder::~FileAudioCoder() {
  acm_->RegisterTransportCallback(nullptr);
}

int32_t FileAudioCoder::SetEncodeCodec(const CodecInst& codec,
                                       int32_t /*packing_format*/) {
  if (acm_->RegisterSendCodec(codec) != 0) {
    LOG(LS_ERROR) << "FileAudioCoder: send codec " << codec.plname
                  << " not available.";
    return -1;
  }
  return 0;
}

int32_t FileAudioCoder::SetDecodeCodec(const CodecInst& codec,
                                       int32_t /*packing_format*/) {
  // The jitter buffer takes an iLBC payload type even where no iLBC library
  // is there to decode it; refuse here, before a file plays silence.
  const bool no_ilbc =
      strcasecmp(codec.plname, "ilbc") == 0 && !WebRtcIlbcfix_Available();
  if (no_ilbc || acm_->RegisterReceiveCodec(codec) != 0) {
    LOG(LS_ERROR) << "FileAudioCoder: receive codec " << codec.plname
                  << " not available.";
    return -1;
  }
  receive_codec_ = codec;
  return 0;
}

int32_t FileAudioCoder::Encode(const AudioFrame& audio,
                               int8_t* encoded_data,
                               size_t* encoded_length) {
  scratch_frame_.CopyFrom(audio);
  scratch_frame_.timestamp_ = encode_timestamp_;
  encode_timestamp_ += static_cast<uint32_t>(audio.samples_per_channel_);
  encoded_destination_ = encoded_data;
  encoded_length_ = 0;
  const int result = acm_->Add10MsData(scratch_frame_);
  encoded_destination_ = nullptr;
  if (result < 0)
    return -1;
  *encoded_length = encoded_length_;
  return 0;
}

int32_t FileAudioCoder::Decode(AudioFrame* decoded,
                               int sample_rate_hz,
                               const int8_t* encoded,
                               size_t length) {
  if (length > 0) {
    decode_timestamp_ += static_cast<uint32_t>(receive_codec_.pacsize);
    if (acm_->IncomingPayload(reinterpret_cast<const uint8_t*>(encoded), length,
                              static_cast<uint8_t>(receive_codec_.pltype),
                              decode_timestamp_) != 0)
      return -1;
  }
  return acm_->PlayoutData10Ms(sample_rate_hz, decoded) == 0 ? 0 : -1;
}

int32_t FileAudioCoder::SendData(FrameType /*frame_type*/,
                                 uint8_t /*payload_type*/,
                                 uint32_t /*timestamp*/,
                                 const uint8_t* payload_data,
                                 size_t payload_size,
                                 const RTPFragmentationHeader* /*fragmentation*/) {
  if (encoded_destination_ == nullptr || payload_size > kMaxEncodedBytes)
    return -1;
  memcpy(encoded_destination_, payload_data, payload_size);
  encoded_length_ = payload_size;
  return 0;
}

}  // namespace webrtc
