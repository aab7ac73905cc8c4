#include "webrtc/modules/audio_coding/neteq/payload_divider.h"

#include <string.h>

#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"

namespace webrtc {

namespace {

NetEqPacket* PieceOf(const NetEqPacket& packet,
                     size_t offset,
                     size_t length,
                     uint32_t timestamp) {
  NetEqPacket* piece = new NetEqPacket;
  piece->header = packet.header;
  piece->header.timestamp = timestamp;
  piece->payload.assign(packet.payload.begin() + offset,
                        packet.payload.begin() + offset + length);
  piece->primary = packet.primary;
  piece->waiting_time = packet.waiting_time;
  piece->sync = packet.sync;
  return piece;
}

}  // namespace

int PayloadDivider::SplitRed(NetEqPacketList* packets) {
  int result = kOK;
  auto it = packets->begin();
  while (it != packets->end()) {
    const NetEqPacket* red = *it;
    const uint8_t* data = red->payload.data();
    const size_t size = red->payload.size();

    struct Block {
      uint8_t payload_type;
      uint32_t timestamp;
      size_t length;
      bool primary;
    };
    std::vector<Block> blocks;
    size_t pos = 0;
    size_t earlier = 0;
    bool header_fault = false;
    while (true) {
      // Every header must lie inside the payload before it is read.
      if (pos >= size) {
        header_fault = true;
        break;
      }
      const bool more = (data[pos] & 0x80) != 0;
      if (!more) {
        Block b;
        b.payload_type = data[pos] & 0x7F;
        b.timestamp = red->header.timestamp;
        b.primary = true;
        ++pos;
        b.length = size >= earlier + 1 ? size - earlier - 1 : 0;
        if (size < earlier + 1)
          header_fault = true;
        blocks.push_back(b);
        break;
      }
      if (pos + 4 > size) {
        header_fault = true;
        break;
      }
      Block b;
      b.payload_type = data[pos] & 0x7F;
      const uint32_t offset = (data[pos + 1] << 6) + (data[pos + 2] >> 2);
      b.timestamp = red->header.timestamp - offset;
      b.length = ((data[pos + 2] & 3) << 8) + data[pos + 3];
      b.primary = false;
      earlier += b.length + 4;
      pos += 4;
      blocks.push_back(b);
    }
    if (header_fault) {
      LOG(LS_WARNING) << "RED payload of " << size
                      << " bytes ends inside its block headers";
      result = kRedLengthMismatch;
      blocks.clear();
    }

    NetEqPacketList pieces;
    size_t payload_pos = pos;
    for (const Block& b : blocks) {
      if (payload_pos + b.length > size) {
        result = kRedLengthMismatch;
        break;
      }
      NetEqPacket* piece = PieceOf(*red, payload_pos, b.length, b.timestamp);
      piece->header.payloadType = b.payload_type;
      piece->primary = b.primary;
      pieces.push_front(piece);  // reversed: the primary block first
      payload_pos += b.length;
    }
    packets->splice(it, pieces);
    delete red;
    it = packets->erase(it);
  }
  return result;
}

int PayloadDivider::SplitFec(NetEqPacketList* packets,
                             DecoderRegistry* registry) {
  for (auto it = packets->begin(); it != packets->end(); ++it) {
    NetEqPacket* packet = *it;
    const DecoderEntry* info = registry->GetDecoderInfo(packet->header.payloadType);
    if (!info)
      return kUnknownPayloadType;
    if (packet->sync)
      continue;
    AudioDecoder* decoder = registry->GetDecoder(packet->header.payloadType);
    if (!decoder ||
        !decoder->PacketHasFec(packet->payload.data(), packet->payload.size()))
      continue;
    if (info->decoder_type != kDecoderOpus &&
        info->decoder_type != kDecoderOpus_2ch)
      return kFecSplitError;
    const int duration = decoder->PacketDurationRedundant(
        packet->payload.data(), packet->payload.size());
    if (duration <= 0)
      continue;
    packet->primary = true;
    NetEqPacket* copy = new NetEqPacket(*packet);
    copy->header.timestamp -= static_cast<uint32_t>(duration);
    copy->primary = false;
    packets->insert(it, copy);
  }
  return kOK;
}

int PayloadDivider::DropForeignRedPayloads(NetEqPacketList* packets,
                                           DecoderRegistry* registry) {
  int main_type = -1;
  int deleted = 0;
  auto it = packets->begin();
  while (it != packets->end()) {
    const uint8_t pt = (*it)->header.payloadType;
    if (registry->IsComfortNoise(pt) || registry->IsDtmf(pt)) {
      ++it;
      continue;
    }
    if (main_type < 0)
      main_type = pt;
    if (pt != main_type) {
      delete *it;
      it = packets->erase(it);
      ++deleted;
    } else {
      ++it;
    }
  }
  return deleted;
}

int PayloadDivider::SplitAudio(NetEqPacketList* packets,
                               DecoderRegistry* registry) {
  auto it = packets->begin();
  while (it != packets->end()) {
    NetEqPacket* packet = *it;
    const DecoderEntry* info = registry->GetDecoderInfo(packet->header.payloadType);
    if (!info)
      return kUnknownPayloadType;
    if (packet->sync) {
      ++it;
      continue;
    }
    int bytes_per_ms = 0;
    uint32_t ts_per_ms = 0;
    NetEqPacketList pieces;
    switch (info->decoder_type) {
      case kDecoderPCMu:
      case kDecoderPCMa:
        bytes_per_ms = 8; ts_per_ms = 8; break;
      case kDecoderPCMu_2ch:
      case kDecoderPCMa_2ch:
      case kDecoderPCM16B:
        bytes_per_ms = 16; ts_per_ms = 8; break;
      case kDecoderPCM16Bwb:
        bytes_per_ms = 32; ts_per_ms = 16; break;
      case kDecoderPCM16Bswb32kHz:
        bytes_per_ms = 64; ts_per_ms = 32; break;
      case kDecoderPCM16Bswb48kHz:
        bytes_per_ms = 96; ts_per_ms = 48; break;
      case kDecoderPCM16B_2ch:
        bytes_per_ms = 32; ts_per_ms = 8; break;
      case kDecoderPCM16Bwb_2ch:
        bytes_per_ms = 64; ts_per_ms = 16; break;
      case kDecoderPCM16Bswb32kHz_2ch:
        bytes_per_ms = 128; ts_per_ms = 32; break;
      case kDecoderPCM16Bswb48kHz_2ch:
        bytes_per_ms = 192; ts_per_ms = 48; break;
      case kDecoderPCM16B_5ch:
        bytes_per_ms = 80; ts_per_ms = 8; break;
      case kDecoderG722:
        bytes_per_ms = 8; ts_per_ms = 16; break;
      case kDecoderILBC: {
        const int len = packet->payload_length();
        int r;
        if (len >= 950)
          return kTooLargePayload;
        if (len % 38 == 0)
          r = CutIntoFrames(*packet, 38, 160, &pieces);
        else if (len % 50 == 0)
          r = CutIntoFrames(*packet, 50, 240, &pieces);
        else
          return kFrameSplitError;
        if (r < 0)
          return r;
        break;
      }
      default:
        break;
    }
    if (bytes_per_ms > 0)
      CutIntoChunks(*packet, bytes_per_ms, ts_per_ms, &pieces);
    if (!pieces.empty()) {
      packets->splice(it, pieces);
      delete packet;
      it = packets->erase(it);
    } else {
      ++it;
    }
  }
  return kOK;
}

void PayloadDivider::CutIntoChunks(const NetEqPacket& packet,
                                   int bytes_per_ms,
                                   uint32_t timestamps_per_ms,
                                   NetEqPacketList* out) {
  const size_t length = packet.payload.size();
  size_t chunk = length;
  const size_t max_chunk = static_cast<size_t>(bytes_per_ms) * 40;
  while (chunk >= max_chunk)
    chunk >>= 1;
  if (chunk == 0) {
    // An empty payload has no chunks; counting "two chunks left" of zero
    // bytes would never end.
    out->push_back(PieceOf(packet, 0, length, packet.header.timestamp));
    return;
  }
  const uint32_t ts_per_chunk =
      static_cast<uint32_t>(chunk * timestamps_per_ms / bytes_per_ms);
  uint32_t timestamp = packet.header.timestamp;
  size_t pos = 0;
  while (length - pos >= 2 * chunk) {
    out->push_back(PieceOf(packet, pos, chunk, timestamp));
    timestamp += ts_per_chunk;
    pos += chunk;
  }
  out->push_back(PieceOf(packet, pos, length - pos, timestamp));
}

int PayloadDivider::CutIntoFrames(const NetEqPacket& packet,
                                  int bytes_per_frame,
                                  uint32_t timestamps_per_frame,
                                  NetEqPacketList* out) {
  const size_t length = packet.payload.size();
  if (bytes_per_frame <= 0 || length % bytes_per_frame != 0)
    return kFrameSplitError;
  if (length == static_cast<size_t>(bytes_per_frame))
    return kNoSplit;
  uint32_t timestamp = packet.header.timestamp;
  for (size_t pos = 0; pos < length; pos += bytes_per_frame) {
    out->push_back(PieceOf(packet, pos, bytes_per_frame, timestamp));
    timestamp += timestamps_per_frame;
  }
  return kOK;
}

}  // namespace webrtc
