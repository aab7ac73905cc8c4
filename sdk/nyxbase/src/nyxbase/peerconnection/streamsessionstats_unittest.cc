/*
 * Checks how a stats collector asks for reports, turns them into rates and totals, and hands them
 * out. The request tests enable it and count what the connection was asked while the fake clock
 * moves. The others skip the connection: they build a table of pair and stream rows, stamp it with
 * a time and pass it straight to OnComplete, then read the room, media or upload results. Rates
 * depend on the previous answer, so a test that expects one first sets a starting point after a
 * clear, and the order and spacing of its answers are part of its numbers.
 */
#include "src/nyxbase/peerconnection/streamsessionstats.h"

#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/stats_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/stats_report_table.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
using testing::PairRow;
using testing::StatsPeerConnection;
using testing::StatsReportTable;

// The users differ but device ids repeat: three of these media are called "cam" and two "mic". A
// lookup that ignored the user would mix their records.
const MediaId kMyCam("me", "cam", MediaId::kVideo);
const MediaId kMyMic("me", "mic", MediaId::kAudio);
const MediaId kHisCam("him", "cam", MediaId::kVideo);
const MediaId kHisMic("him", "mic", MediaId::kAudio);
const MediaId kHerCam("her", "cam", MediaId::kVideo);

using rtcbase::testing::SdkThreadBarrier;

// Holds one collector wired to a connection and to stream resources that know five media by track
// id and by ssrc. Statistics are not enabled here, so a test that wants requests calls enableStats
// itself.
class StreamSessionStatsTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  // Both the resources and the connection are given to the collector before a test runs, because
  // enableStats returns 1015 when either is absent. The media are named afterwards, through the
  // same resources object the collector was given.
  void SetUp() override {
    RtThreadLayerTest::SetUp();
    streams_ = StreamResourceManager::Create(&room_);
    conn_ = StatsPeerConnection::Create();
    stats_ = StreamSessionStats::Create();
    stats_->setStreamMananger(streams_);
    stats_->resetConnection(conn_, "me");
    Name(kMyCam, "me_cam_main", 1001);
    Name(kMyMic, "me_mic", 1002);
    Name(kHisCam, "him_cam_main", 2001);
    Name(kHisMic, "him_mic", 2002);
    Name(kHerCam, "her_cam_main", 3001);
  }
  // The collector is detached first and the SDK thread passed once before the references go, so
  // work already queued there meets a collector without a connection rather than one being taken
  // apart. The base teardown comes last, while the fake clock still exists.
  void TearDown() override {
    stats_->resetConnection(nullptr, "");
    SdkThreadBarrier();
    conn_ = nullptr;  // with the requests it still holds
    stats_ = nullptr;
    RtThreadLayerTest::TearDown();
  }

  // Registers a medium under two keys, so a stream row can be matched by its track id or, when
  // that is unknown, by its ssrc. Ssrcs 1003 and 4242, used further down, are deliberately not
  // among those registered.
  void Name(const MediaId& id, const std::string& track, uint32_t ssrc) {
    streams_->idFactory()->SetMediaId(id, track);
    streams_->SetSsrcMediaId(ssrc, id);
  }

  // Moving the clock only makes delayed work due; the SDK thread still has to run it. The barriers
  // come after the advance so that counts read next include requests due by the new time.
  void Tick(uint32_t ms) {
    clock_.AdvanceMs(ms);
    SdkThreadBarrier();
    SdkThreadBarrier();
  }

  // Clears and answers once with nothing: the time the next answer's rates
  // are measured from.
  void StartMeasuring() {
    // The empty answer comes 1 ms after the clear because one in the same millisecond would not be
    // published. With it as the base, counters start from zero: 1000 bytes reported 2000 ms later
    // give 1000 * 8 / 2 s = 4000 bits per second.
    stats_->clear();
    Answer(StatsReportTable(), 1);
  }

  // One answer of |table| stamped with the fake clock's time.
  void Answer(const StatsReportTable& table, uint32_t afterMs) {
    // The clock moves before the table is stamped, so afterMs is the gap since the previous answer
    // and becomes the divisor of the rates. OnComplete is called directly, with no request pending
    // on the connection.
    clock_.AdvanceMs(afterMs);
    stats_->OnComplete(table.Build(clock_.TickMs()));
  }

  // Starts 3000 ms below the largest 32-bit value, so a 32-bit millisecond count passes zero at
  // 3001 ms. Declared first, it is destroyed after the other members.
  rtc::ScopedFakeClock clock_{0xFFFFFFFFu - 3000u};  // wraps in the tests
  testing::FakeRoom room_;
  rtcbase::scoped_refptr<StreamResourceManager> streams_;
  rtc::scoped_refptr<StatsPeerConnection> conn_;
  rtcbase::scoped_refptr<StreamSessionStats> stats_;
};

