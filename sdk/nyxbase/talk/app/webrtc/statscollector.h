#pragma once

// The statistics of one peer connection: session, transports, candidates,
// certificates, audio and video streams, the bandwidth estimate and the
// data channels, kept as reports that each update refreshes or replaces.
// Everything runs on the signalling thread except the local audio track
// list, which the stream signalling may change from session callbacks.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/statstypes.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/ice/base/transport.h"

namespace cricket {
struct VideoMediaInfo;
struct VoiceMediaInfo;
}  // namespace cricket

namespace rtc {
class SSLCertificate;
}  // namespace rtc

namespace webrtc {

// The transport statistics of a session, per transport, and which
// transport carries each content.
struct TransportStatsSnapshot {
  std::map<std::string, std::string> proxy_to_transport;
  std::map<std::string, cricket::TransportStats> transport_stats;
};

// One SCTP data channel as the statistics show it.
struct DataChannelStatsInfo {
  int id = -1;
  std::string label;
  std::string protocol;
  int state = 0;
};

// What the collector reads of its session.
class StatsSource {
 public:
  virtual std::string session_id() const = 0;
  virtual bool initiator() const = 0;
  virtual bool GetTransportStats(TransportStatsSnapshot* stats) = 0;
  // The certificate of the local identity of the transport under
  // |content_name|, and the remote end's; null without transport or
  // certificate.
  virtual std::unique_ptr<rtc::SSLCertificate> GetLocalCertificate(
      const std::string& content_name) = 0;
  virtual std::unique_ptr<rtc::SSLCertificate> GetRemoteCertificate(
      const std::string& content_name) = 0;
  // False without the channel; |*ok| then says nothing. Otherwise |*ok|
  // tells whether its statistics could be had.
  virtual bool GetVoiceStats(cricket::VoiceMediaInfo* info,
                             std::string* content_name,
                             bool* ok) = 0;
  virtual bool GetVideoStats(cricket::VideoMediaInfo* info,
                             std::string* content_name,
                             bool* ok) = 0;
  virtual bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id) = 0;
  virtual bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id) = 0;
  virtual std::vector<DataChannelStatsInfo> GetSctpDataChannels() = 0;

 protected:
  virtual ~StatsSource() {}
};

class StatsCollector {
 public:
  // |session| (may be null) outlives the collector.
  explicit StatsCollector(StatsSource* session);
  virtual ~StatsCollector();

  void AddStream(MediaStreamInterface* stream);
  void AddLocalAudioTrack(AudioTrackInterface* track, uint32_t ssrc);
  void RemoveLocalAudioTrack(const std::string& track_id, uint32_t ssrc);
  void RemoveLocalAudioTrack(AudioTrackInterface* track, uint32_t ssrc);

  // At most once per 50 ms; |level| only reaches the video part.
  void UpdateStats(int level);
  // Copies of the reports of |track| (null or an empty id: every report),
  // each one the caller's own.
  void GetStats(MediaStreamTrackInterface* track,
                std::vector<std::shared_ptr<const StatsReport>>* reports);

  const StatsCollection& reports() const { return reports_; }

 protected:
  // Milliseconds since 1970.
  virtual double GetTimeNow();

 private:
  void ExtractSessionInfo();
  void ExtractVoiceInfo();
  void ExtractVideoInfo(int level);
  template <typename MediaInfo>
  bool ExtractMediaReports(bool fetched,
                           bool ok,
                           const char* kind,
                           const std::string& content_name,
                           const MediaInfo& info);
  void ExtractDataInfo();
  StatsReport::Id AddCertificates(const rtc::SSLCertificate* cert);
  StatsReport* PrepareReport(bool local,
                             uint32_t ssrc,
                             const StatsReport::Id& transport_id,
                             StatsReport::Direction direction);
  void UpdateLocalAudioTracks();
  bool TransportIdFor(const std::string& content_name, StatsReport::Id* id);

  StatsCollection reports_;
  std::map<std::string, StatsReport*> track_reports_;
  StatsSource* const session_;
  double stats_gathering_started_ = 0;
  std::map<std::string, std::string> proxy_to_transport_;
  rtc::CriticalSection local_tracks_lock_;
  std::vector<std::pair<rtc::scoped_refptr<AudioTrackInterface>, uint32_t>>
      local_audio_tracks_;
};

// A report of the caller's own with the same id, type, time and values.
std::shared_ptr<const StatsReport> CopyStatsReport(const StatsReport& report);

}  // namespace webrtc
