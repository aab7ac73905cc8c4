#pragma once

// A statistics source (the session side of StatsCollector) whose transport,
// certificate, media, track and data-channel statistics the test writes.
//
//   FakeStatsSource session;
//   session.voice.senders.push_back(...);
//   session.has_voice = true;
//   StatsCollector collector(&session);

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/statscollector.h"
#include "talk/media/base/videomediainfo.h"
#include "talk/media/base/voicemediainfo.h"
#include "webrtc/base/sslidentity.h"

namespace webrtc {
namespace testing {

// A session whose statistics the test writes.
class FakeStatsSource : public StatsSource {
 public:
  std::string session_id() const override { return "1234"; }
  bool initiator() const override { return true; }
  bool GetTransportStats(TransportStatsSnapshot* stats) override {
    *stats = transport;
    return transport_ok;
  }
  std::unique_ptr<rtc::SSLCertificate> GetLocalCertificate(
      const std::string& content_name) override {
    if (content_name != "audio" || !identity)
      return nullptr;
    return std::unique_ptr<rtc::SSLCertificate>(
        identity->certificate().GetReference());
  }
  std::unique_ptr<rtc::SSLCertificate> GetRemoteCertificate(
      const std::string&) override {
    return nullptr;
  }
  bool GetVoiceStats(cricket::VoiceMediaInfo* info,
                     std::string* content_name,
                     bool* ok) override {
    *info = voice;
    *content_name = "audio";
    *ok = voice_ok;
    return has_voice;
  }
  bool GetVideoStats(cricket::VideoMediaInfo* info,
                     std::string* content_name,
                     bool* ok) override {
    *info = video;
    *content_name = "video";
    *ok = true;
    return has_video;
  }
  bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* id) override {
    return Lookup(local_tracks, ssrc, id);
  }
  bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* id) override {
    return Lookup(remote_tracks, ssrc, id);
  }
  std::vector<DataChannelStatsInfo> GetSctpDataChannels() override {
    return data_channels;
  }

  static bool Lookup(const std::map<uint32_t, std::string>& map,
                     uint32_t ssrc,
                     std::string* id) {
    auto it = map.find(ssrc);
    if (it == map.end())
      return false;
    *id = it->second;
    return true;
  }

  TransportStatsSnapshot transport;
  bool transport_ok = true;
  std::unique_ptr<rtc::SSLIdentity> identity;
  cricket::VoiceMediaInfo voice;
  bool has_voice = false;
  bool voice_ok = true;
  cricket::VideoMediaInfo video;
  bool has_video = false;
  std::map<uint32_t, std::string> local_tracks;
  std::map<uint32_t, std::string> remote_tracks;
  std::vector<DataChannelStatsInfo> data_channels;
};

}  // namespace testing
}  // namespace webrtc
