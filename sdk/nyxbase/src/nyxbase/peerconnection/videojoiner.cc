#include "src/nyxbase/peerconnection/videojoiner.h"

#include <type_traits>

namespace rtcimp {

namespace {
constexpr int kInvalidArgument = 1008;
constexpr int kNotFound = 1011;
}  // namespace

rtcbase::scoped_refptr<VideoJoiner> VideoJoiner::Create(
    RenderManager* renders) {
  return new rtcbase::RefCountedObject<VideoJoiner>(renders);
}

int VideoJoiner::setListener(vexo::nyx::IVideoRender* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = listener;
  return 0;
}

int VideoJoiner::setSelfID(const std::string& userId) {
  std::lock_guard<std::mutex> lock(mutex_);
  selfId_ = userId;
  return 0;
}

int VideoJoiner::setMainVideo(const MediaId& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  main_ = id;
  return 0;
}

int VideoJoiner::setViewSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0)
    return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  width_ = width;
  height_ = height;
  return 0;
}

// An overlay's place from either form of coordinates.
template <class T>
static VideoJoiner::Overlay Place(int32_t zOrder, T x, T y, T w, T h) {
  VideoJoiner::Overlay overlay;
  overlay.zOrder = zOrder;
  overlay.pixels = std::is_integral<T>::value;
  overlay.x = static_cast<float>(x);
  overlay.y = static_cast<float>(y);
  overlay.w = static_cast<float>(w);
  overlay.h = static_cast<float>(h);
  return overlay;
}

int VideoJoiner::PutOverlay(const MediaId& id,
                            const Overlay& overlay,
                            bool add) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!add && !overlays_.count(id))
    return kNotFound;
  overlays_[id] = overlay;
  return 0;
}

int VideoJoiner::addOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 float x,
                                 float y,
                                 float w,
                                 float h) {
  return PutOverlay(id, Place(zOrder, x, y, w, h), true);
}

int VideoJoiner::addOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 int32_t x,
                                 int32_t y,
                                 int32_t w,
                                 int32_t h) {
  return PutOverlay(id, Place(zOrder, x, y, w, h), true);
}

int VideoJoiner::updateOverlayVideo(const MediaId& id,
                                    int32_t zOrder,
                                    float x,
                                    float y,
                                    float w,
                                    float h) {
  return PutOverlay(id, Place(zOrder, x, y, w, h), false);
}

int VideoJoiner::updateOverlayVideo(const MediaId& id,
                                    int32_t zOrder,
                                    int32_t x,
                                    int32_t y,
                                    int32_t w,
                                    int32_t h) {
  return PutOverlay(id, Place(zOrder, x, y, w, h), false);
}

int VideoJoiner::removeOverlayVideo(const MediaId& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  overlays_.erase(id);
  return 0;
}

int VideoJoiner::clearOverlayVideo() {
  std::lock_guard<std::mutex> lock(mutex_);
  overlays_.clear();
  return 0;
}

int VideoJoiner::setAudioMixer(AudioMixer* mixer) {
  std::lock_guard<std::mutex> lock(mutex_);
  mixer_ = mixer;
  return 0;
}

vexo::nyx::IVideoRender* VideoJoiner::listener() {
  std::lock_guard<std::mutex> lock(mutex_);
  return listener_;
}

std::string VideoJoiner::selfId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return selfId_;
}

MediaId VideoJoiner::mainVideo() {
  std::lock_guard<std::mutex> lock(mutex_);
  return main_;
}

void VideoJoiner::viewSize(int32_t* width, int32_t* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  *width = width_;
  *height = height_;
}

std::map<MediaId, VideoJoiner::Overlay> VideoJoiner::overlays() {
  std::lock_guard<std::mutex> lock(mutex_);
  return overlays_;
}

AudioMixer* VideoJoiner::audioMixer() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mixer_;
}

}  // namespace rtcimp