// Pins both edges of the interval: nothing at 1999 ms, a request at 2000 ms. The counts right
// after enableStats are read without a barrier, so the first request must be made before that call
// returns.
TEST_F(StreamSessionStatsTest, RequestsEvery2000MsOnTheSdkThreadWhileEnabled) {
  EXPECT_EQ(0, stats_->enableStats(true));
  EXPECT_EQ(1, conn_->requests());  // at once
  Tick(1999);
  EXPECT_EQ(1, conn_->requests());
  Tick(1);
  EXPECT_EQ(2, conn_->requests());
  Tick(2000);
  EXPECT_EQ(3, conn_->requests());

  // A clear also ends the chain of requests. Two full intervals pass without a new one, and
  // enableStats has to be called again.
  stats_->clear();
  Tick(4000);
  EXPECT_EQ(3, conn_->requests());

  EXPECT_EQ(0, stats_->enableStats(true));  // restarts
  EXPECT_EQ(4, conn_->requests());
  EXPECT_EQ(0, stats_->enableStats(true));  // twice: still one chain
  EXPECT_EQ(5, conn_->requests());
  // Two chains left running side by side would bring the count to 7 here instead of 6.
  Tick(2000);
  EXPECT_EQ(6, conn_->requests());

  EXPECT_EQ(0, stats_->enableStats(false));
  Tick(4000);
  EXPECT_EQ(6, conn_->requests());
}

// Takes away one requirement at a time: first the connection, then, with a second collector, the
// stream resources. Without a connection even switching off returns 1015.
TEST_F(StreamSessionStatsTest, NeedsResourcesAndAConnection) {
  rtc::LogCapture logs(rtc::LS_ERROR);
  stats_->resetConnection(nullptr, "");
  EXPECT_EQ(1015, stats_->enableStats(true));
  EXPECT_EQ(1015, stats_->enableStats(false));
  EXPECT_TRUE(logs.Contains("invalid status. m_conn="));
  Tick(4000);
  EXPECT_EQ(0, conn_->requests());

  auto lone = StreamSessionStats::Create();
  lone->resetConnection(conn_, "me");
  EXPECT_EQ(1015, lone->enableStats(true));  // no resources
  lone->resetConnection(nullptr, "");
}

// The single request counted is the one enableStats made at once. Attaching a connection again
// does not resume the chain; that takes another enableStats call.
TEST_F(StreamSessionStatsTest, LosingTheConnectionEndsTheChain) {
  ASSERT_EQ(0, stats_->enableStats(true));
  stats_->resetConnection(nullptr, "");
  Tick(4000);
  EXPECT_EQ(1, conn_->requests());
  // A new connection alone starts nothing.
  stats_->resetConnection(conn_, "me");
  Tick(4000);
  EXPECT_EQ(1, conn_->requests());
}

TEST_F(StreamSessionStatsTest, OnlyAnActiveReadablePairUpdatesTheRoom) {
  PairRow pair;
  pair.bytesReceived = 1000;
  pair.bytesSent = 2000;
  pair.packetsSent = 20;
  pair.transport = "udp";
  StatsReportTable first;
  first.Pair(pair).Bwe(300000, 250000);
  StartMeasuring();
  Answer(first, 2000);
  vexo::nyx::RoomStats room = stats_->getRoomStats();
  EXPECT_EQ(1000, room.recvBytes);
  EXPECT_EQ(4000, room.recvBitrate);
  EXPECT_EQ(8000, room.sendBitrate);
  EXPECT_EQ(300000, room.recvBandwidth);
  EXPECT_EQ(250000, room.sendBandwidth);
  EXPECT_EQ("127.0.0.1:5000", room.localAddress);

  const struct {
    bool active, readable;
  } rejected[] = {{false, true}, {true, false}};
  // Each rejected pair carries values that would show if they leaked: 9999 bytes and a bandwidth
  // of 1. The whole room record stays as the first answer left it, bandwidth included.
  for (const auto& r : rejected) {
    PairRow other = pair;
    other.active = r.active;
    other.readable = r.readable;
    other.bytesReceived = 9999;
    StatsReportTable next;
    next.Pair(other).Bwe(1, 1);
    Answer(next, 2000);
    room = stats_->getRoomStats();
    EXPECT_EQ(1000, room.recvBytes);
    EXPECT_EQ(300000, room.recvBandwidth);
  }

  // The rates of the next accepted pair come from the published values.
  pair.bytesReceived = 3000;
  StatsReportTable last;
  last.Pair(pair);
  Answer(last, 2000);
  // Bytes are counted from the last accepted pair, 3000 - 1000 = 2000, but time from the last
  // answer, even though its pair was rejected: 16000 bits over 2000 ms give 8000. Spread over the
  // 6000 ms since the accepted pair, it would be about 2666.
  EXPECT_EQ(8000, stats_->getRoomStats().recvBitrate);
}

