/*
 * Paints annotations over a chosen window or desktop. A target is set first; start() then readies
 * the windows, tools and rectangles and hooks up the screen capturer, and stop() unhooks it and
 * resets the main context. The style and geometry setters write to the main context. Objects are
 * painted along two paths: RepaintWindow() draws the history into the main context, and the
 * capturer's signal draws it into the capture context on the capturer's thread. The history's lock
 * ties the two together: both paints and the setters of context values hold it.
 */
#include "src/nyxbase/annotation/annotationcapture.h"

#include "src/nyxbase/annotation/drawtool.h"
#include "src/nyxbase/annotation/drawtoolmap.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/objecthistory.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/media/base/videocapturer.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

namespace {

// annotation_tool_mouse (1) to annotation_tool_failure (8192).
const int32_t kSupportedToolTypes = 0x3FFF;

const int kOk = 0;
const int kNotImplemented = 1004;
const int kNullPointer = 1005;
const int kWrongStatus = 1015;

using vexo::nyx::AnnotationToolType;

}  // namespace

// Receives the capturer's pre-capture signal, on the capturer's thread.
class AnnotationCapture::PreCaptureSlot
    : public sigslot::has_slots<sigslot::multi_threaded_local> {
 public:
  explicit PreCaptureSlot(AnnotationCapture* owner) : owner_(owner) {}
  void OnWindowImage(void* window, void* target) {
    owner_->OnPreCaptured(window, target);
  }

 private:
  // Not owned. The controller owns this slot and disconnects it in its destructor, so the pointer
  // outlives every connection made here.
  AnnotationCapture* const owner_;
};

// Both contexts start out null and both targets unset, so start() refuses until a target is given,
// and the style setters return kNullPointer until SetContexts() has supplied a main context.
AnnotationCapture::AnnotationCapture(vexo::nyx::IMAnnotation* module,
                                     vexo::nyx::IRoom* room)
    : target_kind_(0),
      current_type_(vexo::nyx::att_mouse),
      draw_tool_map_(new DrawToolMap()),
      listener_(nullptr),
      object_history_(new ObjectHistory()),
      annotation_(module),
      screen_capture_(nullptr),
      toolbar_(nullptr),
      started_(false),
      last_report_clock_(0),
      move_clock_(0),
      point_reporting_(false),
      room_(room),
      pre_capture_(new PreCaptureSlot(this)) {
  RTLOG_THIS(LS_INFO) << "module=" << module << ", room=" << room;
}

AnnotationCapture::~AnnotationCapture() {
  RTLOG_THIS(LS_INFO);
  // Goes first: it unhooks the pre-capture signal, whose handler uses the history and its lock,
  // both released just below.
  SetScreenCapture(nullptr);
  object_history_.reset();
  draw_tool_map_.reset();
}

void AnnotationCapture::Record(const char* operation) {
  if (room_)
    room_->createLogPduMsg(std::string(operation) + ":", 2, 0);
}

// A 32-bit millisecond count that wraps round, so two readings are compared through rtc::TimeDiff
// and not with a plain less-than.
uint32_t AnnotationCapture::Clock() const {
  return rtc::Time();
}

void AnnotationCapture::SetContexts(std::unique_ptr<NYXContext> context,
                                    std::unique_ptr<NYXContext> captureContext) {
  // Painting on the capturer's thread uses the contexts under this lock, so they are never swapped
  // in the middle of a frame.
  rtc::CritScope scope(object_history_->lock());
  context_ = std::move(context);
  capture_context_ = std::move(captureContext);
}

// Lent, not given: the pointer is good until the next SetContexts() or the controller's end. Null
// before a context is set.
NYXContext* AnnotationCapture::GetContext() {
  return context_.get();
}

NYXContext* AnnotationCapture::GetCaptureContext() {
  return capture_context_.get();
}

void AnnotationCapture::setListener(Listener* listener) {
  RTLOG_THIS(LS_INFO) << "listener=" << listener;
  listener_ = listener;
}

