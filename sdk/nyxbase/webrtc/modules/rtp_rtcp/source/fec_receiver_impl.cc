/*
 * Turns RED packets into media and FEC inputs, decodes them and passes media packets on.
 * AddReceivedRedPacket checks the RED headers and queues one or two ReceivedPacket entries, each
 * with its own copy of the bytes. ProcessReceivedFec then delivers the front entry if it is media,
 * runs DecodeFec over both lists and hands out the recovered packets whose returned flag is clear.
 * The lists, the flags and the counters are shared under crit_sect_, which is released around each
 * callback.
 */
#include "webrtc/modules/rtp_rtcp/source/fec_receiver_impl.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

namespace {

typedef ForwardErrorCorrection::ReceivedPacket ReceivedPacket;
typedef ForwardErrorCorrection::Packet Packet;

const size_t kRedHeaderLength = 1;
// Two blocks: the first block's 4-byte header plus the second's 1 byte.
const size_t kTwoBlockRedHeaderLength = 5;

uint32_t ReadBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The RTP header of |packet| with the RED payload type replaced by the
// block's, marker kept, followed by |length| bytes from |block|.
std::unique_ptr<ReceivedPacket> MediaInput(const uint8_t* packet, size_t header_length,
                                           uint8_t payload_type, const uint8_t* block,
                                           size_t length) {
  std::unique_ptr<ReceivedPacket> input(new ReceivedPacket);
  input->pkt.reset(new Packet);
  memcpy(input->pkt->data, packet, header_length);
  // |payload_type| arrives masked to seven bits, so it cannot disturb the marker bit: 0x80 | 96
  // gives 0xE0.
  input->pkt->data[1] = static_cast<uint8_t>((packet[1] & 0x80) | payload_type);
  memcpy(input->pkt->data + header_length, block, length);
  input->pkt->length = header_length + length;
  return input;
}

// An FEC block is stored without the RTP header, so the SSRC is read from bytes 8 to 11 of the
// packet that carried it; that header must be at least 12 bytes long.
std::unique_ptr<ReceivedPacket> FecInput(const uint8_t* packet, const uint8_t* block,
                                         size_t length) {
  std::unique_ptr<ReceivedPacket> input(new ReceivedPacket);
  input->pkt.reset(new Packet);
  input->is_fec = true;
  input->ssrc = ReadBE32(&packet[8]);
  memcpy(input->pkt->data, block, length);
  input->pkt->length = length;
  return input;
}

}  // namespace

FecReceiver* FecReceiver::Create(RtpPayloadSink* callback) {
  return new FecReceiverImpl(callback);
}

FecReceiverImpl::FecReceiverImpl(RtpPayloadSink* callback)
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      recovered_packet_callback_(callback) {}

FecReceiverImpl::~FecReceiverImpl() {
  received_packet_list_.clear();
  fec_.ResetState(&recovered_packet_list_);
}

FecPacketCounter FecReceiverImpl::GetPacketCounter() const {
  CriticalSectionScoped cs(crit_sect_.get());
  return packet_counter_;
}