// Follows the lookup order with four rows: known track, unknown track with known ssrc, neither
// known, and no track at all.
TEST_F(StreamSessionStatsTest, StreamsFindTheirMediumByTrackThenSsrc) {
  StartMeasuring();
  StatsReportTable table;
  table.Pair(PairRow{})
      .Ssrc(1001, "me_cam_main", {{kBytesSent, int64_t{5000}},
                                  {kFrameWidthSent, 640},
                                  {kFrameHeightSent, 480},
                                  {kFrameRateSent, 15},
                                  {kFrameRateInput, 14},
                                  {kCodecName, "VP8"}})
      // A track id the resources do not know: found by its ssrc.
      .Ssrc(2002, "unknown-track", {{kBytesReceived, int64_t{800}},
                                    {kAudioOutputLevel, 77},
                                    {kCodecName, "opus"}})
      // Known by neither: a remote video under the empty id.
      .Ssrc(4242, "stranger", {{kBytesReceived, int64_t{10}}})
      // No track id at all: passed over with a warning.
      .Ssrc(2001, "", {{kBytesReceived, int64_t{10}}});
  rtc::LogCapture logs(rtc::LS_WARNING);
  Answer(table, 2000);
  EXPECT_TRUE(logs.Contains("rtcimp::StreamSessionStats::OnComplete: r: ssrc,"));

  vexo::nyx::MediaStats cam = stats_->getMediaStats(kMyCam);
  EXPECT_EQ("video", cam.mediaType);
  EXPECT_EQ(5000, cam.sendBytes);
  EXPECT_EQ(20000, cam.sendBitrate);
  EXPECT_EQ(640, cam.frameWidth);
  EXPECT_EQ(15, cam.frameRate);
  EXPECT_EQ(14, cam.codecFrameRate);
  vexo::nyx::MediaStats mic = stats_->getMediaStats(kHisMic);
  EXPECT_EQ("audio", mic.mediaType);
  EXPECT_EQ(77, mic.outputLevel);
  EXPECT_EQ(3200, mic.recvBitrate);
  vexo::nyx::MediaStats stranger = stats_->getMediaStats(MediaId());
  EXPECT_EQ("video", stranger.mediaType);
  EXPECT_EQ(10, stranger.recvBytes);
  // Ssrc 2001 belongs to this medium, but its row had no track id and was skipped before any
  // lookup by ssrc. Reading a medium without a record gives an empty type and zeros.
  vexo::nyx::MediaStats none = stats_->getMediaStats(kHisCam);
  EXPECT_EQ("", none.mediaType);
  EXPECT_EQ(0, none.recvBytes);

  statistic_pdu::StatisticDataInfo upload;
  ASSERT_EQ(0, stats_->GetPduStatisticInfo(upload));
  // One pair and three kept streams make four entries; the skipped row adds none. The streams
  // checked sit at indexes 1 and 2 in the order of their rows, and direction and medium together
  // choose the event type.
  ASSERT_EQ(4, upload.data_infos_size());
  EXPECT_EQ(statistic_pdu::send_video, upload.data_infos(1).event_type());
  EXPECT_EQ("cam", upload.data_infos(1).device_id());
  EXPECT_EQ(statistic_pdu::recv_audio, upload.data_infos(2).event_type());
  EXPECT_EQ("mic", upload.data_infos(2).device_id());
}

