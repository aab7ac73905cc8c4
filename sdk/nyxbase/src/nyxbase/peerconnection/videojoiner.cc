/*
 * Composes the videos of several participants into one picture and hands it to a listener. Overlay
 * operations change the layers under op_crit_ and crit_, and leave attaching, detaching and
 * deleting participants to a list that runs once crit_ is released. updateVideoTimestamp marks a
 * picture as due; the joiner's thread polls Turn, which draws with JoinAll under crit_ and
 * delivers under deliver_crit_. joined_ is replaced, not resized or cleared, so a delivery in
 * progress keeps its own frame. Where locks nest, deliver_crit_ comes before crit_, and
 * mixer_mutex_ comes last.
 */
#include "src/nyxbase/peerconnection/videojoiner.h"

#include <stdio.h>

#include <utility>

#include "libyuv/convert_from_argb.h"
#include "libyuv/planar_functions.h"
#include "src/nyxbase/peerconnection/audiomixer.h"
#include "src/nyxbase/peerconnection/videojoinerparticipant.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/videorender/rendermanager.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

namespace {

constexpr int32_t kFirstWidth = 320;
constexpr int32_t kFirstHeight = 240;
// ts_counter_ is set to this to make the next updateVideoTimestamp pass its stamp on at once,
// which needs it to be above kBaseStampEvery.
constexpr uint16_t kCounterRestart = 10000;
constexpr uint32_t kReportMs = 5000;
constexpr int kPollMs = 10;

// The layer of either form; true when it changed.
bool SetLayer(VideoJoinerParticipant* p,
              int32_t z,
              float x,
              float y,
              float w,
              float h) {
  // The argument type of the calling template picks the overload: floats are fractions of the
  // view, int32_t values are pixels, so one call cannot mix them.
  return p->setRelativeRect(z, x, y, w, h);
}
bool SetLayer(VideoJoinerParticipant* p,
              int32_t z,
              int32_t x,
              int32_t y,
              int32_t w,
              int32_t h) {
  return p->setPixelRect(z, x, y, w, h);
}

constexpr uint32_t kRgbMask = 0xFFFFFF;

// "#RRGGBB", for the log.
std::string RgbText(uint32_t rgb) {
  char text[8];
  snprintf(text, sizeof(text), "#%06X", rgb & kRgbMask);
  return text;
}

bool ValidSize(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= VideoJoiner::kMaxSide &&
         height <= VideoJoiner::kMaxSide;
}

}  // namespace

// Serialises the public operations. The outermost scope runs, after the
// operation, what it left for later (attaching and detaching participants)
// with the joiner lock released.
class VideoJoiner::OperationScope {
 public:
  // op_crit_ can be entered again by its holder, so operations may call each other:
  // setViewSize(width, height) calls the three-argument form at depth 2, and only the outer scope,
  // back at 0, runs the list. The scope must be declared before a CritScope on crit_, since
  // destructors run in reverse and the actions need crit_ released.
  explicit OperationScope(VideoJoiner* joiner) : joiner_(joiner) {
    joiner_->op_crit_.Enter();
    ++joiner_->op_depth_;
  }
  ~OperationScope() {
    if (--joiner_->op_depth_ == 0) {
      // An action may start another operation, which adds to the list.
      while (!joiner_->later_.empty()) {
        // Swapped out first because an action that starts an operation appends to later_, which
        // would upset iteration over it. The raised depth keeps that operation's own scope from
        // running the list; the while loop picks up what it added.
        std::vector<std::function<void()>> actions;
        actions.swap(joiner_->later_);
        ++joiner_->op_depth_;
        for (auto& action : actions)
          action();
        --joiner_->op_depth_;
      }
    }
    joiner_->op_crit_.Leave();
  }

 private:
  VideoJoiner* const joiner_;
};

rtcbase::scoped_refptr<VideoJoiner> VideoJoiner::Create(
    RenderManager* renders) {
  rtcbase::scoped_refptr<VideoJoiner> joiner(
      new rtcbase::RefCountedObject<VideoJoiner>(renders, true));
  joiner->Start();
  return joiner;
}

VideoJoiner::VideoJoiner(RenderManager* renders, bool threaded)
    : renders_(renders), joined_(NewJoinedFrame(kFirstWidth, kFirstHeight)) {
  RTLOG(LS_INFO) << "rtcimp::VideoJoiner::VideoJoiner";
  if (threaded) {
    thread_.reset(new rtc::Thread());
    thread_->SetName("VexaVideoMixer Thread", nullptr);
  }
}

