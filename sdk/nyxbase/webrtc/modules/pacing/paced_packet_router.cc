/*
 * Picks the module that sends each released packet or padding request by scanning the registered
 * modules in the order they were added. One lock guards the list and stays held during the call
 * into the chosen module, so once RemoveRtpModule returns, the router is no longer calling that
 * module.
 */
#include "webrtc/modules/pacing/paced_packet_router.h"

#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

PacedPacketRouter::PacedPacketRouter()
    : modules_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

PacedPacketRouter::~PacedPacketRouter() {}

void PacedPacketRouter::AddRtpModule(PacedRtpModule* module) {
  CriticalSectionScoped cs(modules_lock_.get());
  rtp_modules_.push_back(module);
}

void PacedPacketRouter::RemoveRtpModule(PacedRtpModule* module) {
  CriticalSectionScoped cs(modules_lock_.get());
  rtp_modules_.remove(module);
}

bool PacedPacketRouter::TimeToSendPacket(uint32_t ssrc,
                                         uint16_t sequence_number,
                                         int64_t capture_time_ms,
                                         bool retransmission) {
  CriticalSectionScoped cs(modules_lock_.get());
  for (PacedRtpModule* module : rtp_modules_) {
    // An idle module with the same SSRC is passed over, so a sending one later in the list still
    // gets the packet.
    if (module->SendingMedia() && module->SSRC() == ssrc) {
      return module->TimeToSendPacket(ssrc, sequence_number, capture_time_ms,
                                      retransmission);
    }
  }
  return true;
}

size_t PacedPacketRouter::TimeToSendPadding(size_t bytes) {
  CriticalSectionScoped cs(modules_lock_.get());
  for (PacedRtpModule* module : rtp_modules_) {
    if (module->SendingMedia())
      return module->TimeToSendPadding(bytes);
  }
  // PacedSender::SendPadding charges no budget for 0.
  return 0;
}

}  // namespace webrtc