// Both media have the device id "cam", so records have to be kept by user as well. His 1000 bytes
// over one second give 8000 bits per second, untouched by her 3000.
TEST_F(StreamSessionStatsTest, EqualDeviceIdsOfTwoUsersKeepTheirOwnRecords) {
  StartMeasuring();
  StatsReportTable table;
  table.Pair(PairRow{})
      .Ssrc(2001, "him_cam_main", {{kBytesReceived, int64_t{1000}}})
      .Ssrc(3001, "her_cam_main", {{kBytesReceived, int64_t{3000}}});
  Answer(table, 1000);
  EXPECT_EQ(1000, stats_->getMediaStats(kHisCam).recvBytes);
  EXPECT_EQ(3000, stats_->getMediaStats(kHerCam).recvBytes);
  EXPECT_EQ(8000, stats_->getMediaStats(kHisCam).recvBitrate);
}

TEST_F(StreamSessionStatsTest, RatesUseTheElapsedMilliseconds) {
  StartMeasuring();
  const struct {
    uint32_t afterMs;
    // Each step adds 2000 bytes, or 16000 bits. Over 1999 ms that is 8004, over 2001 ms 7996, so a
    // rate that assumed the nominal 2000 ms interval would fail on both sides.
    int32_t bitrate;
  } cases[] = {{1999, 8004}, {2000, 8000}, {2001, 7996}};
  int64_t bytes = 0;
  for (const auto& c : cases) {
    bytes += 2000;
    StatsReportTable table;
    table.Pair(PairRow{}).Ssrc(2001, "him_cam_main",
                               {{kBytesReceived, bytes}});
    Answer(table, c.afterMs);
    EXPECT_EQ(c.bitrate, stats_->getMediaStats(kHisCam).recvBitrate)
        << c.afterMs;
  }
}

TEST_F(StreamSessionStatsTest, RatesCoverTheTimeBetweenTheReports) {
  StartMeasuring();
  // Taken 2000 ms apart; the first digested 1000 ms late, the second at
  // once, so digested only 1000 ms apart.
  const struct {
    int64_t bytes;
    uint32_t takenAfterMs;
    uint32_t lateMs;
  } answers[] = {{4000, 2000, 1000}, {8000, 1000, 0}};
  PairRow pair;
  double taken = 1.7e12;  // report time: wall-clock milliseconds
  for (const auto& a : answers) {
    pair.bytesReceived = 10 * a.bytes;
    StatsReportTable table;
    table.Pair(pair).Ssrc(2001, "him_cam_main", {{kBytesReceived, a.bytes}});
    clock_.AdvanceMs(a.takenAfterMs);
    taken += a.takenAfterMs;
    const webrtc::StatsReports reports = table.Build(taken);
    clock_.AdvanceMs(a.lateMs);
    taken += a.lateMs;
    stats_->OnComplete(reports);
  }
  // The reports were taken 2000 ms apart, so 4000 more bytes are 32000 bits over 2 s, or 16000.
  // Dividing by the 1000 ms between the OnComplete calls would give 32000. The pair carries ten
  // times the bytes and so ten times the rate.
  EXPECT_EQ(16000, stats_->getMediaStats(kHisCam).recvBitrate);
  EXPECT_EQ(160000, stats_->getRoomStats().recvBitrate);
}