// Started once the object is whole, and returns once Run was entered: the
// thread's call of Run reads the object's virtual table, which destruction
// rewrites.
void VideoJoiner::Start() {
  if (thread_ && thread_->Start(this))
    run_entered_.Wait(rtc::Event::kForever);
}

VideoJoiner::~VideoJoiner() {
  RTLOG(LS_INFO) << "rtcimp::VideoJoiner::~VideoJoiner";
  // Participants were given a pointer to the joiner, so they are detached and deleted first.
  clearOverlayVideo();
  {
    // crit_ is released again before Stop, which waits for Run to return: Run may be in Turn,
    // which needs crit_. Run sees the flag after its current turn and one sleep.
    rtc::CritScope lock(&crit_);
    running_ = false;
  }
  if (thread_) {
    thread_->ClearInvoke(this);
    thread_->Stop();
    thread_.reset();
  }
  listener_ = nullptr;
}

// --- Listener, self id, mixer -------------------------------------------

int VideoJoiner::setListener(vexo::nyx::IVideoRender* listener) {
  {
    // crit_ is released before the wait at the end, because Turn may take crit_ while it holds
    // deliver_crit_; the opposite nesting here could deadlock. A listener that calls this from its
    // own callback does not block there, as its thread already owns deliver_crit_.
    rtc::CritScope lock(&crit_);
    RTLOG_F(LS_INFO) << "m_listener=" << listener_.load()
                     << ",listener=" << listener << " this=" << this;
    // A new listener of a resized picture hears its size with its first
    // frame, as the first listener did.
    if (listener && listener != listener_ && resized_)
      size_changed_ = true;
    listener_ = listener;
    {
      std::lock_guard<std::mutex> mixer_lock(mixer_mutex_);
      ts_counter_ = kCounterRestart;
    }
    UpdateMixerWait();
  }
  // A delivery to the old listener still running ends before this returns.
  rtc::CritScope wait_for_delivery(&deliver_crit_);
  return kOk;
}

void VideoJoiner::setSelfID(std::string userId) {
  // The id is compared only when a video is added, so it has to be set before the local user's
  // video for that one to become the timestamp source.
  rtc::CritScope lock(&crit_);
  RTLOG_F(LS_INFO) << "selfId = " << userId << " this=" << this;
  self_id_ = std::move(userId);
}

void VideoJoiner::setAudioMixer(AudioMixer* mixer) {
  rtc::CritScope lock(&crit_);
  RTLOG_F(LS_INFO) << "mixer=" << mixer << " this=" << this;
  {
    // Calls into the mixer are made under mixer_mutex_, so once this returns none is running in
    // the previous one. The new mixer has not been told to wait, hence the reset flag. The lock is
    // dropped before UpdateMixerWait, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> mixer_lock(mixer_mutex_);
    mixer_ = mixer;
    mixer_waiting_ = false;
  }
  UpdateMixerWait();
}

// The mixer waits for a base stamp only while one can come: a listener is
// set (else participants drop their frames) and the local user's video is
// held. Without them it is let go again.
void VideoJoiner::UpdateMixerWait() {
  // Callers hold crit_. mixer_waiting_ remembers what the mixer was last told, so a repeated call
  // with the same answer does nothing; a stamp sent by updateVideoTimestamp clears it, after which
  // the next call that still wants a stamp asks the mixer to wait again.
  const bool want = listener_ && has_ts_source_;
  std::lock_guard<std::mutex> mixer_lock(mixer_mutex_);
  if (!mixer_)
    return;
  if (want && !mixer_waiting_) {
    MixerWaitForBaseTS(mixer_, true);
    mixer_waiting_ = true;
    ts_counter_ = kCounterRestart;
  } else if (!want && mixer_waiting_) {
    MixerWaitForBaseTS(mixer_, false);
    mixer_waiting_ = false;
  }
}

// Takes mixer_mutex_ but not crit_, so a caller is not held up by a composition pass. After a
// stamp is sent the counter stands at 1 and rises by one a call: with kBaseStampEvery at 10, the
// next stamp would go out on the 11th call after it.
void VideoJoiner::updateVideoTimestamp(int64_t ts) {
  new_frame_pending_ = true;
  last_video_ts_ = ts;
  std::lock_guard<std::mutex> mixer_lock(mixer_mutex_);
  if (mixer_ && ts_counter_ > kBaseStampEvery) {
    MixerSetBaseTS(mixer_, static_cast<uint64_t>(ts));
    mixer_waiting_ = false;
    ts_counter_ = 0;
  }
  ++ts_counter_;
}

