#pragma once

// The codec configuration of one direction of the coding module. Send
// side: the send codec and its encoder (built in by type, or an
// application's for a payload type), and whether a new configuration needs
// a new encoder. Receive side: the receive codecs by payload type, the
// application's decoders, and the decoder in use, made when a frame of
// another payload type arrives. No lock: the owner serialises calls.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/modules/video_coding/main/source/generic_decoder.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"

namespace webrtc {

struct VCMDecoderMapItem {
  VCMDecoderMapItem(VideoCodecSettings* settings,
                    int number_of_cores,
                    bool require_key_frame);

  std::unique_ptr<VideoCodecSettings> settings;
  int number_of_cores;
  bool require_key_frame;
};

struct VCMExtDecoderMapItem {
  VCMExtDecoderMapItem(VideoDecoder* external_decoder_instance,
                       uint8_t payload_type,
                       bool internal_render_timing);

  VideoDecoder* external_decoder_instance;
  uint8_t payload_type;
  bool internal_render_timing;
};

class VCMCodecDataBase {
 public:
  explicit VCMCodecDataBase(VCMEncoderRateObserver* encoder_rate_observer);
  ~VCMCodecDataBase();

  // The module's defaults: list index 0 VP8, 1 VP9, 2 H264, 3 H265, 4 I420.
  static bool DefaultCodecSettings(int list_id, VideoCodecSettings* settings);
  static bool DefaultCodecSettings(VideoCodecType type,
                                   VideoCodecSettings* settings);
  static void DefaultVp8Settings(VideoCodecVP8* settings);
  static void DefaultVp9Settings(VideoCodecVP9* settings);
  static void DefaultH264Settings(VideoCodecH264* settings);

  // Send side.
  bool SetSendCodec(const VideoCodecSettings* send_codec,
                    int number_of_cores,
                    size_t max_payload_size,
                    VCMEncodeCompleteCallback* encoded_frame_callback);
  bool SendCodec(VideoCodecSettings* current_send_codec) const;
  VideoCodecType SendCodec() const;
  void RegisterExternalEncoder(VideoEncoder* external_encoder,
                               uint8_t payload_type,
                               bool internal_source);
  bool RemoveExternalEncoder(uint8_t payload_type, bool* was_send_codec);
  VCMGenericEncoder* CurrentEncoder() const { return ptr_encoder_; }
  bool MatchesSendSize(uint16_t width, uint16_t height) const;

  // Receive side.
  bool AddReceiveCodec(const VideoCodecSettings* receive_codec,
                            int number_of_cores,
                            bool require_key_frame);
  bool RemoveReceiveCodec(uint8_t payload_type);
  bool RegisterExternalDecoder(VideoDecoder* external_decoder,
                               uint8_t payload_type,
                               bool internal_render_timing);
  bool RemoveExternalDecoder(uint8_t payload_type);
  VCMGenericDecoder* DecoderForPayload(uint8_t payload_type,
                                VCMDecodeCompleteCallback* callback);
  bool CurrentReceiveCodec(VideoCodecSettings* current_receive_codec) const;
  VideoCodecType CurrentReceiveCodec() const;
  bool SupportsRenderTiming() const;
  void ClearReceiveCodecs();

 private:
  typedef std::map<uint8_t, VCMDecoderMapItem*> DecoderMap;
  typedef std::map<uint8_t, VCMExtDecoderMapItem*> ExternalDecoderMap;

  VCMGenericEncoder* CreateEncoder(VideoCodecType type) const;
  void DestroyEncoder();
  bool NeedsEncoderReset(const VideoCodecSettings& send_codec);
  VCMGenericDecoder* CreateAndInitDecoder(uint8_t payload_type,
                                          VideoCodecSettings* new_codec) const;
  VCMGenericDecoder* CreateDecoder(VideoCodecType type) const;
  void DestroyDecoder(VCMGenericDecoder* decoder) const;
  const VCMDecoderMapItem* FindDecoderItem(uint8_t payload_type) const;
  const VCMExtDecoderMapItem* FindExternalDecoderItem(uint8_t payload_type) const;

  int number_of_cores_;
  size_t max_payload_size_;
  bool periodic_key_frames_;
  bool pending_encoder_reset_;
  bool current_enc_is_external_;
  VideoCodecSettings send_codec_;
  VideoCodecSettings receive_codec_;
  uint8_t external_payload_type_;
  VideoEncoder* external_encoder_;
  bool internal_source_;
  VCMEncoderRateObserver* const encoder_rate_observer_;
  VCMGenericEncoder* ptr_encoder_;
  VCMGenericDecoder* ptr_decoder_;
  DecoderMap dec_map_;
  ExternalDecoderMap dec_external_map_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VCMCodecDataBase);
};

}  // namespace webrtc
