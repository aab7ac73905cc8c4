/*
 * Polls a peer connection for statistics and turns each answer into published records with bit
 * rates. enableStats clears the records and sends the first request; each request then queues the
 * next on the SDK thread until a clear or a lost connection stops the chain. OnComplete digests an
 * answer into working records, and Publish adds the rates and copies them to the published ones
 * that the getters read. lock_ guards this state but is released around the call to the
 * connection. Stream resources and connection must both be set before enabling.
 */
#include "src/nyxbase/peerconnection/streamsessionstats.h"

#include <algorithm>
#include <memory>

#include "src/nyxbase/peerconnection/statsvalues.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "talk/app/webrtc/statsvaluenames.h"

namespace rtcimp {
namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
using stats::ReadInt;
using stats::ReadInt64;
using stats::ReadString;
using webrtc::StatsReport;

// The first of the values that is not 0.
int32_t FirstSet(std::initializer_list<int32_t> values) {
  // Order is preference: {0, 640} gives 640, {30, 25} gives 30, and all zeros give 0.
  for (int32_t v : values) {
    if (v != 0)
      return v;
  }
  return 0;
}

}  // namespace

namespace {

// What a queued request holds: the collector, so that it is not deleted
// while the request waits on the SDK thread or runs there (a connection's
// answer may drop the owner's last reference on another thread meanwhile).
class RequestHold : public rtcbase::RtMessageData {
 public:
  explicit RequestHold(StreamSessionStats* stats) : stats_(stats) {}

 private:
  rtcbase::scoped_refptr<StreamSessionStats> stats_;
};

}  // namespace

rtcbase::scoped_refptr<StreamSessionStats> StreamSessionStats::Create() {
  return new rtcbase::RefCountedObject<StreamSessionStats>();
}

StreamSessionStats::StreamSessionStats() : report_(this) {
  RTLOG_THIS(LS_INFO);
}

StreamSessionStats::~StreamSessionStats() {
  resetConnection(nullptr, std::string());
  RTLOG_THIS(LS_INFO);
}

void StreamSessionStats::setStreamMananger(
    const rtcbase::scoped_refptr<StreamResourceManager>& manager) {
  RTLOG_THIS(LS_INFO) << "streams=" << manager.get()
                      << ",streams=" << manager.get();
  bool noConnection;
  {
    rtc::CritScope cs(&lock_);
    m_streams = manager;
    noConnection = m_conn == nullptr;
  }
  // clear takes lock_ itself, hence the flag read under the lock and the call after it.
  if (noConnection)
    clear();
}

void StreamSessionStats::resetConnection(
    const rtc::scoped_refptr<webrtc::PeerConnectionInterface>& connection,
    const std::string& localUserId) {
  {
    rtc::CritScope cs(&lock_);
    if (connection.get() == m_conn.get())
      return;
    RTLOG_THIS(LS_INFO) << "m_conn=" << m_conn.get()
                        << ",conn=" << connection.get();
    m_conn = connection;
    localUserId_ = localUserId;
  }
  // Replacing one connection by another keeps the records and the request chain, which picks up
  // the new m_conn at its next turn.
  if (!connection)
    clear();
}

int StreamSessionStats::enableStats(bool enable) {
  {
    rtc::CritScope cs(&lock_);
    if (!m_streams || !m_conn) {
      RTLOG_THIS(LS_ERROR) << "invalid status. m_conn=" << m_conn.get()
                           << ",m_streams=" << m_streams.get();
      return 1015;
    }
  }
  if (enable) {
    RTLOG_THIS(LS_INFO)
        << "start. net{ bps:r s l lr ls byte:r s  pkt:r s l lr ls}";
  } else {
    RTLOG_THIS(LS_INFO) << "stop.";
  }
  // Also drops a request left queued by an earlier enable, which would otherwise run on beside the
  // new chain.
  clear();
  if (enable) {
    {
      rtc::CritScope cs(&lock_);
      enabled_ = true;
    }
    requestStats();
  }
  return 0;
}

void StreamSessionStats::clear() {
  RTLOG_THIS(LS_INFO);
  rtc::CritScope cs(&lock_);
  // Under the lock: a request running on the SDK thread now posts no
  // further one.
  enabled_ = false;
  rtcbase::RtThread::sdkThread()->Clear(this);
  haveBase_ = false;
  room_.reset();
  roomTimestamp_ = 0;
  // The interval of the next answer counts from here until an answer is published.
  lastCalcTime_ = CRtTimeValue::Time();
  published_.clear();
  working_.clear();
}

