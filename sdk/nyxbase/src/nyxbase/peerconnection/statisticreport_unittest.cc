/*
 * Feeds hand-built report lists through a StatisticReport and checks the entries an upload gets. A
 * test describes its reports in a StatsReportTable, Cycle() turns the table into one complete
 * statistics cycle, and Upload() collects what has not been reported yet. The report object lives
 * for the whole test, so numbering and the record of reported time stamps carry over from one
 * cycle to the next. A test that runs several cycles and expects new entries must therefore give
 * each cycle a new time stamp.
 */
#include "src/nyxbase/peerconnection/statisticreport.h"

#include <set>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/stats_report_table.h"

namespace rtcimp {
namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
using statistic_pdu::StatisticDataInfo;
using statistic_pdu::StatisticMediaInfo;
using testing::PairRow;
using testing::StatsReportTable;
using testing::StatsValueRow;

// The names of the fields that are set in |m|.
std::set<std::string> SetFields(const google::protobuf::Message& m) {
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  // ListFields goes by presence, not by value: a field that was set to false or 0 is listed too.
  // The tests rely on this to tell "written as 0" from "never written".
  m.GetReflection()->ListFields(m, &fields);
  std::set<std::string> names;
  for (const auto* f : fields)
    names.insert(f->name());
  return names;
}

// Every value any entry kind reads, with distinct numbers.
std::vector<StatsValueRow> AllValues() {
  // The numbers differ so that a value copied into the wrong field shows up in the value checks.
  // The ssrc, track and transport are missing here because the table's Ssrc() row brings them
  // along.
  return {{kAudioInputLevel, 11},      {kAudioOutputLevel, 12},
          {kBytesReceived, int64_t{13}}, {kBytesSent, int64_t{14}},
          {kPacketsLost, 15},          {kPacketsReceived, 16},
          {kPacketsSent, 17},          {kCodecName, "VP8"},
          {kTypingNoiseState, true},   {kCurrentDelayMs, 18},
          {kExpandRate, 0.75f},        {kJitterBufferMs, 19},
          {kJitterReceived, 20},       {kPreferredJitterBufferMs, 21},
          {kAvgEncodeMs, 22},          {kCpuLimitedResolution, true},
          {kEncodeUsagePercent, 23},   {kFirsReceived, 24},
          {kFrameHeightSent, 25},      {kFrameRateInput, 26},
          {kFrameRateSent, 27},        {kFrameWidthSent, 28},
          {kNacksReceived, 29},        {kPlisReceived, 30},
          {kRtt, int64_t{31}},         {kDecodeMs, 32},
          {kFirsSent, 33},             {kFrameHeightReceived, 34},
          {kFrameRateDecoded, 35},     {kFrameRateOutput, 36},
          {kFrameRateReceived, 37},    {kFrameWidthReceived, 38},
          {kMaxDecodeMs, 39},          {kMinPlayoutDelayMs, 40},
          {kNacksSent, 41},            {kPlisSent, 42},
          {kRenderDelayMs, 43},        {kTargetDelayMs, 44}};
}

class StatisticReportTest : public ::testing::Test {
 protected:
  // One cycle of |table| at |ts|; each "ssrc" report's medium is given by
  // |kinds| in order: 'a'/'v' remote audio/video, 'A'/'V' local.
  void Cycle(const StatsReportTable& table, double ts, const char* kinds) {
    // The calls must come in this order: BeginCycle creates the connection's entry that a pair
    // fills, and an upload sees nothing of the list until EndCycle.
    report_.BeginCycle();
    for (const auto& r : table.Build(ts)) {
      if (r->type() == webrtc::StatsReport::kStatsReportTypeCandidatePair) {
        report_.AddCandidatePair(*r);
      } else if (r->type() == webrtc::StatsReport::kStatsReportTypeSsrc) {
        // Only an "ssrc" report uses up a letter, so |kinds| needs one letter for each Ssrc() row
        // of the table, whatever pairs stand between them. With 'V' the stream is added as not
        // audio and local, which makes it a sent video on device "dev-V".
        const char k = *kinds++;
        report_.AddStream(*r, std::string("dev-") + k, k == 'a' || k == 'A',
                          k == 'A' || k == 'V');
      }
    }
    report_.EndCycle();
  }

