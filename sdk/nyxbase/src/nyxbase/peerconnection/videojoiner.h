#pragma once

// The video mixer of a session: several videos of the room joined into one
// I420 picture on a thread of the joiner's own ("VexaVideoMixer Thread"),
// each new picture handed to one listener. One video, the main video,
// normally fills the picture and decides its size; the others are overlays
// placed by fractions of the picture or in pixels and stacked by z-order
// (ties in media-id order). Each input is a participant attached as a
// renderer to its media id; the local user's own video gives the joined
// picture its time stamps and the audio mixer its base time stamp.
//
// Locks, in the order they nest: the operation lock (public operations,
// held while participants are attached to and detached from the render
// manager), the render manager's and render proxies' locks, the joiner
// lock (the joined frame, the main-video state, the layers, a composition
// pass), the tables' own locks, a participant's lock, the mixer lock. The
// joiner lock is never held while the render manager or the listener is
// called: a main video's size change arrives with a render proxy's lock
// held and takes the joiner lock, so the other order would deadlock.
// The listener is called on the joiner's thread under the delivery lock
// alone; setListener waits for a call in progress, so a listener may go
// once setListener(other) returned (it must not call setListener while it
// holds a lock that its own RenderFrame takes).

#include <stdint.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_video_render.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/peerconnection/videojoinerlayer.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

class AudioMixer;
class RenderManager;
class VideoJoinerParticipant;

class VideoJoiner : public rtcbase::RefCountInterface, public rtc::Runnable {
 public:
  enum { kOk = 0, kIllegalArgument = 1008, kNotFound = 1011 };

  // Starts the joiner's thread. |renders| may be null: nothing is attached.
  static rtcbase::scoped_refptr<VideoJoiner> Create(RenderManager* renders);

  // The listener gets SetSize (only after a size change, just before the
  // next frame) and every joined frame, which it copies during the call.
  virtual int setListener(vexo::nyx::IVideoRender* listener);
  virtual void setSelfID(std::string userId);
  // While a listener is set and the local user's video is held, the mixer
  // waits for the first stamp of that video; null: no mixer any more (no
  // call reaches the old one once this returned).
  virtual void setAudioMixer(AudioMixer* mixer);
  // Invalid |id|: the main video goes. 0.
  virtual int setMainVideo(const MediaId& id);
  // Leaves main-video mode and sets the picture size and its background,
  // the colour wherever no video is drawn: 0xRRGGBB (the low 24 bits), 0
  // black. 1008 for a size that is not positive (or past 16384), which is
  // logged; neither is applied then.
  virtual int setViewSize(int32_t width, int32_t height, int32_t background);
  // The same, keeping the background.
  virtual int setViewSize(int32_t width, int32_t height);
  // 1008 for an invalid id; an id already present keeps its layer unless
  // it is the main video.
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
  // 1011 when |id| has no participant.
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

  // From the main participant: its video's size changed.
  void SetSize(const MediaId& id, int32_t width, int32_t height);

  // For the participants, from delivering threads.
  bool isIdle() const;
  void markFrameChanged() { new_frame_pending_ = true; }
  void updateVideoTimestamp(int64_t ts);
  int64_t lastVideoTimestamp() const { return last_video_ts_; }

  // The thread body.
  void Run(rtc::Thread* thread) override;

  // What the joiner holds, for its owner and tests.
  struct Overlay {
    int32_t zOrder = 0;
    bool pixels = false;
    // Fractions for a relative layer, pixels for a pixel layer.
    float x = 0, y = 0, w = 0, h = 0;
  };
  vexo::nyx::IVideoRender* listener() const { return listener_; }
  std::string selfId();
  MediaId mainVideo();
  void viewSize(int32_t* width, int32_t* height);
  // 0xRRGGBB.
  uint32_t background();
  std::map<MediaId, Overlay> overlays();
  // False when |id| has no participant.
  bool layerOf(const MediaId& id, VideoJoinerLayer* layer, bool* main);
  // The participants in drawing order.
  std::vector<MediaId> drawingOrder();
  AudioMixer* audioMixer();

  // Base time stamps go to the mixer every this many stamps.
  static constexpr uint16_t kBaseStampEvery = 512;
  // The largest side of the joined picture.
  static constexpr int32_t kMaxSide = 16384;

