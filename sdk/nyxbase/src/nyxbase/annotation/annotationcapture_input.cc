// The controller's pointer input and its operations on objects: strokes
// become objects that the listener hears of and the history keeps; other
// participants' objects are applied; undo, redo, removals and clears.

#include <memory>

#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/nyxbase/annotation/drawtool.h"
#include "src/nyxbase/annotation/drawtoolmap.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/objecthistory.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

namespace {

const int kOk = 0;
const int kNoHistory = 1000;
const int kLogicFailed = 1001;

// A highlight point that moves is reported at most this often.
const int32_t kPointReportMs = 300;

bool IsEraser(AnnotationObject* object) {
  return object->Is(vexo::nyx::att_eraser_line) ||
         object->Is(vexo::nyx::att_eraser_rectangle);
}

// Null for an object of another shape and for a null object, so callers test the result before
// using its points.
Annotation2Point* TwoPoint(AnnotationObject* object) {
  return dynamic_cast<Annotation2Point*>(object);
}

}  // namespace

// Lets the tool begin its stroke. Only the two highlight tools yield an object already at the
// press; it goes to the listener, never into the history, and is freed on return. The other tools
// yield theirs in TouchUp() or, for the line eraser, in MoveTo().
int AnnotationCapture::TouchDown(const tagPoint& point) {
  // Read once, so a tool change from another thread cannot send one press down two different
  // branches.
  const int32_t type = current_type_;
  if (!draw_tool_map_ || type == vexo::nyx::att_mouse)
    return kOk;
  DrawTool* tool = draw_tool_map_->currentTool();
  if (!tool || !context_)
    return kOk;
  std::unique_ptr<AnnotationObject> clone;
  {
    rtc::CritScope scope(object_history_->lock());
    tool->TouchDown(point, *context_);
    if (type == vexo::nyx::att_hlight_texttag ||
        type == vexo::nyx::att_hlight_point) {
      clone.reset(tool->Clone(*context_));
    }
  }
  if (!clone)
    return kOk;
  Annotation2Point* shape = TwoPoint(clone.get());
  if (type == vexo::nyx::att_hlight_texttag) {
    const std::string text = listener_ ? listener_->getSelfUserName() : "";
    if (shape) {
      ShowHighlightText(shape->start(), shape->end(),
                        context_->GetLineColor(), text);
    }
    // The text tag is announced through one callback only, while the point below goes through
    // both.
    if (listener_)
      listener_->onAddAnnotationObject(clone.get());
  } else {
    ShowHighlightPoint(point, false);
    if (listener_) {
      listener_->onAddAnnotationObject(clone.get());
      listener_->onAddAnnotationObjectEx(clone.get());
    }
  }
  return kOk;
}

int AnnotationCapture::TouchUp(const tagPoint& point) {
  const int32_t type = current_type_;
  if (!draw_tool_map_ || type == vexo::nyx::att_mouse)
    return kOk;
  DrawTool* tool = draw_tool_map_->currentTool();
  bool done = false;
  AnnotationObject* object = nullptr;
  if (tool && context_) {
    rtc::CritScope scope(object_history_->lock());
    done = tool->TouchUp(point, *context_);
    // The line eraser is left out because MoveTo() has already recorded what it erased. With no
    // listener no object is made, so the stroke does not enter the history either.
    if (type != vexo::nyx::att_eraser_line && done && listener_)
      object = tool->Clone(*context_);
  }
  if (object) {
    // The listener is called while the object still belongs to this method; addMine() then takes
    // it over.
    listener_->onAddAnnotationObject(object);
    listener_->onAddAnnotationObjectEx(object);
    object_history_->addMine(object);
  }
  if (type == vexo::nyx::att_hlight_point && tool)
    ShowHighlightPoint(point, true);
  return kOk;
}