void StreamSessionStats::requestStats() {
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> conn;
  {
    rtc::CritScope cs(&lock_);
    // The copy holds a reference, so the connection survives a resetConnection on another thread
    // during the call below.
    conn = m_conn;
  }
  if (!conn)
    return;
  // Outside the lock: a connection may answer at once, on this thread.
  conn->GetStats(this, nullptr,
                 webrtc::PeerConnectionInterface::kStatsOutputLevelStandard);
  // The next request is timed from this one going out, not from its answer, so a slow answer does
  // not hold up the chain.
  rtc::CritScope cs(&lock_);
  // A clear or a lost connection while the request went out ends the chain.
  if (enabled_ && m_conn)
    rtcbase::RtThread::sdkThread()->PostDelayed(
        kRequestIntervalMs, this, MSG_REQUEST_STATS, new RequestHold(this));
}

void StreamSessionStats::OnMessage(rtcbase::RtMessage* msg) {
  // The request's hold keeps this collector to the end of this call, where
  // it may be the last reference; when it is the only one left (the owner
  // let go), the requests end here.
  std::unique_ptr<rtcbase::RtMessageData> hold(msg->pdata);
  msg->pdata = nullptr;
  if (msg->message_id == MSG_REQUEST_STATS && !HasOneRef())
    requestStats();
}

void StreamSessionStats::OnComplete(const webrtc::StatsReports& reports) {
  const bool logStats = RTCOption::Instance()->getLogStats();
  rtc::CritScope cs(&lock_);
  // calculate, called in Publish, is handed only a time span, so the earlier counters it measures
  // against have to travel inside the record; hence a copy of room_ and not a blank one.
  RoomStatsImp room(room_);
  room.reset();
  report_.BeginCycle();
  bool pairAccepted = false;
  double pairTimestamp = 0;
  for (const auto& r : reports) {
    switch (r->type()) {
      case StatsReport::kStatsReportTypeCandidatePair:
        // A pair that report_ turns down leaves the room untouched; if several are accepted, the
        // last one's values and time stamp win.
        if (report_.AddCandidatePair(*r)) {
          OnCandidatePair(*r, &room);
          pairAccepted = true;
          pairTimestamp = r->timestamp();
        }
        break;
      case StatsReport::kStatsReportTypeBwe:
        room.recvBandwidth = ReadInt(*r, kAvailableReceiveBandwidth);
        room.sendBandwidth = ReadInt(*r, kAvailableSendBandwidth);
        break;
      case StatsReport::kStatsReportTypeSsrc:
        OnStreamReport(*r);
        break;
      default:
        break;
    }
  }
  report_.EndCycle();
  Publish(&room, pairAccepted ? pairTimestamp : -1, logStats);
}

// Reads no loss count, so the room's lostPackets is left to Publish.
void StreamSessionStats::OnCandidatePair(const StatsReport& r,
                                         RoomStatsImp* room) {
  room->recvBytes = ReadInt64(r, kBytesReceived);
  room->sendBytes = ReadInt64(r, kBytesSent);
  room->sendPackets = ReadInt64(r, kPacketsSent);
  room->recvPackets = ReadInt64(r, kPacketsReceived);
  room->transportType = ReadString(r, kTransportType);
  room->localAddress = ReadString(r, kLocalAddress);
  room->remoteAddress = ReadString(r, kRemoteAddress);
}

