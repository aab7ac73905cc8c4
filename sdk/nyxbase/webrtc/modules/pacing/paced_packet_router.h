#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/pacing/paced_sender.h"

namespace webrtc {

class CriticalSectionWrapper;

// What the router needs of an RTP/RTCP module: its stream and the two
// sends from its history.
class PacedRtpModule {
 public:
  virtual uint32_t SSRC() const = 0;
  virtual bool SendingMedia() const = 0;
  virtual bool TimeToSendPacket(uint32_t ssrc,
                                uint16_t sequence_number,
                                int64_t capture_time_ms,
                                bool retransmission) = 0;
  virtual size_t TimeToSendPadding(size_t bytes) = 0;

 protected:
  virtual ~PacedRtpModule() {}
};

// The pacer's callback for a channel group: hands a released packet to the
// sending module whose SSRC matches, and padding to the first sending one.
class PacedPacketRouter : public PacedSenderCallback {
 public:
  PacedPacketRouter();
  ~PacedPacketRouter() override;

  void AddRtpModule(PacedRtpModule* module);
  // Removes every occurrence.
  void RemoveRtpModule(PacedRtpModule* module);

  // true also when no module claims the SSRC: the packet then leaves the
  // queue instead of blocking it.
  bool TimeToSendPacket(uint32_t ssrc,
                        uint16_t sequence_number,
                        int64_t capture_time_ms,
                        bool retransmission) override;
  size_t TimeToSendPadding(size_t bytes) override;

 private:
  std::unique_ptr<CriticalSectionWrapper> modules_lock_;
  std::list<PacedRtpModule*> rtp_modules_;  // not owned, in order added

  RTC_DISALLOW_COPY_AND_ASSIGN(PacedPacketRouter);
};

}  // namespace webrtc