int AnnotationCapture::MoveTo(const tagPoint& point) {
  const int32_t type = current_type_;
  if (!draw_tool_map_ || type == vexo::nyx::att_mouse || !context_)
    return kOk;
  DrawTool* tool = draw_tool_map_->currentTool();
  if (!tool)
    return kOk;
  bool erasing;
  {
    rtc::CritScope scope(object_history_->lock());
    tool->MoveTo(point, *context_);
    // A move erases only while the tool is drawing, so passing over objects without a press leaves
    // them alone.
    erasing = type == vexo::nyx::att_eraser_line && tool->IsDrawing();
    // Outside the display rectangle nothing is erased and the caller gets kLogicFailed, though the
    // tool has already been given the point.
    if (erasing && !context_->GetDisplayRect().Contains(point))
      return kLogicFailed;
  }
  if (erasing) {
    std::vector<AnnotationObject*> hits;
    object_history_->hitTestMine(point, hits);
    // Without this test every move over empty ground would add an eraser to the history.
    if (!hits.empty()) {
      // The erasure is itself an object in the local user's history. The listener hears of it once
      // and then of each object it hit: three hits make one add and three deletes.
      AnnotationEraser* eraser = new AnnotationEraser(hits);
      object_history_->addMine(eraser);
      if (listener_) {
        listener_->onAddAnnotationObject(eraser);
        for (AnnotationObject* o : hits)
          listener_->onDelAnnotationObjectEx(o);
      }
      RepaintWindow();
    }
  }
  if (type == vexo::nyx::att_hlight_point) {
    ShowHighlightPoint(point, true);
    move_clock_ = Clock();
    // With the last report at 1000 ms, a move at 1300 is still held back and one at 1301 goes out.
    // TimeDiff takes the signed difference, so this also works when the clock wraps: from
    // 4294967200 to 250 counts as 346 ms. The flag stops a second report if the listener calls
    // back into MoveTo().
    if (!point_reporting_ &&
        rtc::TimeDiff(move_clock_, last_report_clock_) > kPointReportMs) {
      point_reporting_ = true;
      std::unique_ptr<AnnotationObject> clone;
      {
        rtc::CritScope scope(object_history_->lock());
        clone.reset(tool->Clone(*context_));
      }
      if (Annotation2Point* shape = TwoPoint(clone.get()))
        shape->SetPoints(point, point);
      if (listener_ && clone)
        listener_->onAddAnnotationObjectEx(clone.get());
      // Read again after the listener returns, so the time it took does not count towards the next
      // interval.
      last_report_clock_ = Clock();
      point_reporting_ = false;
    }
  }
  return kOk;
}

// Owns the object from the first line on. Highlights are shown and then freed without entering the
// history; anything else is offered to the history and drawn.
void AnnotationCapture::addOthersAnnotationObject(AnnotationObject* object) {
  if (!object)
    return;
  std::unique_ptr<AnnotationObject> owned(object);
  if (object->Is(vexo::nyx::att_hlight_texttag)) {
    const std::string text =
        listener_ ? listener_->getUserName(object->GetUserId()) : "";
    if (Annotation2Point* shape = TwoPoint(object))
      ShowHighlightText(shape->start(), shape->end(), object->GetLineColor(),
                        text);
    // The two kinds of highlight replace each other: showing a text tag hides the point, and
    // showing a point hides the tag.
    HideHighlightPoint();
    return;
  }
  if (object->Is(vexo::nyx::att_hlight_point)) {
    if (Annotation2Point* shape = TwoPoint(object))
      ShowHighlightPoint(shape->start(), true);
    HideHighlightText();
    return;
  }
  const int32_t type = current_type_;
  // An ordinary object from someone else ends a highlight on show, unless the local user has that
  // same highlight tool in hand.
  if (type != vexo::nyx::att_hlight_texttag)
    HideHighlightText();
  if (type != vexo::nyx::att_hlight_point)
    HideHighlightPoint();
  if (!object_history_)
    return;
  const bool eraser = IsEraser(object);
  {
    // Kept or merged, and drawn, in one step: painting from another thread
    // never sees it half applied.
    rtc::CritScope scope(object_history_->lock());
    // True means the history has kept the object, so ownership is given up. Otherwise it is freed
    // on return, after the drawing below. The pointer stays usable there in both cases, as the
    // lock is still held.
    if (object_history_->addOthers(object, target_kind_ == 0))
      owned.release();
    // A new object can simply be painted on top of the rest. An eraser takes something away, which
    // needs the full repaint below.
    if (!eraser && isStarted() && context_)
      object->Draw(*context_, true);
  }
  if (eraser)
    RepaintWindow();
}

// Returns kOk even when there was nothing to undo, and does not tell the listener; undolast() is
// the variant that does.
int AnnotationCapture::undo() {
  Record("rtcimp::AnnotationCapture::undo");
  RTLOG_THIS(LS_INFO);
  if (object_history_ && object_history_->undoMine())
    RepaintWindow();
  return kOk;
}

int AnnotationCapture::redo() {
  Record("rtcimp::AnnotationCapture::redo");
  RTLOG_THIS(LS_INFO);
  if (object_history_ && object_history_->redoMine())
    RepaintWindow();
  return kOk;
}

int AnnotationCapture::undolast() {
  Record("rtcimp::AnnotationCapture::undolast");
  RTLOG_THIS(LS_INFO);
  if (!object_history_)
    return kOk;
  // The history hands back the object it undid, or null if there was none. The listener is told
  // only of an object, but the repaint follows either way.
  AnnotationObject* object = object_history_->undoMineLast();
  if (listener_ && object)
    listener_->onDelAnnotationObjectEx(object);
  RepaintWindow();
  return kOk;
}

