#include "talk/app/webrtc/statscollector.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/statsvaluenames.h"
#include "talk/app/webrtc/testing/fake_stats_source.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/media/base/videomediainfo.h"
#include "talk/media/base/voicemediainfo.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/transportchannel.h"

namespace webrtc {
namespace {

using namespace stats_value;  // NOLINT(build/namespaces)
using testing::FakeStatsSource;

// The collector on a clock the test moves.
class TestCollector : public StatsCollector {
 public:
  explicit TestCollector(StatsSource* session) : StatsCollector(session) {}
  double now = 1000000.0;

 protected:
  double GetTimeNow() override { return now; }
};

// A local audio track that reports a signal level.
class LevelTrack : public AudioTrack {
 public:
  explicit LevelTrack(const std::string& id) : AudioTrack(id, nullptr) {}
  bool GetSignalLevel(int* out) override {
    *out = level;
    return true;
  }
  int level = 17;
};

cricket::VoiceSenderInfo VoiceSender(uint32_t ssrc, int64_t bytes) {
  cricket::VoiceSenderInfo info;
  info.local_ssrcs.push_back(cricket::SsrcInfo{ssrc, 0});
  info.bytes_sent = bytes;
  info.audio_level = -1;
  return info;
}

cricket::VoiceReceiverInfo VoiceReceiver(uint32_t ssrc, int64_t bytes) {
  cricket::VoiceReceiverInfo info;
  info.local_ssrcs.push_back(cricket::SsrcInfo{ssrc, 0});
  info.bytes_received = bytes;
  return info;
}

std::string Text(const StatsReport* r, int name) {
  const StatsReport::Value* v = r ? r->FindValue(name) : nullptr;
  return v ? v->ToString() : "<none>";
}

const StatsReport* Ssrc(const StatsCollector& c, uint32_t ssrc,
                        StatsReport::Direction direction) {
  return c.reports().Find(StatsReport::NewDirectionalId(
      StatsReport::kStatsReportTypeSsrc, std::to_string(ssrc), direction));
}

class StatsCollectorTest : public ::testing::Test {
 protected:
  StatsCollectorTest() : collector_(&session_) {
    session_.transport.proxy_to_transport = {{"audio", "bundle"},
                                             {"video", "bundle"}};
    session_.has_voice = true;
  }