int AnnotationCapture::start() {
  RTLOG_THIS(LS_INFO);
  if (started_) {
    RTLOG(LS_WARNING) << "DrawToolManager::start already started.";
    return kOk;
  }
  if (!draw_tool_map_) {
    RTLOG_THIS(LS_ERROR) << "draw_tool_map_" << " is null.";
    return kNullPointer;
  }
  // One valid target is enough. Neither target setter clears the other's id, so target_kind_ and
  // not the ids tells which was chosen last.
  if (!window_id_.IsValid() && !desktop_id_.IsValid()) {
    const char* message = "Please set annotation window/desktop first.";
    RTLOG_THIS(LS_ERROR) << message;
    if (room_) {
      room_->createLogPduMsg(
          std::string("rtcimp::AnnotationCapture::start") + ":" + message, 3,
          0);
    }
    return kWrongStatus;
  }
  // Runs before context_ is tested and GetWindowDisplayRect() is asked, so a subclass can create
  // its windows and hand over its contexts in this hook.
  InitializeWindow();
  draw_tool_map_->initDrawTools();
  {
    rtc::CritScope scope(object_history_->lock());
    if (context_) {
      const tagRect r = GetWindowDisplayRect();
      context_->SetDisplayRect(r);
      // For the owner of a shared window or desktop the annotation and display rectangles are the
      // same, so points need no scaling between them. For others, and on a whiteboard, the
      // annotation rectangle is left as it was set.
      if (listener_ && listener_->isAnnotationOwner() && target_kind_ != 0)
        context_->SetAnnotationRect(r);
    }
    started_ = true;
  }
  // Hooks up a capturer that was handed in before the start; one that comes later is connected by
  // SetScreenCapture(), which looks at started_.
  ConnectCapture();
  return kOk;
}

int AnnotationCapture::stop() {
  RTLOG_THIS(LS_INFO);
  UninitializeWindow();
  // Done before the history's lock is taken. The signal's handler waits for that lock, so
  // disconnecting while holding it could leave this thread and the capturer's waiting for each
  // other.
  DisconnectCapture();
  rtc::CritScope scope(object_history_->lock());
  if (context_)
    context_->Reset();
  started_ = false;
  return kOk;
}

vexo::nyx::WindowId AnnotationCapture::CreateWhiteBoardWnd(int,
                                                           int,
                                                           int,
                                                           int,
                                                           vexo::nyx::WindowId) {
  return vexo::nyx::WindowId();
}
void AnnotationCapture::SetWhiteBoardTitle(vexo::nyx::WindowId, std::string) {}
void AnnotationCapture::SetWhiteBoardBkground(tagColor) {}
void AnnotationCapture::SetWhiteBoardBkgroundfilename(std::string, bool) {}

void AnnotationCapture::SetBoardId(std::string boardId) {
  RTLOG_THIS(LS_INFO) << "boardId=" << boardId;
  board_id_ = boardId;
}

int AnnotationCapture::setApplicationWindow(const vexo::nyx::WindowId& window,
                                            bool isWhiteboard) {
  RTLOG_THIS(LS_INFO) << "window=" << window.id()
                      << ", isWhiteboard=" << isWhiteboard;
  window_id_ = window;
  target_kind_ = isWhiteboard ? 0 : 1;
  return kOk;
}

int AnnotationCapture::setDesktop(const vexo::nyx::DesktopId& desktop) {
  RTLOG_THIS(LS_INFO) << "desktop=" << desktop.id();
  desktop_id_ = desktop;
  target_kind_ = 2;
  return kOk;
}

void AnnotationCapture::setIsWhiteboard(bool isWhiteboard) {
  // False means an application window, even if setDesktop() had made the target a desktop.
  target_kind_ = isWhiteboard ? 0 : 1;
}

int AnnotationCapture::setZoomMode(bool zoom) {
  RTLOG_THIS(LS_INFO) << "zoom=" << zoom;
  // The context and the history change mode under one lock, so no paint sees the new mode in only
  // one of them.
  rtc::CritScope scope(object_history_->lock());
  if (!context_) {
    RTLOG_THIS(LS_ERROR) << "context_" << " is null.";
    return kNullPointer;
  }
  if (context_->GetZoomMode() == zoom) {
    RTLOG(LS_WARNING) << "DrawToolManager::setZoomMode as same as the old one.";
    return kOk;
  }
  context_->SetZoomMode(zoom);
  object_history_->setZoomMode(zoom);
  return kOk;
}

int AnnotationCapture::updateWindowSize() {
  return kNotImplemented;
}

int AnnotationCapture::setCurrentType(AnnotationToolType type) {
  RTLOG_THIS(LS_INFO) << "type=" << type;
  // Read once, since the type is atomic and may change from another thread; every test below then
  // compares with the same old value.
  const int32_t old = current_type_;
  if (type == vexo::nyx::att_mouse) {
    SelectMode();
    HideHighlightPoint();
    HideHighlightText();
  } else if (old == vexo::nyx::att_mouse) {
    DrawMode();
    HideHighlightPoint();
    HideHighlightText();
  }
  // This and the next test cover a change between two drawing tools, which neither branch above
  // takes.
  if (old == vexo::nyx::att_hlight_texttag &&
      type != vexo::nyx::att_hlight_texttag) {
    HideHighlightText();
  }
  if (old == vexo::nyx::att_hlight_point &&
      type != vexo::nyx::att_hlight_point) {
    HideHighlightPoint();
    // Restarts the interval that MoveTo() keeps between reports. If the tool is left at 1000 ms
    // and taken up again, a move at 1200 reports nothing, while one at 1301 does.
    last_report_clock_ = Clock();
  }
  if (type == vexo::nyx::att_eraser_line) {
    HideHighlightPoint();
    HideHighlightText();
  }
  current_type_ = type;
  if (!draw_tool_map_) {
    RTLOG_THIS(LS_ERROR) << "draw_tool_map_" << " is null.";
    return kNullPointer;
  }
  if (!draw_tool_map_->setCurrentType(type)) {
    RTLOG_THIS(LS_ERROR) << "drawTool" << " is null.";
    return kNullPointer;
  }
  return kOk;
}

