#pragma once

// The video mixer of a session: a main video and overlay videos of the
// room joined into one picture for an application listener. This is the
// part the stream session holds and tears down; joining itself runs on the
// joiner's own thread once the joiner is built out.

#include <stdint.h>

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
  virtual int setViewSize(int32_t width, int32_t height);
  virtual int removeOverlayVideo(const MediaId& id);
  virtual int clearOverlayVideo();
  // Null: no mixer any more.
  virtual int setAudioMixer(AudioMixer* mixer);

 protected:
  explicit VideoJoiner(RenderManager* renders) : renders_(renders) {}
  ~VideoJoiner() override = default;

  RenderManager* renders() const { return renders_; }

 private:
  RenderManager* const renders_;
};

}  // namespace rtcimp