void VideoJoiner::MixerWaitForBaseTS(AudioMixer* mixer, bool wait) {
  mixer->setWaitForBaseTS(wait);
}

void VideoJoiner::MixerSetBaseTS(AudioMixer* mixer, uint64_t ts) {
  mixer->setBaseTS(ts);
}

// Needs no crit_ because it reads participant_count_ and not the container; code that changes
// participants_ has to set the count too.
bool VideoJoiner::isIdle() const {
  return !listener_ || participant_count_ == 0;
}

// --- Size -------------------------------------------------------------

bool VideoJoiner::SetViewSizeInternal(int32_t width, int32_t height) {
  rtc::CritScope lock(&crit_);
  if (!ValidSize(width, height)) {
    RTLOG_F(LS_ERROR) << "Video size is invalid, width = " << width
                      << ", height = " << height << " this=" << this;
    return false;
  }
  const int32_t old_width = static_cast<int32_t>(joined_->GetWidth());
  const int32_t old_height = static_cast<int32_t>(joined_->GetHeight());
  if (width != old_width || height != old_height) {
    RTLOG_F(LS_INFO) << "curr: " << old_width << "x" << old_height
                     << " new:" << width << "x" << height << " this=" << this;
    size_changed_ = true;
    // size_changed_ lasts until the size is told along with a drawn frame, while resized_ stays
    // set so that a listener set later is told the size as well.
    resized_ = true;
    joined_ = NewJoinedFrame(width, height);
  }
  auto scope = participants_.lock();
  for (auto it = participants_.begin(); it != participants_.end(); ++it) {
    it->second->setNeedsRedraw(true);
    it->second->SetViewSize(width, height);
  }
  return true;
}

void VideoJoiner::SetSize(const MediaId& id, int32_t width, int32_t height) {
  RTLOG_F(LS_INFO) << "Main Video of Mixer size changed: id=" << id.deviceId
                   << ",width = " << width << ", height = " << height
                   << " this=" << this;
  // Takes crit_ without an OperationScope, so it does not wait for deferred attaching and
  // detaching, which run under op_crit_ alone. Nothing called from here may therefore use Later.
  rtc::CritScope lock(&crit_);
  if (main_.isValid() && main_ == id &&
      (width != static_cast<int32_t>(joined_->GetWidth()) ||
       height != static_cast<int32_t>(joined_->GetHeight()))) {
    SetViewSizeInternal(width, height);
  }
}

int VideoJoiner::setViewSize(int32_t width, int32_t height) {
  OperationScope op(this);
  rtc::CritScope lock(&crit_);
  return setViewSize(width, height, static_cast<int32_t>(background_));
}

int VideoJoiner::setViewSize(int32_t width,
                             int32_t height,
                             int32_t background) {
  OperationScope op(this);
  rtc::CritScope lock(&crit_);
  const uint32_t rgb = static_cast<uint32_t>(background) & kRgbMask;
  RTLOG_F(LS_INFO) << "width=" << width << ",height=" << height
                   << ",background=" << RgbText(rgb) << " this=" << this;
  // Leaving main mode: the main video returns to the place it had before, or fills the picture
  // when saved_zorder_ is -1, the mark that no place is saved. Saved fractions are applied to the
  // new width and height, so the place keeps its proportions.
  if (main_.isValid() && participants_.contains(main_)) {
    VideoJoinerParticipant* p = participants_.find(main_);
    p->setMain(false);
    bool changed;
    if (saved_zorder_ == -1) {
      changed = p->isRelative()
                    ? p->setRelativeRect(-1, 0.f, 0.f, 1.f, 1.f)
                    : p->setPixelRect(-1, 0, 0, width, height);
    } else if (p->isRelative()) {
      changed = p->setRelativeRect(-1, saved_x_, saved_y_, saved_w_, saved_h_);
    } else {
      changed = p->setPixelRect(-1, VideoJoinerLayer::Pixels(width, saved_x_),
                                VideoJoinerLayer::Pixels(height, saved_y_),
                                VideoJoinerLayer::Pixels(width, saved_w_),
                                VideoJoinerLayer::Pixels(height, saved_h_));
    }
    if (changed) {
      // The full picture it left stays nowhere behind, and the index
      // follows its z-order.
      RedrawAll();
      RebuildZOrder();
    }
  }
  main_ = MediaId();
  ClearSavedMain();
  // A new colour paints a new frame even at the same size; a size that is
  // refused leaves the colour too.
  const bool repaint = ValidSize(width, height) && rgb != background_ &&
                       width == static_cast<int32_t>(joined_->GetWidth()) &&
                       height == static_cast<int32_t>(joined_->GetHeight());
  // Set before SetViewSizeInternal, whose new frame is painted in background_. Going from 640 x
  // 360 to 1280 x 720 thus needs no repaint; a new colour at an unchanged size does, through
  // RedrawAll.
  if (ValidSize(width, height))
    background_ = rgb;
  if (!SetViewSizeInternal(width, height))
    return kIllegalArgument;
  if (repaint)
    RedrawAll();
  return kOk;
}