 protected:
  // |threaded| false: no thread runs; Turn() stands for its loop (tests).
  VideoJoiner(RenderManager* renders, bool threaded);
  ~VideoJoiner() override;

  // One turn of the thread's loop: tells the listener the new size and
  // delivers a new joined frame when a participant had a frame since the
  // last. True when a frame was delivered.
  bool Turn();

  // The mixer's side of the base time stamp (with the mixer lock held).
  virtual void MixerWaitForBaseTS(AudioMixer* mixer, bool wait);
  virtual void MixerSetBaseTS(AudioMixer* mixer, uint64_t ts);

 private:
  typedef LockedMap<MediaId, VideoJoinerParticipant*> ParticipantMap;
  typedef LockedMap<int32_t, std::list<VideoJoinerParticipant*>> ZOrderIndex;
  class OperationScope;

  void Start();
  // A joined frame of that size in the background colour.
  std::shared_ptr<VideoFrameImp> NewJoinedFrame(int32_t width,
                                                int32_t height) const;
  // Each with the joiner lock held by the caller or taken here.
  bool SetViewSizeInternal(int32_t width, int32_t height);
  void MainLayerSwitch(VideoJoinerParticipant* p);
  void SwapMain(VideoJoinerParticipant* old_main, VideoJoinerParticipant* p);
  void FullPicture(VideoJoinerParticipant* p);
  template <class T>
  int addOverlayVideoInternal(const MediaId& id,
                              int32_t zOrder,
                              T x,
                              T y,
                              T w,
                              T h,
                              bool main);
  template <class T>
  int updateOverlayVideoInternal(const MediaId& id,
                                 int32_t zOrder,
                                 T x,
                                 T y,
                                 T w,
                                 T h);
  int removeParticipant(const MediaId& id);
  void RedrawAll();
  // True when some participant is the time-stamp source.
  bool RebuildZOrder();
  bool JoinAll();
  void ClearSavedMain();
  void UpdateMixerWait();
  // Under the operation lock: runs once the outermost operation ends,
  // without the joiner lock.
  void Later(std::function<void()> action);
  void Attach(const MediaId& id, VideoJoinerParticipant* p);
  void Destroy(VideoJoinerParticipant* p);

  const rtcbase::scoped_refptr<RenderManager> renders_;
  // Public operations; re-entrant.
  rtc::CriticalSection op_crit_;
  int op_depth_ = 0;
  std::vector<std::function<void()>> later_;
  // The joiner lock; re-entrant.
  rtc::CriticalSection crit_;
  // Held while the listener is called.
  rtc::CriticalSection deliver_crit_;
  std::atomic<vexo::nyx::IVideoRender*> listener_{nullptr};
  ZOrderIndex index_;
  ParticipantMap participants_;
  std::atomic<size_t> participant_count_{0};
  // 0xRRGGBB, under the joiner lock; before the joined frame, which is
  // painted with it.
  uint32_t background_ = 0;
  // Replaced, never written, by other threads than the composing one: a
  // frame being delivered stays alive and unchanged.
  std::shared_ptr<VideoFrameImp> joined_;
  std::vector<VideoJoinerRect> rects_;
  std::atomic<bool> running_{true};
  bool size_changed_ = false;
  // The picture's size changed at least once.
  bool resized_ = false;
  bool has_ts_source_ = false;
  MediaId main_;
  int32_t saved_zorder_ = -1;
  float saved_x_ = 0.f, saved_y_ = 0.f, saved_w_ = 0.f, saved_h_ = 0.f;
  int32_t saved_width_ = 0;
  int32_t saved_height_ = 0;
  std::atomic<int64_t> last_video_ts_{0};
  std::atomic<bool> new_frame_pending_{false};
  std::string self_id_;
  // Guards the mixer, the stamp counter and whether the mixer was told to
  // wait; calls into the mixer hold it.
  std::mutex mixer_mutex_;
  AudioMixer* mixer_ = nullptr;
  uint16_t ts_counter_ = 10000;
  bool mixer_waiting_ = false;
  uint32_t frames_delivered_ = 0;
  std::unique_ptr<rtc::Thread> thread_;
  rtc::Event run_entered_{false, false};
};

}  // namespace rtcimp
