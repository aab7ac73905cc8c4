/*
 * Puts argument checks, state checks and logging in front of an AnnotationCapture, which does the
 * actual drawing, and passes the capture's callbacks on to the whiteboard module. Most calls go
 * through NeedsCapture and, where a running annotation is required, NeedsStarted, before they
 * reach the capture. A missing capture yields 1005, while an annotation that is not started yields
 * 0 and just a warning, so 0 does not prove that anything was drawn. m_lock guards the ids and the
 * pointers to the whiteboard module and the listener. A video render can be attached to supply the
 * window and size, and it reports its own destruction through OnDestroy.
 */
#include "src/annotation/annotationimp.h"

#include <memory>

#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/whiteboard/whiteboardmoduleimp.h"

namespace rtcimp {

namespace {

constexpr int kNullPointer = 1005;
constexpr int kBadArgument = 1008;
constexpr char kNotStarted[] =
    "Annotation is not started, please call start function first.";

// Clearing the lowest set bit leaves zero only for a single bit: 4 & 3 is 0 and passes, 6 & 5 is 4
// and fails. Zero would pass that test too, so it is excluded first. The mask then rejects a
// single bit that is not a supported tool.
bool ExactlyOneSupportedBit(int type) {
  const unsigned bits = static_cast<unsigned>(type);
  return bits != 0 && (bits & (bits - 1)) == 0 &&
         (type & vexo::nyx::NYX_supportedAnnotationTools) == type;
}

}  // namespace

AnnotationImp::AnnotationImp(bool showToolbar, bool ownerTools)
    : annotation_capture_(AnnotationCapture::create(this, showToolbar,
                                                    ownerTools, nullptr)) {
  if (annotation_capture_)
    annotation_capture_->setListener(this);
}

// Takes ownership of the capture, since the destructor deletes it; the caller must not delete it
// as well. Null is accepted and leaves an object whose operations report 1005 or do nothing.
AnnotationImp::AnnotationImp(AnnotationCapture* capture)
    : annotation_capture_(capture) {
  if (annotation_capture_)
    annotation_capture_->setListener(this);
}

// The order matters. The capture is stopped while the whiteboard module is still set, so a
// callback raised by stopping can reach it. The pointers are then cleared before the capture is
// deleted, so a callback during deletion finds null. The render is detached last, so that it keeps
// no pointer to this object.
AnnotationImp::~AnnotationImp() {
  if (annotation_capture_ && annotation_capture_->isStarted())
    annotation_capture_->stop();
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    whiteboard_module_ = nullptr;
    listener_ = nullptr;
  }
  delete annotation_capture_;
  annotation_capture_ = nullptr;
  if (video_render_) {
    video_render_->SetAnnotation(nullptr);
    video_render_->RemoveDestroyNotify(this);
    video_render_ = nullptr;
  }
}

bool AnnotationImp::NeedsCapture(const char* operation) {
  if (annotation_capture_)
    return true;
  RTLOG_THIS(LS_ERROR) << operation << ": " << "annotation_capture_"
                       << " is null.";
  return false;
}

// Dereferences the capture without a check, so callers must have passed NeedsCapture first.
bool AnnotationImp::NeedsStarted() {
  if (annotation_capture_->isStarted())
    return true;
  RTLOG_THIS(LS_WARNING) << kNotStarted;
  return false;
}

void AnnotationImp::Trace(const std::string& text, int level) {
  if (m_room)
    m_room->createLogPduMsg(text, level, 0);
}

// Listener queries of the controller.

bool AnnotationImp::isAnnotationOwner() {
  // The user id is fetched before the lock is taken, so m_lock covers only the comparison.
  const std::string self = getSelfUserId();
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return owner_user_id_ == self;
}

std::string AnnotationImp::getUserName(const std::string& userId) {
  // The qualified name calls the base class version directly; an unqualified call would come back
  // to this method and recurse without end.
  return RoomModuleInternal<vexo::nyx::IModule>::getUserName(userId);
}

