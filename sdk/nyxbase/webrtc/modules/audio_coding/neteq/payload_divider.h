#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"

namespace webrtc {

class DecoderRegistry;

// Turns received payloads into single playable frames before they enter the
// packet queue: RED blocks, in-band FEC copies, and cuts of sample-based and
// multi-frame payloads.
class PayloadDivider {
 public:
  enum {
    kOK = 0,
    kNoSplit = 1,
    kTooLargePayload = -1,
    kFrameSplitError = -2,
    kUnknownPayloadType = -3,
    kRedLengthMismatch = -4,
    kFecSplitError = -5
  };

  PayloadDivider() {}
  virtual ~PayloadDivider() {}

  // Splits every RED packet of |packets| into its blocks, primary first.
  virtual int SplitRed(NetEqPacketList* packets);
  // Adds, before each Opus packet carrying FEC, a redundant copy at the
  // earlier timestamp the FEC data covers.
  virtual int SplitFec(NetEqPacketList* packets, DecoderRegistry* registry);
  // Keeps comfort noise, telephone events and the first other payload type;
  // deletes the rest and answers how many.
  virtual int DropForeignRedPayloads(NetEqPacketList* packets,
                                     DecoderRegistry* registry);
  virtual int SplitAudio(NetEqPacketList* packets, DecoderRegistry* registry);

  // Pieces of 20 to 40 ms of a sample-based payload into |out|.
  static void CutIntoChunks(const NetEqPacket& packet,
                            int bytes_per_ms,
                            uint32_t timestamps_per_ms,
                            NetEqPacketList* out);
  static int CutIntoFrames(const NetEqPacket& packet,
                           int bytes_per_frame,
                           uint32_t timestamps_per_frame,
                           NetEqPacketList* out);

 private:
  PayloadDivider(const PayloadDivider&) = delete;
  PayloadDivider& operator=(const PayloadDivider&) = delete;
};

}  // namespace webrtc