  // Uploading has an effect: the entries returned count as reported, and a second call in the same
  // cycle does not return them again. |expected| is the return code, 0 or 1000.
  StatisticDataInfo Upload(int expected = 0) {
    StatisticDataInfo out;
    EXPECT_EQ(expected, report_.GetPduStatisticInfo(out));
    return out;
  }

  // gtest builds a new fixture for each test, so numbering starts afresh in each of them.
  StatisticReport report_{this};
};

TEST_F(StatisticReportTest, NothingBeforeTheFirstCycle) {
  // With no list stored, no entry was left out either, so the code is 0 and not 1000.
  EXPECT_EQ(0, Upload().data_infos_size());
}

TEST_F(StatisticReportTest, TheLastAcceptedPairFillsTheFirstEntry) {
  PairRow first;
  first.bytesSent = 100;
  first.local = "127.0.0.1:1";
  PairRow inactive;
  // This pair stands between two accepted ones. Its 999 bytes must not reach the entry, and it
  // must not keep the later pair from being taken.
  inactive.active = false;
  inactive.bytesSent = 999;
  PairRow second;
  second.bytesReceived = 7;
  second.bytesSent = 200;
  second.packetsSent = 3;
  second.rtt = 12;
  // Only active and readable decide whether a pair is accepted; one that is not writable still
  // fills the entry.
  second.writable = false;
  second.transport = "tcp";
  second.remote = "127.0.0.1:9";
  StatsReportTable table;
  // The stream is put ahead of the pairs on purpose: the connection's entry must still come first,
  // as BeginCycle makes it before any report is looked at.
  table.Ssrc(5, "t", {}).Pair(first).Pair(inactive).Pair(second);
  Cycle(table, 1500.7, "v");

  StatisticDataInfo out = Upload();
  ASSERT_EQ(2, out.data_infos_size());
  const StatisticMediaInfo& e = out.data_infos(0);
  EXPECT_EQ(statistic_pdu::candidate, e.event_type());
  // The connection's first entry goes out without a number; a stream's first would carry 2.
  EXPECT_FALSE(e.has_seq_num());
  const statistic_pdu::CandidateType& c = e.candidate();
  // The fraction of the report's time is cut off, not rounded: 1500.7 becomes 1500.
  EXPECT_EQ(1500, c.timestamp());
  EXPECT_EQ(200, c.bytessent());
  EXPECT_EQ(7, c.bytesreceived());
  EXPECT_EQ(3, c.packetssent());
  EXPECT_EQ(12, c.googrtt());
  EXPECT_FALSE(c.googwritable());
  EXPECT_EQ("tcp", c.googtransporttype());
  // The second pair leaves its local address at the table's default, so the address of the first
  // pair must have been replaced and not merged.
  EXPECT_EQ("127.0.0.1:5000", c.googlocaladdress());
  EXPECT_EQ("127.0.0.1:9", c.googremoteaddress());
  EXPECT_EQ((std::set<std::string>{
                "timestamp", "googActiveConnection", "bytesReceived",
                "bytesSent", "packetsSent", "googReadable", "googChannelId",
                "googLocalAddress", "googLocalCandidateType",
                "googRemoteAddress", "googRemoteCandidateType", "googRtt",
                "googTransportType", "googWritable"}),
            SetFields(c));
}

TEST_F(StatisticReportTest, ARejectedPairLeavesItsFlagsAndNoTimeStamp) {
  // An inactive pair is dropped before its readable flag is written, so only one field is set. An
  // active but unreadable pair gets as far as both flags.
  const struct {
    bool active, readable;
    std::set<std::string> fields;
  } cases[] = {
      {false, true, {"googActiveConnection"}},
      {true, false, {"googActiveConnection", "googReadable"}},
  };
  for (const auto& c : cases) {
    PairRow pair;
    pair.active = c.active;
    pair.readable = c.readable;
    StatsReportTable table;
    table.Pair(pair);
    report_.BeginCycle();
    EXPECT_FALSE(report_.AddCandidatePair(*table.Build(1000)[0]));
    report_.EndCycle();
    StatisticDataInfo out;
    // The entry has flags but no time stamp, so it is left out. As nothing else is in the list,
    // the call reports 1000.
    EXPECT_EQ(1000, report_.GetPduStatisticInfo(out));
    EXPECT_EQ(0, out.data_infos_size());
  }
}

TEST_F(StatisticReportTest, EachKindCarriesItsOwnFieldsOnly) {
  // These fields are expected in all four kinds of stream entry; each case below adds the ones of
  // its own kind.
  const std::set<std::string> common = {"ssrc", "googTrackId", "timestamp",
                                        "googCodecName", "transportId"};
  const struct {
    char kind;
    statistic_pdu::EventType type;
    std::set<std::string> fields;
  } cases[] = {
      {'A', statistic_pdu::send_audio,
       {"audioInputLevel", "bytesSent", "packetsSent",
        "googTypingNoiseState"}},
      {'a', statistic_pdu::recv_audio,
       {"audioOutputLevel", "packetsLost", "bytesReceived", "packetsReceived",
        "googCurrentDelayMs", "googExpandRate", "googJitterBufferMs",
        "googJitterReceived", "googPreferredJitterBufferMs"}},
      {'V', statistic_pdu::send_video,
       {"packetsLost", "bytesSent", "packetsSent", "googAvgEncodeMs",
        "googCpuLimitedResolution", "googEncodeUsagePercent",
        "googFirsReceived", "googFrameHeightSent", "googFrameRateInput",
        "googFrameRateSent", "googFrameWidthSent", "googNacksReceived",
        "googPlisReceived", "googRtt"}},
      {'v', statistic_pdu::recv_video,
       {"bytesReceived", "packetsLost", "packetsReceived",
        "googCurrentDelayMs", "googDecodeMs", "googFirsSent",
        "googFrameHeightReceived", "googFrameRateDecoded",
        "googFrameRateOutput", "googFrameRateReceived",
        "googFrameWidthReceived", "googJitterBufferMs", "googMaxDecodeMs",
        "googMinPlayoutDelayMs", "googNacksSent", "googPlisSent",
        "googRenderDelayMs", "googTargetDelayMs"}},
  };
  // All four cases share one report object. The ssrc runs from 101 to 104 and the time from 3000
  // to 9000, so that neither the stream's entry nor the connection's counts as already reported.
  int64_t ssrc = 100;
  double ts = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    StatsReportTable table;
    table.Pair(PairRow{}).Ssrc(++ssrc, "track", AllValues());
    const char kinds[] = {c.kind, 0};
    Cycle(table, ts += 2000, kinds);
    StatisticDataInfo out = Upload();
    ASSERT_EQ(2, out.data_infos_size());
    const StatisticMediaInfo& e = out.data_infos(1);
    EXPECT_EQ(c.type, e.event_type());
    EXPECT_EQ(std::string("dev-") + c.kind, e.device_id());
    std::set<std::string> want = common;
    want.insert(c.fields.begin(), c.fields.end());
    // Received video is the starting choice, and the other three kinds replace it below. |m|
    // points into |out|, which lives until the end of the round.
    const google::protobuf::Message* m = &e.recv_video();
    if (c.type == statistic_pdu::send_audio)
      m = &e.send_audio();
    else if (c.type == statistic_pdu::recv_audio)
      m = &e.recv_audio();
    else if (c.type == statistic_pdu::send_video)
      m = &e.send_video();
    EXPECT_EQ(want, SetFields(*m));
    EXPECT_EQ(4u, SetFields(e).size());  // device, seq, type, one message
  }
}

