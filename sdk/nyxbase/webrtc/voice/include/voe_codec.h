#pragma once

#include "webrtc/common_types.h"

namespace webrtc {

class VoiceEngine;

// The audio codec record the engine hands out and takes.
using VoiceCodecInst = CodecInst;

enum VadModes {
  kVadConventional = 0,
  kVadAggressiveLow,
  kVadAggressiveMid,
  kVadAggressiveHigh
};

// The codec list, send and receive codecs, voice activity detection, FEC
// and Opus settings of a channel. Operations answer 0 or -1 and record the
// engine's last error.
class VoECodec {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoECodec* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  virtual int NumOfCodecs() = 0;
  virtual int GetCodec(int index, CodecInst& codec) = 0;
  virtual int SetSendCodec(int channel, const CodecInst& codec) = 0;
  virtual int GetSendCodec(int channel, CodecInst& codec) = 0;
  virtual int SetBitRate(int channel, int bitrate_bps) = 0;
  virtual int GetRecCodec(int channel, CodecInst& codec) = 0;
  virtual int SetRecPayloadType(int channel, const CodecInst& codec) = 0;
  virtual int GetRecPayloadType(int channel, CodecInst& codec) = 0;
  // Comfort noise for a 16 or 32 kHz send codec, on a type of 96..127.
  virtual int SetSendCNPayloadType(int channel, int type, int frequency) = 0;
  virtual int SetFECStatus(int channel, bool enable) = 0;
  virtual int GetFECStatus(int channel, bool& enabled) = 0;
  virtual int SetVADStatus(int channel,
                           bool enable,
                           VadModes mode = kVadConventional,
                           bool disable_dtx = false) = 0;
  virtual int GetVADStatus(int channel,
                           bool& enabled,
                           VadModes& mode,
                           bool& disabled_dtx) = 0;
  virtual int SetOpusMaxPlaybackRate(int channel, int frequency_hz) = 0;
  virtual int SetOpusDtx(int channel, bool enable_dtx) = 0;

 protected:
  VoECodec() {}
  virtual ~VoECodec() {}
};

}  // namespace webrtc
