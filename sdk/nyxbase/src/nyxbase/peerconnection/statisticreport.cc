/*
 * Turns the WebRTC reports of one measurement cycle into protobuf entries and hands out those not
 * yet uploaded. BeginCycle, AddCandidatePair and AddStream fill the working set, and EndCycle
 * makes it the stored set in one swap. GetPduStatisticInfo reads just the stored set, so a half
 * filled cycle is not uploaded. It remembers the last time stamp for each event type and ssrc,
 * which lets it be called more often than cycles end without sending an entry twice. Copies that
 * go out are numbered by UploadNumbering, which keeps a counter for each key.
 */
#include "src/nyxbase/peerconnection/statisticreport.h"

#include "src/nyxbase/peerconnection/statsvalues.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/app/webrtc/statsvaluenames.h"

namespace rtcimp {
namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
using stats::ReadBool;
using stats::ReadFloat;
using stats::ReadInt;
using stats::ReadInt64;
using stats::ReadString;
using webrtc::StatsReport;

const char kPrefix[] = "rtcimp::StreamSessionStats::GetPduStatisticInfo: ";

int64_t Timestamp(const StatsReport& r) {
  return static_cast<int64_t>(r.timestamp());
}

// The log texts of one entry kind, and where its measurement sits.
struct Kind {
  const char* missing;
  const char* noTimestamp;
  const char* newTimestamp;
  // Gives the measurement inside the entry, or null if it is not set. The pointer belongs to the
  // entry.
  const google::protobuf::Message* (*measurement)(
      const statistic_pdu::StatisticMediaInfo&);
};

// The generated accessors have a different return type for each measurement. Passing them as
// template arguments gives one plain function per kind, all with the same signature, so they fit
// in the table below.
template <typename M,
          bool (statistic_pdu::StatisticMediaInfo::*Has)() const,
          const M& (statistic_pdu::StatisticMediaInfo::*Get)() const>
const google::protobuf::Message* Measurement(
    const statistic_pdu::StatisticMediaInfo& e) {
  // The has check comes first because a protobuf getter returns a default instance for an unset
  // field, which would look like a measurement full of zeros.
  return (e.*Has)() ? &(e.*Get)() : nullptr;
}

using Info = statistic_pdu::StatisticMediaInfo;

// The row is the distance from send_video, so the rows must follow the order of the enum values,
// without gaps: send video, recv video, send audio, recv audio, candidate. A type one above
// send_video takes row 1. A new type needs its row at the matching place and, at the end, a new
// upper bound in the check.
const Kind* KindOf(int eventType) {
  static const Kind kKinds[] = {
      {"no have send vido", "send video no timestamp", "timestap sendvideo= ",
       &Measurement<statistic_pdu::SendVideoType, &Info::has_send_video,
                    &Info::send_video>},
      {"no have recv video", "recv video no timestamp",
       "timestap recvvideo= ",
       &Measurement<statistic_pdu::RecvVideoType, &Info::has_recv_video,
                    &Info::recv_video>},
      {"no have send audio", "send audio no timestamp",
       "timestap  sendaudio= ",
       &Measurement<statistic_pdu::SendAudioType, &Info::has_send_audio,
                    &Info::send_audio>},
      {"no have recv audio", "recv audio no timestamp",
       "timestap recvaudio= ",
       &Measurement<statistic_pdu::RecvAudioType, &Info::has_recv_audio,
                    &Info::recv_audio>},
      {"no have candidate", "candidate no timestamp", "timestap candidate= ",
       &Measurement<statistic_pdu::CandidateType, &Info::has_candidate,
                    &Info::candidate>},
  };
  // Also guards the table index against event types outside the known range; callers treat null as
  // an entry to pass over.
  if (eventType < statistic_pdu::send_video ||
      eventType > statistic_pdu::candidate)
    return nullptr;
  return &kKinds[eventType - statistic_pdu::send_video];
}

// Every measurement message has its time stamp as field 1 and, for the
// streams, its ssrc under the name "ssrc".
bool HasTimestamp(const google::protobuf::Message& m, int64_t* ts) {
  const auto* field = m.GetDescriptor()->FindFieldByNumber(1);
  const auto* reflection = m.GetReflection();
  // Tells a time stamp that was not set from one that is 0. On false the output keeps its value.
  if (!reflection->HasField(m, field))
    return false;
  *ts = reflection->GetInt64(m, field);
  return true;
}

int64_t SsrcOf(const google::protobuf::Message& m) {
  const auto* field = m.GetDescriptor()->FindFieldByName("ssrc");
  // Candidates have no ssrc field, so the lookup by name gives null and the answer is 0.
  return field ? m.GetReflection()->GetInt64(m, field) : 0;
}

void FillSendAudio(const StatsReport& r, statistic_pdu::SendAudioType* m) {
  m->set_ssrc(ReadInt64(r, kSsrc));
  m->set_googtrackid(ReadString(r, kTrackId));
  // All four fill functions set the time stamp, whatever else the report holds. Without it
  // GetPduStatisticInfo would leave the entry out.
  m->set_timestamp(Timestamp(r));
  m->set_audioinputlevel(ReadInt(r, kAudioInputLevel));
  m->set_bytessent(ReadInt64(r, kBytesSent));
  m->set_packetssent(ReadInt(r, kPacketsSent));
  m->set_googcodecname(ReadString(r, kCodecName));
  m->set_transportid(ReadString(r, kTransportId));
  m->set_googtypingnoisestate(ReadBool(r, kTypingNoiseState));
}

void FillRecvAudio(const StatsReport& r, statistic_pdu::RecvAudioType* m) {
  m->set_ssrc(ReadInt64(r, kSsrc));
  m->set_googtrackid(ReadString(r, kTrackId));
  m->set_timestamp(Timestamp(r));
  m->set_audiooutputlevel(ReadInt(r, kAudioOutputLevel));
  m->set_packetslost(ReadInt(r, kPacketsLost));
  m->set_bytesreceived(ReadInt64(r, kBytesReceived));
  m->set_packetsreceived(ReadInt(r, kPacketsReceived));
  m->set_googcodecname(ReadString(r, kCodecName));
  m->set_transportid(ReadString(r, kTransportId));
  m->set_googcurrentdelayms(ReadInt(r, kCurrentDelayMs));
  // The cast drops the fraction: a rate of 0.75 is stored as 0.
  m->set_googexpandrate(static_cast<int64_t>(ReadFloat(r, kExpandRate)));
  m->set_googjitterbufferms(ReadInt(r, kJitterBufferMs));
  m->set_googjitterreceived(ReadInt(r, kJitterReceived));
  m->set_googpreferredjitterbufferms(ReadInt(r, kPreferredJitterBufferMs));
}

void FillSendVideo(const StatsReport& r, statistic_pdu::SendVideoType* m) {
  m->set_ssrc(ReadInt64(r, kSsrc));
  m->set_googtrackid(ReadString(r, kTrackId));
  m->set_timestamp(Timestamp(r));
  m->set_packetslost(ReadInt(r, kPacketsLost));
  m->set_bytessent(ReadInt64(r, kBytesSent));
  m->set_packetssent(ReadInt(r, kPacketsSent));
  m->set_googcodecname(ReadString(r, kCodecName));
  m->set_transportid(ReadString(r, kTransportId));
  m->set_googavgencodems(ReadInt(r, kAvgEncodeMs));
  m->set_googcpulimitedresolution(ReadBool(r, kCpuLimitedResolution));
  m->set_googencodeusagepercent(ReadInt(r, kEncodeUsagePercent));
  m->set_googfirsreceived(ReadInt(r, kFirsReceived));
  m->set_googframeheightsent(ReadInt(r, kFrameHeightSent));
  m->set_googframerateinput(ReadInt(r, kFrameRateInput));
  m->set_googframeratesent(ReadInt(r, kFrameRateSent));
  m->set_googframewidthsent(ReadInt(r, kFrameWidthSent));
  m->set_goognacksreceived(ReadInt(r, kNacksReceived));
  m->set_googplisreceived(ReadInt(r, kPlisReceived));
  m->set_googrtt(ReadInt64(r, kRtt));
}

void FillRecvVideo(const StatsReport& r, statistic_pdu::RecvVideoType* m) {
  m->set_ssrc(ReadInt64(r, kSsrc));
  m->set_googtrackid(ReadString(r, kTrackId));
  m->set_timestamp(Timestamp(r));
  m->set_bytesreceived(ReadInt64(r, kBytesReceived));
  m->set_packetslost(ReadInt(r, kPacketsLost));
  m->set_packetsreceived(ReadInt(r, kPacketsReceived));
  m->set_googcodecname(ReadString(r, kCodecName));
  m->set_transportid(ReadString(r, kTransportId));
  m->set_googcurrentdelayms(ReadInt(r, kCurrentDelayMs));
  m->set_googdecodems(ReadInt(r, kDecodeMs));
  m->set_googfirssent(ReadInt(r, kFirsSent));
  m->set_googframeheightreceived(ReadInt(r, kFrameHeightReceived));
  m->set_googframeratedecoded(ReadInt(r, kFrameRateDecoded));
  m->set_googframerateoutput(ReadInt(r, kFrameRateOutput));
  m->set_googframeratereceived(ReadInt(r, kFrameRateReceived));
  m->set_googframewidthreceived(ReadInt(r, kFrameWidthReceived));
  m->set_googjitterbufferms(ReadInt(r, kJitterBufferMs));
  m->set_googmaxdecodems(ReadInt(r, kMaxDecodeMs));
  m->set_googminplayoutdelayms(ReadInt(r, kMinPlayoutDelayMs));
  m->set_goognackssent(ReadInt(r, kNacksSent));
  m->set_googplissent(ReadInt(r, kPlisSent));
  m->set_googrenderdelayms(ReadInt(r, kRenderDelayMs));
  m->set_googtargetdelayms(ReadInt(r, kTargetDelayMs));
}

}  // namespace

