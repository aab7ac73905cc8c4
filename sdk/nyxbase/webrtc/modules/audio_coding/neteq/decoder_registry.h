#pragma once

#include <stdint.h>

#include <list>
#include <map>

#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/neteq/cng_decoder_source.h"

namespace webrtc {

struct NetEqPacket;

// What the registry knows of one payload type.
struct DecoderEntry {
  int decoder_type = -1;
  int sample_rate_hz = 0;
  AudioDecoder* decoder = nullptr;  // none until first decoded
  bool external = false;            // external decoders are never deleted here
};

// Maps RTP payload types to decoder types and owns the built-in decoders.
// A built-in decoder exists only while its payload type is needed, so at most
// one speech decoder holds state at a time.
class DecoderRegistry : public CngDecoderSource {
 public:
  enum {
    kOK = 0,
    kInvalidRtpPayloadType = -1,
    kCodecNotSupported = -2,
    kInvalidSampleRate = -3,
    kDecoderExists = -4,
    kDecoderNotFound = -5,
    kInvalidPointer = -6
  };

  DecoderRegistry() {}
  ~DecoderRegistry() override;

  bool Empty() const { return entries_.empty(); }
  int Size() const { return static_cast<int>(entries_.size()); }
  void Reset();
  int RegisterPayload(uint8_t payload_type, NetEqDecoder decoder_type);
  int InsertExternal(uint8_t payload_type,
                     NetEqDecoder decoder_type,
                     int sample_rate_hz,
                     AudioDecoder* decoder);
  int Remove(uint8_t payload_type);
  const DecoderEntry* GetDecoderInfo(uint8_t payload_type) const;
  // The lowest payload type registered with |decoder_type|, or 255.
  uint8_t GetRtpPayloadType(NetEqDecoder decoder_type) const;
  AudioDecoder* GetDecoder(uint8_t payload_type) override;
  bool IsType(uint8_t payload_type, NetEqDecoder decoder_type) const;
  bool IsComfortNoise(uint8_t payload_type) override;
  bool IsDtmf(uint8_t payload_type) const;
  bool IsRed(uint8_t payload_type) const;
  int SetActiveDecoder(uint8_t payload_type, bool* new_decoder);
  AudioDecoder* GetActiveDecoder();
  int SetActiveCngDecoder(uint8_t payload_type) override;
  AudioDecoder* GetActiveCngDecoder() override;
  int CheckPayloadTypes(const std::list<NetEqPacket*>& packets) const;

  static bool IsComfortNoiseType(int decoder_type) {
    return decoder_type >= kDecoderCNGnb && decoder_type <= kDecoderCNGswb48kHz;
  }

 private:
  static void DropDecoder(DecoderEntry* entry);

  std::map<uint8_t, DecoderEntry> entries_;
  int active_decoder_ = -1;
  int active_cng_decoder_ = -1;

  DecoderRegistry(const DecoderRegistry&) = delete;
  DecoderRegistry& operator=(const DecoderRegistry&) = delete;
};

}  // namespace webrtc
