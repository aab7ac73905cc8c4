#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

uint16_t ReadBE16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void WriteBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void WriteBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Distance between two sequence numbers either way round the wrap.
int SeqDistance(uint16_t a, uint16_t b) {
  const uint16_t forward = static_cast<uint16_t>(a - b);
  const uint16_t backward = static_cast<uint16_t>(b - a);
  return forward < backward ? forward : backward;
}

bool MaskBit(const uint8_t* mask, size_t position) {
  return (mask[position / 8] >> (7 - position % 8)) & 1;
}

void SetMaskBit(uint8_t* mask, size_t position) {
  mask[position / 8] |= static_cast<uint8_t>(1 << (7 - position % 8));
}

// Rows fixed by the interoperable tables; the others are built below by
// rules that cover every media packet.
struct FixedRows {
  ForwardErrorCorrection::FecMaskType type;
  int num_media;
  int num_fec;
  uint64_t rows[4];  // each row left-aligned in 48 bits
};

const FixedRows kFixedRows[] = {
    {ForwardErrorCorrection::kFecMaskRandom, 2, 2, {0xc000ULL << 32, 0x8000ULL << 32}},
    {ForwardErrorCorrection::kFecMaskRandom, 3, 2, {0xc000ULL << 32, 0xa000ULL << 32}},
    {ForwardErrorCorrection::kFecMaskRandom, 3, 3,
     {0xc000ULL << 32, 0xa000ULL << 32, 0x6000ULL << 32}},
    {ForwardErrorCorrection::kFecMaskRandom, 4, 4,
     {0xc000ULL << 32, 0xa000ULL << 32, 0x3000ULL << 32, 0x5000ULL << 32}},
    {ForwardErrorCorrection::kFecMaskRandom, 12, 2, {0xecc0ULL << 32, 0x93b0ULL << 32}},
    {ForwardErrorCorrection::kFecMaskBursty, 2, 2, {0x8000ULL << 32, 0xc000ULL << 32}},
    {ForwardErrorCorrection::kFecMaskBursty, 3, 3,
     {0x8000ULL << 32, 0xc000ULL << 32, 0x6000ULL << 32}},
    {ForwardErrorCorrection::kFecMaskBursty, 4, 4,
     {0x8000ULL << 32, 0xc000ULL << 32, 0x6000ULL << 32, 0x3000ULL << 32}},
    {ForwardErrorCorrection::kFecMaskBursty, 12, 2, {0xaaa0ULL << 32, 0xd550ULL << 32}},
};

}  // namespace

const size_t ForwardErrorCorrection::kMaxMediaPackets;
const size_t ForwardErrorCorrection::kMaxFecPackets;
const size_t ForwardErrorCorrection::kMaxPacketLength;
const size_t ForwardErrorCorrection::kRtpHeaderSize;
const size_t ForwardErrorCorrection::kFecHeaderSize;
const size_t ForwardErrorCorrection::kUlpHeaderSizeLBitClear;
const size_t ForwardErrorCorrection::kUlpHeaderSizeLBitSet;
const size_t ForwardErrorCorrection::kMaskSizeLBitClear;
const size_t ForwardErrorCorrection::kMaskSizeLBitSet;
const size_t ForwardErrorCorrection::kTransportOverhead;

bool IsNewerFecSequenceNumber(uint16_t a, uint16_t b) {
  const uint16_t diff = static_cast<uint16_t>(a - b);
  if (diff == 0x8000)
    return a > b;
  return diff != 0 && diff < 0x8000;
}

ForwardErrorCorrection::ForwardErrorCorrection() : fec_packet_received_(false) {}

ForwardErrorCorrection::~ForwardErrorCorrection() {}

