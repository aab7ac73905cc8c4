#pragma once

// The receiving end of a ModuleLoopback stream for tests of the send side:
// restores RTX retransmissions to their media packets, counts every media
// packet in a ReceiveStatistics (hand it to the receiving module's
// configuration so its reports carry real blocks), keeps each packet by
// sequence number and knows which are missing, oldest first, for SendNACK:
//
//   NackingReceiver receiver(&clock, media_ssrc, rtx_ssrc, 97, 96);
//   config_b.receive_statistics = receiver.stats();
//   loop.Attach(ModuleLoopback::kB, module_b.get(), &receiver);
//   ...
//   std::vector<uint16_t> nacks = receiver.NackList();
//   if (!nacks.empty()) module_b->SendNACK(nacks.data(), nacks.size());
//
// Padding-only packets are ignored. Single-threaded, like the loopback.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/module_loopback.h"

namespace webrtc {
namespace testing {

// The receiving end of the loopback: restores RTX, keeps every media
// packet by sequence number and asks for the missing ones.
class NackingReceiver : public ModuleLoopback::RtpSink {
 public:
  NackingReceiver(Clock* clock, uint32_t media_ssrc, uint32_t rtx_ssrc,
                  int rtx_payload_type, int media_payload_type)
      : stats_(ReceiveStatistics::Create(clock)),
        registry_(RtpPayloadStrategy::Create(false)),
        media_ssrc_(media_ssrc) {
    registry_.SetRtxSsrc(rtx_ssrc);
    registry_.SetRtxPayloadType(rtx_payload_type, media_payload_type);
  }

  void OnRtpPacket(const uint8_t* packet, size_t length) override {
    RTPHeader header;
    if (!ParseRtpHeader(packet, length, &header, nullptr)) {
      ++malformed;
      return;
    }
    std::vector<uint8_t> media(packet, packet + length);
    bool retransmitted = false;
    if (registry_.IsRtx(header)) {
      uint8_t restored[1500];
      size_t restored_length = length;
      if (!registry_.RestoreRtxPacket(restored, sizeof(restored), packet,
                                      &restored_length, media_ssrc_, header)) {
        ++malformed;
        return;
      }
      media.assign(restored, restored + restored_length);
      header = RTPHeader();
      if (!ParseRtpHeader(media.data(), media.size(), &header, nullptr)) {
        ++malformed;
        return;
      }
      ++rtx_packets;
      retransmitted = true;
    }
    if (header.ssrc != media_ssrc_ || header.paddingLength > 0)
      return;
    stats_->IncomingPacket(header, media.size(), retransmitted);
    received[header.sequenceNumber] = media;
    if (!have_highest_ || IsNewerFecSequenceNumber(header.sequenceNumber,
                                                   highest_)) {
      if (have_highest_) {
        for (uint16_t s = highest_ + 1; s != header.sequenceNumber; ++s)
          missing.insert(s);
      }
      highest_ = header.sequenceNumber;
      have_highest_ = true;
    }
    missing.erase(header.sequenceNumber);
  }

  // The missing numbers, oldest first.
  std::vector<uint16_t> NackList() const {
    std::vector<uint16_t> list(missing.begin(), missing.end());
    std::sort(list.begin(), list.end(), [this](uint16_t a, uint16_t b) {
      return static_cast<uint16_t>(highest_ - a) >
             static_cast<uint16_t>(highest_ - b);
    });
    return list;
  }

  ReceiveStatistics* stats() { return stats_.get(); }

  std::map<uint16_t, std::vector<uint8_t>> received;
  std::set<uint16_t> missing;
  int rtx_packets = 0;
  int malformed = 0;

 private:
  std::unique_ptr<ReceiveStatistics> stats_;
  RTPPayloadRegistry registry_;
  const uint32_t media_ssrc_;
  bool have_highest_ = false;
  uint16_t highest_ = 0;
};

}  // namespace testing
}  // namespace webrtc