int64_t UploadNumbering::KeyOf(const statistic_pdu::StatisticMediaInfo& e) {
  if (e.event_type() == statistic_pdu::candidate)
    return 0;
  const Kind* kind = KindOf(e.event_type());
  const google::protobuf::Message* m = kind ? kind->measurement(e) : nullptr;
  return m ? SsrcOf(*m) : 0;
}

// The first entry of a key keeps the number it came with, and its counter starts at 1; later ones
// get 2, 3 and so on. A stream entry comes with 1 from AddStream, a candidate entry with no number
// at all.
void UploadNumbering::Number(int64_t key,
                             statistic_pdu::StatisticMediaInfo* entry) {
  auto counter = counts_.find(key);
  if (counter == counts_.end())
    counts_.emplace(key, 1);
  else
    entry->set_seq_num(++counter->second);
}

// Repeats for an entry that is already numbered what happened to it before: the starting number of
// BeginCycle or AddStream, the Measured call for a stream, then Number. It thus gets the next
// number of its key instead of keeping its old one.
void UploadNumbering::Renumber(statistic_pdu::StatisticMediaInfo* entry) {
  const int64_t key = KeyOf(*entry);
  // Back to the number it was measured with.
  if (entry->event_type() == statistic_pdu::candidate) {
    entry->clear_seq_num();
  } else {
    entry->set_seq_num(1);
    Measured(key);
  }
  Number(key, entry);
}

