/*
 * Passes each frame of a video track to a set of renderers and reports sizes, the first frame and
 * the frame rate to the room. The track enters through SetSize and RenderFrame, and a changed size
 * goes out before the frame that brought it. Registration, removal and destroy notices change the
 * renderer map under the same lock that covers a delivery, so another thread cannot alter the set
 * halfway through a frame.
 */
#include "src/nyxbase/videorender/videorenderproxy.h"

#include <sstream>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/common_video/video_frame_buffer.h"

namespace rtcimp {
namespace {

// The frame-rate line covers this window; its rate is the count over 60.
constexpr uint32_t kRateWindowMs = 60000;

// The counters cover the I420 buffers of the whole process, and created minus destroyed is the
// number alive: c-10,d-7 means three.
std::string BufferCounters() {
  std::ostringstream text;
  text << " I420Buffer: c-" << webrtc::I420Buffer::num_created.load()
       << ",d-" << webrtc::I420Buffer::num_destroyed.load();
  return text.str();
}

}  // namespace

rtcbase::scoped_refptr<VideoRenderProxy> VideoRenderProxy::Create(
    const MediaId& id,
    webrtc::VideoTrackInterface* track,
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<VideoRenderProxy>(id, track, room);
}

VideoRenderProxy::VideoRenderProxy(const MediaId& id,
                                   webrtc::VideoTrackInterface* track,
                                   vexo::nyx::IRoom* room)
    : m_renderedTrack(track), media_id_(id), room_(room) {
  LOG_T_F(LS_INFO) << "m_renderedTrack = " << track;
  // Last step, after the members are set, because the track may deliver from its own thread as
  // soon as it knows the proxy.
  if (track)
    track->AddRenderer(this);
}

VideoRenderProxy::~VideoRenderProxy() {
  LOG_T_F(LS_INFO) << "m_renderedTrack = " << m_renderedTrack.get();
  if (m_renderedTrack) {
    // Done before the proxy's lock is taken, since a delivering track holds its own lock while it
    // waits for this one.
    m_renderedTrack->RemoveRenderer(this);
    m_renderedTrack = nullptr;
  }
  rtc::CritScope scope(&crit_);
  auto walk = renders_.lock();
  // A renderer that outlives the proxy would otherwise call OnDestroy on a deleted object.
  for (auto it = renders_.begin(); it != renders_.end(); ++it)
    it->first->RemoveDestroyNotify(this);
  renders_.clear();
}

void VideoRenderProxy::Report(const std::string& text) {
  if (room_)
    room_->createLogPduMsg(text, 2, 0);
}

bool VideoRenderProxy::SetSize(int width, int height, int /*reserved*/) {
  rtc::CritScope scope(&crit_);
  ChangeSize(width, height);
  return true;
}

void VideoRenderProxy::ChangeSize(int width, int height) {
  // The stored size starts at -1 x -1, so the first real size passes; SetSize followed by a frame
  // of the same size is reported once.
  if (width == width_ && height == height_)
    return;
  std::ostringstream text;
  text << "video deviceId=" << media_id_.deviceId << ", size: " << width
       << " x " << height;
  RTLOG_F(LS_INFO) << text.str() << " this=" << this;
  Report("rtcimp::VideoRenderProxy::SetSize:" + text.str());
  width_ = width;
  height_ = height;
  auto walk = renders_.lock();
  for (auto it = renders_.begin(); it != renders_.end(); ++it)
    it->first->SetSize(width, height);
}

bool VideoRenderProxy::RenderFrame(const cricket::VideoFrame* frame) {
  rtc::CritScope scope(&crit_);
  if (!frame)
    return false;
  const int width = static_cast<int>(frame->GetWidth());
  const int height = static_cast<int>(frame->GetHeight());
  if (!first_frame_seen_) {
    first_frame_seen_ = true;
    std::ostringstream text;
    text << "video deviceId=" << media_id_.deviceId
         << ", stats time: render first frame. size: " << width << " x "
         << height << BufferCounters();
    RTLOG_F(LS_INFO) << text.str() << " this=" << this;
    Report("rtcimp::VideoRenderProxy::RenderFrame:" + text.str());
  }
  if (width != width_ || height != height_)
    ChangeSize(width, height);

  ++frame_count_;
  const uint32_t now = rtc::Time();
  // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 61000 it gives
  // 61296. The start value 0 makes the first frame print a line if the clock is already past the
  // window.
  if (now - last_rate_time_ > kRateWindowMs) {
    std::ostringstream text;
    text << "video deviceId=" << media_id_.deviceId
         << " framerate:" << frame_count_ / 60 << ",size: " << width << " x "
         << height << BufferCounters();
    RTLOG_F(LS_INFO) << text.str() << " this=" << this;
    Report("rtcimp::VideoRenderProxy::RenderFrame:" + text.str());
    frame_count_ = 0;
    last_rate_time_ = now;
  }

  if (renders_.empty())
    return true;
  // A copy that shares the pixels, owned by the wrapper for this call.
  VideoFrameImp wrapper(frame->Copy());
  auto walk = renders_.lock();
  // A map's end stays valid; taking it once saves a lock per renderer.
  for (auto it = renders_.begin(), end = renders_.end(); it != end; ++it)
    it->first->RenderFrame(&wrapper);
  return true;
}

void VideoRenderProxy::RegistRender(vexo::nyx::IVideoRender* render) {
  rtc::CritScope scope(&crit_);
  LOG_T_F(LS_INFO) << "listener = " << render;
  if (!render)
    return;
  // -1 marks a size not yet known. The renderer enters the map after this, still under the lock,
  // so no frame can reach it ahead of the size.
  if (width_ != -1 || height_ != -1) {
    LOG_T_F(LS_INFO) << "SetSize, width = " << width_ << "height = " << height_;
    render->SetSize(width_, height_);
  }
  render->AddDestroyNotify(this);
  renders_[render] = false;
}

void VideoRenderProxy::RegistPreviewRender(vexo::nyx::IVideoRender* render) {
  rtc::CritScope scope(&crit_);
  if (!render)
    return;
  render->AddDestroyNotify(this);
  // True marks a preview renderer; one already registered as normal keeps its single entry and
  // changes kind.
  renders_[render] = true;
}

// Waits on the lock for a delivery in progress on another thread, so the renderer gets no frame
// from it after removal. The black frame goes out even to a renderer that was never registered.
void VideoRenderProxy::UnRegistRender(vexo::nyx::IVideoRender* render,
                                      bool clearView) {
  rtc::CritScope scope(&crit_);
  LOG_T_F(LS_INFO) << "listener = " << render;
  if (!render)
    return;
  render->RemoveDestroyNotify(this);
  if (clearView)
    render->RenderFrame(GetBlackFrame());
  renders_.erase(render);
}

void VideoRenderProxy::UnRegistPreviewRender() {
  rtc::CritScope scope(&crit_);
  auto walk = renders_.lock();
  for (auto it = renders_.begin(); it != renders_.end(); ++it) {
    if (!it->second)
      continue;
    vexo::nyx::IVideoRender* render = it->first;
    render->RemoveDestroyNotify(this);
    render->RenderFrame(GetBlackFrame());
    // Erasing invalidates the iterator, so the loop must stop here; one call removes one preview
    // renderer.
    renders_.erase(it);
    return;
  }
}

void VideoRenderProxy::ResetVideoTrack(webrtc::VideoTrackInterface* track) {
  // Not under the proxy's lock: the track holds its own lock while it
  // delivers a frame into this proxy.
  LOG_T_F(LS_INFO) << "m_renderedTrack=" << m_renderedTrack.get()
                   << ",track_to_render=" << track;
  // m_renderedTrack still holds its reference here, which keeps the old track alive until it has
  // let go of the proxy.
  if (m_renderedTrack && m_renderedTrack.get() != track)
    m_renderedTrack->RemoveRenderer(this);
  if (track && m_renderedTrack.get() == track)
    return;
  if (track)
    track->AddRenderer(this);
  m_renderedTrack = track;
}

void VideoRenderProxy::SetMediaId(const MediaId& id) {
  rtc::CritScope scope(&crit_);
  media_id_ = id;
}

bool VideoRenderProxy::HasRender(vexo::nyx::IVideoRender* render) const {
  return renders_.contains(render);
}

bool VideoRenderProxy::HasRenders() const {
  return !renders_.empty();
}

bool VideoRenderProxy::HasVideoTrack() const {
  return m_renderedTrack != nullptr;
}

vexo::nyx::IVideoRender* VideoRenderProxy::GetFirstRender() const {
  auto walk = renders_.lock();
  return renders_.begin() == renders_.end() ? nullptr
                                            : renders_.begin()->first;
}

void VideoRenderProxy::OnDestroy(vexo::nyx::DestroyNotify* object) {
  std::ostringstream text;
  text << "DestroyNotify by object = " << object;
  RTLOG_F(LS_INFO) << text.str() << " this=" << this;
  Report("rtcimp::VideoRenderProxy::OnDestroy:" + text.str());
  rtc::CritScope scope(&crit_);
  vexo::nyx::IVideoRender* found = nullptr;
  {
    auto walk = renders_.lock();
    for (auto it = renders_.begin(); it != renders_.end(); ++it) {
      // The notice carries a base pointer, whose address may differ from the map's key, so the key
      // is converted before comparing.
      if (static_cast<vexo::nyx::DestroyNotify*>(it->first) == object) {
        found = it->first;
        break;
      }
    }
  }
  // The map's lock is released by now, and the proxy's is re-entrant. No black frame goes to a
  // renderer that is being destroyed.
  if (found)
    UnRegistRender(found, false);
}

}  // namespace rtcimp
