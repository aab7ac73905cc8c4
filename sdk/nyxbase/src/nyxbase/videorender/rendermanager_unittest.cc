#include "src/nyxbase/videorender/rendermanager.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"

namespace rtcimp {
namespace {

using testing::FakeVideoTrack;
using testing::RecordingVideoRender;

const MediaId kA("u2", "camA", MediaId::kVideo);
const MediaId kB("u3", "camB", MediaId::kVideo);
const char kAText[] = "userId = u2, deviceId = camA, type = video";
const char kBText[] = "userId = u3, deviceId = camB, type = video";

class RenderManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = StreamResourceManager::Create(&room_);
    manager_ = RenderManager::Create(resources_, &room_);
  }

  // A remote medium we subscribed to, showing |track|.
  rtcbase::scoped_refptr<StreamResource> Subscribed(const MediaId& id,
                                                    FakeVideoTrack* track) {
    auto r = resources_->CreateRemoteStreamResource(
        id, room_pdu::RoomResourceInfo());
    r->setSubed();
    r->setTrack(track->track());
    return r;
  }

  testing::FakeRoom room_;
  rtcbase::scoped_refptr<StreamResourceManager> resources_;
  rtcbase::scoped_refptr<RenderManager> manager_;
  FakeVideoTrack track_a_{"u2camA_main"};
  FakeVideoTrack track_b_{"u3camB_main"};
};

TEST_F(RenderManagerTest, RendererShowsOneVideoAtATime) {
  Subscribed(kA, &track_a_);
  Subscribed(kB, &track_b_);
  RecordingVideoRender r;
  EXPECT_EQ(0, manager_->AttachRender(kA, &r));
  EXPECT_TRUE(room_.Contains(std::string("rtcimp::RenderManager::AttachRender:"
                                         "mediaId = ") + kAText + ",render= ",
                             2));
  EXPECT_EQ(1008, manager_->AttachRender(kB, &r));
  EXPECT_EQ(1008, manager_->AttachRender(kA, &r));
  EXPECT_TRUE(room_.Contains(std::string("mediaId = ") + kBText +
                                 ",has used the render = ",
                             3));
  EXPECT_EQ(1008, manager_->AttachRender(kA, nullptr));
  track_a_.Deliver(64, 48, 1);
  track_b_.Deliver(64, 48, 2);
  EXPECT_EQ(1, r.last_frame().mark);
  EXPECT_EQ(kA, manager_->GetMediaIdByRender(&r));
  EXPECT_EQ(&r, manager_->GetRenderByMediaId(kA));
  EXPECT_EQ(nullptr, manager_->GetRenderByMediaId(kB));

  EXPECT_EQ(0, manager_->DetachRender(kA));
  EXPECT_TRUE(room_.Contains(std::string("rtcimp::RenderManager::DetachRender:"
                                         "mediaId = ") + kAText + ",find:1"));
  EXPECT_EQ(1011, manager_->DetachRender(kA));
  EXPECT_TRUE(room_.Contains(std::string("mediaId = ") + kAText + ",find:0"));
  EXPECT_TRUE(manager_->GetMediaIdByRender(&r).isEmpty());
  EXPECT_EQ(0, manager_->AttachRender(kB, &r));
  track_b_.Deliver(64, 48, 3);
  EXPECT_EQ(3, r.last_frame().mark);
}

