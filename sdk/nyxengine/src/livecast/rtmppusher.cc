#include "src/livecast/rtmppusher.h"

namespace rtcimp {

RtmpPusher::RtmpPusher(IRtmpPusher::Listener* listener) : m_listener(listener) {}
RtmpPusher::~RtmpPusher() {}
int RtmpPusher::connectUrl(const std::string&) { return 1001; }
void RtmpPusher::disconnect() {}
bool RtmpPusher::send264spspps(uint64_t, const uint8_t*, int, const uint8_t*, int) { return false; }
bool RtmpPusher::sendVideoFrame(uint64_t, const uint8_t*, int, bool) { return false; }
bool RtmpPusher::sendAdtsAudio(uint64_t, const uint8_t*, int) { return false; }
bool RtmpPusher::sendAacAudio(uint64_t, const uint8_t*, int) { return false; }
void RtmpPusher::SetBitrateListener(IBitrateListener*) {}
void RtmpPusher::Run(rtcbase::RtThread*) {}
int RtmpPusher::sendPacket(const RtmpPacket&) { return 1001; }
void RtmpPusher::disconnectLocked(bool) {}

}  // namespace rtcimp