std::vector<uint8_t> ForwardErrorCorrection::GenerateMasks(int num_media,
                                                           int num_fec,
                                                           FecMaskType type) {
  const size_t mask_size = num_media > 16 ? kMaskSizeLBitSet : kMaskSizeLBitClear;
  std::vector<uint8_t> masks(mask_size * num_fec, 0);
  if (num_media < 1 || num_fec < 1 || num_fec > num_media ||
      num_media > static_cast<int>(kMaxMediaPackets))
    return std::vector<uint8_t>();
  // Bursty masks exist only for small groups.
  if (type == kFecMaskBursty && num_media > 12)
    type = kFecMaskRandom;
  for (const FixedRows& fixed : kFixedRows) {
    if (fixed.type == type && fixed.num_media == num_media && fixed.num_fec == num_fec) {
      for (int j = 0; j < num_fec; ++j) {
        for (size_t b = 0; b < mask_size; ++b)
          masks[j * mask_size + b] = static_cast<uint8_t>(fixed.rows[j] >> (40 - 8 * b));
      }
      return masks;
    }
  }
  for (int j = 0; j < num_fec; ++j) {
    uint8_t* row = &masks[j * mask_size];
    for (int p = 0; p < num_media; ++p) {
      bool covered;
      if (num_fec == 1) {
        covered = true;
      } else if (type == kFecMaskBursty && num_fec == num_media) {
        // Consecutive pairs: a burst of two is still recoverable in steps.
        covered = p == j || p == j - 1;
      } else {
        covered = p % num_fec == j;
      }
      if (covered)
        SetMaskBit(row, p);
    }
  }
  return masks;
}

int ForwardErrorCorrection::GetNumberOfFecPackets(int num_media_packets,
                                                  int protection_factor) {
  int num_fec = (num_media_packets * protection_factor + (1 << 7)) >> 8;
  if (protection_factor > 0 && num_fec == 0)
    num_fec = 1;
  return num_fec;
}

size_t ForwardErrorCorrection::PacketOverhead() {
  return kFecHeaderSize + kUlpHeaderSizeLBitSet;
}