TEST_F(RenderManagerTest, AttachBeforeTheMediumExists) {
  RecordingVideoRender r;
  RecordingVideoRender other;
  EXPECT_EQ(0, manager_->AttachRender(kA, &r));
  EXPECT_TRUE(room_.Contains("rtcimp::RenderManager::AttachVideo:Not found "
                             "streamResource to attach render.",
                             2));
  // Without a track the renderer is not in use.
  EXPECT_EQ(0, manager_->AttachRender(kB, &r));
  EXPECT_EQ(0, manager_->AttachRender(kB, &other));

  // Announced but not yet subscribed: not ready, still attached.
  auto resource = resources_->CreateRemoteStreamResource(
      kA, room_pdu::RoomResourceInfo());
  resource->setTrack(track_a_.track());
  room_.Clear();
  manager_->NodifyVideoOn(kA, false);
  EXPECT_TRUE(room_.Contains(std::string("rtcimp::RenderManager::NodifyVideoOn:"
                                         "mediaId = ") + kAText +
                             ", isLocal = 0"));
  EXPECT_TRUE(room_.Contains("Stream is not ready to render."));
  track_a_.Deliver(64, 48, 1);
  EXPECT_EQ(1, r.last_frame().mark);

  resource->setSubed();
  room_.Clear();
  manager_->NodifyVideoOff(kA, false);
  track_a_.Deliver(64, 48, 2);
  EXPECT_EQ(1u, r.frames());
  manager_->NodifyVideoOn(kA, false);
  EXPECT_FALSE(room_.Contains("not ready"));
  track_a_.Deliver(64, 48, 3);
  EXPECT_EQ(3, r.last_frame().mark);
  EXPECT_EQ(0u, other.frames());
}

TEST_F(RenderManagerTest, SwitchMovesRenderersAndKeepsCounters) {
  Subscribed(kA, &track_a_);
  Subscribed(kB, &track_b_);
  RecordingVideoRender a1;
  RecordingVideoRender a2;
  RecordingVideoRender b1;
  manager_->AttachRender(kA, &a1);
  manager_->AttachRender(kA, &a2);
  manager_->AttachRender(kB, &b1);
  track_a_.Deliver(64, 48, 1);
  track_b_.Deliver(32, 16, 2);
  room_.Clear();

  EXPECT_EQ(0, manager_->SwitchRender(kA, kB));
  EXPECT_TRUE(room_.Contains(std::string("rtcimp::RenderManager::SwitchRender:"
                                         "mediaIdFrom = ") + kAText +
                             ",mediaIdTo= " + kBText));
  track_a_.Deliver(64, 48, 3);
  track_b_.Deliver(32, 16, 4);
  EXPECT_EQ(4, a1.last_frame().mark);
  EXPECT_EQ(4, a2.last_frame().mark);
  // B's old renderer stops without a black frame.
  EXPECT_EQ(2, b1.last_frame().mark);
  EXPECT_EQ(1u, b1.frames());
  // The moved proxy keeps its first-frame flag: no second first-frame line.
  EXPECT_FALSE(room_.Contains("render first frame"));
  EXPECT_EQ(kB, manager_->GetMediaIdByRender(&a1));
  EXPECT_TRUE(manager_->GetMediaIdByRender(&b1).isEmpty());
  EXPECT_EQ(1011, manager_->SwitchRender(kA, kB));
  EXPECT_TRUE(room_.Contains("Not found renderProxy by mediaIdFrom.", 3));
}

TEST_F(RenderManagerTest, ReAttachPutsRenderersOnTheCurrentTrack) {
  auto resource = Subscribed(kA, &track_a_);
  RecordingVideoRender r;
  manager_->AttachRender(kA, &r);
  FakeVideoTrack replacement("u2camA_main");
  resource->setTrack(replacement.track());
  room_.Clear();
  EXPECT_EQ(0, manager_->ReAttachRender(kA));
  EXPECT_TRUE(room_.Contains(std::string("mediaIdFrom = ") + kAText +
                             ",mediaIdTo= " + kAText));
  EXPECT_TRUE(room_.Contains(std::string("mediaId = ") + kAText + ",find:1"));
  track_a_.Deliver(64, 48, 1);
  replacement.Deliver(64, 48, 2);
  EXPECT_EQ(1u, r.frames());
  EXPECT_EQ(2, r.last_frame().mark);
  EXPECT_EQ(1011, manager_->ReAttachRender(kB));
  EXPECT_TRUE(room_.Contains("Not found a videorenderproxy.", 3));
}