std::string AnnotationImp::getSelfUserName() {
  return RoomModuleInternal<vexo::nyx::IModule>::getSelfUserName();
}

void AnnotationImp::OnDestroy(vexo::nyx::DestroyNotify* source) {
  // The cast makes both sides pointers to the same base class, which the comparison needs because
  // that base may sit at a different address from the render itself. A notice from any other
  // source leaves the current render attached.
  if (video_render_ && static_cast<vexo::nyx::DestroyNotify*>(video_render_) ==
                           source)
    video_render_ = nullptr;
}

// Its own operations.

void AnnotationImp::setWhiteBoardTitle(vexo::nyx::WindowId window,
                                       std::string title) {
  if (annotation_capture_)
    annotation_capture_->SetWhiteBoardTitle(window, title);
}

void AnnotationImp::setWhiteboardModule(WhiteboardModuleImp* module) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  whiteboard_module_ = module;
}

void AnnotationImp::setListener(Listener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  listener_ = listener;
}

int AnnotationImp::removeAnnotation(std::string objectId) {
  if (!NeedsCapture("rtcimp::AnnotationImp::removeAnnotation"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->removeAnnotation(objectId);
}

int AnnotationImp::updateAnnotaion(std::string objectId) {
  if (!NeedsCapture("rtcimp::AnnotationImp::updateAnnotaion"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->updateAnnotaion(objectId);
}

// vexo::nyx::IMAnnotation.

void AnnotationImp::setBoardId(std::string boardId) {
  {
    // The lock is released at the end of this block, before the capture is called.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    board_id_ = boardId;
  }
  if (annotation_capture_)
    annotation_capture_->SetBoardId(boardId);
}

std::string AnnotationImp::getBoardId() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return board_id_;
}

int AnnotationImp::start() {
  if (!NeedsCapture("rtcimp::AnnotationImp::start"))
    return kNullPointer;
  const int result = annotation_capture_->start();
  // These defaults go through the public setters, which need a started annotation. If the capture
  // did not start, each of them logs a warning and changes nothing. Their results are dropped, and
  // the caller sees only that of the capture's start.
  setCurrentType(vexo::nyx::att_mouse);
  setLineColor(255, 0, 0, 255);
  setFillColor(255, 0, 0, 0);
  setLineWidth(2);
  setLineArrow(vexo::nyx::line_arrow_none);
  return result;
}

void AnnotationImp::stop() {
  Stop();
}

// Does the work for the lower-case stop(), which returns nothing, and gives callers the result
// code. Stopping an annotation that is not running returns 0.
int AnnotationImp::Stop() {
  if (!NeedsCapture("rtcimp::AnnotationImp::stop"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->stop();
}

vexo::nyx::WindowId AnnotationImp::createWhiteBoardWnd(
    int x,
    int y,
    int width,
    int height,
    vexo::nyx::WindowId parent) {
  if (!annotation_capture_)
    return vexo::nyx::WindowId();
  return annotation_capture_->CreateWhiteBoardWnd(x, y, width, height, parent);
}

void AnnotationImp::setWhiteBoardBkground(tagColor color) {
  if (annotation_capture_)
    annotation_capture_->SetWhiteBoardBkground(color);
}

void AnnotationImp::setWhiteBoardBkgroundfilename(std::string file,
                                                  bool stretch) {
  if (annotation_capture_)
    annotation_capture_->SetWhiteBoardBkgroundfilename(file, stretch);
}

int AnnotationImp::setApplicationWindow(const vexo::nyx::WindowId& window,
                                        bool isWhiteboard) {
  // The window is checked before the capture, so an invalid window gives 1008 even when there is
  // no capture. No started check follows, so the window can be chosen before start().
  if (!window.IsValid()) {
    RTLOG_THIS(LS_ERROR) << "rtcimp::AnnotationImp::setApplicationWindow"
                         << " Failed: " << "!id.IsValid()";
    return kBadArgument;
  }
  if (!NeedsCapture("rtcimp::AnnotationImp::setApplicationWindow"))
    return kNullPointer;
  whiteboard_ = isWhiteboard;
  return annotation_capture_->setApplicationWindow(window, isWhiteboard);
}

int AnnotationImp::setZoomMode(bool zoom) {
  if (!NeedsCapture("rtcimp::AnnotationImp::setZoomMode"))
    return kNullPointer;
  return annotation_capture_->setZoomMode(zoom);
}

int AnnotationImp::setDesktop(const vexo::nyx::DesktopId& desktop) {
  if (!desktop.IsValid()) {
    RTLOG_THIS(LS_ERROR) << "rtcimp::AnnotationImp::setDesktop"
                         << " Failed: " << "!id.IsValid()";
    return kBadArgument;
  }
  if (!NeedsCapture("rtcimp::AnnotationImp::setDesktop"))
    return kNullPointer;
  return annotation_capture_->setDesktop(desktop);
}

// Validates in two steps: the shared argument check, whose error code is returned unchanged, then
// the single-bit test, which gives 1008. Both come before the state checks, so a bad tool is
// reported even when nothing is started.
int AnnotationImp::setCurrentType(vexo::nyx::AnnotationToolType type) {
  int rv = InputAnnotationToolArgValid_OnlyOne(type);
  if (rv == 0 && !ExactlyOneSupportedBit(type))
    rv = kBadArgument;
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "rtcimp::AnnotationImp::setCurrentType"
                         << " Failed: " << "(RT_FAILED(rv))";
    return rv;
  }
  if (!NeedsCapture("rtcimp::AnnotationImp::setCurrentType"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  // When the owner switches from a highlight tool to another tool, the highlight it left is
  // deleted. This has to run before current_tool_ is overwritten, as the old value tells which
  // kind to delete. Because start() selects the mouse through here, restarting with a highlight
  // tool still remembered also deletes that highlight.
  if (isAnnotationOwner()) {
    if (current_tool_ == vexo::nyx::att_hlight_point &&
        type != vexo::nyx::att_hlight_point)
      delHightPoint(kHighlightPoint);
    if (current_tool_ == vexo::nyx::att_hlight_texttag &&
        type != vexo::nyx::att_hlight_texttag)
      delHightPoint(kHighlightText);
  }
  current_tool_ = type;
  return annotation_capture_->setCurrentType(type);
}

int AnnotationImp::setLineWidth(int width) {
  // The width is checked against the bounds 1 and 1000 before any state check, and a failure
  // returns the range check's own code.
  const int rv = InputValueRange(width, 1, 1000);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "rtcimp::AnnotationImp::setLineWidth"
                         << " Failed: " << "(RT_FAILED(rv))";
    return rv;
  }
  if (!NeedsCapture("rtcimp::AnnotationImp::setLineWidth"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->setLineWidth(width);
}

int AnnotationImp::setLineArrow(vexo::nyx::LineArrowType arrow) {
  if (!NeedsCapture("rtcimp::AnnotationImp::setLineArrow"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->setLineArrow(arrow);
}

int AnnotationImp::setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (!NeedsCapture("rtcimp::AnnotationImp::setLineColor"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->setLineColor(r, g, b, a);
}

int AnnotationImp::setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (!NeedsCapture("rtcimp::AnnotationImp::setFillColor"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->setFillColor(r, g, b, a);
}

int AnnotationImp::save() {
  if (!NeedsCapture("rtcimp::AnnotationImp::save"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  return annotation_capture_->save();
}

std::string AnnotationImp::getAnnotationId() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return annotation_id_;
}

void AnnotationImp::setAnnotationId(std::string id) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  annotation_id_ = id;
}

std::string AnnotationImp::getOwnerUserId() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return owner_user_id_;
}

void AnnotationImp::setOwnerUserId(std::string userId) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  owner_user_id_ = userId;
}

void AnnotationImp::setAnnotationSize(int width, int height) {
  if (annotation_capture_)
    annotation_capture_->setAnnotationSize(width, height);
}

void AnnotationImp::setVideoRender(vexo::nyx::IVideoRender* render) {
  // A null render is ignored, so this call cannot be used to detach the current one.
  if (!render)
    return;
  video_render_ = render;
  render->SetAnnotation(this);
  // Registers for OnDestroy, which clears video_render_ when the render goes away first; otherwise
  // the destructor would call into a destroyed render.
  render->AddDestroyNotify(this);
  vexo::nyx::WindowId window;
  if (render->GetWindowId(window) != 0) {
    RTLOG_THIS(LS_ERROR)
        << "Function \"GetWindowId\" of render is not implemented .";
  } else {
    // Marks the target as a whiteboard as well as setting the window. A failure here is logged by
    // the callee but does not stop the size from being applied below.
    setApplicationWindow(window, true);
  }
  // A render that knows no size yet leaves the annotation size as it was.
  int width = 0;
  int height = 0;
  if (render->GetSize(width, height) == 0)
    setAnnotationSize(width, height);
}

int AnnotationImp::OnWhiteBoardClosed() {
  const std::string text =
      "rtcimp::AnnotationImp::OnWhiteBoardClosed:,close my board from pc";
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 3);
  WhiteboardModuleImp* module;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // Only the pointer is copied under the lock, so the module's closeBoardInner runs without
    // m_lock held by this method. OnSaveBmpResult follows the same pattern.
    module = whiteboard_module_;
  }
  if (module)
    module->closeBoardInner(getBoardId());
  return 0;
}

void AnnotationImp::OnSaveBmpResult(int result, std::string path) {
  const std::string text =
      "rtcimp::AnnotationImp::OnSaveBmpResult:,OnSaveBmpResult rt=" +
      std::to_string(result);
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 3);
  WhiteboardModuleImp* module;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    module = whiteboard_module_;
  }
  if (module)
    module->onSaveResult(result, path);
}

// Without a capture the caller's window is left untouched, so the return code must be checked
// before using it.
int AnnotationImp::getMessageWindowId(vexo::nyx::WindowId& window) {
  if (!NeedsCapture("rtcimp::AnnotationImp::getMessageWindowId"))
    return kNullPointer;
  return annotation_capture_->getMessageWindowId(window);
}

int AnnotationImp::getDisplayWindowId(vexo::nyx::WindowId& window) {
  if (!NeedsCapture("rtcimp::AnnotationImp::getDisplayWindowId"))
    return kNullPointer;
  return annotation_capture_->getDisplayWindowId(window);
}

vexo::nyx::IToolbar* AnnotationImp::getToolbar() {
  return annotation_capture_ ? annotation_capture_->getToolbar() : nullptr;
}

// Called directly by the other modules.

int AnnotationImp::redrawAll() {
  if (!NeedsCapture("rtcimp::AnnotationImp::redrawAll"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  // The capture's redraw gives no result to the caller: 0 here means just that the request was
  // passed on.
  annotation_capture_->redrawAll();
  return 0;
}

int AnnotationImp::clearOthers(std::string userId, vexo::nyx::ClearType type) {
  RTLOG_THIS(LS_INFO) << "userId=" << userId << ",type=" << type;
  if (!NeedsCapture("rtcimp::AnnotationImp::clearOthers"))
    return kNullPointer;
  // Forwarded whether or not the annotation is started, unlike redrawAll; clearMy does the same.
  // What happens in that state is left to the capture.
  return annotation_capture_->clearOthers(userId, type);
}

int AnnotationImp::clearMy() {
  if (!NeedsCapture("rtcimp::AnnotationImp::clearMy"))
    return kNullPointer;
  return annotation_capture_->clear(vexo::nyx::clear_mine);
}

void AnnotationImp::setIsWhiteboard(bool isWhiteboard) {
  whiteboard_ = isWhiteboard;
  if (annotation_capture_)
    annotation_capture_->setIsWhiteboard(true);
}

void AnnotationImp::setDisplayRect(const tagRect& rect) {
  if (annotation_capture_)
    annotation_capture_->setDisplayRect(rect);
}

}  // namespace rtcimp
