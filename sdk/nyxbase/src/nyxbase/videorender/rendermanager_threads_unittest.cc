// Frames from track threads while the render manager attaches, switches,
// detaches and renderers go away: the ThreadSanitizer build runs this.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/videorender/rendermanager.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"

namespace rtcimp {
namespace {

using testing::FakeVideoTrack;
using testing::RecordingVideoRender;

TEST(RenderManagerThreadsTest, FramesFlowWhileRenderersMove) {
  testing::FakeRoom room;
  auto resources = StreamResourceManager::Create(&room);
  auto manager = RenderManager::Create(resources, &room);
  const MediaId ids[] = {MediaId("u1", "a", MediaId::kVideo),
                         MediaId("u2", "b", MediaId::kVideo),
                         MediaId("u3", "c", MediaId::kVideo)};
  std::vector<std::unique_ptr<FakeVideoTrack>> tracks;
  for (const MediaId& id : ids) {
    tracks.emplace_back(new FakeVideoTrack(id.userId + id.deviceId + "_main"));
    auto r = resources->CreateRemoteStreamResource(
        id, room_pdu::RoomResourceInfo());
    r->setSubed();
    r->setTrack(tracks.back()->track());
  }

  // One delivering thread per track, sizes changing now and then.
  std::atomic<bool> stop(false);
  std::vector<std::thread> media;
  for (size_t t = 0; t < tracks.size(); ++t) {
    media.emplace_back([&stop, &tracks, t] {
      for (int n = 0; !stop; ++n)
        tracks[t]->Deliver(n % 50 < 25 ? 64 : 32, 16, static_cast<uint8_t>(t));
    });
  }

  RecordingVideoRender::Log log;
  RecordingVideoRender steady(&log);
  manager->AttachRender(ids[0], &steady);
  for (int round = 0; round < 200; ++round) {
    std::unique_ptr<RecordingVideoRender> passing(new RecordingVideoRender);
    RecordingVideoRender preview(&log);
    const MediaId& from = ids[round % 3];
    const MediaId& to = ids[(round + 1) % 3];
    EXPECT_EQ(0, manager->AttachRender(to, passing.get()));
    EXPECT_EQ(0, manager->AttachRenderOfPreview(from, &preview));
    EXPECT_EQ(0, manager->SwitchRender(from, to));
    manager->NodifyVideoOff(to, false);
    manager->NodifyVideoOn(to, false);
    EXPECT_EQ(0, manager->ReAttachRender(to));
    if (round % 2)
      passing.reset();  // Destroyed while attached.
    EXPECT_EQ(0, manager->DetachRenderOfPreview(to));
    EXPECT_EQ(0, manager->DetachRender(passing.get()));
    manager->GetMediaIdByRender(&steady);
    manager->GetRenderByMediaId(to);
    if (round % 50 == 49) {
      manager->DetachAllRender();
      manager->AttachRender(ids[0], &steady);
    }
  }
  // Back on its first medium: frames reach it again, however the threads
  // were scheduled during the rounds.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (steady.frames() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_GT(steady.frames(), 0u);
  manager->stop();
  stop = true;
  for (std::thread& t : media)
    t.join();
}

}  // namespace
}  // namespace rtcimp