TEST_F(StreamSessionStatsTest, TheFirstAnswerAfterAClearIsTheBase) {
  stats_->clear();
  StatsReportTable table;
  table.Pair(PairRow{}).Ssrc(2001, "him_cam_main",
                             {{kBytesReceived, int64_t{4000}}});
  Answer(table, 0);
  // At once: written, not published.
  EXPECT_EQ(0, stats_->getMediaStats(kHisCam).recvBytes);
  statistic_pdu::StatisticDataInfo upload;
  EXPECT_EQ(0, stats_->GetPduStatisticInfo(upload));
  // The upload already has an entry for the pair and one for the stream, while getMediaStats still
  // gives zero: it draws on records as written, not on the published copies.
  EXPECT_EQ(2, upload.data_infos_size());

  // A few milliseconds later: published, but nothing to measure from yet.
  PairRow pair;
  pair.bytesReceived = 100000;
  StatsReportTable base;
  base.Pair(pair).Ssrc(2001, "him_cam_main",
                       {{kBytesReceived, int64_t{5000}}});
  Answer(base, 5);
  EXPECT_EQ(5000, stats_->getMediaStats(kHisCam).recvBytes);
  // The rate stays zero although 4000 bytes were written 5 ms earlier. Counting from them would
  // give 1000 bytes in 5 ms, a false peak of 1600000 bits per second.
  EXPECT_EQ(0, stats_->getMediaStats(kHisCam).recvBitrate);
  EXPECT_EQ(100000, stats_->getRoomStats().recvBytes);
  EXPECT_EQ(0, stats_->getRoomStats().recvBitrate);

  pair.bytesReceived = 110000;
  StatsReportTable next;
  next.Pair(pair).Ssrc(2001, "him_cam_main",
                       {{kBytesReceived, int64_t{7000}}});
  Answer(next, 2000);
  // From here the 5 ms answer is the base: 2000 more bytes over 2000 ms make 8000 for the stream,
  // and 10000 more make 40000 for the room.
  EXPECT_EQ(8000, stats_->getMediaStats(kHisCam).recvBitrate);
  EXPECT_EQ(40000, stats_->getRoomStats().recvBitrate);
}

TEST_F(StreamSessionStatsTest, AnOlderAnswerIsPassedOver) {
  stats_->clear();
  StatsReportTable table;
  table.Pair(PairRow{}).Ssrc(2001, "him_cam_main",
                             {{kBytesReceived, int64_t{4000}}});
  Answer(table, 2000);
  StatsReportTable stale;
  stale.Pair(PairRow{}).Ssrc(2001, "him_cam_main",
                             {{kBytesReceived, int64_t{100}}});
  clock_.AdvanceMs(2000);
  // The stamp is 3000 ms older than that of the answer already taken in, though it arrives later.
  // Order goes by the report's own time, so the 100 bytes do not replace the 4000.
  stats_->OnComplete(stale.Build(clock_.TickMs() - 5000.0));
  EXPECT_EQ(4000, stats_->getMediaStats(kHisCam).recvBytes);
}

// Two ssrcs share one track id and so one record, and the later row overwrites the earlier. The
// rate is the step between the two rows, not 1500 bytes since the previous answer, which would be
// 12000.
TEST_F(StreamSessionStatsTest, LayersOfOneMediumMeasureFromTheLastTwo) {
  StartMeasuring();
  StatsReportTable table;
  table.Pair(PairRow{})
      .Ssrc(1001, "me_cam_main", {{kBytesSent, int64_t{1000}}})
      .Ssrc(1003, "me_cam_main", {{kBytesSent, int64_t{1500}}});
  Answer(table, 1000);
  vexo::nyx::MediaStats cam = stats_->getMediaStats(kMyCam);
  EXPECT_EQ(1500, cam.sendBytes);
  EXPECT_EQ(4000, cam.sendBitrate);  // 500 bytes over 1 s
}

TEST_F(StreamSessionStatsTest, RoomTotalsFallBackToTheMediasPreviousValues) {
  stats_->clear();
  StatsReportTable table;  // the pair gives no received packets
  table.Pair(PairRow{})
      .Ssrc(2001, "him_cam_main",
            {{kPacketsReceived, 100}, {kPacketsLost, 5}})
      .Ssrc(1002, "me_mic", {{kPacketsSent, 50}, {kPacketsLost, 2}});
  Answer(table, 2000);
  // The first cycle adds what the media had published before: nothing.
  EXPECT_EQ(0, stats_->getRoomStats().recvPackets);
  // The same table is answered again, and now the media have published values to add up: 100
  // packets received, and 5 + 2 = 7 lost. Room totals built this way run one answer behind the
  // media.
  Answer(table, 2000);
  vexo::nyx::RoomStats room = stats_->getRoomStats();
  EXPECT_EQ(100, room.recvPackets);
  EXPECT_EQ(7, room.lostPackets);
  EXPECT_EQ(5, room.recvLostPackets);
  EXPECT_EQ(2, room.sendLostPackets);
  EXPECT_EQ(5, stats_->getMediaStats(kHisCam).recvLostPackets);
  EXPECT_EQ(2, stats_->getMediaStats(kMyMic).sendLostPackets);
}