std::shared_ptr<VideoFrameImp> VideoJoiner::NewJoinedFrame(
    int32_t width,
    int32_t height) const {
  auto frame = std::make_shared<VideoFrameImp>(width, height, 0, 0);
  if (background_ == 0)
    return frame;  // black already
  // The colour in I420 as the media stack converts RGB: one 2 x 2 block
  // through libyuv, whose ARGB is B, G, R, A in memory, as a little-endian
  // 0xAARRGGBB word is.
  const uint32_t argb[4] = {
      0xFF000000u | background_, 0xFF000000u | background_,
      0xFF000000u | background_, 0xFF000000u | background_};
  uint8_t y[4];
  uint8_t u = 0;
  uint8_t v = 0;
  // Strides for the 2 x 2 block: 8 bytes for two ARGB pixels, 2 for Y, 1 for the single U and V
  // samples. The four pixels are equal, so y[0] stands for all.
  libyuv::ARGBToI420(reinterpret_cast<const uint8_t*>(argb), 8, y, 2, &u, 1, &v,
                     1, 2, 2);
  libyuv::I420Rect(frame->GetYPlane(), frame->GetYPitch(), frame->GetUPlane(),
                   frame->GetUPitch(), frame->GetVPlane(), frame->GetVPitch(),
                   0, 0, width, height, y[0], u, v);
  return frame;
}

void VideoJoiner::ClearSavedMain() {
  saved_zorder_ = -1;
  saved_x_ = saved_y_ = saved_w_ = saved_h_ = 0.f;
  saved_width_ = saved_height_ = 0;
}

// --- Main video -----------------------------------------------------------

void VideoJoiner::FullPicture(VideoJoinerParticipant* p) {
  // Call it after the view has taken the source's size: a pixel layer is given that size and
  // covers the picture only then. The z-order -1 puts it beneath overlays numbered 0 and up.
  const bool changed =
      p->isRelative()
          ? p->setRelativeRect(-1, 0.f, 0.f, 1.f, 1.f)
          : p->setPixelRect(-1, 0, 0, p->sourceWidth(), p->sourceHeight());
  if (changed)
    RebuildZOrder();
  p->setMain(true);
}

void VideoJoiner::MainLayerSwitch(VideoJoinerParticipant* p) {
  // The place and the view size are read before SetViewSizeInternal replaces joined_; SwapMain
  // needs both to turn the fractions back into pixels. A source size that ValidSize refuses leaves
  // the view as it was.
  saved_zorder_ = p->zorder();
  const VideoJoinerRect r = p->relativeRect();
  saved_x_ = r.left;
  saved_y_ = r.top;
  saved_w_ = r.right - r.left;
  saved_h_ = r.bottom - r.top;
  saved_width_ = static_cast<int32_t>(joined_->GetWidth());
  saved_height_ = static_cast<int32_t>(joined_->GetHeight());
  SetViewSizeInternal(p->sourceWidth(), p->sourceHeight());
  FullPicture(p);
}

void VideoJoiner::SwapMain(VideoJoinerParticipant* old_main,
                           VideoJoinerParticipant* p) {
  old_main->setMain(false);
  const VideoJoinerRect r = p->relativeRect();
  // With a saved place, the old main video returns to it and the new one's place is saved instead.
  // Without one, the old main video takes over the new one's z-order and rectangle, as a relative
  // layer, and nothing is saved.
  if (saved_zorder_ != -1) {
    if (old_main->isRelative()) {
      old_main->setRelativeRect(saved_zorder_, saved_x_, saved_y_, saved_w_,
                                saved_h_);
    } else {
      old_main->setPixelRect(
          saved_zorder_, VideoJoinerLayer::Pixels(saved_width_, saved_x_),
          VideoJoinerLayer::Pixels(saved_height_, saved_y_),
          VideoJoinerLayer::Pixels(saved_width_, saved_w_),
          VideoJoinerLayer::Pixels(saved_height_, saved_h_));
    }
    saved_zorder_ = p->zorder();
    if (p->isRelative()) {
      saved_x_ = r.left;
      saved_y_ = r.top;
      saved_w_ = r.right - r.left;
      saved_h_ = r.bottom - r.top;
    } else {
      // Pixel positions refer to the view as it was before main mode, so they become fractions of
      // the saved size, not of the current one: x = 320 with a saved width of 1280 is a quarter.
      saved_x_ = VideoJoinerLayer::Fraction(p->x(), saved_width_);
      saved_y_ = VideoJoinerLayer::Fraction(p->y(), saved_height_);
      saved_w_ = VideoJoinerLayer::Fraction(p->w(), saved_width_);
      saved_h_ = VideoJoinerLayer::Fraction(p->h(), saved_height_);
    }
  } else {
    old_main->setRelativeRect(p->zorder(), r.left, r.top, r.right - r.left,
                              r.bottom - r.top);
  }
  SetViewSizeInternal(p->sourceWidth(), p->sourceHeight());
  FullPicture(p);
  // The old main video moved whatever the new one's layer did.
  RebuildZOrder();
}

