/*
 * Keeps a table from RTP payload type to decoder and creates built-in decoders only when
 * GetDecoder first asks for them. Registering stores just the description; selecting another
 * active speech or comfort-noise decoder deletes the previous built-in one but keeps its entry, so
 * it can be made again later. The two active selections are stored as payload types, not pointers,
 * and are resolved through GetDecoder at each use.
 */
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"

#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"
#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"

namespace webrtc {

DecoderRegistry::~DecoderRegistry() {
  Reset();
}

// An external decoder keeps its pointer, because the registry could not create it again. A
// built-in one is set to null, which tells GetDecoder to make a new one.
void DecoderRegistry::DropDecoder(DecoderEntry* entry) {
  if (!entry->external)
    delete entry->decoder;
  if (!entry->external)
    entry->decoder = nullptr;
}

// Decoders are dropped before the map is cleared, since the entries hold raw pointers and do not
// delete them.
void DecoderRegistry::Reset() {
  for (auto& kv : entries_)
    DropDecoder(&kv.second);
  entries_.clear();
  active_decoder_ = -1;
  active_cng_decoder_ = -1;
}

// A taken payload type is refused, not replaced; the caller must Remove it first.
int DecoderRegistry::RegisterPayload(uint8_t payload_type,
                                     NetEqDecoder decoder_type) {
  if (payload_type > 127)
    return kInvalidRtpPayloadType;
  if (!CodecSupported(decoder_type))
    return kCodecNotSupported;
  if (entries_.count(payload_type))
    return kDecoderExists;
  DecoderEntry entry;
  entry.decoder_type = decoder_type;
  entry.sample_rate_hz = CodecSampleRateHz(decoder_type);
  entries_[payload_type] = entry;
  return kOK;
}

// The caller keeps ownership, so the decoder has to outlive its entry here. The sample rate comes
// from the caller and not from the codec table.
int DecoderRegistry::InsertExternal(uint8_t payload_type,
                                    NetEqDecoder decoder_type,
                                    int sample_rate_hz,
                                    AudioDecoder* decoder) {
  if (payload_type > 127)
    return kInvalidRtpPayloadType;
  if (!CodecSupported(decoder_type))
    return kCodecNotSupported;
  if (sample_rate_hz != 8000 && sample_rate_hz != 16000 &&
      sample_rate_hz != 32000 && sample_rate_hz != 48000)
    return kInvalidSampleRate;
  if (!decoder)
    return kInvalidPointer;
  decoder->Init();
  if (entries_.count(payload_type))
    return kDecoderExists;
  DecoderEntry entry;
  entry.decoder_type = decoder_type;
  entry.sample_rate_hz = sample_rate_hz;
  entry.decoder = decoder;
  entry.external = true;
  entries_[payload_type] = entry;
  return kOK;
}

int DecoderRegistry::Remove(uint8_t payload_type) {
  auto it = entries_.find(payload_type);
  if (it == entries_.end())
    return kDecoderNotFound;
  DropDecoder(&it->second);
  entries_.erase(it);
  // An active selection must not outlive its entry; -1 makes the getters answer nullptr.
  if (active_decoder_ == payload_type)
    active_decoder_ = -1;
  if (active_cng_decoder_ == payload_type)
    active_cng_decoder_ = -1;
  return kOK;
}

// The pointer refers into the map. It stays valid while other types are added or removed, but not
// after this one is removed or the registry is reset.
const DecoderEntry* DecoderRegistry::GetDecoderInfo(uint8_t payload_type) const {
  auto it = entries_.find(payload_type);
  return it == entries_.end() ? nullptr : &it->second;
}

uint8_t DecoderRegistry::GetRtpPayloadType(NetEqDecoder decoder_type) const {
  for (const auto& kv : entries_) {
    if (kv.second.decoder_type == decoder_type)
      return kv.first;
  }
  // 255 cannot be mistaken for a result, as payload types above 127 are never registered.
  return 255;
}

// DTMF and RED entries have no audio decoder, so they are turned away before a creation is
// attempted.
AudioDecoder* DecoderRegistry::GetDecoder(uint8_t payload_type) {
  if (IsDtmf(payload_type) || IsRed(payload_type))
    return nullptr;
  auto it = entries_.find(payload_type);
  if (it == entries_.end())
    return nullptr;
  DecoderEntry& entry = it->second;
  if (!entry.decoder) {
    entry.decoder =
        CreateAudioDecoder(static_cast<NetEqDecoder>(entry.decoder_type));
    // Init runs only at creation, so later calls return the decoder with its state intact. If
    // creation fails the entry stays null and the next call tries again.
    if (entry.decoder)
      entry.decoder->Init();
  }
  return entry.decoder;
}

bool DecoderRegistry::IsType(uint8_t payload_type,
                             NetEqDecoder decoder_type) const {
  const DecoderEntry* entry = GetDecoderInfo(payload_type);
  return entry && entry->decoder_type == decoder_type;
}

bool DecoderRegistry::IsComfortNoise(uint8_t payload_type) {
  const DecoderEntry* entry = GetDecoderInfo(payload_type);
  return entry && IsComfortNoiseType(entry->decoder_type);
}

bool DecoderRegistry::IsDtmf(uint8_t payload_type) const {
  return IsType(payload_type, kDecoderAVT);
}

bool DecoderRegistry::IsRed(uint8_t payload_type) const {
  return IsType(payload_type, kDecoderRED);
}

// Only records the choice; the decoder itself is made by GetActiveDecoder. Going from 111 to 0
// deletes the built-in decoder of 111 and reports a change, while selecting 111 twice keeps its
// state and reports none. |new_decoder| may be null and is written only on success.
int DecoderRegistry::SetActiveDecoder(uint8_t payload_type, bool* new_decoder) {
  if (!entries_.count(payload_type))
    return kDecoderNotFound;
  bool changed = false;
  if (active_decoder_ < 0) {
    changed = true;
  } else if (active_decoder_ != payload_type) {
    auto old = entries_.find(static_cast<uint8_t>(active_decoder_));
    if (old == entries_.end())
      return kDecoderNotFound;
    DropDecoder(&old->second);
    changed = true;
  }
  if (new_decoder)
    *new_decoder = changed;
  active_decoder_ = payload_type;
  return kOK;
}

AudioDecoder* DecoderRegistry::GetActiveDecoder() {
  if (active_decoder_ < 0)
    return nullptr;
  return GetDecoder(static_cast<uint8_t>(active_decoder_));
}

int DecoderRegistry::SetActiveCngDecoder(uint8_t payload_type) {
  if (!entries_.count(payload_type))
    return kDecoderNotFound;
  // Selecting the same type again keeps its decoder, so a further SID in one noise period does not
  // lose the noise state.
  if (active_cng_decoder_ >= 0 && active_cng_decoder_ != payload_type) {
    auto old = entries_.find(static_cast<uint8_t>(active_cng_decoder_));
    if (old != entries_.end())
      DropDecoder(&old->second);
  }
  active_cng_decoder_ = payload_type;
  return kOK;
}

AudioDecoder* DecoderRegistry::GetActiveCngDecoder() {
  if (active_cng_decoder_ < 0)
    return nullptr;
  return GetDecoder(static_cast<uint8_t>(active_cng_decoder_));
}

// Fails at the first packet with an unregistered type; an empty list passes.
int DecoderRegistry::CheckPayloadTypes(
    const std::list<NetEqPacket*>& packets) const {
  for (const NetEqPacket* packet : packets) {
    if (!entries_.count(packet->header.payloadType))
      return kDecoderNotFound;
  }
  return kOK;
}

}  // namespace webrtc