TEST_F(StreamSessionStatsTest, AggregatesSumTheMediaOfOneType) {
  StartMeasuring();
  StatsReportTable table;
  table.Pair(PairRow{})
      .Ssrc(1002, "me_mic", {{kBytesSent, int64_t{1000}},
                             {kAudioInputLevel, 9},
                             {kCurrentDelayMs, 10},
                             {kCodecName, "opus"}})
      .Ssrc(2002, "him_mic", {{kBytesReceived, int64_t{3000}},
                              {kAudioOutputLevel, 4},
                              {kCurrentDelayMs, 40},
                              {kCodecName, "PCMU"}})
      .Ssrc(2001, "him_cam_main", {{kNacksSent, 3}, {kCurrentDelayMs, 5}})
      .Ssrc(3001, "her_cam_main", {{kNacksSent, 4}, {kCurrentDelayMs, 7}});
  Answer(table, 1000);
  vexo::nyx::MediaStats audio = stats_->getAudioStats();
  EXPECT_EQ("audio", audio.mediaType);
  EXPECT_EQ(1000, audio.sendBytes);
  EXPECT_EQ(3000, audio.recvBytes);
  EXPECT_EQ(24000, audio.recvBitrate);
  EXPECT_EQ(9, audio.inputLevel);
  EXPECT_EQ(4, audio.outputLevel);
  EXPECT_EQ("opus", audio.codecName);  // of the one with input level
  // The delay of an aggregate is the largest of its media and the average is kept apart: 10 and 40
  // give 40 and 25 for audio, 5 and 7 give 7 and 6 for video. Bytes and nacks are summed.
  EXPECT_EQ(40, audio.delayMs);
  EXPECT_EQ(25, audio.avgDelayMs);
  vexo::nyx::MediaStats video = stats_->getVideoStats();
  EXPECT_EQ(7, video.nacksSent);
  EXPECT_EQ(7, video.delayMs);
  EXPECT_EQ(6, video.avgDelayMs);
  EXPECT_EQ(0, video.frameWidth);
}

TEST_F(StreamSessionStatsTest, LogsOneLinePerMediumAndOneForTheRoom) {
  // The option lives in a shared instance, so it is switched off again right after the answer;
  // otherwise later tests in the same process would log too.
  RTCOption::Instance()->setLogStats(true);
  rtc::LogCapture logs(rtc::LS_VERBOSE);
  stats_->clear();
  StatsReportTable table;
  table.Pair(PairRow{})
      .Ssrc(2001, "him_cam_main", {{kPacketsLost, 4}})
      .Ssrc(2002, "him_mic", {{kPacketsLost, 3}});
  Answer(table, 2000);
  RTCOption::Instance()->setLogStats(false);
  EXPECT_TRUE(logs.Contains("stream stats: item:cam video[ "));
  EXPECT_TRUE(logs.Contains("stream stats: item:mic audio[ "));
  EXPECT_TRUE(logs.Contains("stream stats: ts:2000 room [ udp "));
  // Loss gets a line of its own for the video stream, while the audio stream's 3 lost packets
  // produce no such text.
  EXPECT_TRUE(logs.Contains("ssrc:2001 lost pkts:4"));
  EXPECT_FALSE(logs.Contains("lost pkts:3"));
}

TEST_F(StreamSessionStatsTest, ClearEmptiesTheRecordsButKeepsTheNumbering) {
  StatsReportTable table;
  table.Pair(PairRow{}).Ssrc(2001, "him_cam_main",
                             {{kBytesReceived, int64_t{10}}});
  stats_->clear();
  Answer(table, 2000);
  statistic_pdu::StatisticDataInfo upload;
  ASSERT_EQ(0, stats_->GetPduStatisticInfo(upload));
  stats_->clear();
  EXPECT_EQ(0, stats_->getMediaStats(kHisCam).recvBytes);
  EXPECT_EQ(0, stats_->getRoomStats().sendBitrate);
  Answer(table, 2000);
  // Emptied before reuse, so that the size checked below counts the entries of the second call
  // alone.
  upload.Clear();
  ASSERT_EQ(0, stats_->GetPduStatisticInfo(upload));
  ASSERT_EQ(2, upload.data_infos_size());
  // Two entries went out before the clear and two after it. Counted on from zero they are 0, 1, 2
  // and 3, so the last one is 3; numbering restarted by the clear would give 1.
  EXPECT_EQ(3, upload.data_infos(1).seq_num());
}

}  // namespace
}  // namespace rtcimp