int ForwardErrorCorrection::GenerateFec(const PacketList& media_packets,
                                        uint8_t protection_factor,
                                        FecMaskType fec_mask_type,
                                        std::list<Packet*>* fec_packets) {
  const size_t num_media = media_packets.size();
  if (num_media > kMaxMediaPackets) {
    LOG(LS_WARNING) << "Can't protect " << num_media
                    << " media packets per frame. Max is " << kMaxMediaPackets;
    return -1;
  }
  for (const PacketPtr& media : media_packets) {
    if (media->length < kRtpHeaderSize) {
      LOG(LS_WARNING) << "Media packet " << media->length << " bytes "
                      << "is smaller than RTP header.";
      return -1;
    }
    // The FEC packet carries the payload after a header 6 bytes longer
    // than the RTP header: a longer packet would overrun its buffer.
    if (media->length > kMaxPacketLength + kRtpHeaderSize - PacketOverhead()) {
      LOG(LS_WARNING) << "Media packet " << media->length << " bytes "
                      << "does not fit an FEC packet of " << kMaxPacketLength;
      return -1;
    }
    if (media->length + PacketOverhead() + kTransportOverhead > kMaxPacketLength) {
      LOG(LS_WARNING) << "Media packet " << media->length << " bytes "
                      << "with overhead is larger than " << kMaxPacketLength;
    }
  }
  const int num_fec = GetNumberOfFecPackets(static_cast<int>(num_media), protection_factor);
  if (num_fec == 0 || num_media == 0)
    return 0;
  for (int i = 0; i < num_fec; ++i) {
    generated_fec_packets_[i].length = 0;
    memset(generated_fec_packets_[i].data, 0, kMaxPacketLength);
    fec_packets->push_back(&generated_fec_packets_[i]);
  }

  const std::vector<uint8_t> masks =
      GenerateMasks(static_cast<int>(num_media), num_fec, fec_mask_type);
  const size_t mask_size = num_media > 16 ? kMaskSizeLBitSet : kMaskSizeLBitClear;

  // Positions are sequence-number offsets from the first packet; a group
  // with gaps gets its mask columns spread out accordingly.
  const uint16_t first_seq = ReadBE16(&media_packets.front()->data[2]);
  std::vector<size_t> positions;
  for (const PacketPtr& media : media_packets)
    positions.push_back(static_cast<uint16_t>(ReadBE16(&media->data[2]) - first_seq));
  const size_t span = *std::max_element(positions.begin(), positions.end()) + 1;
  const bool l_bit = span > 16 || num_media > 16;
  const size_t new_mask_size = l_bit ? kMaskSizeLBitSet : kMaskSizeLBitClear;
  const size_t ulp_header_size = l_bit ? kUlpHeaderSizeLBitSet : kUlpHeaderSizeLBitClear;
  std::vector<uint8_t> laid(new_mask_size * num_fec, 0);
  for (int j = 0; j < num_fec; ++j) {
    for (size_t i = 0; i < num_media; ++i) {
      if (positions[i] < kMaxMediaPackets && MaskBit(&masks[j * mask_size], i))
        SetMaskBit(&laid[j * new_mask_size], positions[i]);
    }
  }

  const size_t payload_offset = kFecHeaderSize + ulp_header_size;
  std::list<Packet*>::iterator fec_it = fec_packets->begin();
  for (int j = 0; j < num_fec; ++j, ++fec_it) {
    Packet* fec = *fec_it;
    const uint8_t* row = &laid[j * new_mask_size];
    bool first = true;
    size_t i = 0;
    for (const PacketPtr& media : media_packets) {
      const size_t position = positions[i++];
      if (position >= kMaxMediaPackets || !MaskBit(row, position))
        continue;
      const size_t payload_length = media->length - kRtpHeaderSize;
      uint8_t length_recovery[2];
      WriteBE16(length_recovery, static_cast<uint16_t>(payload_length));
      if (first) {
        memcpy(&fec->data[0], &media->data[0], 2);
        memcpy(&fec->data[4], &media->data[4], 4);
        memcpy(&fec->data[8], length_recovery, 2);
        memcpy(&fec->data[payload_offset], &media->data[kRtpHeaderSize], payload_length);
        first = false;
      } else {
        fec->data[0] ^= media->data[0];
        fec->data[1] ^= media->data[1];
        for (int b = 4; b < 8; ++b)
          fec->data[b] ^= media->data[b];
        fec->data[8] ^= length_recovery[0];
        fec->data[9] ^= length_recovery[1];
        for (size_t b = 0; b < payload_length; ++b)
          fec->data[payload_offset + b] ^= media->data[kRtpHeaderSize + b];
      }
      fec->length = std::max(fec->length, payload_length + payload_offset);
    }
    // Headers: E = 0, L, SN base, protection length and the mask.
    fec->data[0] &= 0x3f;
    if (l_bit)
      fec->data[0] |= 0x40;
    WriteBE16(&fec->data[2], first_seq);
    WriteBE16(&fec->data[10], static_cast<uint16_t>(fec->length - payload_offset));
    memcpy(&fec->data[12], row, new_mask_size);
  }
  return 0;
}

void ForwardErrorCorrection::ResetState(RecoveredPacketList* recovered_packets) {
  fec_packet_received_ = false;
  recovered_packets->clear();
  fec_packet_list_.clear();
}

void ForwardErrorCorrection::TrimRecovered(RecoveredPacketList* recovered) {
  while (recovered->size() > kMaxMediaPackets)
    recovered->pop_front();
}

void ForwardErrorCorrection::UpdateCoveringFecPackets(const RecoveredPacket& packet) {
  for (std::unique_ptr<FecPacket>& fec : fec_packet_list_) {
    for (ProtectedPacket& p : fec->protected_pkts) {
      if (p.seq_num == packet.seq_num) {
        p.pkt = packet.pkt;
        break;
      }
    }
  }
}

void ForwardErrorCorrection::InsertMediaPacket(ReceivedPacket* rx,
                                               RecoveredPacketList* recovered) {
  for (const std::unique_ptr<RecoveredPacket>& r : *recovered) {
    if (r->seq_num == rx->seq_num)
      return;  // duplicate: its data is dropped with the input
  }
  std::unique_ptr<RecoveredPacket> packet(new RecoveredPacket);
  packet->seq_num = rx->seq_num;
  packet->was_recovered = false;
  // The receiver delivers media itself: it is not handed out again.
  packet->returned = true;
  packet->pkt = rx->pkt;
  RecoveredPacket* added = packet.get();
  recovered->push_back(std::move(packet));
  recovered->sort([](const std::unique_ptr<RecoveredPacket>& a,
                     const std::unique_ptr<RecoveredPacket>& b) {
    return IsNewerFecSequenceNumber(b->seq_num, a->seq_num);
  });
  UpdateCoveringFecPackets(*added);
}

