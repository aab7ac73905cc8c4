#pragma once

// The statistics of one stream session's peer connection. While switched
// on it asks the connection for its reports every 2000 ms from the SDK
// thread, digests each answer (on the connection's signalling thread) into
// one room record and one record per medium with rates over the elapsed
// time, and builds the cycle's statistics upload. Readers on any thread get
// copies.

#include <stdint.h>

#include <map>
#include <string>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/calcnetworkstats.h"
#include "src/nyxbase/peerconnection/statisticreport.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"
#include "statistic.pb.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class StreamSessionStats : public webrtc::StatsObserver,
                           public rtcbase::RtMessageHandler {
 public:
  static const uint32_t kRequestIntervalMs = 2000;
  enum { MSG_REQUEST_STATS = 1 };

  static rtcbase::scoped_refptr<StreamSessionStats> Create();

  void setStreamMananger(
      const rtcbase::scoped_refptr<StreamResourceManager>& manager);
  // A null connection clears the records and ends the requests.
  void resetConnection(
      const rtc::scoped_refptr<webrtc::PeerConnectionInterface>& connection,
      const std::string& localUserId);
  // 0, or 1015 without stream resources or connection. Enabling starts
  // from empty records with a request at once.
  int enableStats(bool enable);
  // Ends the requests and empties the records (the upload's numbering
  // stays).
  void clear();

  void OnMessage(rtcbase::RtMessage* msg) override;
  void OnComplete(const webrtc::StatsReports& reports) override;
  // Given by the counted object Create makes.
  virtual bool HasOneRef() const = 0;

  vexo::nyx::RoomStats getRoomStats();
  // All zero for a medium without record.
  vexo::nyx::MediaStats getMediaStats(const MediaId& id);
  vexo::nyx::MediaStats getAudioStats();
  vexo::nyx::MediaStats getVideoStats();
  // See StatisticReport::GetPduStatisticInfo.
  int GetPduStatisticInfo(statistic_pdu::StatisticDataInfo& report);

 protected:
  StreamSessionStats();
  ~StreamSessionStats() override;

 private:
  using MediaMap = std::map<MediaId, MediaStatsImp>;

  void requestStats();
  void OnStreamReport(const webrtc::StatsReport& r);
  void OnCandidatePair(const webrtc::StatsReport& r, RoomStatsImp* room);
  // Publishes the working records with their rates, and the room when a
  // candidate pair was accepted (|pairTimestamp| of it; -1 for none).
  void Publish(RoomStatsImp* room, double pairTimestamp, bool logStats);
  vexo::nyx::MediaStats Aggregate(const char* mediaType);

  rtc::CriticalSection lock_;
  rtcbase::scoped_refptr<StreamResourceManager> m_streams;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> m_conn;
  std::string localUserId_;
  // Between enableStats(true) and the next clear: requests go on.
  bool enabled_ = false;
  uint32_t lastCalcTime_ = 0;
  // An answer since the last clear has been published.
  bool haveBase_ = false;
  RoomStatsImp room_;
  // Time stamp of the candidate pair published in the room record.
  double roomTimestamp_ = 0;
  MediaMap published_;
  MediaMap working_;
  StatisticReport report_;
};

}  // namespace rtcimp