AnnotationToolType AnnotationCapture::getCurrentType() {
  return static_cast<AnnotationToolType>(current_type_.load());
}

// The style setters: the context's value changes only for objects drawn
// from now on; the same value again is a warning.
template <class T, class Get, class Set>
int AnnotationCapture::SetStyle(const char* name, const T& value, Get get,
                                Set set) {
  // Held over both the comparison and the change, so a paint or another setter cannot come between
  // them.
  rtc::CritScope scope(object_history_->lock());
  if (!context_) {
    RTLOG(LS_ERROR) << "rtcimp::AnnotationCapture::" << name << ": "
                    << "context_" << " is null.";
    return kNullPointer;
  }
  // The getter and setter are pointers to NYXContext members, which lets one body serve every
  // style. Setting a width of 4 twice calls the setter once; the second call warns and still
  // returns kOk.
  if ((context_.get()->*get)() == value) {
    RTLOG(LS_WARNING) << "DrawToolManager::" << name
                      << " as same as the old one.";
    return kOk;
  }
  (context_.get()->*set)(value);
  return kOk;
}

int AnnotationCapture::setLineWidth(int width) {
  RTLOG_THIS(LS_INFO) << "width=" << width;
  return SetStyle("setLineWidth", width, &NYXContext::GetLineWidth,
                  &NYXContext::SetLineWidth);
}

int AnnotationCapture::setLineArrow(vexo::nyx::LineArrowType arrow) {
  RTLOG_THIS(LS_INFO) << "arrow=" << arrow;
  return SetStyle("setLineArrow", arrow, &NYXContext::GetLineArrow,
                  &NYXContext::SetLineArrow);
}

int AnnotationCapture::setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // The braces widen each uint8_t to int, as a stream would otherwise print it as a character.
  RTLOG_THIS(LS_INFO) << "r=" << int{r} << ", g=" << int{g} << ", b=" << int{b}
                      << ", a=" << int{a};
  return SetStyle("setLineColor", tagColor(r, g, b, a),
                  &NYXContext::GetLineColor, &NYXContext::SetLineColor);
}

int AnnotationCapture::setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  RTLOG_THIS(LS_INFO) << "r=" << int{r} << ", g=" << int{g} << ", b=" << int{b}
                      << ", a=" << int{a};
  return SetStyle("setFillColor", tagColor(r, g, b, a),
                  &NYXContext::GetFillColor, &NYXContext::SetFillColor);
}

int AnnotationCapture::save() {
  return kNotImplemented;
}

int AnnotationCapture::getMessageWindowId(vexo::nyx::WindowId&) {
  return kOk;
}

int AnnotationCapture::getDisplayWindowId(vexo::nyx::WindowId&) {
  return kOk;
}

vexo::nyx::IToolbar* AnnotationCapture::getToolbar() {
  return toolbar_;
}

bool AnnotationCapture::isStarted() {
  return started_;
}

void AnnotationCapture::setAnnotationSize(int width, int height) {
  rtc::CritScope scope(object_history_->lock());
  if (!context_)
    return;
  // Works on a copy and keeps the top left corner: with left 10 and top 20, a size of 800 by 450
  // gives right 810 and bottom 470.
  tagRect r = context_->GetAnnotationRect();
  r.right = r.left + width;
  r.bottom = r.top + height;
  context_->SetAnnotationRect(r);
}

void AnnotationCapture::setAnnotationOffset(int x, int y) {
  // One lock covers reading, changing and writing back, so a size set meanwhile from another
  // thread is not lost.
  rtc::CritScope scope(object_history_->lock());
  if (!context_)
    return;
  tagRect r = context_->GetAnnotationRect();
  r.MoveTo(x, y);
  context_->SetAnnotationRect(r);
}

void AnnotationCapture::setAnnotationRect(const tagRect& rect) {
  rtc::CritScope scope(object_history_->lock());
  if (context_)
    context_->SetAnnotationRect(rect);
}