void ForwardErrorCorrection::InsertFecPacket(ReceivedPacket* rx,
                                             const RecoveredPacketList* recovered) {
  fec_packet_received_ = true;
  for (const std::unique_ptr<FecPacket>& f : fec_packet_list_) {
    if (f->seq_num == rx->seq_num)
      return;
  }
  const Packet& data = *rx->pkt;
  const bool l_bit = (data.data[0] & 0x40) != 0;
  const size_t ulp_header_size = l_bit ? kUlpHeaderSizeLBitSet : kUlpHeaderSizeLBitClear;
  if (data.length < kFecHeaderSize + ulp_header_size) {
    // The mask would be read from bytes the packet does not have.
    LOG(LS_WARNING) << "Truncated FEC packet doesn't contain room for ULP header.";
    return;
  }
  const size_t mask_size = l_bit ? kMaskSizeLBitSet : kMaskSizeLBitClear;
  const uint16_t seq_base = ReadBE16(&data.data[2]);
  std::unique_ptr<FecPacket> fec(new FecPacket);
  fec->seq_num = rx->seq_num;
  fec->ssrc = rx->ssrc;
  fec->pkt = rx->pkt;
  for (size_t position = 0; position < mask_size * 8; ++position) {
    if (MaskBit(&data.data[12], position)) {
      ProtectedPacket p;
      p.seq_num = static_cast<uint16_t>(seq_base + position);
      fec->protected_pkts.push_back(p);
    }
  }
  if (fec->protected_pkts.empty()) {
    LOG(LS_WARNING) << "FEC packet has an all-zero packet mask.";
    return;
  }
  for (ProtectedPacket& p : fec->protected_pkts) {
    for (const std::unique_ptr<RecoveredPacket>& r : *recovered) {
      if (r->seq_num == p.seq_num) {
        p.pkt = r->pkt;
        break;
      }
    }
  }
  fec_packet_list_.push_back(std::move(fec));
  fec_packet_list_.sort([](const std::unique_ptr<FecPacket>& a,
                           const std::unique_ptr<FecPacket>& b) {
    return IsNewerFecSequenceNumber(b->seq_num, a->seq_num);
  });
  if (fec_packet_list_.size() > kMaxFecPackets)
    fec_packet_list_.pop_front();
}