void StreamSessionStats::OnStreamReport(const StatsReport& r) {
  const std::string trackId = ReadString(r, kTrackId);
  if (trackId.empty()) {
    RTLOG(LS_WARNING) << static_cast<const void*>(this) << ": "
                      << "rtcimp::StreamSessionStats::OnComplete: r: "
                      << r.TypeName() << "," << r.id()->ToString() << ","
                      << r.values().size();
    return;
  }
  if (!m_streams)
    return;
  const int64_t ssrc = ReadInt64(r, kSsrc);
  // The track id is tried first; the SSRC serves when that gives no user or no device.
  MediaId id = m_streams->GetMediaIdByTrackId(trackId);
  if (id.userId.empty() || id.deviceId.empty())
    id = m_streams->GetMediaIdBySsrc(static_cast<uint32_t>(ssrc));
  const bool local = id.userId == localUserId_;

  // Keyed by the whole media id: two participants may name their devices
  // alike.
  published_.emplace(id, MediaStatsImp(local));
  // Both maps gain their entry together, which lets Publish pair them; emplace leaves an existing
  // record, with its last time stamp, as it is.
  MediaStatsImp& w = working_.emplace(id, MediaStatsImp(local)).first->second;
  if (w.lastTimestamp > r.timestamp())
    return;  // an answer older than one already digested
  // 0 marks a first report, for which SpanMs falls back to the interval between answers. Reports
  // stamped 1000 and 3000 give 2000.
  w.spanMs = w.lastTimestamp > 0 ? r.timestamp() - w.lastTimestamp : 0;
  w.lastTimestamp = r.timestamp();
  w.CalcNetworkStats::reset();

  w.recvBytes = ReadInt64(r, kBytesReceived);
  w.sendBytes = ReadInt64(r, kBytesSent);
  w.lostPackets = ReadInt(r, kPacketsLost);
  if (w.lostPackets > 3) {
    RTLOG(LS_VERBOSE) << static_cast<const void*>(this) << ": "
                      << "ssrc:" << ssrc << " lost pkts:" << w.lostPackets;
  }
  w.recvPackets = ReadInt(r, kPacketsReceived);
  w.sendPackets = ReadInt(r, kPacketsSent);
  w.codecName = ReadString(r, kCodecName);

  if (id.type == MediaId::kAudio) {
    w.mediaType = "audio";
    w.outputLevel = ReadInt(r, kAudioOutputLevel);
    w.inputLevel = ReadInt(r, kAudioInputLevel);
    w.delayMs = ReadInt(r, kCurrentDelayMs);
    report_.AddStream(r, id.deviceId, true, local);
  } else {
    w.mediaType = "video";
    w.nacksReceived = ReadInt(r, kNacksReceived);
    w.nacksSent = ReadInt(r, kNacksSent);
    w.delayMs = ReadInt(r, kCurrentDelayMs);
    w.frameWidth =
        FirstSet({ReadInt(r, kFrameWidthSent), ReadInt(r, kFrameWidthReceived)});
    w.frameHeight = FirstSet(
        {ReadInt(r, kFrameHeightSent), ReadInt(r, kFrameHeightReceived)});
    w.frameRate =
        FirstSet({ReadInt(r, kFrameRateSent), ReadInt(r, kFrameRateReceived)});
    w.codecFrameRate =
        FirstSet({ReadInt(r, kFrameRateDecoded), ReadInt(r, kFrameRateInput),
                  ReadInt(r, kFrameRateOutput)});
    report_.AddStream(r, id.deviceId, false, local);
  }
}

// Rates cover the time between the reports whose counters they compare:
// an answer may be digested well after the peer connection took it.
static int64_t SpanMs(double spanMs, uint32_t intervalMs) {
  // Rounds to the nearest millisecond: 1999.6 becomes 2000. A span under 1, such as the 0 of a
  // first report, yields intervalMs, which Publish has already checked to be at least 1, so
  // calculate is never given 0.
  return spanMs >= 1 ? static_cast<int64_t>(spanMs + 0.5) : intervalMs;
}

void StreamSessionStats::Publish(RoomStatsImp* room,
                                 double pairTimestamp,
                                 bool logStats) {
  const bool pairAccepted = pairTimestamp >= 0;
  const uint32_t now = CRtTimeValue::Time();
  // Unsigned subtraction stays right across a wrap of the clock: 5 - 4294967291 is 10.
  const uint32_t intervalMs = now - lastCalcTime_;
  // Rates over less than a millisecond would mean nothing.
  if (intervalMs < 1)
    return;
  lastCalcTime_ = now;
  // The first answer after a clear has no earlier one to measure from: its
  // values are published as the base of the next answer's rates, which
  // would otherwise come from the whole counters over a few milliseconds.
  const bool measure = haveBase_;
  haveBase_ = true;

  // Counters the connection did not give are summed from the media's
  // previous values.
  const bool noRecvPackets = room->recvPackets <= 0;
  const bool noSendPackets = room->sendPackets <= 0;
  const bool noRecvBytes = room->recvBytes <= 0;
  const bool noSendBytes = room->sendBytes <= 0;
  const bool noLost = room->lostPackets <= 0;
  // The flags are settled before the loop because it changes the very fields they test: media with
  // 10 and 20 packets must add up to 30, whereas a test inside would stop at 10.
  for (auto& entry : published_) {
    auto w = working_.find(entry.first);
    if (w == working_.end())
      continue;
    // p still holds the previously published values until p = m below, so the sums taken from it
    // run one answer behind.
    MediaStatsImp& p = entry.second;
    if (noRecvPackets)
      room->recvPackets += p.recvPackets;
    if (noSendPackets)
      room->sendPackets += p.sendPackets;
    if (noRecvBytes)
      room->recvBytes += p.recvBytes;
    if (noSendBytes)
      room->sendBytes += p.sendBytes;
    if (noLost)
      room->lostPackets += p.lostPackets;
    MediaStatsImp& m = w->second;
    // Loss counts for the sending side on our own media and for the receiving side on others'.
    if (m.isLocal) {
      room->sendLostPackets += p.lostPackets;
      m.sendLostPackets = m.lostPackets;
    } else {
      room->recvLostPackets += p.lostPackets;
      m.recvLostPackets = m.lostPackets;
    }
    if (measure)
      m.calculate(SpanMs(m.spanMs, intervalMs));
    p = m;
    if (logStats) {
      RTLOG(LS_INFO) << static_cast<const void*>(this) << ": "
                     << "stream stats: item:" << entry.first.deviceId
                     << vexo::nyx::toString(
                            static_cast<const vexo::nyx::MediaStats&>(p));
    }
  }
  // Without an accepted pair room_ keeps its last values and time stamp, so the next rate spans
  // the gap: pairs at 1000 and 5000 give 4000 ms.
  if (pairAccepted) {
    if (measure) {
      room->calculate(SpanMs(
          roomTimestamp_ > 0 ? pairTimestamp - roomTimestamp_ : 0, intervalMs));
    }
    room_ = *room;
    roomTimestamp_ = pairTimestamp;
  }
  if (logStats) {
    RTLOG(LS_INFO) << static_cast<const void*>(this) << ": "
                   << "stream stats: ts:" << intervalMs
                   << vexo::nyx::toString(
                          static_cast<const vexo::nyx::RoomStats&>(room_));
  }
}