  FakeStatsSource session_;
  TestCollector collector_;
};

TEST_F(StatsCollectorTest, UpdatesAtMostOncePer50Ms) {
  struct Step {
    double advance_ms;
    bool updates;
  } steps[] = {{0, true}, {30, false}, {19.9, false}, {0.1, true}, {60, true}};
  double last_stamp = 0;
  for (const Step& step : steps) {
    collector_.now += step.advance_ms;
    collector_.UpdateStats(0);
    const StatsReport* session = collector_.reports().Find(
        StatsReport::NewTypedStringId(StatsReport::kStatsReportTypeSession,
                                      "1234"));
    ASSERT_NE(nullptr, session);
    if (step.updates)
      last_stamp = collector_.now;
    EXPECT_EQ(last_stamp, session->timestamp()) << step.advance_ms;
    EXPECT_EQ("true", Text(session, kInitiator));
  }
}

TEST_F(StatsCollectorTest, SsrcReportsNameTheirTracksAndTransport) {
  session_.voice.senders.push_back(VoiceSender(100, 5000));
  session_.voice.receivers.push_back(VoiceReceiver(200, 7000));
  session_.voice.receivers.push_back(VoiceReceiver(300, 1));
  session_.local_tracks[100] = "mic";
  session_.remote_tracks[200] = "far";
  rtc::LogCapture log(rtc::LS_WARNING);
  collector_.UpdateStats(0);

  const StatsReport* sent = Ssrc(collector_, 100, StatsReport::kSend);
  ASSERT_NE(nullptr, sent);
  EXPECT_EQ("mic", Text(sent, kTrackId));
  EXPECT_EQ("100", Text(sent, kSsrc));
  EXPECT_EQ("5000", Text(sent, kBytesSent));
  EXPECT_EQ(StatsReport::NewChannelId("bundle", 1)->ToString(),
            Text(sent, kTransportId));
  EXPECT_EQ("7000", Text(Ssrc(collector_, 200, StatsReport::kReceive),
                         kBytesReceived));
  // No track and no earlier report: nothing, and a warning.
  EXPECT_EQ(nullptr, Ssrc(collector_, 300, StatsReport::kReceive));
  EXPECT_TRUE(log.Contains(
      "The SSRC 300 is not associated with a receiving track"));

  // The track goes; the report it had keeps its track id.
  session_.remote_tracks.erase(200);
  session_.voice.receivers[0].bytes_received = 9000;
  collector_.now += 100;
  collector_.UpdateStats(0);
  const StatsReport* received = Ssrc(collector_, 200, StatsReport::kReceive);
  EXPECT_EQ("far", Text(received, kTrackId));
  EXPECT_EQ("9000", Text(received, kBytesReceived));
}

TEST_F(StatsCollectorTest, FailuresAreLoggedAndSkipped) {
  struct Case {
    bool voice_ok;
    const char* content_transport;
    const char* expected_log;
  } cases[] = {
      {false, "bundle", "Failed to get voice channel stats."},
      {true, nullptr, "Failed to get transport name for proxy audio"},
  };
  for (const Case& c : cases) {
    FakeStatsSource session;
    session.has_voice = true;
    session.voice_ok = c.voice_ok;
    if (c.content_transport)
      session.transport.proxy_to_transport["audio"] = c.content_transport;
    session.voice.senders.push_back(VoiceSender(100, 5));
    session.local_tracks[100] = "mic";
    TestCollector collector(&session);
    rtc::LogCapture log(rtc::LS_ERROR);
    collector.UpdateStats(0);
    EXPECT_TRUE(log.Contains(c.expected_log)) << c.expected_log;
    EXPECT_EQ(nullptr, Ssrc(collector, 100, StatsReport::kSend));
  }
}

TEST_F(StatsCollectorTest, BandwidthEstimateOnlyWithExactlyOne) {
  session_.has_video = true;
  for (size_t count : {size_t{2}, size_t{1}}) {
    session_.video.bw_estimations.assign(count,
                                         cricket::BandwidthEstimationInfo());
    session_.video.bw_estimations[0].send_bandwidth = 300000;
    rtc::LogCapture log(rtc::LS_ERROR);
    collector_.now += 100;
    collector_.UpdateStats(0);
    const StatsReport* bwe = collector_.reports().Find(StatsReport::NewBweId());
    if (count == 2) {
      EXPECT_EQ(nullptr, bwe);
      EXPECT_TRUE(log.Contains("BWEs count: 2"));
    } else {
      EXPECT_EQ("300000", Text(bwe, kAvailableSendBandwidth));
    }
  }
}

TEST_F(StatsCollectorTest, ComponentsNameTheirBestPairAndCertificate) {
  session_.identity.reset(rtc::SSLIdentity::Generate("stats"));
  ASSERT_TRUE(session_.identity);
  cricket::TransportChannelStats channel;
  channel.component = 1;
  channel.srtp_cipher = "AES_CM_128_HMAC_SHA1_80";
  for (int i = 0; i < 2; ++i) {
    cricket::ConnectionInfo info;
    info.best_connection = i == 1;
    info.local_candidate.set_id("l" + std::to_string(i));
    info.remote_candidate.set_id("r" + std::to_string(i));
    channel.connection_infos.push_back(info);
  }
  cricket::TransportStats stats;
  stats.content_name = "audio";
  stats.channel_stats.push_back(channel);
  session_.transport.transport_stats["bundle"] = stats;
  collector_.UpdateStats(0);

  const StatsReport* component =
      collector_.reports().Find(StatsReport::NewChannelId("audio", 1));
  ASSERT_NE(nullptr, component);
  EXPECT_EQ(StatsReport::NewConnectionId("bundle", 1, 1)->ToString(),
            Text(component, kComponentBestPair));
  EXPECT_NE(nullptr, collector_.reports().Find(
                         StatsReport::NewConnectionId("bundle", 1, 0)));
  // The certificate report carries the fingerprint of the identity.
  std::unique_ptr<rtc::SSLFingerprint> fingerprint(
      rtc::SSLFingerprint::Create("sha-256", session_.identity.get()));
  ASSERT_TRUE(fingerprint);
  const StatsReport* cert = collector_.reports().Find(
      StatsReport::NewTypedStringId(StatsReport::kStatsReportTypeCertificate,
                                    fingerprint->GetRfc4572Fingerprint()));
  ASSERT_NE(nullptr, cert);
  EXPECT_EQ(cert->id()->ToString(), Text(component, kLocalCertificateId));
  EXPECT_EQ(fingerprint->GetRfc4572Fingerprint(), Text(cert, kFingerprint));
}

TEST_F(StatsCollectorTest, TrackReportsAndCopiesThatOutliveUpdates) {
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s");
  rtc::scoped_refptr<LevelTrack> mic(
      new rtc::RefCountedObject<LevelTrack>("mic"));
  rtc::scoped_refptr<VideoTrack> cam = VideoTrack::Create("cam", nullptr);
  stream->AddTrack(mic.get());
  stream->AddTrack(cam.get());
  collector_.AddStream(stream.get());
  collector_.AddLocalAudioTrack(mic.get(), 100);
  session_.voice.senders.push_back(VoiceSender(100, 5000));
  session_.voice.senders.push_back(VoiceSender(101, 1));
  session_.local_tracks[100] = "mic";
  session_.local_tracks[101] = "other";
  collector_.UpdateStats(0);

  std::vector<std::shared_ptr<const StatsReport>> reports;
  collector_.GetStats(mic.get(), &reports);
  ASSERT_EQ(3u, reports.size());
  EXPECT_EQ(StatsReport::kStatsReportTypeSession, reports[0]->type());
  EXPECT_EQ(StatsReport::kStatsReportTypeTrack, reports[1]->type());
  EXPECT_EQ("mic", Text(reports[1].get(), kTrackId));
  EXPECT_EQ("100", Text(reports[2].get(), kSsrc));
  // The local audio track's own level reaches its SSRC report.
  EXPECT_EQ("17", Text(reports[2].get(), kAudioInputLevel));

  // An update replaces the collector's reports; the copies stay.
  session_.voice.senders[0].bytes_sent = 6000;
  collector_.now += 100;
  collector_.UpdateStats(0);
  EXPECT_EQ("5000", Text(reports[2].get(), kBytesSent));
  EXPECT_EQ("6000", Text(Ssrc(collector_, 100, StatsReport::kSend),
                         kBytesSent));

  // A track without a report gets the session report alone; no track gets
  // everything.
  rtc::scoped_refptr<AudioTrack> unknown = AudioTrack::Create("x", nullptr);
  reports.clear();
  collector_.GetStats(unknown.get(), &reports);
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(StatsReport::kStatsReportTypeSession, reports[0]->type());
  reports.clear();
  collector_.GetStats(nullptr, &reports);
  EXPECT_EQ(collector_.reports().size(), reports.size());

  // Removing a pair that is not there changes nothing: the track is still
  // asked. Once its pair is removed, it no longer is.
  collector_.RemoveLocalAudioTrack("mic", 999);
  collector_.RemoveLocalAudioTrack("cam", 100);
  mic->level = 25;
  collector_.now += 100;
  collector_.UpdateStats(0);
  EXPECT_EQ("25", Text(Ssrc(collector_, 100, StatsReport::kSend),
                       kAudioInputLevel));
  collector_.RemoveLocalAudioTrack(mic.get(), 100);
  mic->level = 33;
  collector_.now += 100;
  collector_.UpdateStats(0);
  EXPECT_EQ("25", Text(Ssrc(collector_, 100, StatsReport::kSend),
                       kAudioInputLevel));
}

TEST_F(StatsCollectorTest, DataChannelReports) {
  DataChannelStatsInfo open;
  open.id = 1;
  open.label = "chat";
  open.protocol = "x";
  open.state = 1;
  session_.data_channels.push_back(open);
  collector_.UpdateStats(0);
  const StatsReport* report =
      collector_.reports().Find(StatsReport::NewTypedIntId(
          StatsReport::kStatsReportTypeDataChannel, 1));
  ASSERT_NE(nullptr, report);
  EXPECT_EQ("chat", Text(report, 71));
  EXPECT_EQ("open", Text(report, 13));
}

}  // namespace
}  // namespace webrtc