TEST_F(RenderManagerTest, DetachByRendererShowsBlack) {
  Subscribed(kA, &track_a_);
  RecordingVideoRender r;
  RecordingVideoRender s;
  RecordingVideoRender stranger;
  manager_->AttachRender(kA, &r);
  manager_->AttachRender(kA, &s);
  track_a_.Deliver(64, 48, 1);

  EXPECT_EQ(0, manager_->DetachRender(&stranger));
  EXPECT_TRUE(room_.Contains(",find:0"));
  EXPECT_EQ(0u, stranger.frames());
  EXPECT_EQ(0, manager_->DetachRender(&r));
  EXPECT_EQ(160, r.last_frame().width);
  EXPECT_EQ(&s, manager_->GetRenderByMediaId(kA));
  EXPECT_EQ(0, manager_->DetachRender(&s));
  // The last renderer took the proxy along.
  EXPECT_EQ(1011, manager_->DetachRender(kA));
  track_a_.Deliver(64, 48, 2);
  EXPECT_EQ(2u, s.frames());
}

TEST_F(RenderManagerTest, PreviewRenderers) {
  auto resource = resources_->CreateRemoteStreamResource(
      kA, room_pdu::RoomResourceInfo());
  resource->setLocal();
  resource->setPreview();
  resource->setTrack(track_a_.track());
  RecordingVideoRender preview;
  RecordingVideoRender main;
  EXPECT_EQ(0, manager_->AttachRenderOfPreview(kA, &preview));
  track_a_.Deliver(64, 48, 1);
  EXPECT_EQ(1, preview.last_frame().mark);
  EXPECT_EQ(1008, manager_->AttachRenderOfPreview(kB, &preview));
  EXPECT_EQ(0, manager_->AttachRender(kA, &main));

  EXPECT_EQ(0, manager_->DetachRenderOfPreview(kA));
  EXPECT_EQ(160, preview.last_frame().width);
  EXPECT_EQ(&main, manager_->GetRenderByMediaId(kA));
  EXPECT_EQ(0, manager_->DetachRenderOfPreview(kA));  // No preview left.
  EXPECT_EQ(&main, manager_->GetRenderByMediaId(kA));
  EXPECT_EQ(1011, manager_->DetachRenderOfPreview(kB));
  EXPECT_TRUE(room_.Contains(std::string("Not found  attached render.") +
                             kBText));
}

TEST_F(RenderManagerTest, DetachAllAndStopLeaveNoBlackFrame) {
  Subscribed(kA, &track_a_);
  Subscribed(kB, &track_b_);
  RecordingVideoRender a;
  RecordingVideoRender b;
  for (int round = 0; round < 2; ++round) {
    manager_->AttachRender(kA, &a);
    manager_->AttachRender(kB, &b);
    track_a_.Deliver(64, 48, 1);
    if (round == 0) {
      EXPECT_EQ(0, manager_->DetachAllRender());
    } else {
      manager_->stop();
    }
    track_a_.Deliver(64, 48, 2);
    track_b_.Deliver(64, 48, 3);
    EXPECT_EQ(1, a.last_frame().mark);
    EXPECT_EQ(-1, b.last_frame().mark);
    EXPECT_TRUE(manager_->GetMediaIdByRender(&a).isEmpty());
  }
  EXPECT_TRUE(room_.Contains("rtcimp::RenderManager::DetachAllRender:", 2));
  EXPECT_TRUE(room_.Contains("rtcimp::RenderManager::stop:", 2));
}

TEST_F(RenderManagerTest, DestroyedRendererLeavesItsProxy) {
  Subscribed(kA, &track_a_);
  RecordingVideoRender* r = new RecordingVideoRender;
  RecordingVideoRender s;
  manager_->AttachRender(kA, r);
  manager_->AttachRender(kA, &s);
  delete r;
  track_a_.Deliver(64, 48, 1);
  EXPECT_EQ(1u, s.frames());
  EXPECT_EQ(&s, manager_->GetRenderByMediaId(kA));
}

TEST_F(RenderManagerTest, WithoutRoomNothingIsReported) {
  auto manager = RenderManager::Create(resources_, nullptr);
  RecordingVideoRender r;
  Subscribed(kA, &track_a_);
  room_.Clear();
  EXPECT_EQ(0, manager->AttachRender(kA, &r));
  EXPECT_EQ(1011, manager->SwitchRender(kB, kA));
  EXPECT_EQ(0, manager->DetachRender(&r));
  EXPECT_TRUE(room_.reports().empty());
}

}  // namespace
}  // namespace rtcimp