int VideoJoiner::setMainVideo(const MediaId& id) {
  OperationScope op(this);
  rtc::CritScope lock(&crit_);
  RTLOG_F(LS_INFO) << "userId=" << id.userId << ",deviceId = " << id.deviceId
                   << " this=" << this;
  // A copy, as the branches below reset or replace main_. It can name a video that is no longer
  // held, since clearOverlayVideo empties participants_ and leaves main_; with a valid |id| that
  // case ends in the last branch, which adds |id|.
  const MediaId current = main_;
  const bool current_present = current.isValid() && participants_.contains(current);
  const bool id_present = id.isValid() && participants_.contains(id);
  if (current.isValid() && !id.isValid()) {
    removeParticipant(current);
  } else if (current_present && id == current) {
    RTLOG_F(LS_INFO) << "set main video repeat, only do attachrender again."
                     << " this=" << this;
    VideoJoinerParticipant* p = participants_.find(current);
    if (!p->isMain()) {
      RTLOG_F(LS_WARNING) << "switch view to mainLayer mode, main layer id = "
                          << id.deviceId << " this=" << this;
      MainLayerSwitch(p);
    }
    Attach(id, p);
    return kOk;
  } else if (current_present && !id_present) {
    RTLOG_F(LS_WARNING) << "remove the old main layer id = "
                        << current.deviceId << " this=" << this;
    removeParticipant(current);
    addOverlayVideoInternal(id, 0, 0.f, 0.f, 1.f, 1.f, true);
  } else if (current_present) {
    RTLOG_F(LS_WARNING) << "switch the old main layer id = "
                        << current.deviceId << ", to new main layer id = "
                        << id.deviceId << " this=" << this;
    SwapMain(participants_.find(current), participants_.find(id));
  } else if (!current.isValid() && id_present) {
    RTLOG_F(LS_WARNING) << "switch view to mainLayer mode, main layer id = "
                        << id.deviceId << " this=" << this;
    MainLayerSwitch(participants_.find(id));
  } else if (id.isValid()) {
    addOverlayVideoInternal(id, -1, 0.f, 0.f, 1.f, 1.f, true);
  }
  if (VideoJoinerParticipant* p = participants_.find(id))
    p->setMain(true);
  main_ = id;
  return kOk;
}

// --- Overlays ---------------------------------------------------------

