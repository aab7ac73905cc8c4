/*
 * Feeds the packets of one incoming audio stream to the shared bandwidth estimate. The constructor
 * registers the negotiated header extensions with the parser, and DeliverRtp later depends on
 * that: without a registered absolute send time, packets are accepted but not measured.
 */
#include "webrtc/video/audio_receive_stream_impl.h"

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace internal {

AudioReceiveStream::AudioReceiveStream(
    RemoteBitrateEstimator* remote_bitrate_estimator,
    const webrtc::AudioReceiveStream::Config& config)
    : remote_bitrate_estimator_(remote_bitrate_estimator),
      config_(config),
      rtp_header_parser_(RtpHeaderParser::Create()) {
  RTC_DCHECK(remote_bitrate_estimator_ != nullptr);
  for (const RtpExtension& ext : config.rtp.extensions) {
    // Ids come from negotiation with the remote peer: one the parser
    // refuses leaves that extension off rather than ending the process.
    RTPExtensionType type;
    if (ext.name == RtpExtension::kAudioLevel)
      type = kRtpExtensionAudioLevel;
    else if (ext.name == RtpExtension::kAbsSendTime)
      type = kRtpExtensionAbsoluteSendTime;
    else
      continue;
    // The range is checked before the cast to eight bits, which would turn an id of 257 into 1.
    if (ext.id < 1 || ext.id > 255 ||
        !rtp_header_parser_->RegisterRtpHeaderExtension(
            type, static_cast<uint8_t>(ext.id))) {
      LOG(LS_WARNING) << "AudioReceiveStream: extension " << ext.name
                      << " refused with id " << ext.id;
    }
  }
}

AudioReceiveStream::~AudioReceiveStream() {}

webrtc::AudioReceiveStream::Stats AudioReceiveStream::GetStats() const {
  return webrtc::AudioReceiveStream::Stats();
}

bool AudioReceiveStream::DeliverRtp(const uint8_t* packet, size_t length) {
  RTPHeader header;
  if (!rtp_header_parser_->Parse(packet, length, &header))
    return false;
  // Still a valid packet, so the answer is true; it just has no send time to measure with.
  if (!header.extension.hasAbsoluteSendTime)
    return true;
  int64_t arrival_time_ms = TickTime::MillisecondTimestamp();
  // Header bytes are not counted: a 172-byte packet with a 20-byte header reports 152.
  size_t payload_size = length - header.headerLength;
  remote_bitrate_estimator_->IncomingPacket(arrival_time_ms, payload_size,
                                            header, false);
  return true;
}

}  // namespace internal
}  // namespace webrtc