int32_t FecReceiverImpl::AddReceivedRedPacket(const RTPHeader& header,
                                              const uint8_t* incoming_rtp_packet,
                                              size_t packet_length,
                                              uint8_t ulpfec_payload_type) {
  CriticalSectionScoped cs(crit_sect_.get());
  const size_t header_length = static_cast<size_t>(header.headerLength);
  // Every part of the packet is copied into a buffer of this size.
  if (packet_length > ForwardErrorCorrection::kMaxPacketLength) {
    LOG(LS_WARNING) << "RED packet of " << packet_length << " bytes dropped.";
    return -1;
  }
  // The 12 bytes cover the SSRC that FecInput reads, and a header shorter than the packet leaves
  // at least one RED byte, so red[0] can be read.
  if (header.headerLength < 12 || header_length >= packet_length ||
      !incoming_rtp_packet) {
    LOG(LS_WARNING) << "Corrupt/truncated FEC packet.";
    return -1;
  }
  const size_t payload_length = packet_length - header_length;
  const uint8_t* red = incoming_rtp_packet + header_length;
  const uint8_t payload_type = red[0] & 0x7f;
  const bool is_fec = payload_type == ulpfec_payload_type;
  const bool two_blocks = (red[0] & 0x80) != 0;
  size_t block_length = 0;
  uint8_t second_payload_type = 0;
  if (two_blocks) {
    // Five bytes must be there: red[4] is read below, and the subtraction of
    // kTwoBlockRedHeaderLength must not wrap around.
    if (payload_length <= 4) {
      LOG(LS_WARNING) << "Corrupt/truncated FEC packet.";
      return -1;
    }
    // 14 bits: all of red[1] and the top six of red[2]. Only an offset of zero passes, so both
    // blocks share the packet's timestamp.
    const uint16_t timestamp_offset = static_cast<uint16_t>((red[1] << 6) | (red[2] >> 2));
    if (timestamp_offset != 0) {
      LOG(LS_WARNING) << "Corrupt payload found.";
      return -1;
    }
    // Ten bits: red[2] = 0x01 and red[3] = 0x2C give 0x12C, 300 bytes. The second block has no
    // length field and takes whatever follows.
    block_length = static_cast<size_t>(((red[2] & 0x03) << 8) | red[3]);
    if (red[4] & 0x80) {
      LOG(LS_WARNING) << "More than 2 blocks in packet not supported.";
      return -1;
    }
    second_payload_type = red[4] & 0x7f;
    if (block_length > payload_length - kTwoBlockRedHeaderLength) {
      LOG(LS_WARNING) << "Block length longer than packet.";
      return -1;
    }
  }
  // Counted only after all the checks, so rejected packets are missing from num_packets.
  ++packet_counter_.num_packets;

  std::unique_ptr<ReceivedPacket> first;
  std::unique_ptr<ReceivedPacket> second;
  if (two_blocks && block_length > 0) {
    // A media block followed by an FEC block.
    first = MediaInput(incoming_rtp_packet, header_length, payload_type,
                       red + kTwoBlockRedHeaderLength, block_length);
    first->is_fec = is_fec;
    second = FecInput(incoming_rtp_packet,
                      red + kTwoBlockRedHeaderLength + block_length,
                      payload_length - kTwoBlockRedHeaderLength - block_length);
    ++packet_counter_.num_fec_packets;
  } else {
    // One block: after a single header byte, or after both headers when
    // the first block is empty (then the second block's type decides).
    const size_t red_header = two_blocks ? kTwoBlockRedHeaderLength : kRedHeaderLength;
    const uint8_t block_type = two_blocks ? second_payload_type : payload_type;
    const uint8_t* block = red + red_header;
    const size_t length = payload_length - red_header;
    if (block_type == ulpfec_payload_type) {
      ++packet_counter_.num_fec_packets;
      first = FecInput(incoming_rtp_packet, block, length);
    } else {
      first = MediaInput(incoming_rtp_packet, header_length, block_type, block, length);
    }
  }
  first->seq_num = header.sequenceNumber;
  // Only an empty FEC block has length 0 here, since a media input includes its RTP header. It was
  // still counted above but is not queued.
  if (first->pkt->length == 0)
    return 0;
  received_packet_list_.push_back(std::move(first));
  if (second && second->pkt->length > 0) {
    second->seq_num = header.sequenceNumber;
    received_packet_list_.push_back(std::move(second));
  }
  return 0;
}

int32_t FecReceiverImpl::ProcessReceivedFec() {
  crit_sect_->Enter();
  if (!received_packet_list_.empty()) {
    if (!received_packet_list_.front()->is_fec) {
      // The lock is released around the callback so that it may come back
      // into the receive path; the shared buffer stays valid meanwhile.
      ForwardErrorCorrection::PacketPtr packet = received_packet_list_.front()->pkt;
      crit_sect_->Leave();
      // A refusal returns with the lock already released and before DecodeFec, so this call
      // neither decodes nor hands out recovered packets.
      if (!recovered_packet_callback_->OnRecoveredPacket(packet->data, packet->length))
        return -1;
      crit_sect_->Enter();
    }
    fec_.DecodeFec(&received_packet_list_, &recovered_packet_list_);
  }
  // No list position is kept across the callback: the lists may change
  // while the lock is released.
  while (true) {
    ForwardErrorCorrection::PacketPtr packet;
    uint16_t seq_num = 0;
    for (std::unique_ptr<ForwardErrorCorrection::RecoveredPacket>& r :
         recovered_packet_list_) {
      if (!r->returned) {
        // Set before the lock is released, so that a call running during the callback does not
        // pick the same packet again.
        r->returned = true;
        packet = r->pkt;
        seq_num = r->seq_num;
        break;
      }
    }
    // |packet| stays null when a scan from the front finds nothing left to hand out, which ends
    // the loop.
    if (!packet)
      break;
    ++packet_counter_.num_recovered_packets;
    crit_sect_->Leave();
    const bool delivered =
        recovered_packet_callback_->OnRecoveredPacket(packet->data, packet->length);
    crit_sect_->Enter();
    if (!delivered) {
      // Looks the packet up again, as the list may have changed during the callback. Matching both
      // the number and the buffer avoids clearing the flag of another packet with the same number;
      // if the packet is gone, no flag changes.
      for (std::unique_ptr<ForwardErrorCorrection::RecoveredPacket>& r :
           recovered_packet_list_) {
        if (r->seq_num == seq_num && r->pkt == packet)
          r->returned = false;
      }
      crit_sect_->Leave();
      return -1;
    }
  }
  crit_sect_->Leave();
  return 0;
}

}  // namespace webrtc