int AnnotationCapture::redolast() {
  Record("rtcimp::AnnotationCapture::redolast");
  RTLOG_THIS(LS_INFO);
  if (!object_history_)
    return kOk;
  AnnotationObject* object = object_history_->redoMineLast();
  if (listener_ && object)
    listener_->onAddAnnotationObjectEx(object);
  RepaintWindow();
  return kOk;
}

// Applies an undo for another participant, so neither the room's log record nor the listener is
// involved, unlike undolast().
int AnnotationCapture::otherUndo(const std::string& userId) {
  RTLOG_THIS(LS_INFO) << "userId=" << userId;
  if (object_history_ && object_history_->undoOther(userId))
    RepaintWindow();
  return kOk;
}

int AnnotationCapture::otherRedo(const std::string& userId) {
  RTLOG_THIS(LS_INFO) << "userId=" << userId;
  if (object_history_ && object_history_->redoOther(userId))
    RepaintWindow();
  return kOk;
}

// Takes the object on both paths: it is deleted when there is no history to keep it. Unlike a
// finished stroke, it is not announced to the listener.
int AnnotationCapture::addmyAnnotation(AnnotationObject* object) {
  Record("rtcimp::AnnotationCapture::addmyAnnotation");
  RTLOG_THIS(LS_INFO) << "object=" << object;
  if (!object_history_) {
    delete object;
    return kOk;
  }
  object_history_->addMine(object);
  return kOk;
}

// The same erasure as removeAnnotation(), but without a repaint.
int AnnotationCapture::removemyAnnotation(std::string annotationId) {
  Record("rtcimp::AnnotationCapture::removemyAnnotation");
  RTLOG_THIS(LS_INFO) << "annotationId=" << annotationId;
  if (object_history_)
    object_history_->eraseMineByAnnotationId(annotationId);
  return kOk;
}

int AnnotationCapture::removeAnnotation(std::string annotationId) {
  Record("rtcimp::AnnotationCapture::removeAnnotation");
  RTLOG_THIS(LS_INFO) << "annotationId=" << annotationId;
  if (object_history_ && object_history_->eraseMineByAnnotationId(annotationId))
    RepaintWindow();
  return kOk;
}

int AnnotationCapture::removeOtherAnnotation(std::string userId,
                                             std::string annotationId) {
  Record("rtcimp::AnnotationCapture::removeOtherAnnotation");
  RTLOG_THIS(LS_INFO) << "userId=" << userId
                      << ", annotationId=" << annotationId;
  if (object_history_ &&
      object_history_->eraseOthersByAnnotationId(userId, annotationId)) {
    RepaintWindow();
  }
  return kOk;
}

int AnnotationCapture::updateAnnotaion(std::string annotationId) {
  Record("rtcimp::AnnotationCapture::updateAnnotaion");
  RTLOG_THIS(LS_INFO) << "annotationId=" << annotationId;
  if (object_history_ && object_history_->updateByAnnotationId(annotationId))
    RepaintWindow();
  return kOk;
}

int AnnotationCapture::clear(vexo::nyx::ClearType type) {
  RTLOG_THIS(LS_INFO) << "type=" << type;
  if (object_history_) {
    switch (type) {
      case vexo::nyx::clear_all:
        object_history_->clearAll();
        break;
      case vexo::nyx::clear_mine:
        object_history_->clearMine();
        break;
      case vexo::nyx::clear_others:
        object_history_->clearAllOthers();
        break;
      // An unknown type clears nothing, yet the repaint below still runs.
      default:
        break;
    }
  }
  RepaintWindow();
  return kOk;
}

int AnnotationCapture::clearOthers(std::string userId,
                                   vexo::nyx::ClearType type) {
  RTLOG_THIS(LS_INFO) << "userId=" << userId << ", type=" << type;
  if (!object_history_)
    return kOk;
  switch (type) {
    // Clears everyone's objects, the local user's included; the user id plays no part in this
    // case.
    case vexo::nyx::clear_all:
      object_history_->clearAll();
      break;
    // Both name the user's objects: "mine" is theirs here.
    case vexo::nyx::clear_mine:
    case vexo::nyx::clear_others:
      object_history_->clearOther(userId);
      break;
    default:
      break;
  }
  RepaintWindow();
  return kOk;
}

int AnnotationCapture::getMyAnnoObj(std::vector<AnnotationObject*>& out) {
  // Without a history the vector is left as it was and the result is 1000; otherwise the result is
  // whatever copyMine() returns.
  return object_history_ ? object_history_->copyMine(out) : kNoHistory;
}

int AnnotationCapture::getOtherAnnoObj(std::vector<AnnotationObject*>& out) {
  return object_history_ ? object_history_->copyOthers(out) : kNoHistory;
}

}  // namespace rtcimp
