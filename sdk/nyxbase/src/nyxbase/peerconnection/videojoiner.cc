#include "src/nyxbase/peerconnection/videojoiner.h"

namespace rtcimp {

rtcbase::scoped_refptr<VideoJoiner> VideoJoiner::Create(
    RenderManager* renders) {
  return new rtcbase::RefCountedObject<VideoJoiner>(renders);
}

int VideoJoiner::setListener(vexo::nyx::IVideoRender* listener) {
  (void)listener;
  return 0;
}

int VideoJoiner::setSelfID(const std::string& userId) {
  (void)userId;
  return 0;
}

int VideoJoiner::setMainVideo(const MediaId& id) {
  (void)id;
  return 0;
}

int VideoJoiner::setViewSize(int32_t width, int32_t height) {
  (void)width;
  (void)height;
  return 0;
}

int VideoJoiner::removeOverlayVideo(const MediaId& id) {
  (void)id;
  return 0;
}

int VideoJoiner::clearOverlayVideo() {
  return 0;
}

int VideoJoiner::setAudioMixer(AudioMixer* mixer) {
  (void)mixer;
  return 0;
}

}  // namespace rtcimp