vexo::nyx::RoomStats StreamSessionStats::getRoomStats() {
  rtc::CritScope cs(&lock_);
  return room_;
}

vexo::nyx::MediaStats StreamSessionStats::getMediaStats(const MediaId& id) {
  rtc::CritScope cs(&lock_);
  auto it = published_.find(id);
  if (it == published_.end())
    return vexo::nyx::MediaStats();
  // Returns a copy of the public part; nothing refers to the map once the lock is released.
  return it->second;
}

vexo::nyx::MediaStats StreamSessionStats::getAudioStats() {
  return Aggregate("audio");
}

vexo::nyx::MediaStats StreamSessionStats::getVideoStats() {
  return Aggregate("video");
}

// Sums counters and bitrates over one media type. The delay is given twice, as the largest and as
// the mean: 40 and 100 give delayMs 100 and avgDelayMs 70. With no matching medium everything but
// mediaType stays at its default.
vexo::nyx::MediaStats StreamSessionStats::Aggregate(const char* mediaType) {
  vexo::nyx::MediaStats sum;
  sum.mediaType = mediaType;
  const bool audio = sum.mediaType == "audio";
  std::string lastCodec;
  int64_t delaySum = 0;
  int32_t count = 0;
  rtc::CritScope cs(&lock_);
  for (const auto& entry : published_) {
    const MediaStatsImp& m = entry.second;
    if (m.mediaType != sum.mediaType)
      continue;
    sum.recvBytes += m.recvBytes;
    sum.sendBytes += m.sendBytes;
    sum.recvPackets += m.recvPackets;
    sum.sendPackets += m.sendPackets;
    sum.lostPackets += m.lostPackets;
    sum.recvLostPackets += m.recvLostPackets;
    sum.sendLostPackets += m.sendLostPackets;
    sum.recvBitrate += m.recvBitrate;
    sum.sendBitrate += m.sendBitrate;
    if (audio) {
      // Levels are not summed: the last medium in map order with a level above 0 wins, and the
      // codec is taken from one with an input level.
      if (m.inputLevel > 0) {
        sum.inputLevel = m.inputLevel;
        sum.codecName = m.codecName;
      }
      if (m.outputLevel > 0)
        sum.outputLevel = m.outputLevel;
    } else {
      sum.nacksReceived += m.nacksReceived;
      sum.nacksSent += m.nacksSent;
    }
    sum.delayMs = std::max(sum.delayMs, m.delayMs);
    delaySum += m.delayMs;
    ++count;
    lastCodec = m.codecName;
  }
  if (count > 0)
    sum.avgDelayMs = static_cast<int32_t>(delaySum / count);
  // Video sets no codec above, and audio none without an input level; both then take the codec of
  // the last medium.
  if (sum.codecName.empty())
    sum.codecName = lastCodec;
  return sum;
}

int StreamSessionStats::GetPduStatisticInfo(
    statistic_pdu::StatisticDataInfo& report) {
  // OnComplete fills report_ under the same lock, so a half-built cycle is not read here.
  rtc::CritScope cs(&lock_);
  return report_.GetPduStatisticInfo(report);
}

}  // namespace rtcimp