TEST_F(StatisticReportTest, ValuesKeepTheirNamesAndTypes) {
  StatsReportTable table;
  table.Pair(PairRow{})
      .Ssrc(7, "ta", AllValues())
      .Ssrc(8, "tv", AllValues())
      .Ssrc(9, "tV", {{kBytesSent, int64_t{-5}}, {kPacketsLost, -1}});
  // The letters go with the rows in order: ssrc 7 is received audio, 8 received video and 9 sent
  // video.
  Cycle(table, 3000, "avV");
  StatisticDataInfo out = Upload();
  ASSERT_EQ(4, out.data_infos_size());
  const auto& a = out.data_infos(1).recv_audio();
  EXPECT_EQ(7, a.ssrc());
  EXPECT_EQ("ta", a.googtrackid());
  EXPECT_EQ(3000, a.timestamp());
  EXPECT_EQ(12, a.audiooutputlevel());
  EXPECT_EQ(0, a.googexpandrate());  // 0.75 truncated
  EXPECT_EQ("VP8", a.googcodecname());
  EXPECT_EQ("googComponent_audio-1", a.transportid());
  const auto& v = out.data_infos(2).recv_video();
  EXPECT_EQ(13, v.bytesreceived());
  EXPECT_EQ(34, v.googframeheightreceived());
  EXPECT_EQ(44, v.googtargetdelayms());
  const auto& s = out.data_infos(3).send_video();
  EXPECT_EQ(0, s.bytessent());  // negative values read as 0
  EXPECT_EQ(0, s.packetslost());
}

