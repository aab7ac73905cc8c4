#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

// ULPFEC (RFC 5109) with one protection level: the sender XORs groups of up
// to 48 media packets into FEC packets by fixed masks; the receiver keeps
// media and FEC and rebuilds a packet whenever an FEC packet misses exactly
// one of those it covers. No lock: the users serialise calls.
class ForwardErrorCorrection {
 public:
  static constexpr size_t kMaxMediaPackets = 48;
  static constexpr size_t kMaxFecPackets = 48;
  static constexpr size_t kMaxPacketLength = 1450;
  static constexpr size_t kRtpHeaderSize = 12;
  static constexpr size_t kFecHeaderSize = 10;
  static constexpr size_t kUlpHeaderSizeLBitClear = 4;
  static constexpr size_t kUlpHeaderSizeLBitSet = 8;
  static constexpr size_t kMaskSizeLBitClear = 2;
  static constexpr size_t kMaskSizeLBitSet = 6;
  // IP and UDP headers plus the FEC headers, for the size warning.
  static constexpr size_t kTransportOverhead = 28;

  enum FecMaskType { kFecMaskRandom, kFecMaskBursty };

  // One packet buffer, shared between the lists that hold it.
  struct Packet {
    Packet() : length(0) {}
    size_t length;
    uint8_t data[kMaxPacketLength] = {};
  };
  typedef std::shared_ptr<Packet> PacketPtr;

  struct ReceivedPacket {
    uint16_t seq_num = 0;
    uint32_t ssrc = 0;
    bool is_fec = false;
    PacketPtr pkt;
  };

  struct RecoveredPacket {
    uint16_t seq_num = 0;
    bool was_recovered = false;
    // Already handed to the callback.
    bool returned = false;
    uint8_t length_recovery[2] = {0, 0};
    PacketPtr pkt;
  };

  typedef std::list<PacketPtr> PacketList;
  typedef std::list<std::unique_ptr<ReceivedPacket>> ReceivedPacketList;
  typedef std::list<std::unique_ptr<RecoveredPacket>> RecoveredPacketList;

  ForwardErrorCorrection();
  ~ForwardErrorCorrection();

  // Fills |fec_packets| with this object's own buffers (valid until the next
  // call): (media count x factor + 128) / 256 of them. 0, or -1 for a group
  // that cannot be protected.
  int GenerateFec(const PacketList& media_packets,
                  uint8_t protection_factor,
                  FecMaskType fec_mask_type,
                  std::list<Packet*>* fec_packets);

  static int GetNumberOfFecPackets(int num_media_packets, int protection_factor);

  // FEC header plus the longest level-0 header.
  static size_t PacketOverhead();

  // Takes every input of |received_packets| (the list is emptied), adds
  // media to |recovered_packets| and rebuilds what the FEC packets allow.
  int DecodeFec(ReceivedPacketList* received_packets,
                RecoveredPacketList* recovered_packets);

  void ResetState(RecoveredPacketList* recovered_packets);

  // The masks of |num_fec| FEC packets over |num_media| packets: 2 bytes
  // each up to 16 media packets, else 6, row after row.
  static std::vector<uint8_t> GenerateMasks(int num_media, int num_fec,
                                            FecMaskType type);

 private:
  struct ProtectedPacket {
    uint16_t seq_num;
    PacketPtr pkt;  // null while missing
  };
  struct FecPacket {
    uint16_t seq_num;
    uint32_t ssrc;
    PacketPtr pkt;
    std::list<ProtectedPacket> protected_pkts;
  };

  void InsertMediaPacket(ReceivedPacket* rx, RecoveredPacketList* recovered);
  void InsertFecPacket(ReceivedPacket* rx, const RecoveredPacketList* recovered);
  void UpdateCoveringFecPackets(const RecoveredPacket& packet);
  void AttemptRecover(RecoveredPacketList* recovered);
  bool RecoverPacket(const FecPacket& fec, RecoveredPacket* recovered);
  static void TrimRecovered(RecoveredPacketList* recovered);

  Packet generated_fec_packets_[kMaxFecPackets];
  std::list<std::unique_ptr<FecPacket>> fec_packet_list_;
  bool fec_packet_received_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ForwardErrorCorrection);
};

// RTP order of sequence numbers: whether |a| is newer than |b|.
bool IsNewerFecSequenceNumber(uint16_t a, uint16_t b);

}  // namespace webrtc
