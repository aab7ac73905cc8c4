// The local exporters with the real recording library: a real-time recorder
// writes its MP4 beside the recording while it records, and a local
// livecast pushes to nginx with the RTMP module. Frames come from the
// session's recorders as the room delivers them; the records' stamps from a
// clock the test moves.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "mediacrate/testing/kvf_test_media.h"
#include "mediacrate/testing/kvf_test_seam.h"
#include "mediacrate/testing/nginx_rtmp.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/localrecorder/exporterlocalimp.h"
#include "src/localrecorder/exporterlocalitem.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/localrecorder/testing/recorder_session.h"

namespace rtcimp {
namespace {

using mediacrate_testing::EncodedFrame;
using mediacrate_testing::FileSize;
using mediacrate_testing::TempDir;

// Waits (bounded) for work of the library's transfer thread.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

class ExporterLocalIntegrationTest : public ::testing::Test {
 protected:
  ExporterLocalIntegrationTest() {
    owner_.session = session_.get();
    mediacrate_testing::InstallKvfClock([this] { return nowMs_.load(); });
    clip_ = mediacrate_testing::EncodeH264Clip(320, 180, 90, 30);
  }
  ~ExporterLocalIntegrationTest() override {
    exporter_.reset();
    mediacrate_testing::InstallKvfClock(mediacrate_testing::KvfClock());
  }

  ExporterItemLocal* Create(int type, const std::string& dest) {
    std::string eId = "e1";
    const int rv =
        exporter_->createExporter(ExporterItem::createExporter(type, eId, dest),
                                  ExporterItem::ViewInfo(320, 180, 500));
    EXPECT_EQ(0, rv);
    if (rv != 0)
      return nullptr;
    EXPECT_EQ(0, exporter_->selectAudio(eId, "u2"));
    EXPECT_EQ(0, exporter_->selectSingleVideo(eId, "u2_cam"));
    return static_cast<ExporterItemLocal*>(exporter_->findById(eId));
  }
  // The room's media from |fromMs| to |toMs|: the clip's frames at 30 per
  // second and a 1 kHz tone in 20 ms blocks, in the order they are due.
  void Deliver(int64_t fromMs, int64_t toMs) {
    for (int64_t t = fromMs; t < toMs; t += 10) {
      nowMs_ = t;
      if (t % 20 == 0) {
        const std::string tone = mediacrate_testing::Tone(1000, 20, t * 16);
        std::vector<int16_t> block(tone.size() / 2);
        memcpy(block.data(), tone.data(), tone.size());
        session_->PushAudio("u2", block);
      }
      const int64_t frame = t * 30 / 1000;
      if (frame != (t - 10) * 30 / 1000 || t == 0) {
        const EncodedFrame& f = clip_[frame % clip_.size()];
        session_->PushVideo("u2_cam", 320, 180, f.key,
                            std::vector<uint8_t>(f.data.begin(), f.data.end()));
      }
    }
  }

  std::atomic<int64_t> nowMs_{0};
  std::vector<EncodedFrame> clip_;
  rtcbase::scoped_refptr<testing::RecorderSession> session_ =
      testing::RecorderSession::Create();
  testing::FakeExporterOwner owner_;
  std::unique_ptr<Exporter4Local> exporter_{new Exporter4Local(&owner_)};
};

TEST_F(ExporterLocalIntegrationTest,
       ARealTimeRecorderWritesItsMp4WhileRecording) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  ASSERT_FALSE(clip_.empty());
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("r").c_str(), 0755));
  const std::string kvf = dir.file("r/a.kvf");
  const std::string mp4 = dir.file("r/a.mp4");
  ASSERT_NE(nullptr, Create(2, kvf));

  Deliver(0, 1500);
  ASSERT_TRUE(WaitFor([&] { return FileSize(mp4) > 0; }, 10000));
  const long first = FileSize(mp4);
  Deliver(1500, 3000);
  EXPECT_TRUE(WaitFor([&] { return FileSize(mp4) > first; }, 10000))
      << "the MP4 did not grow past " << first << " bytes";

  EXPECT_EQ(0, exporter_->stopItem("e1"));
  EXPECT_GT(FileSize(kvf), 0);
  EXPECT_EQ("h264\naac\n", mediacrate_testing::ProbeCodecs(mp4));
  EXPECT_NEAR(3.0, mediacrate_testing::ProbeDuration(mp4), 0.5);
  EXPECT_EQ("", mediacrate_testing::DecodeErrors(mp4));
}

TEST_F(ExporterLocalIntegrationTest, ALocalLivecastPushesToAnRtmpServer) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("nginx"), "nginx");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  ASSERT_FALSE(clip_.empty());
  TempDir dir;
  mediacrate_testing::NginxRtmp server(dir.path());
  ASSERT_TRUE(server.ready());
  ASSERT_NE(nullptr, Create(3, server.url("item1")));
  Deliver(0, 3000);
  EXPECT_EQ(0, exporter_->stopItem("e1"));

  const std::string flv = server.Recording("item1", 10000);
  ASSERT_FALSE(flv.empty());
  EXPECT_EQ("h264\naac\n", mediacrate_testing::ProbeCodecs(flv));
}

}  // namespace
}  // namespace rtcimp
