// A live item's recording pushed to nginx-rtmp while it is written: the
// writer is named by the push URL (no file), the transfer follows it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediacrate/kvf.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/kvf_test_media.h"
#include "testing/media_pump.h"
#include "testing/nginx_rtmp.h"

namespace {

using mediacrate_testing::TempDir;

// The writer comes first, since a realtime player finds its recording by name. The same URL names
// the recording and is the destination, which the player allows for URLs.
TEST(Kvf2PlayerPushTest, PushesARecordingBeingWrittenToAnRtmpServer) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("nginx"), "nginx");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  TempDir dir;
  mediacrate_testing::NginxRtmp server(dir.path());
  ASSERT_TRUE(server.ready());
  const std::vector<mediacrate_testing::EncodedFrame> clip =
      mediacrate_testing::EncodeH264Clip(320, 180, 60, 30);
  ASSERT_FALSE(clip.empty());

  const std::string url = server.url("item1");
  mediacrate_testing::MediaPump pump(clip, 320, 180);
  IKvfWriter* writer = IKvfWriter::create(url, true);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->addMetaData("recordid", "live-1"), 0);
  ASSERT_EQ(writer->addStream("user-a", 0, ""), 0);
  ASSERT_EQ(writer->addStream("cam-a", 0, ""), 0);
  IKvf2Player* player = IKvf2Player::create(url, true);
  ASSERT_NE(player, nullptr);
  // Goes through setDestUrl, as setDestFile would refuse a destination equal to the recording's
  // name.
  ASSERT_EQ(player->setDestUrl(url), 0);
  ASSERT_EQ(player->start(IKvfTransfer::ProgressCallback(), 100), 0);
  pump.Start(writer);
  pump.Run(3000);
  pump.Stop();
  // Stopped while the writer is still open, so it is stop, not the end of the recording, that
  // closes the push.
  EXPECT_EQ(player->stop(), 0);
  EXPECT_EQ(player->state(), IKvfTransfer::kDone);
  IKvfTransfer::destroy(player);
  IKvfWriter::destroy(writer);

  const std::string flv = server.Recording("item1", 10000);
  ASSERT_FALSE(flv.empty());
  EXPECT_EQ(mediacrate_testing::ProbeCodecs(flv), "h264\naac\n");
  // 3000 ms were pumped; the margin of 0.4 s leaves room for the wait for the first key frame and
  // for timing on a busy machine.
  EXPECT_NEAR(mediacrate_testing::ProbeDuration(flv), 3.0, 0.4);
  EXPECT_EQ(mediacrate_testing::DecodeErrors(flv), "");
}

// The failed connection marks the output as failed, which ends the player's loop before stop is
// called or lets stop find it ended.
TEST(Kvf2PlayerPushTest, AServerThatIsNotThereFailsTheTransfer) {
  // A port nothing listens on: the push fails, stop returns, nothing hangs.
  const std::string url = "rtmp://127.0.0.1:1/live/none";
  TempDir dir;
  const std::vector<mediacrate_testing::EncodedFrame> clip =
      mediacrate_testing::EncodeH264Clip(160, 90, 30, 30);
  ASSERT_FALSE(clip.empty());
  mediacrate_testing::MediaPump pump(clip, 160, 90);
  IKvfWriter* writer = IKvfWriter::create(url, true);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->addStream("user-a", 0, ""), 0);
  ASSERT_EQ(writer->addStream("cam-a", 0, ""), 0);
  IKvf2Player* player = IKvf2Player::create(url, true);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->setDestUrl(url), 0);
  ASSERT_EQ(player->start(nullptr, 100), 0);
  pump.Start(writer);
  // Long enough for a key frame and sound to arrive, after which the output tries to open. With
  // one medium alone it would wait 3000 ms first.
  pump.Run(500);
  pump.Stop();
  // stop gives 0 even for a failed transfer; the outcome is in the state, which is final once stop
  // has returned.
  player->stop();
  EXPECT_EQ(player->state(), IKvfTransfer::kFailed);
  IKvfTransfer::destroy(player);
  IKvfWriter::destroy(writer);
}

}  // namespace
