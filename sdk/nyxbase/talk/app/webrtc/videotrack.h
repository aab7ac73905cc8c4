#pragma once

// A video track over one video source: it owns the renderers attached to
// it and registers them, as one set, as a sink of its source.

#include <string>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/notifier.h"
#include "talk/app/webrtc/videotrackrenderers.h"

namespace webrtc {

class VideoTrack
    : public Notifier<VideoTrackInterface, UnregisterMode::kEveryEntry> {
 public:
  static const char kVideoKind[];

  static rtc::scoped_refptr<VideoTrack> Create(const std::string& id,
                                               VideoSourceInterface* source);

  std::string GetKind() const override { return kVideoKind; }
  std::string GetId() const override { return id_; }
  bool IsEnabled() const override { return enabled_; }
  TrackState GetState() const override { return state_; }
  bool SetEnabled(bool enabled) override;
  bool SetState(TrackState state) override;
  void AddRenderer(VideoRendererInterface* renderer) override;
  void RemoveRenderer(VideoRendererInterface* renderer) override;
  VideoSourceInterface* GetSource() const override { return source_.get(); }

  // The set the source feeds; for tests and measurements.
  TrackRendererSet* renderers() { return &renderers_; }

 protected:
  VideoTrack(const std::string& id, VideoSourceInterface* source);
  ~VideoTrack() override;

 private:
  bool enabled_ = true;
  const std::string id_;
  TrackState state_ = kInitializing;
  TrackRendererSet renderers_;
  rtc::scoped_refptr<VideoSourceInterface> source_;
};

}  // namespace webrtc
