#pragma once

// The video mixer of a session: a main video and overlay videos of the
// room joined into one picture for an application listener. This is the
// part the stream session holds and drives (the listener, the main video,
// the view size and the overlays' places); joining itself runs on the
// joiner's own thread once the joiner is built out. Its tables are locked.

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>

#include "nyx/nyx_video_render.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

class AudioMixer;
class RenderManager;

class VideoJoiner : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<VideoJoiner> Create(RenderManager* renders);

  virtual int setListener(vexo::nyx::IVideoRender* listener);
  virtual int setSelfID(const std::string& userId);
  virtual int setMainVideo(const MediaId& id);
  // 1008 for a size that is not positive.
  virtual int setViewSize(int32_t width, int32_t height);
  // Where an overlay goes: relative to the view (0..1), or in pixels.
  struct Overlay {
    int32_t zOrder = 0;
    bool pixels = false;
    float x = 0, y = 0, w = 0, h = 0;
  };
  // Adds or replaces the overlay of |id|; 0.
  virtual int addOverlayVideo(const MediaId& id,
                              int32_t zOrder,
                              float x,
                              float y,
                              float w,
                              float h);
  virtual int addOverlayVideo(const MediaId& id,
                              int32_t zOrder,
                              int32_t x,
                              int32_t y,
                              int32_t w,
                              int32_t h);
  // 1011 when |id| has no overlay.
  virtual int updateOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 float x,
                                 float y,
                                 float w,
                                 float h);
  virtual int updateOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 int32_t x,
                                 int32_t y,
                                 int32_t w,
                                 int32_t h);
  // 0, also when |id| has none.
  virtual int removeOverlayVideo(const MediaId& id);
  virtual int clearOverlayVideo();
  // Null: no mixer any more.
  virtual int setAudioMixer(AudioMixer* mixer);

 protected:
  explicit VideoJoiner(RenderManager* renders) : renders_(renders) {}
  ~VideoJoiner() override = default;

  RenderManager* renders() const { return renders_; }

 public:
  // What the joiner was told, for its owner and tests.
  vexo::nyx::IVideoRender* listener();
  std::string selfId();
  MediaId mainVideo();
  void viewSize(int32_t* width, int32_t* height);
  std::map<MediaId, Overlay> overlays();
  AudioMixer* audioMixer();

 private:
  int PutOverlay(const MediaId& id, const Overlay& overlay, bool add);

  RenderManager* const renders_;
  std::mutex mutex_;
  vexo::nyx::IVideoRender* listener_ = nullptr;
  std::string selfId_;
  MediaId main_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::map<MediaId, Overlay> overlays_;
  AudioMixer* mixer_ = nullptr;
};

}  // namespace rtcimp
