// The local exporter in a room: the codec its video frames carry comes from
// the camera's publication, and a shared screen is marked as one.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "mediacrate/testing/recording_kvf.h"
#include "src/localrecorder/exporterlocalimp.h"
#include "src/localrecorder/exporterlocalitem.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/localrecorder/testing/recorder_session.h"
#include "src/room/testing/room_fixture.h"
#include "src/screen/screendeviceimp.h"
#include "src/screen/screenimp.h"
#include "src/video/cameradeviceimp.h"
#include "src/video/videoimp.h"

namespace rtcimp {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

typedef std::vector<std::string> Lines;

class ExporterLocalRoomTest : public testing::RoomFixture {
 protected:
  ExporterLocalRoomTest() {
    owner_.room = room_;
    owner_.session = session_.get();
  }
  CameraDeviceImp* cameras() { return room_->getVideoImp()->cameraDeviceImp(); }

  mediacrate_testing::RecordingKvf kvf_;
  rtcbase::scoped_refptr<testing::RecorderSession> session_ =
      testing::RecorderSession::Create();
  testing::FakeExporterOwner owner_;
};

TEST_F(ExporterLocalRoomTest, VideoFramesCarryTheMainStreamsCodec) {
  vexo::nyx::PublishVideoOptions h265;
  ASSERT_EQ(0, h265.setStreamOptions(vexo::nyx::stream_main,
                                     vexo::nyx::quality_normal,
                                     vexo::nyx::codec_h265));
  ASSERT_EQ(0, cameras()->UpdateRemoteCameraPublishQuality("u2", "u2_cam", h265,
                                                           true));
  Exporter4Local exporter(&owner_);
  EXPECT_EQ(vexo::nyx::codec_h265, exporter.getCameraCodec("u2_cam"));
  EXPECT_EQ(vexo::nyx::codec_h264, exporter.getCameraCodec("u3_cam"));

  std::string eId = "e1";
  ASSERT_EQ(
      0, exporter.createExporter(ExporterItem::createExporter(1, eId, "a.kvf"),
                                 ExporterItem::ViewInfo(640, 360, 500)));
  auto* item = static_cast<ExporterItemLocal*>(exporter.findById("e1"));
  ASSERT_EQ(0, item->addSubVideo("u2_cam", 0, 0, 0, 0.5f, 0.5f));
  ASSERT_EQ(0, item->addSubVideo("u3_cam", 0, 0.5f, 0, 0.5f, 0.5f));
  ASSERT_TRUE(session_->PushVideo("u2_cam", 320, 180, true, Bytes("a")));
  ASSERT_TRUE(session_->PushVideo("u3_cam", 320, 180, false, Bytes("b")));
  const auto media = kvf_.callsOf("writer.writeMedia");
  ASSERT_EQ(2u, media.size());
  EXPECT_EQ("codec=3;w=320;h=180;r=0;key=1;", media[0].args[3]);
  EXPECT_EQ("codec=1;w=320;h=180;r=0;key=0;", media[1].args[3]);
}

TEST_F(ExporterLocalRoomTest, APublishedScreenIsMarkedAsOne) {
  vexo::nyx::ScreenWindow screen;
  screen.id = "u2_screen";
  screen.status = vexo::nyx::ds_published;
  ScreenDeviceImp* screens = room_->getScreenImp()->screenDeviceImp();
  ASSERT_NE(nullptr, screens);
  ASSERT_EQ(0, screens->UpdateScreenWindow("u2", screen));

  Exporter4Local exporter(&owner_);
  EXPECT_TRUE(exporter.isPublishedScreen("u2_screen"));
  EXPECT_FALSE(exporter.isPublishedScreen("u2_cam"));

  std::string eId = "e1";
  ASSERT_EQ(
      0, exporter.createExporter(ExporterItem::createExporter(1, eId, "a.kvf"),
                                 ExporterItem::ViewInfo(640, 360, 500)));
  auto* item = static_cast<ExporterItemLocal*>(exporter.findById("e1"));
  ASSERT_EQ(0, item->addSubVideo("u2_screen", 1, 0, 0, 1, 1));
  Lines commands;
  for (const auto& call : kvf_.callsOf("writer.addCommand"))
    commands.push_back(call.args[0] + " " + call.args[1]);
  EXPECT_EQ((Lines{"mergeview w=640;h=360;",
                   "video-add id=u2_screen;z=1;x=0;y=0;w=1;h=1;",
                   "video-type id=u2_screen;type=1;"}),
            commands);
}

}  // namespace
}  // namespace rtcimp