// The owner is only printed in log lines to tell instances apart; it is not dereferenced here.
StatisticReport::StatisticReport(const void* owner) : owner_(owner) {}

void StatisticReport::BeginCycle() {
  working_.Clear();
  statistic_pdu::StatisticMediaInfo* entry = working_.add_data_infos();
  entry->set_event_type(statistic_pdu::candidate);
  // Creates the measurement although it is still empty. AddCandidatePair counts on finding it at
  // index 0, and a cycle without a usable pair is then logged as lacking a time stamp, not as
  // lacking a candidate.
  entry->mutable_candidate();
}

// True means the pair was accepted, which takes an active and readable connection. A rejected pair
// leaves only the flags read so far and no time stamp of its own. Every call writes to the same
// entry, so a later pair overwrites what an earlier one set.
bool StatisticReport::AddCandidatePair(const StatsReport& pair) {
  if (working_.data_infos_size() == 0)
    BeginCycle();
  statistic_pdu::CandidateType* c =
      working_.mutable_data_infos(0)->mutable_candidate();
  const bool active = ReadBool(pair, kActiveConnection);
  c->set_googactiveconnection(active);
  if (!active)
    return false;
  const bool readable = ReadBool(pair, kReadable);
  c->set_googreadable(readable);
  if (!readable)
    return false;
  c->set_googwritable(ReadBool(pair, kWritable));
  c->set_googchannelid(ReadString(pair, kChannelId));
  c->set_googlocalcandidatetype(ReadString(pair, kLocalCandidateType));
  c->set_googremotecandidatetype(ReadString(pair, kRemoteCandidateType));
  c->set_googrtt(ReadInt64(pair, kRtt));
  c->set_timestamp(Timestamp(pair));
  c->set_bytesreceived(ReadInt64(pair, kBytesReceived));
  c->set_bytessent(ReadInt64(pair, kBytesSent));
  c->set_packetssent(ReadInt64(pair, kPacketsSent));
  c->set_googtransporttype(ReadString(pair, kTransportType));
  c->set_googlocaladdress(ReadString(pair, kLocalAddress));
  c->set_googremoteaddress(ReadString(pair, kRemoteAddress));
  return true;
}