template <class T>
int VideoJoiner::addOverlayVideoInternal(const MediaId& id,
                                         int32_t zOrder,
                                         T x,
                                         T y,
                                         T w,
                                         T h,
                                         bool main) {
  rtc::CritScope lock(&crit_);
  RTLOG_F(LS_INFO) << "userId=" << id.userId << ",deviceId = " << id.deviceId
                   << ",zorder=" << zOrder << ",x=" << x << ",y=" << y
                   << ",w=" << w << ",h=" << h << ",main=" << main
                   << " this=" << this;
  if (!id.isValid()) {
    RTLOG_F(LS_ERROR) << "Invalid media id, userId=" << id.userId
                      << ",deviceId = " << id.deviceId << " this=" << this;
    return kIllegalArgument;
  }
  // A video already held is attached again and not duplicated. Its position changes only if it was
  // the main video, which this call turns into an ordinary overlay; otherwise the given z-order
  // and rectangle are ignored, and updateOverlayVideo is the call that moves it.
  if (VideoJoinerParticipant* p = participants_.find(id)) {
    RTLOG_F(LS_WARNING) << "Don't add layer again." << " this=" << this;
    Attach(id, p);
    if (id == main_) {
      RTLOG_F(LS_WARNING) << "Update main layer zorder and pos mainLayerId = "
                          << id.deviceId << " this=" << this;
      p->setMain(false);
      main_ = MediaId();
      const bool changed = SetLayer(p, zOrder, x, y, w, h);
      if (changed) {
        RedrawAll();
        RebuildZOrder();
      }
    }
    return kOk;
  }
  VideoJoinerParticipant* p =
      new VideoJoinerParticipant(this, id, zOrder, x, y, w, h);
  p->SetViewSize(static_cast<int32_t>(joined_->GetWidth()),
                 static_cast<int32_t>(joined_->GetHeight()));
  p->setRotation(joined_->GetRotation());
  if (main) {
    p->setMain(true);
    main_ = id;
  }
  participants_[id] = p;
  participant_count_ = participants_.size();
  const bool had_source = RebuildZOrder();
  // RebuildZOrder ran before p was marked, so had_source speaks of the others: the first video of
  // the local user becomes the source and a second one does not. For the same reason
  // has_ts_source_ is set by hand.
  if (id.userId == self_id_ && !had_source) {
    p->setTimestampSource(true);
    has_ts_source_ = true;
    {
      // The new source's first stamp reaches the mixer at once.
      std::lock_guard<std::mutex> mixer_lock(mixer_mutex_);
      ts_counter_ = kCounterRestart;
    }
    UpdateMixerWait();
  }
  Attach(id, p);
  return kOk;
}

int VideoJoiner::addOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 float x,
                                 float y,
                                 float w,
                                 float h) {
  OperationScope op(this);
  return addOverlayVideoInternal(id, zOrder, x, y, w, h, false);
}

int VideoJoiner::addOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 int32_t x,
                                 int32_t y,
                                 int32_t w,
                                 int32_t h) {
  OperationScope op(this);
  return addOverlayVideoInternal(id, zOrder, x, y, w, h, false);
}

template <class T>
int VideoJoiner::updateOverlayVideoInternal(const MediaId& id,
                                            int32_t zOrder,
                                            T x,
                                            T y,
                                            T w,
                                            T h) {
  rtc::CritScope lock(&crit_);
  RTLOG_F(LS_INFO) << "userId=" << id.userId << ",deviceId = " << id.deviceId
                   << ",zorder=" << zOrder << ",x=" << x << ",y=" << y
                   << ",w=" << w << ",h=" << h << " this=" << this;
  VideoJoinerParticipant* p = participants_.find(id);
  if (!p) {
    RTLOG_F(LS_ERROR) << "Not found a layer, deviceId = " << id.deviceId
                      << " this=" << this;
    return kNotFound;
  }
  if (id == main_) {
    p->setMain(false);
    main_ = MediaId();
  }
  const bool changed = SetLayer(p, zOrder, x, y, w, h);
  // The old place is still painted in joined_, so a move needs a fresh background with every layer
  // drawn on it.
  if (changed)
    RedrawAll();
  RebuildZOrder();
  return kOk;
}

int VideoJoiner::updateOverlayVideo(const MediaId& id,
                                    int32_t zOrder,
                                    float x,
                                    float y,
                                    float w,
                                    float h) {
  OperationScope op(this);
  return updateOverlayVideoInternal(id, zOrder, x, y, w, h);
}

int VideoJoiner::updateOverlayVideo(const MediaId& id,
                                    int32_t zOrder,
                                    int32_t x,
                                    int32_t y,
                                    int32_t w,
                                    int32_t h) {
  OperationScope op(this);
  return updateOverlayVideoInternal(id, zOrder, x, y, w, h);
}

int VideoJoiner::removeOverlayVideo(const MediaId& id) {
  OperationScope op(this);
  return removeParticipant(id);
}

int VideoJoiner::removeParticipant(const MediaId& id) {
  rtc::CritScope lock(&crit_);
  RTLOG_F(LS_INFO) << "userId=" << id.userId << ",deviceId = " << id.deviceId
                   << " this=" << this;
  if (id.isValid() && participants_.contains(id)) {
    VideoJoinerParticipant* p = participants_.find(id);
    // p leaves participants_ and, through RebuildZOrder, index_ before Destroy queues its
    // deletion, so no later pass meets the pointer. RebuildZOrder also looks again for a timestamp
    // source, which UpdateMixerWait needs to let the mixer go. An id that is not held still gives
    // kOk.
    p->Disown();
    p->setMain(false);
    participants_.erase(id);
    participant_count_ = participants_.size();
    RebuildZOrder();
    RedrawAll();
    UpdateMixerWait();
    Destroy(p);
  }
  if (id == main_) {
    main_ = MediaId();
    ClearSavedMain();
  }
  return kOk;
}

