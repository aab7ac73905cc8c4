#pragma once

// The videos of a room as the joiner meets them: remote streams with video
// tracks behind a real render manager, fed frames by the test from
// whatever thread calls Deliver.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/joiner_frames.h"
#include "src/nyxbase/videorender/rendermanager.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"

namespace rtcimp {
namespace testing {

class JoinerVideos {
 public:
  JoinerVideos()
      : resources_(StreamResourceManager::Create(&room_)),
        renders_(RenderManager::Create(resources_, &room_)) {}
  ~JoinerVideos() { renders_->stop(); }

  RenderManager* renders() const { return renders_.get(); }

  // A subscribed remote video with a track; made once per id.
  void Add(const MediaId& id) {
    if (tracks_.count(id))
      return;
    tracks_[id].reset(new FakeVideoTrack(id.userId + id.deviceId + "_v"));
    auto resource =
        resources_->CreateRemoteStreamResource(id, room_pdu::RoomResourceInfo());
    resource->setSubed();
    resource->setTrack(tracks_[id]->track());
    renders_->NodifyVideoOn(id, false);
  }

  void Deliver(const MediaId& id, const cricket::VideoFrame& frame) {
    tracks_.at(id)->track()->renderers()->RenderFrame(&frame);
  }
  void Deliver(const MediaId& id,
               int width,
               int height,
               const Yuv& colour,
               int64_t time_stamp = 0,
               int rotation = 0) {
    Deliver(id, *EngineFrame(width, height, colour, time_stamp, rotation));
  }

 private:
  FakeRoom room_;
  rtcbase::scoped_refptr<StreamResourceManager> resources_;
  rtcbase::scoped_refptr<RenderManager> renders_;
  std::map<MediaId, std::unique_ptr<FakeVideoTrack>> tracks_;
};

}  // namespace testing
}  // namespace rtcimp