void StatisticReport::AddStream(const StatsReport& ssrc,
                                const std::string& deviceId,
                                bool audio,
                                bool local) {
  // Makes sure that index 0 is the candidate entry even if no cycle was begun; a stream must not
  // take that place.
  if (working_.data_infos_size() == 0)
    BeginCycle();
  statistic_pdu::StatisticMediaInfo* entry = working_.add_data_infos();
  entry->set_seq_num(1);
  entry->set_device_id(deviceId);
  // Renumber makes the same call after resetting a stream entry to 1, so the two places have to
  // stay in step.
  numbering_.Measured(ReadInt64(ssrc, kSsrc));
  if (audio && local) {
    entry->set_event_type(statistic_pdu::send_audio);
    FillSendAudio(ssrc, entry->mutable_send_audio());
  } else if (audio) {
    entry->set_event_type(statistic_pdu::recv_audio);
    FillRecvAudio(ssrc, entry->mutable_recv_audio());
  } else if (local) {
    entry->set_event_type(statistic_pdu::send_video);
    FillSendVideo(ssrc, entry->mutable_send_video());
  } else {
    entry->set_event_type(statistic_pdu::recv_video);
    FillRecvVideo(ssrc, entry->mutable_recv_video());
  }
}

void StatisticReport::EndCycle() {
  // The finished cycle replaces the previous one as a whole. The old one comes back in the working
  // set and is cleared, and the empty set makes the next Add call begin a new cycle.
  stored_.Swap(&working_);
  working_.Clear();
}

// Appends to the output without clearing it. An entry goes out when its time stamp is neither 0
// nor the one last reported for the same event type and key.
int StatisticReport::GetPduStatisticInfo(
    statistic_pdu::StatisticDataInfo& out) {
  bool leftOut = false;
  bool appended = false;
  for (const statistic_pdu::StatisticMediaInfo& entry : stored_.data_infos()) {
    const Kind* kind = KindOf(entry.event_type());
    if (!kind)
      continue;
    const google::protobuf::Message* m = kind->measurement(entry);
    int64_t ts = 0;
    // The order matters: a missing measurement ends the test before HasTimestamp would dereference
    // it.
    if (!m || !HasTimestamp(*m, &ts)) {
      // A cycle without an accepted candidate pair has a connection entry
      // without time stamp; the streams of that cycle still count.
      RTLOG(LS_INFO) << kPrefix << (m ? kind->noTimestamp : kind->missing)
                     << " this=" << owner_;
      leftOut = true;
      continue;
    }
    const int64_t key = UploadNumbering::KeyOf(entry);
    // A key seen for the first time starts at 0. The event type is part of the key, so two kinds
    // of entries with the same ssrc do not hide each other. The reference lets the assignment
    // below update the map directly.
    int64_t& last = reported_[std::make_pair(entry.event_type(), key)];
    if (ts == 0 || ts == last)
      continue;
    last = ts;
    if (entry.event_type() == statistic_pdu::recv_video) {
      RTLOG(LS_INFO) << kPrefix << kind->newTimestamp << ts;
    } else {
      RTLOG(LS_VERBOSE) << kPrefix << kind->newTimestamp << ts
                        << " this=" << owner_;
    }
    statistic_pdu::StatisticMediaInfo* copy = out.add_data_infos();
    *copy = entry;
    appended = true;
    // Only the copy is numbered; the stored entry keeps the number it was measured with.
    numbering_.Number(key, copy);
  }
  // 1000 needs both an entry left out and nothing appended. A candidate without time stamp next to
  // one new stream gives 0; next to streams that were all reported before it gives 1000. Repeated
  // entries alone, or an empty stored set, give 0.
  return leftOut && !appended ? 1000 : 0;
}

}  // namespace rtcimp
