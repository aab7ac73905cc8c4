// The statistics upload as the statistics server reads it: two cycles two
// seconds apart on the fake clock, uploaded and decoded by Debian's protoc
// from our schema file alone.

#include <string>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/peerconnection/streamsessionstats.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/stats_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/stats_report_table.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/pdu/testing/protoc_decode.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
using testing::PairRow;
using testing::StatsReportTable;

// How often |needle| occurs in |text|.
int Count(const std::string& text, const std::string& needle) {
  // The search resumes one character past the last hit, so overlapping hits count as well: "aa" is
  // found twice in "aaa". A needle that never occurs gives 0.
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1))
    ++n;
  return n;
}

class StatsUploadTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  // Outlives the SDK thread, which reads it until the fixture stops it.
  rtc::ScopedFakeClock clock_{50000};
};

TEST_F(StatsUploadTest, ProtocReadsTwoCyclesOfUpload) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(pdu_testing::Protoc()),
                   "protoc");
  rtc::ScopedFakeClock& clock = clock_;
  testing::FakeRoom room;
  // Create gets the bare address of room, which is declared first and so is destroyed after this
  // reference.
  auto streams = StreamResourceManager::Create(&room);
  const MediaId cam("me", "cam", MediaId::kVideo);
  const MediaId remote("him", "cam", MediaId::kVideo);
  const MediaId mic("him", "mic", MediaId::kAudio);
  // The Ssrc rows below carry these same names, which is how a row is traced back to a user and a
  // device: the row labelled me_cam_main belongs to cam of user me.
  streams->idFactory()->SetMediaId(cam, "me_cam_main");
  streams->idFactory()->SetMediaId(remote, "him_cam_main");
  streams->idFactory()->SetMediaId(mic, "him_mic");
  auto conn = testing::StatsPeerConnection::Create();
  auto stats = StreamSessionStats::Create();
  stats->setStreamMananger(streams);
  stats->resetConnection(conn, "me");

  std::string text[2];
  // Running totals, not amounts per cycle. They grow by 250000 bytes over the 2 s step, so the
  // rate expected at the end is 250000 * 8 / 2 = 1000000 bits per second.
  const int64_t recvBytes[2] = {100000, 350000};
  for (int cycle = 0; cycle < 2; ++cycle) {
    // The clock moves by the same 2000 ms as the report timestamps passed to OnComplete, so both
    // time sources agree on the interval between the cycles.
    clock.AdvanceMs(2000);
    PairRow pair;
    // The pair carries the camera's bytes plus the 5000 of the microphone: 105000, then 355000.
    // The sum differs from the camera's own total, so the bytesReceived values looked for below
    // can only come from the stream entry.
    pair.bytesReceived = recvBytes[cycle] + 5000;
    pair.bytesSent = 90000 * (cycle + 1);
    pair.packetsSent = 300 * (cycle + 1);
    StatsReportTable table;
    table.Pair(pair)
        .Bwe(1000000, 800000)
        .Ssrc(1111, "me_cam_main",
              {{kBytesSent, int64_t{90000} * (cycle + 1)},
               {kPacketsSent, 300 * (cycle + 1)},
               {kFrameWidthSent, 640},
               {kFrameHeightSent, 480},
               {kCodecName, "VP8"}})
        .Ssrc(2222, "him_cam_main",
              {{kBytesReceived, recvBytes[cycle]},
               {kPacketsReceived, 400 * (cycle + 1)},
               {kFrameWidthReceived, 320},
               {kCodecName, "VP8"}})
        .Ssrc(3333, "him_mic", {{kBytesReceived, int64_t{5000}},
                                {kAudioOutputLevel, 1200},
                                {kCodecName, "opus"}});
    stats->OnComplete(table.Build(1.7e12 + 2000.0 * cycle));

    statistic_pdu::StatisticDataInfo upload;
    upload.set_app_id("app");
    upload.set_user_id("me");
    upload.set_room_id("room");
    upload.set_user_name("Me");
    upload.set_user_agent("linux");
    upload.set_client_type(statistic_pdu::linux_pc);
    ASSERT_EQ(0, stats->GetPduStatisticInfo(upload));
    // IsInitialized is true only when every required field is set, so a field that the upload
    // misses stops the test here rather than in the decoding.
    ASSERT_TRUE(upload.IsInitialized());
    text[cycle] = pdu_testing::ProtocDecode("statistic_pdu.StatisticDataInfo",
                                            "statistic.proto",
                                            upload.SerializeAsString());
    ASSERT_FALSE(text[cycle].empty()) << "protoc could not decode cycle "
                                      << cycle;
  }

  // Each cycle yields four entries, one for the candidate pair and one for each of the three Ssrc
  // rows, with the candidate ahead of the sent video.
  for (const std::string& t : text) {
    EXPECT_EQ(4, Count(t, "data_infos {")) << t;
    EXPECT_EQ(1, Count(t, "event_type: candidate")) << t;
    EXPECT_EQ(1, Count(t, "event_type: send_video")) << t;
    EXPECT_EQ(1, Count(t, "event_type: recv_video")) << t;
    EXPECT_EQ(1, Count(t, "event_type: recv_audio")) << t;
    EXPECT_LT(t.find("event_type: candidate"), t.find("event_type: send_video"));
    EXPECT_NE(std::string::npos, t.find("googActiveConnection: true")) << t;
    EXPECT_NE(std::string::npos, t.find("googRemoteAddress: \"127.0.0.1:6000\""));
    EXPECT_NE(std::string::npos, t.find("device_id: \"cam\""));
    EXPECT_NE(std::string::npos, t.find("googFrameWidthSent: 640"));
    EXPECT_NE(std::string::npos, t.find("audioOutputLevel: 1200"));
    EXPECT_NE(std::string::npos, t.find("client_type: linux_pc"));
  }
  // Build received 1.7e12 for the first cycle and 1.7e12 + 2000 for the second, and both must come
  // out as whole milliseconds.
  EXPECT_NE(std::string::npos, text[0].find("timestamp: 1700000000000"));
  EXPECT_NE(std::string::npos, text[1].find("timestamp: 1700000002000"));
  EXPECT_NE(std::string::npos, text[0].find("bytesReceived: 100000"));
  EXPECT_NE(std::string::npos, text[1].find("bytesReceived: 350000"));
  // The candidate and the streams are numbered apart: in the first upload the streams are at 2, in
  // the second they are at 3 while the candidate has only reached 2. Count matches substrings, so
  // these checks rely on the numbers staying below 10.
  EXPECT_EQ(0, Count(text[0], "seq_num: 3"));
  EXPECT_EQ(3, Count(text[0], "seq_num: 2"));  // the three streams
  EXPECT_EQ(1, Count(text[1], "seq_num: 2"));  // the candidate's second
  EXPECT_EQ(3, Count(text[1], "seq_num: 3"));

  // The second cycle's receive rate: the bytes' growth over 2 s.
  EXPECT_EQ((recvBytes[1] - recvBytes[0]) * 8 / 2,
            stats->getMediaStats(remote).recvBitrate);
  // Takes the connection away while conn, streams and room are all still alive.
  stats->resetConnection(nullptr, "");
}

}  // namespace
}  // namespace rtcimp
