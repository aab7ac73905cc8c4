#pragma once

#include "webrtc/voice/include/voe_codec.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoECodecImpl : public VoECodec {
 public:
  int NumOfCodecs() override;
  int GetCodec(int index, CodecInst& codec) override;
  int SetSendCodec(int channel, const CodecInst& codec) override;
  int GetSendCodec(int channel, CodecInst& codec) override;
  int SetBitRate(int channel, int bitrate_bps) override;
  int GetRecCodec(int channel, CodecInst& codec) override;
  int SetRecPayloadType(int channel, const CodecInst& codec) override;
  int GetRecPayloadType(int channel, CodecInst& codec) override;
  int SetSendCNPayloadType(int channel, int type, int frequency) override;
  int SetFECStatus(int channel, bool enable) override;
  int GetFECStatus(int channel, bool& enabled) override;
  int SetVADStatus(int channel,
                   bool enable,
                   VadModes mode,
                   bool disable_dtx) override;
  int GetVADStatus(int channel,
                   bool& enabled,
                   VadModes& mode,
                   bool& disabled_dtx) override;
  int SetOpusMaxPlaybackRate(int channel, int frequency_hz) override;
  int SetOpusDtx(int channel, bool enable_dtx) override;

  // SILK's packet sizes as the engine hands them out (in 12 and 24 kHz
  // samples of the caller's view) and as the coding module keeps them.
  static void ExternalToAcmCodecRepresentation(CodecInst& to,
                                               const CodecInst& from);
  static void AcmToExternalCodecRepresentation(CodecInst& to,
                                               const CodecInst& from);

 protected:
  explicit VoECodecImpl(voe::SharedData* shared);
  ~VoECodecImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