TEST_F(StatisticReportTest, EntriesAreNumberedPerStreamAcrossCycles) {
  StatsReportTable table;
  table.Pair(PairRow{}).Ssrc(1111, "a").Ssrc(2222, "b");
  std::vector<std::vector<int64_t>> seqs;
  for (int cycle = 0; cycle < 3; ++cycle) {
    // The time moves on by 2000 each round; with the same time stamp the second upload would be
    // empty.
    Cycle(table, 1000 + 2000 * cycle, "Vv");
    StatisticDataInfo out = Upload();
    ASSERT_EQ(3, out.data_infos_size());
    std::vector<int64_t> s;
    for (const auto& e : out.data_infos())
      s.push_back(e.has_seq_num() ? e.seq_num() : -1);
    seqs.push_back(s);
  }
  // Both streams start at 2 and count separately, since each ssrc has its own counter. The
  // connection goes from no number to 2 and 3.
  EXPECT_EQ((std::vector<std::vector<int64_t>>{
                {-1, 2, 2}, {2, 3, 3}, {3, 4, 4}}),
            seqs);
}

TEST_F(StatisticReportTest, EveryStreamOfACycleIsReportedOnce) {
  // Two remote videos and two layers of one local camera.
  StatsReportTable table;
  // Each kind occurs twice, so an entry must be told apart by its ssrc as well as its kind; by
  // kind alone, the second of each pair would be lost.
  table.Pair(PairRow{})
      .Ssrc(1, "r1")
      .Ssrc(2, "r2")
      .Ssrc(3, "main")
      .Ssrc(4, "ass1");
  Cycle(table, 5000, "vvVV");
  StatisticDataInfo out = Upload();
  ASSERT_EQ(5, out.data_infos_size());
  EXPECT_EQ(1, out.data_infos(1).recv_video().ssrc());
  EXPECT_EQ(2, out.data_infos(2).recv_video().ssrc());
  EXPECT_EQ(3, out.data_infos(3).send_video().ssrc());
  EXPECT_EQ(4, out.data_infos(4).send_video().ssrc());

  // Asked again without a new cycle: nothing new.
  EXPECT_EQ(0, Upload().data_infos_size());
}

TEST_F(StatisticReportTest, ACycleWithoutAcceptedPairStillReportsItsStreams) {
  PairRow closed;
  closed.readable = false;
  StatsReportTable table;
  table.Pair(closed).Ssrc(1, "r1").Ssrc(2, "r2");
  Cycle(table, 7000, "av");
  StatisticDataInfo out = Upload();
  // The connection's entry has no time stamp and is skipped, so the streams move up to index 0 and
  // 1. The code is still 0, because something was appended.
  ASSERT_EQ(2, out.data_infos_size());
  EXPECT_EQ(statistic_pdu::recv_audio, out.data_infos(0).event_type());
  EXPECT_EQ(statistic_pdu::recv_video, out.data_infos(1).event_type());
  // Then only the connection's incomplete entry is left.
  EXPECT_EQ(0, Upload(1000).data_infos_size());
}

TEST_F(StatisticReportTest, AReportWithoutTimeStampIsNotUploaded) {
  StatsReportTable table;
  table.Pair(PairRow{}).Ssrc(1, "r1");
  // A time of 0 is expected to give code 0, unlike the rejected pair's missing time stamp, which
  // gives 1000.
  Cycle(table, 0, "v");
  EXPECT_EQ(0, Upload().data_infos_size());
}

TEST_F(StatisticReportTest, AppendsToWhatTheCallerHas) {
  StatsReportTable table;
  table.Pair(PairRow{}).Ssrc(1, "r1");
  Cycle(table, 1000, "a");
  StatisticDataInfo out;
  out.set_room_id("room");
  out.add_data_infos()->set_event_type(statistic_pdu::candidate);
  ASSERT_EQ(0, report_.GetPduStatisticInfo(out));
  // One entry was there before, and the connection and the audio stream are added to it: 1 + 2 =
  // 3. The room id must survive as well.
  EXPECT_EQ(3, out.data_infos_size());
  EXPECT_EQ("room", out.room_id());
}

}  // namespace
}  // namespace rtcimp
