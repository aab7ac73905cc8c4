/*
 * Hands RTP and RTCP packets received by the application to the channel they are meant for, and
 * attaches or detaches the transport of a channel. Both packet paths go through one helper that
 * checks the engine state, the data, the length, the channel and its transport, in that order, and
 * the packet is forwarded only if all pass. A transport must therefore be registered before
 * packets are delivered. Refusals made here are logged and returned as -1, without setting the
 * engine's last error.
 */
#include "webrtc/voice/voe_network_impl.h"

#include "webrtc/base/logging.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

namespace {

// The checks both packet kinds pass before reaching a channel: the channel
// to hand the packet to, or an empty handle after the refusal was logged.
// Packets come from the network, so a bad one or an engine that is not (or
// no longer) initialised is refused, never fatal.
voe::ChannelOwner ChannelForPacket(voe::SharedData* shared,
                                   const char* method,
                                   int channel,
                                   const void* data,
                                   size_t length,
                                   size_t min_length,
                                   size_t max_length) {
  voe::ChannelOwner none(nullptr);
  // Reads the state directly instead of through voe::EngineInitialized, which would also overwrite
  // the last error for each refused packet.
  if (!shared->statistics().Initialized()) {
    LOG(LS_ERROR) << method << ": "
                  << "Engine not initialized: " << channel;
    return none;
  }
  // Comes before the length check, so a null pointer with length 0 is logged as missing data, not
  // as a bad length.
  if (data == nullptr) {
    LOG(LS_ERROR) << method << ": "
                  << "No packet data: " << length;
    return none;
  }
  // Both bounds are inclusive: a packet of exactly |min_length| or |max_length| bytes passes.
  if (length < min_length || length > max_length) {
    LOG(LS_ERROR) << method << ": "
                  << "Invalid packet length: " << length;
    return none;
  }
  voe::ChannelOwner owner = shared->channel_manager().GetChannel(channel);
  if (!owner.IsValid()) {
    LOG(LS_ERROR) << method << ": "
                  << "Failed to locate channel: " << channel;
    return none;
  }
  if (!owner.channel()->ExternalTransport()) {
    LOG(LS_ERROR) << method << ": "
                  << "No external transport for channel: " << channel;
    return none;
  }
  // The handle itself is returned, not the bare channel pointer, so the channel stays alive while
  // the caller passes the packet on.
  return owner;
}

}  // namespace

VoENetwork* VoENetwork::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  // Adds a reference for the returned interface, so each successful call must be paired with a
  // Release.
  engine->AddRef();
  return engine;
}

VoENetworkImpl::VoENetworkImpl(voe::SharedData* shared) : shared_(shared) {}

VoENetworkImpl::~VoENetworkImpl() = default;

int VoENetworkImpl::RegisterExternalTransport(int channel,
                                              Transport& transport) {
  // There is no check for an initialised engine here: the channel only has to exist, so a
  // transport can be attached before packets are accepted.
  voe::ChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.IsValid()) {
    LOG(LS_ERROR) << "webrtc::VoENetworkImpl::RegisterExternalTransport: "
                  << "Failed to locate channel: " << channel;
    return -1;
  }
  return owner.channel()->RegisterExternalTransport(transport);
}

int VoENetworkImpl::DeRegisterExternalTransport(int channel) {
  // The engine state is the caller's to know here; an engine torn down
  // meanwhile has no channels left, which the lookup below refuses.
  voe::ChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.IsValid()) {
    LOG(LS_ERROR) << "webrtc::VoENetworkImpl::DeRegisterExternalTransport: "
                  << "Failed to locate channel: " << channel;
    return -1;
  }
  return owner.channel()->DeRegisterExternalTransport();
}

int VoENetworkImpl::ReceivedRTPPacket(int channel,
                                      const void* data,
                                      size_t length) {
  // The default PacketTime loses nothing, since the overload below ignores that argument.
  return ReceivedRTPPacket(channel, data, length, rtc::PacketTime());
}

int VoENetworkImpl::ReceivedRTPPacket(
    int channel,
    const void* data,
    size_t length,
    const rtc::PacketTime& /* packet_time */) {
  voe::ChannelOwner owner = ChannelForPacket(
      shared_, "webrtc::VoENetworkImpl::ReceivedRTPPacket", channel, data,
      length, kMinRtpPacketLength, kMaxRtpPacketLength);
  if (!owner.IsValid())
    return -1;
  return owner.channel()->ReceivedRTPPacket(static_cast<const uint8_t*>(data),
                                            length);
}

int VoENetworkImpl::ReceivedRTCPPacket(int channel,
                                       const void* data,
                                       size_t length) {
  // Casting -1 to size_t gives its largest value, so the upper length test can never fail and RTCP
  // has only a minimum here, unlike RTP.
  voe::ChannelOwner owner = ChannelForPacket(
      shared_, "webrtc::VoENetworkImpl::ReceivedRTCPPacket", channel, data,
      length, kMinRtcpPacketLength, static_cast<size_t>(-1));
  if (!owner.IsValid())
    return -1;
  return owner.channel()->ReceivedRTCPPacket(static_cast<const uint8_t*>(data),
                                             length);
}

}  // namespace webrtc