int VideoJoiner::clearOverlayVideo() {
  OperationScope op(this);
  rtc::CritScope lock(&crit_);
  RTLOG_F(LS_INFO) << " this=" << this;
  std::vector<VideoJoinerParticipant*> all;
  {
    auto scope = participants_.lock();
    for (auto it = participants_.begin(); it != participants_.end(); ++it)
      all.push_back(it->second);
  }
  participants_.clear();
  index_.clear();
  participant_count_ = 0;
  has_ts_source_ = false;
  for (VideoJoinerParticipant* p : all) {
    p->Disown();
    p->setMain(false);
    Destroy(p);
  }
  if (!all.empty())
    RedrawAll();
  UpdateMixerWait();
  return kOk;
}

// --- Attaching, composing -------------------------------------------------

void VideoJoiner::Later(std::function<void()> action) {
  // Call it within an OperationScope, whose op_crit_ guards the list; otherwise the action would
  // wait for the next operation to end.
  later_.push_back(std::move(action));
}

void VideoJoiner::Attach(const MediaId& id, VideoJoinerParticipant* p) {
  // p is captured as a plain pointer. The list runs in order and p's deletion is queued after
  // this, so the attach does not meet a deleted participant.
  if (renders_)
    Later([this, id, p] { renders_->AttachRender(id, p); });
}

// Detached first: once DetachRender returns no frame reaches it.
void VideoJoiner::Destroy(VideoJoinerParticipant* p) {
  Later([this, p] {
    if (renders_)
      renders_->DetachRender(p);
    delete p;
  });
}

// A fresh frame rather than repainting this one: the joiner's thread may
// be handing the current frame to the listener.
void VideoJoiner::RedrawAll() {
  rtc::CritScope lock(&crit_);
  joined_ = NewJoinedFrame(static_cast<int32_t>(joined_->GetWidth()),
                           static_cast<int32_t>(joined_->GetHeight()));
  auto scope = participants_.lock();
  for (auto it = participants_.begin(); it != participants_.end(); ++it)
    it->second->setNeedsRedraw(true);
}

bool VideoJoiner::RebuildZOrder() {
  rtc::CritScope lock(&crit_);
  bool source = false;
  auto index_scope = index_.lock();
  auto scope = participants_.lock();
  index_.clear();
  for (auto it = participants_.begin(); it != participants_.end(); ++it) {
    index_[it->second->zorder()].push_back(it->second);
    source = source || it->second->isTimestampSource();
  }
  has_ts_source_ = source;
  return source;
}

bool VideoJoiner::JoinAll() {
  // joined_ keeps its contents between passes, so only what changed is drawn, plus whatever lies
  // on it. With A at z-order 0 and an overlapping B at 1, a new frame for A draws A and then B,
  // which A would otherwise cover; a new frame for B alone draws just B, since rects_ is still
  // empty when A is looked at.
  rtc::CritScope lock(&crit_);
  if (!joined_ || !listener_ || participant_count_ == 0)
    return false;
  bool drew = false;
  auto scope = index_.lock();
  for (auto it = index_.begin(); it != index_.end(); ++it) {
    for (VideoJoinerParticipant* p : it->second) {
      const VideoJoinerRect r = p->relativeRect();
      bool overlaps = false;
      for (const VideoJoinerRect& drawn : rects_)
        overlaps = overlaps || r.Intersects(drawn);
      if (p->needsRedraw() || overlaps) {
        p->JoinToFrame(joined_.get());
        rects_.push_back(r);
        drew = true;
      }
    }
  }
  rects_.clear();
  return drew;
}

