#pragma once

// What the statistics collector reads, taken from a negotiation session,
// its transports and channels, and its stream signalling's data channels.

#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/statscollector.h"

namespace webrtc {

class WebRtcSession;

class SessionStatsSource : public StatsSource {
 public:
  // |session| outlives this object.
  explicit SessionStatsSource(WebRtcSession* session) : session_(session) {}

  std::string session_id() const override;
  bool initiator() const override;
  bool GetTransportStats(TransportStatsSnapshot* stats) override;
  std::unique_ptr<rtc::SSLCertificate> GetLocalCertificate(
      const std::string& content_name) override;
  std::unique_ptr<rtc::SSLCertificate> GetRemoteCertificate(
      const std::string& content_name) override;
  bool GetVoiceStats(cricket::VoiceMediaInfo* info,
                     std::string* content_name,
                     bool* ok) override;
  bool GetVideoStats(cricket::VideoMediaInfo* info,
                     std::string* content_name,
                     bool* ok) override;
  bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override;
  bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override;
  std::vector<DataChannelStatsInfo> GetSctpDataChannels() override;

 private:
  WebRtcSession* const session_;
};

}  // namespace webrtc