void AnnotationCapture::setDisplayRect(const tagRect& rect) {
  rtc::CritScope scope(object_history_->lock());
  if (!context_)
    return;
  context_->SetDisplayRect(rect);
  // The history is told as well, which setAnnotationRect() does not do. Both get the rectangle
  // under one lock, so a paint cannot find them different.
  object_history_->setDisplayRect(rect);
}

void AnnotationCapture::ShowHighlightText(const tagPoint&,
                                          const tagPoint&,
                                          const tagColor&,
                                          const std::string&) {}
void AnnotationCapture::HideHighlightText() {}
void AnnotationCapture::ShowHighlightPoint(const tagPoint&, bool) {}
void AnnotationCapture::HideHighlightPoint() {}

void AnnotationCapture::OnCloeseWitehBoard() {
  RTLOG_THIS(LS_INFO);
  if (annotation_)
    annotation_->OnWhiteBoardClosed();
}

void AnnotationCapture::OnSaveBmpResult(int result, std::string path) {
  RTLOG_THIS(LS_INFO) << "result=" << result << ", path=" << path;
  if (annotation_)
    annotation_->OnSaveBmpResult(result, path);
}

void AnnotationCapture::PrepareCaptureContext(void*, void*) {}

// Afterwards start() fails with kWrongStatus until a window or desktop is set again. target_kind_
// keeps its value.
void AnnotationCapture::ClearTargets() {
  window_id_ = vexo::nyx::WindowId();
  desktop_id_ = vexo::nyx::DesktopId();
}

// The lock is recursive, so a caller that holds it may call methods of this class that take it
// again on the same thread.
rtc::CriticalSection* AnnotationCapture::HistoryLock() {
  return object_history_->lock();
}

void AnnotationCapture::OnPreCaptured(void* window, void* target) {
  if (!object_history_)
    return;
  // Covers pointing the context at the frame as well as the painting, so neither the context nor
  // the objects can change between the two steps.
  rtc::CritScope scope(object_history_->lock());
  PrepareCaptureContext(window, target);
  if (capture_context_)
    object_history_->drawAll(*capture_context_);
}

void AnnotationCapture::redrawAll() {
  RepaintWindow();
}

void AnnotationCapture::InitializeWindow() {}
void AnnotationCapture::UninitializeWindow() {}

void AnnotationCapture::RepaintWindow() {
  // Before start() and after stop() this paints nothing, so callers may ask for a repaint at any
  // time after a change to the history. Captured frames are not touched here; they pick up the
  // change at the next pre-capture signal.
  if (!object_history_ || !isStarted())
    return;
  rtc::CritScope scope(object_history_->lock());
  if (context_)
    object_history_->drawAll(*context_);
}

void AnnotationCapture::SelectMode() {}
void AnnotationCapture::DrawMode() {}

tagRect AnnotationCapture::GetWindowDisplayRect() {
  return tagRect();
}

// ---------------------------------------------------------------------------
// Screen capturer

void AnnotationCapture::ConnectCapture() {
  // sigslot keeps each connect as an entry of its own, so connecting twice would paint every frame
  // twice. That is why start() returns early when already started and SetScreenCapture()
  // disconnects before it connects.
  if (screen_capture_) {
    screen_capture_->SignalWindowImage.connect(pre_capture_.get(),
                                               &PreCaptureSlot::OnWindowImage);
  }
}

void AnnotationCapture::DisconnectCapture() {
  // Does nothing when the slot is not connected, so it may be called before start() too.
  if (screen_capture_)
    screen_capture_->SignalWindowImage.disconnect(pre_capture_.get());
}

int AnnotationCapture::SetScreenCapture(cricket::VideoCapturer* capturer) {
  RTLOG_THIS(LS_INFO) << "capturer=" << capturer;
  // Taken before the old one is let go, so that handing in the capturer
  // already held cannot free it on the way.
  if (capturer)
    capturer->AddRef();
  if (screen_capture_) {
    // Must come before Release(), which may free the capturer along with its signal.
    DisconnectCapture();
    screen_capture_->Release();
  }
  screen_capture_ = capturer;
  // Before start() the capturer is only held; start() makes the connection.
  if (started_)
    ConnectCapture();
  return kOk;
}

cricket::VideoCapturer* AnnotationCapture::screenCapture() const {
  return screen_capture_;
}

int32_t AnnotationCapture::supportAnnotationToolTypes() {
  return kSupportedToolTypes;
}

bool AnnotationCapture::isSupported(int32_t toolType) {
  // One shared bit is enough: 0x4001 passes because of its lowest bit, while 0x4000 and 0 do not.
  return (toolType & kSupportedToolTypes) != 0;
}

}  // namespace rtcimp