bool ForwardErrorCorrection::RecoverPacket(const FecPacket& fec,
                                           RecoveredPacket* recovered) {
  const Packet& data = *fec.pkt;
  const size_t ulp_header_size =
      (data.data[0] & 0x40) ? kUlpHeaderSizeLBitSet : kUlpHeaderSizeLBitClear;
  if (data.length < kFecHeaderSize + ulp_header_size) {
    LOG(LS_WARNING) << "Truncated FEC packet doesn't contain room for ULP header.";
    return false;
  }
  recovered->pkt.reset(new Packet);
  recovered->was_recovered = true;
  const size_t payload_offset = kFecHeaderSize + ulp_header_size;
  const size_t protection_length = ReadBE16(&data.data[10]);
  // Beyond the FEC packet's own length the buffer holds nothing of it.
  if (protection_length >
          std::min(kMaxPacketLength - kRtpHeaderSize, kMaxPacketLength - payload_offset) ||
      protection_length > data.length - payload_offset) {
    LOG(LS_WARNING) << "Incorrect FEC protection length, dropping.";
    return false;
  }
  Packet* out = recovered->pkt.get();
  memcpy(&out->data[kRtpHeaderSize], &data.data[payload_offset], protection_length);
  memcpy(recovered->length_recovery, &data.data[8], 2);
  memcpy(&out->data[0], &data.data[0], 2);
  memcpy(&out->data[4], &data.data[4], 4);
  WriteBE32(&out->data[8], fec.ssrc);

  uint16_t missing_seq = 0;
  for (const ProtectedPacket& p : fec.protected_pkts) {
    if (!p.pkt) {
      missing_seq = p.seq_num;
      continue;
    }
    const Packet& media = *p.pkt;
    out->data[0] ^= media.data[0];
    out->data[1] ^= media.data[1];
    for (int b = 4; b < 8; ++b)
      out->data[b] ^= media.data[b];
    const size_t media_length = std::max(media.length, kRtpHeaderSize);
    const uint16_t payload_length = static_cast<uint16_t>(media_length - kRtpHeaderSize);
    recovered->length_recovery[0] ^= static_cast<uint8_t>(payload_length >> 8);
    recovered->length_recovery[1] ^= static_cast<uint8_t>(payload_length);
    for (size_t b = kRtpHeaderSize; b < media_length && b < kMaxPacketLength; ++b)
      out->data[b] ^= media.data[b];
  }
  // Version 2, and the number of the missing packet.
  out->data[0] |= 0x80;
  out->data[0] &= 0xbf;
  WriteBE16(&out->data[2], missing_seq);
  recovered->seq_num = missing_seq;
  const size_t length = ReadBE16(recovered->length_recovery) + kRtpHeaderSize;
  if (length > kMaxPacketLength)
    return false;
  // Only the protected bytes can be recovered: a longer packet would be
  // made up past them.
  if (length - kRtpHeaderSize > protection_length) {
    LOG(LS_WARNING) << "Incorrect FEC length recovery, dropping.";
    return false;
  }
  out->length = length;
  return true;
}

void ForwardErrorCorrection::AttemptRecover(RecoveredPacketList* recovered) {
  auto it = fec_packet_list_.begin();
  while (it != fec_packet_list_.end()) {
    int missing = 0;
    for (const ProtectedPacket& p : (*it)->protected_pkts) {
      if (!p.pkt && ++missing > 1)
        break;
    }
    if (missing == 1) {
      std::unique_ptr<RecoveredPacket> packet(new RecoveredPacket);
      if (!RecoverPacket(**it, packet.get())) {
        it = fec_packet_list_.erase(it);
        continue;
      }
      RecoveredPacket* added = packet.get();
      recovered->push_back(std::move(packet));
      recovered->sort([](const std::unique_ptr<RecoveredPacket>& a,
                         const std::unique_ptr<RecoveredPacket>& b) {
        return IsNewerFecSequenceNumber(b->seq_num, a->seq_num);
      });
      UpdateCoveringFecPackets(*added);
      TrimRecovered(recovered);
      fec_packet_list_.erase(it);
      // A recovered packet may complete an entry met earlier.
      it = fec_packet_list_.begin();
    } else if (missing == 0) {
      it = fec_packet_list_.erase(it);
    } else {
      ++it;
    }
  }
}

int ForwardErrorCorrection::DecodeFec(ReceivedPacketList* received_packets,
                                      RecoveredPacketList* recovered_packets) {
  if (recovered_packets->size() == kMaxMediaPackets && !received_packets->empty()) {
    const int distance = SeqDistance(received_packets->front()->seq_num,
                                     recovered_packets->back()->seq_num);
    if (distance > static_cast<int>(kMaxMediaPackets))
      ResetState(recovered_packets);
  }
  while (!received_packets->empty()) {
    std::unique_ptr<ReceivedPacket> rx = std::move(received_packets->front());
    received_packets->pop_front();
    if (!fec_packet_list_.empty()) {
      const int distance = SeqDistance(rx->seq_num, fec_packet_list_.front()->seq_num);
      if (distance > 0x3fff)
        fec_packet_list_.pop_front();
    }
    if (!rx->pkt)
      continue;
    if (rx->is_fec)
      InsertFecPacket(rx.get(), recovered_packets);
    else
      InsertMediaPacket(rx.get(), recovered_packets);
    TrimRecovered(recovered_packets);
  }
  AttemptRecover(recovered_packets);
  return 0;
}

}  // namespace webrtc