bool VideoJoiner::Turn() {
  vexo::nyx::IVideoRender* listener;
  std::shared_ptr<VideoFrameImp> frame;
  bool tell_size;
  bool drew;
  {
    rtc::CritScope lock(&crit_);
    listener = listener_;
    if (!listener || !new_frame_pending_)
      return false;
    drew = JoinAll();
    if (drew)
      new_frame_pending_ = false;
    // The size goes only with a frame.
    tell_size = size_changed_ && drew;
    if (tell_size) {
      RTLOG_F(LS_INFO) << "Mixer Video Size: " << joined_->GetWidth() << "x"
                       << joined_->GetHeight() << " this=" << this;
      size_changed_ = false;
    }
    // The shared pointer keeps this picture alive once crit_ is released, even if an operation
    // puts a new frame into joined_ meanwhile.
    frame = joined_;
  }
  rtc::CritScope delivery(&deliver_crit_);
  // Checked again because setListener may have run between the two locks. From here on a
  // setListener call on another thread waits for deliver_crit_, so its caller keeps the old
  // listener alive until the delivery ends.
  if (listener_ != listener) {
    // Another listener came meanwhile: it gets the size with its first
    // frame.
    rtc::CritScope lock(&crit_);
    size_changed_ = size_changed_ || tell_size;
    new_frame_pending_ = new_frame_pending_ || drew;
    return false;
  }
  if (tell_size) {
    listener->SetSize(static_cast<int>(frame->GetWidth()),
                      static_cast<int>(frame->GetHeight()));
  }
  if (!drew)
    return false;
  // Called without crit_, so a slow listener does not hold up operations. The frame is lent for
  // the call only: the next pass may draw into the same one.
  listener->RenderFrame(frame.get());
  ++frames_delivered_;
  return true;
}

void VideoJoiner::Run(rtc::Thread* thread) {
  run_entered_.Set();
  RTLOG_F(LS_INFO) << "Thread: " << thread->name() << " begin..."
                   << " this=" << this;
  uint32_t last_report = rtc::Time();
  while (running_) {
    const uint32_t now = rtc::Time();
    Turn();
    // Unsigned subtraction survives the wrap of the 32-bit millisecond clock: from 4294967000 to
    // 5000 it gives 5296, which is over 5000 and reports. The count covers the time since the
    // previous report.
    if (now - last_report > kReportMs) {
      LOG(LS_INFO) << "mixer video CBframeCount=" << frames_delivered_;
      last_report = now;
      frames_delivered_ = 0;
    }
    // Caps the joiner at about 100 pictures a second; inputs that arrive during one sleep share a
    // single pass.
    rtc::Thread::SleepMs(kPollMs);
  }
  RTLOG_F(LS_INFO) << "Thread: " << thread->name() << " end."
                   << " this=" << this;
}

// --- What the joiner holds --------------------------------------------

std::string VideoJoiner::selfId() {
  rtc::CritScope lock(&crit_);
  return self_id_;
}

MediaId VideoJoiner::mainVideo() {
  rtc::CritScope lock(&crit_);
  return main_;
}

uint32_t VideoJoiner::background() {
  rtc::CritScope lock(&crit_);
  return background_;
}

void VideoJoiner::viewSize(int32_t* width, int32_t* height) {
  rtc::CritScope lock(&crit_);
  *width = static_cast<int32_t>(joined_->GetWidth());
  *height = static_cast<int32_t>(joined_->GetHeight());
}

std::map<MediaId, VideoJoiner::Overlay> VideoJoiner::overlays() {
  rtc::CritScope lock(&crit_);
  std::map<MediaId, Overlay> all;
  auto scope = participants_.lock();
  for (auto it = participants_.begin(); it != participants_.end(); ++it) {
    const VideoJoinerLayer layer = it->second->layer();
    Overlay& o = all[it->first];
    o.zOrder = layer.zorder;
    // For a pixel layer the four numbers below are pixels held as floats, for a relative one
    // fractions of the view; |pixels| tells a reader which.
    o.pixels = !layer.relative;
    o.x = layer.relative ? layer.x : static_cast<float>(layer.px);
    o.y = layer.relative ? layer.y : static_cast<float>(layer.py);
    o.w = layer.relative ? layer.w : static_cast<float>(layer.pw);
    o.h = layer.relative ? layer.h : static_cast<float>(layer.ph);
  }
  return all;
}

bool VideoJoiner::layerOf(const MediaId& id,
                          VideoJoinerLayer* layer,
                          bool* main) {
  rtc::CritScope lock(&crit_);
  VideoJoinerParticipant* p = participants_.find(id);
  if (!p)
    return false;
  if (layer)
    *layer = p->layer();
  if (main)
    *main = p->isMain();
  return true;
}

std::vector<MediaId> VideoJoiner::drawingOrder() {
  rtc::CritScope lock(&crit_);
  std::vector<MediaId> order;
  // Walked as JoinAll walks it, so the first id is the one drawn first and lies at the bottom.
  auto scope = index_.lock();
  for (auto it = index_.begin(); it != index_.end(); ++it) {
    for (VideoJoinerParticipant* p : it->second)
      order.push_back(p->mediaId());
  }
  return order;
}

AudioMixer* VideoJoiner::audioMixer() {
  std::lock_guard<std::mutex> mixer_lock(mixer_mutex_);
  return mixer_;
}

}  // namespace rtcimp
