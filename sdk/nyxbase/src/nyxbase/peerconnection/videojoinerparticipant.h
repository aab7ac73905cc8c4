#pragma once

// One input video of the video joiner. It is a renderer attached to the
// video's media id: on the thread that delivers the video it keeps the
// latest frame, turned upright and scaled to the size of its place, and
// tells the joiner; the joiner's thread later copies that buffer into the
// joined picture. Scaling happens here, once per frame, so that a
// composition pass only copies rows.
//
// The participant lock guards the frame buffer and the layer: the
// delivering thread sizes its buffer from the layer (and a pixel layer of
// no size takes the first frame's), while the joiner changes the layer.
// Flags that the delivering thread writes and the joiner's thread reads
// are atomic.

#include <stdint.h>

#include <atomic>
#include <memory>

#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/videojoinerlayer.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class VideoJoiner;

class VideoJoinerParticipant : public vexo::nyx::IVideoRender {
 public:
  // A relative layer (fractions of the picture) or a pixel layer.
  VideoJoinerParticipant(VideoJoiner* joiner,
                         const MediaId& id,
                         int32_t zorder,
                         float x,
                         float y,
                         float w,
                         float h);
  VideoJoinerParticipant(VideoJoiner* joiner,
                         const MediaId& id,
                         int32_t zorder,
                         int32_t x,
                         int32_t y,
                         int32_t w,
                         int32_t h);
  ~VideoJoinerParticipant() override;

  // The renderer's side, called by the render proxy.
  void SetSize(int width, int height) override;
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override;

  // The joiner's side.
  const MediaId& mediaId() const { return id_; }
  void SetViewSize(int32_t width, int32_t height);
  void setRotation(int32_t degrees) { rotation_ = degrees; }
  int32_t rotation() const { return rotation_; }
  void setMain(bool main) { main_ = main; }
  bool isMain() const { return main_; }
  // True when the layer changed.
  bool setRelativeRect(int32_t zorder, float x, float y, float w, float h);
  bool setPixelRect(int32_t zorder,
                    int32_t x,
                    int32_t y,
                    int32_t w,
                    int32_t h);
  bool isRelative() const;
  VideoJoinerRect relativeRect() const;
  int32_t zorder() const;
  int32_t x() const;
  int32_t y() const;
  int32_t w() const;
  int32_t h() const;
  int32_t sourceWidth() const;
  int32_t sourceHeight() const;
  VideoJoinerLayer layer() const;
  void setNeedsRedraw(bool redraw) { needs_redraw_ = redraw; }
  bool needsRedraw() const { return needs_redraw_; }
  void setTimestampSource(bool source) { timestamp_source_ = source; }
  bool isTimestampSource() const { return timestamp_source_; }
  // Places the buffer into |out| (within a composition pass).
  void JoinToFrame(vexo::nyx::IVideoFrame* out);
  // From now on frames and sizes no longer reach the joiner: called before
  // the participant is detached, so that the black frame a detach hands
  // out (and a frame still on its way) changes nothing.
  void Disown() { joiner_ = nullptr; }

  // How long an input may stay silent before it is no longer drawn, and the
  // window after it in which each skip is logged.
  static constexpr uint32_t kStaleMs = 5000;
  static constexpr uint32_t kStaleWarnUntilMs = 5500;
  // A jump of the time-stamp source's stamps this large is logged.
  static constexpr uint64_t kJumpNs = 2000000000ull;

 private:
  VideoJoinerParticipant(VideoJoiner* joiner, const MediaId& id);
  // Under crit_: the frame turned by the difference of the rotations; null
  // when it cannot be turned.
  const vexo::nyx::IVideoFrame* RotateFrame(const vexo::nyx::IVideoFrame* frame);
  // Under crit_.
  void FrameChanged(VideoJoiner* joiner, int64_t ts);

  const MediaId id_;
  std::atomic<VideoJoiner*> joiner_;
  // Guards layer_, frame_ and rotated_.
  mutable rtc::CriticalSection crit_;
  VideoJoinerLayer layer_;
  std::unique_ptr<VideoFrameImp> frame_;
  std::unique_ptr<VideoFrameImp> rotated_;
  std::atomic<bool> main_{false};
  std::atomic<int32_t> rotation_{0};
  std::atomic<bool> needs_redraw_{false};
  std::atomic<bool> timestamp_source_{false};
  std::atomic<uint32_t> last_frame_time_{0};
};

}  // namespace rtcimp
