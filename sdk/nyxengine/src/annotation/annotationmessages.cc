// The room messages of an annotation layer: objects sent to a shared
// screen's owner (ANNOTATION_MSG) and a board's changes broadcast to the
// room (UPDATE_ANNOTATION_MSG), both ways.

#include <memory>

#include "src/annotation/annotationimp.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/pdu/room_pdu_envelope.h"

namespace rtcimp {

namespace {

// Returned when the layer has no capture to work on.
constexpr int kNullPointer = 1005;
constexpr int kFailure = 1000;
// Undo and redo lie above the tool numbers 2 to 14, so they can't be mistaken for a shape in an
// ANNOTATION_MSG.
constexpr uint32_t kWireUndo = 15;
constexpr uint32_t kWireRedo = 16;
// 9 is also a tool number, so it means a delete only together with kOperDelete. Under an add or
// update the same 9 names the tool with bit 256.
constexpr uint32_t kWireDeleteOne = 9;
constexpr uint32_t kWireClear = 17;
constexpr uint32_t kOperAdd = 1;
constexpr uint32_t kOperDelete = 2;
constexpr uint32_t kOperUpdate = 3;

}  // namespace

// Besides sorting tools, this decides where objects are cast to Annotation2Point without a check.
// A tool listed here must be one that AnnotationObject::Create builds as that class.
bool AnnotationImp::IsTwoPointTool(int tool) {
  switch (tool) {
    case vexo::nyx::att_line:
    case vexo::nyx::att_rectangle:
    case vexo::nyx::att_ellipse:
    case vexo::nyx::att_hlight_point:
    case vexo::nyx::att_hlight_texttag:
    case vexo::nyx::att_rhomb:
    case vexo::nyx::att_arrow:
    case vexo::nyx::att_success:
    case vexo::nyx::att_failure:
      return true;
    default:
      return false;
  }
}

namespace {

bool IsHighlight(int tool) {
  return tool == vexo::nyx::att_hlight_point ||
         tool == vexo::nyx::att_hlight_texttag;
}

bool IsEraserTool(int tool) {
  return tool == vexo::nyx::att_eraser_line ||
         tool == vexo::nyx::att_eraser_rectangle;
}

// A shape whose two points coincide, or a line of fewer than two points:
// nothing a peer could draw. |tool| is the tool |object| was made for.
bool IsDegenerate(AnnotationObject* object, int tool) {
  if (AnnotationImp::IsTwoPointTool(tool)) {
    auto* two = static_cast<Annotation2Point*>(object);
    // A highlight marks a spot, so coinciding points are fine for it.
    return !IsHighlight(tool) && two->start() == two->end();
  }
  // This lets a polyline of two points through on reading; BroadcastAdd asks for three before it
  // sends one.
  if (tool == vexo::nyx::att_polyline)
    return static_cast<AnnotationMultiPoint*>(object)->points().size() < 2;
  return false;
}

// The shape's own tool field must name the tool it was made for: the
// drawing code takes the object's kind from that field.
bool Consistent(AnnotationObject* object, int tool) {
  // Reading a shape can overwrite the tool field with what the message says. Later code casts by
  // that field, so a mismatch would treat the object as a class it isn't.
  if (object->ToolType() == tool)
    return true;
  RTLOG_F(LS_WARNING) << "shape of tool " << object->ToolType()
                      << " in a message of tool " << tool << ", dropped";
  return false;
}

}  // namespace

// Turns a tool bit into its position, counted from 1: bit 2 gives 2, bit 64 gives 7, bit 8192
// gives 14. Zero or a combination of bits matches nothing and gives 1, which ToolBitOfWire reads
// back as the mouse.
uint32_t AnnotationImp::WireToolType(int toolBit) {
  for (uint32_t n = 1; n <= 14; ++n) {
    if (toolBit == (1 << (n - 1)))
      return n;
  }
  return 1;
}

int AnnotationImp::ToolBitOfWire(uint32_t wire) {
  // Numbers outside 2 to 14 become the mouse, which receivers don't draw. The test also keeps the
  // shift below in range for whatever number a message carries.
  if (wire < 2 || wire > 14)
    return vexo::nyx::att_mouse;
  return 1 << (wire - 1);
}

// Sending to a shared screen's owner.

void AnnotationImp::onAddAnnotationObject(AnnotationObject* object) {
  // Without a known local user there is nobody to attribute the object to, so it is neither
  // stamped nor sent.
  const std::string self = getSelfUserId();
  if (!object || self.empty())
    return;
  // Stamped before the owner check, so the owner's own objects get their user and ids too although
  // they aren't sent.
  object->SetUserId(self);
  object->SetAnnotationId(getAnnotationId());
  object->SetObjectId(rtcbase::GenerateGUID());
  if (isAnnotationOwner())
    return;
  const int tool = object->ToolType();
  std::string shape;
  if (IsTwoPointTool(tool)) {
    // The shape is serialized by itself and travels as bytes inside the envelope that SendToOwner
    // builds; the wire type tells the receiver which message to parse it as.
    room_pdu::Annotation2Point message;
    static_cast<Annotation2Point*>(object)->CopyDataToScaled(&message);
    shape = room_pdu::SerializeBody(message);
  } else if (tool == vexo::nyx::att_polyline) {
    room_pdu::AnnotationMultiPoint message;
    static_cast<AnnotationMultiPoint*>(object)->CopyDataToScaled(&message);
    shape = room_pdu::SerializeBody(message);
  } else if (IsEraserTool(tool)) {
    room_pdu::AnnotationList message;
    static_cast<AnnotationEraser*>(object)->CopyDataTo(&message);
    shape = room_pdu::SerializeBody(message);
  } else {
    // Other tools have no message form here. The object keeps the ids it was just given, but
    // nothing is sent.
    return;
  }
  SendToOwner(WireToolType(tool), &shape);
}

void AnnotationImp::SendToOwner(uint32_t msgType, const std::string* shape) {
  // Nests two messages: the inner one carries type, ids and shape, and goes as bytes into the
  // outer one, which repeats the type. |shape| is null for undo and redo, which need nothing but
  // the type and the sender.
  const int32_t self = getSelfNodeId();
  const int32_t owner = getNodeId(getOwnerUserId());
  room_pdu::AnnotationMsgInternal inner;
  inner.set_msg_type(msgType);
  if (shape)
    inner.set_annotation(*shape);
  inner.set_annotationid(getAnnotationId());
  // Must be the sending node itself: DispatchData drops the message when this differs from the
  // node the server reports.
  inner.set_srcnodeid(self);
  inner.set_dstnodeid(owner);
  room_pdu::AnnotationMsg outer;
  outer.set_msg_type(msgType);
  outer.set_annotation(room_pdu::SerializeBody(inner));
  SendData(room_pdu::ANNOTATION_MSG, 0, self, owner,
           room_pdu::SerializeBody(outer));
}

int AnnotationImp::undo() {
  // A missing capture is an error, 1005, while a layer that isn't started quietly gives 0.
  if (!NeedsCapture("rtcimp::AnnotationImp::undo"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  // A board takes a separate path and sends no undo message; peers learn of it through the add and
  // delete broadcasts of its objects.
  if (whiteboard_)
    return annotation_capture_->undolast();
  const int result = annotation_capture_->undo();
  // The owner is told only after the local undo has succeeded, so that both sides take back the
  // same step. The owner itself has nobody to tell.
  if (result == 0 && !isAnnotationOwner() && !getSelfUserId().empty())
    SendToOwner(kWireUndo, nullptr);
  return result;
}

int AnnotationImp::redo() {
  if (!NeedsCapture("rtcimp::AnnotationImp::redo"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  // As in undo: boards redo locally without a redo message, shared screens tell the owner after
  // success.
  if (whiteboard_)
    return annotation_capture_->redolast();
  const int result = annotation_capture_->redo();
  if (result == 0 && !isAnnotationOwner() && !getSelfUserId().empty())
    SendToOwner(kWireRedo, nullptr);
  return result;
}

int AnnotationImp::clear(vexo::nyx::ClearType type) {
  if (!NeedsCapture("rtcimp::AnnotationImp::clear"))
    return kNullPointer;
  if (!NeedsStarted())
    return 0;
  if (whiteboard_) {
    // Peers are told before the local clear, and only by the board's owner. Type 17 under a delete
    // stands for the acting user's objects, so no ids have to be listed.
    if (isAnnotationOwner()) {
      room_pdu::UpdateAnnotationMsg message;
      message.set_opertype(kOperDelete);
      message.set_objectid(getBoardId());
      message.set_annotationtype(kWireClear);
      message.set_opernodeid(getSelfNodeId());
      message.set_operuserid(getSelfUserId());
      broadcastUpdate(message);
    }
    // A board's clear takes only the local user's objects.
    type = vexo::nyx::clear_mine;
  }
  // On a shared screen the caller's type is passed on as given, and no message is sent from here.
  return annotation_capture_->clear(type);
}

// Receiving on the owner's side.

void AnnotationImp::DispatchData(int /*type*/,
                                 int /*priority*/,
                                 int srcNodeId,
                                 int /*dstNodeId*/,
                                 const std::string& body) {
  // Unpacks the two levels that SendToOwner nested. Partial parsing accepts absent fields, so the
  // checks below decide whether the content is usable: a type of 0, for example, maps to the mouse
  // and is dropped.
  room_pdu::AnnotationMsg outer;
  outer.ParsePartialFromString(body);
  room_pdu::AnnotationMsgInternal inner;
  inner.ParsePartialFromString(outer.annotation());
  if (!annotation_capture_ || !annotation_capture_->isStarted())
    return;
  // Only the owner's screen shows what others draw, and only as drawn by
  // the node the server says sent it.
  if (!isAnnotationOwner()) {
    RTLOG_THIS(LS_WARNING) << "annotation for an owner, not for us, from "
                           << srcNodeId;
    return;
  }
  if (inner.srcnodeid() != srcNodeId) {
    RTLOG_THIS(LS_WARNING) << "annotation of node " << inner.srcnodeid()
                           << " sent by node " << srcNodeId << " dropped";
    return;
  }
  // The user is looked up from the node the server reported, not read from the message.
  const std::string sender = getUserId(srcNodeId);
  // Tested before the tool is mapped, because 15 and 16 would come out as the mouse and be
  // dropped.
  if (inner.msg_type() == kWireUndo) {
    annotation_capture_->otherUndo(sender);
    return;
  }
  if (inner.msg_type() == kWireRedo) {
    annotation_capture_->otherRedo(sender);
    return;
  }
  const int tool = ToolBitOfWire(inner.msg_type());
  // Held by a unique pointer so that the many early returns below free it.
  std::unique_ptr<AnnotationObject> object(AnnotationObject::Create(
      static_cast<vexo::nyx::AnnotationToolType>(tool)));
  if (!object || tool == vexo::nyx::att_mouse)
    return;
  bool read = false;
  if (IsTwoPointTool(tool)) {
    // The bytes are parsed as the message that fits the tool, and the cast to the concrete class
    // is right because Create was given the same tool.
    room_pdu::Annotation2Point shape;
    shape.ParsePartialFromString(inner.annotation());
    read = static_cast<Annotation2Point*>(object.get())->CopyDataFrom(&shape);
  } else if (tool == vexo::nyx::att_polyline) {
    room_pdu::AnnotationMultiPoint shape;
    shape.ParsePartialFromString(inner.annotation());
    read =
        static_cast<AnnotationMultiPoint*>(object.get())->CopyDataFrom(&shape);
  } else if (tool == vexo::nyx::att_eraser_line) {
    room_pdu::AnnotationList list;
    list.ParsePartialFromString(inner.annotation());
    read = static_cast<AnnotationEraser*>(object.get())->CopyDataFrom(&list);
  } else {
    RTLOG_THIS(LS_WARNING) << "annotation of tool " << tool
                           << " has no such form, dropped";
    return;
  }
  // The order matters: IsDegenerate casts by |tool|, so the shape must first have been read and
  // found consistent with it.
  if (!read || !Consistent(object.get(), tool) ||
      IsDegenerate(object.get(), tool))
    return;
  // The object is the sender's, whatever its text says.
  object->SetUserId(sender);
  // Released because the capture takes the object over; it must not be used here afterwards.
  annotation_capture_->addOthersAnnotationObject(object.release());
}

// A board's own changes, to the whole room.

bool AnnotationImp::BroadcastAdd(AnnotationObject* object) {
  // True means the message went to broadcastUpdate, not that it was delivered, since the send
  // result is dropped. False means the object has no shape a peer could draw or a tool that isn't
  // sent.
  const int tool = object->ToolType();
  room_pdu::UpdateAnnotationMsg message;
  message.set_opertype(kOperAdd);
  message.set_annotationtype(WireToolType(tool));
  message.set_opernodeid(getSelfNodeId());
  message.set_operuserid(getSelfUserId());
  message.set_objectid(getBoardId());
  message.set_annotationid(object->GetAnnotationId());
  if (IsTwoPointTool(tool)) {
    auto* shape = static_cast<Annotation2Point*>(object);
    if (!IsHighlight(tool) && shape->start() == shape->end()) {
      RTLOG_THIS(LS_INFO) << "2 point is same";
      // Not shown, listed or sent again either.
      object->SetEnable(false);
      return false;
    }
    shape->CopyDataToScaled(message.mutable_ann2pt());
    if (IsHighlight(tool)) {
      // Remembers the last highlight of its kind, so that the next one can reuse its id and
      // delHightPoint can delete it. The lock covers the copy alone and is released before the
      // send.
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      (tool == vexo::nyx::att_hlight_point ? last_highlight_point_
                                           : last_highlight_text_) = message;
    }
  } else if (tool == vexo::nyx::att_polyline) {
    auto* line = static_cast<AnnotationMultiPoint*>(object);
    // Such a line is also disabled, so it isn't listed or sent again: two points are refused,
    // three go out.
    if (line->points().size() < 3) {
      RTLOG_THIS(LS_INFO) << "mulit point is less 1";
      object->SetEnable(false);
      return false;
    }
    // Changes the object itself, before the copy, so the local line and the one sent agree on
    // having the zero fill color.
    object->SetFillColor(tagColor(0u));
    line->CopyDataToScaled(message.mutable_annmutlipt());
  } else {
    return false;
  }
  broadcastUpdate(message);
  return true;
}

// Carries just the id and the acting user, which is what the receiving layer removes an object by.
void AnnotationImp::BroadcastDelete(const std::string& annotationId) {
  room_pdu::UpdateAnnotationMsg message;
  message.set_opertype(kOperDelete);
  message.set_annotationtype(kWireDeleteOne);
  message.set_opernodeid(getSelfNodeId());
  message.set_operuserid(getSelfUserId());
  message.set_objectid(getBoardId());
  message.set_annotationid(annotationId);
  broadcastUpdate(message);
}

void AnnotationImp::onAddAnnotationObjectEx(AnnotationObject* object) {
  // Reached for new objects, for an erase done again and for rebroadcasts. Only a whiteboard's
  // owner with a known user sends; the others leave here without a change to the object.
  const std::string self = getSelfUserId();
  if (!whiteboard_ || !isAnnotationOwner() || !object || self.empty())
    return;
  // Fields already set are kept, so an object sent again keeps its user, board and annotation id.
  if (object->GetUserId().empty())
    object->SetUserId(self);
  if (object->GetObjectId().empty())
    object->SetObjectId(getBoardId());
  const int tool = object->ToolType();
  // A new object gets a fresh id, but a highlight then takes over that of the last one of its
  // kind. If the previous highlight went out as h1, the next goes out as h1 too instead of piling
  // up under new ids. Once delHightPoint has cleared the slot, the fresh id stays.
  if (object->GetAnnotationId().empty()) {
    object->SetAnnotationId(rtcbase::GenerateGUID());
    if (IsHighlight(tool)) {
      // |previous| refers into the remembered message, so the lock must be held until the id has
      // been handed to the object.
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      const std::string& previous =
          (tool == vexo::nyx::att_hlight_point ? last_highlight_point_
                                               : last_highlight_text_)
              .annotationid();
      if (!previous.empty())
        object->SetAnnotationId(previous);
    }
  }
  if (IsEraserTool(tool)) {
    // An erase done again: each object it hides goes as its own delete,
    // so that peers drop exactly those.
    auto* eraser = static_cast<AnnotationEraser*>(object);
    for (AnnotationObject* erased : eraser->ErasedObjects())
      BroadcastDelete(erased->GetAnnotationId());
    return;
  }
  BroadcastAdd(object);
}

void AnnotationImp::onDelAnnotationObjectEx(AnnotationObject* object) {
  // The counterpart of onAddAnnotationObjectEx with the same conditions; the mouse has nothing to
  // delete.
  if (!whiteboard_ || !isAnnotationOwner() || !object ||
      object->Is(vexo::nyx::att_mouse))
    return;
  if (IsEraserTool(object->ToolType())) {
    // An erase undone: the objects it hid come back on every peer.
    auto* eraser = static_cast<AnnotationEraser*>(object);
    for (AnnotationObject* erased : eraser->ErasedObjects())
      BroadcastAdd(erased);
    return;
  }
  // The object is marked as the local user's on this board, in line with the delete that goes out
  // in that user's name.
  object->SetUserId(getSelfUserId());
  object->SetObjectId(getBoardId());
  BroadcastDelete(object->GetAnnotationId());
}

void AnnotationImp::delHightPoint(HighlightKind kind) {
  // A copy, so that the delete is sent after m_lock has been released.
  room_pdu::UpdateAnnotationMsg remembered;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    room_pdu::UpdateAnnotationMsg& slot =
        kind == kHighlightPoint ? last_highlight_point_ : last_highlight_text_;
    remembered = slot;
    // The slot is emptied in the same locked step that reads it, so a second call finds no user in
    // it and sends no second delete.
    if (remembered.operuserid() == getSelfUserId())
      slot.Clear();
  }
  // Nothing remembered, or a highlight from a different local user: no delete is sent.
  if (remembered.operuserid().empty() ||
      remembered.operuserid() != getSelfUserId())
    return;
  BroadcastDelete(remembered.annotationid());
}

// A board's changes from others.

AnnotationObject* AnnotationImp::UpdateAnnotaion(
    const room_pdu::UpdateAnnotationMsg& msg,
    int toolBit) {
  // The caller owns the returned object. The shape isn't validated here;
  // HandleWhiteBoardAnnotation does that on the result.
  AnnotationObject* object = AnnotationObject::Create(
      static_cast<vexo::nyx::AnnotationToolType>(toolBit));
  if (!object)
    return nullptr;
  // Zoom mode and both rectangles come before the shape is read: CopyDataFromScaled is given just
  // the message, so what it scales by must already be in the object.
  object->SetZoomMode(true);
  if (annotation_capture_) {
    if (NYXContext* context = annotation_capture_->GetContext()) {
      object->SetAnnotationRect(context->GetAnnotationRect());
      object->SetDisplayRect(context->GetDisplayRect());
    }
  }
  if (IsTwoPointTool(toolBit)) {
    static_cast<Annotation2Point*>(object)->CopyDataFromScaled(&msg.ann2pt());
  } else if (toolBit == vexo::nyx::att_polyline) {
    static_cast<AnnotationMultiPoint*>(object)->CopyDataFromScaled(
        &msg.annmutlipt());
  } else if (IsEraserTool(toolBit)) {
    static_cast<AnnotationEraser*>(object)->CopyDataFrom(&msg.annlist());
  }
  return object;
}

void AnnotationImp::HandleWhiteBoardAnnotation(
    const room_pdu::UpdateAnnotationMsg& msg,
    int srcNodeId) {
  const uint32_t optype = msg.opertype();
  // Computed for deletes too, where it means nothing: 9 gives bit 256 and 17 gives the mouse. It
  // is used for adds and updates, and in the trace.
  const int tool = ToolBitOfWire(msg.annotationtype());
  const std::string self = getSelfUserId();
  const std::string name = "rtcimp::AnnotationImp::HandleWhiteBoardAnnotation";
  Trace(name + ":" + ",optype=" + std::to_string(optype) + ",annotyp=" +
            std::to_string(tool) + ",curuid=" + self +
            ",operuid=" + msg.operuserid(),
        2);
  if (!annotation_capture_) {
    const std::string text = name + ":" + "capture=0";
    RTLOG_THIS(LS_ERROR) << text;
    Trace(text, 3);
    return;
  }
  // The acting user is the one the server says sent the message: nobody
  // changes another's objects.
  if (msg.opernodeid() != srcNodeId || msg.operuserid().empty() ||
      msg.operuserid() != getUserId(srcNodeId)) {
    RTLOG_THIS(LS_WARNING) << "board change of " << msg.operuserid() << "/"
                           << msg.opernodeid() << " sent by node " << srcNodeId
                           << " dropped";
    return;
  }
  // Both parts are needed, since the type number is read as a tool under other operations.
  const bool clearAll =
      optype == kOperDelete && msg.annotationtype() == kWireClear;
  std::unique_ptr<AnnotationObject> object;
  if (optype == kOperAdd || optype == kOperUpdate) {
    // These tools have no shape in the update message, so they are dropped before an object is
    // made.
    if (tool == vexo::nyx::att_polygon ||
        tool == vexo::nyx::att_eraser_rectangle) {
      RTLOG_THIS(LS_WARNING) << "board object of tool " << tool
                             << " has no such form, dropped";
      return;
    }
    object.reset(UpdateAnnotaion(msg, tool));
    // Erasers are refused because the sender turns an erase into a delete per hidden object.
    // Consistent must pass before IsDegenerate casts by the tool.
    if (!object || tool == vexo::nyx::att_mouse || IsEraserTool(tool) ||
        !Consistent(object.get(), tool) || IsDegenerate(object.get(), tool))
      return;
    object->SetUserId(msg.operuserid());
    // The shape's own id wins and the message's is the fallback. A later delete finds the object
    // by id, so it must have one.
    if (object->GetAnnotationId().empty())
      object->SetAnnotationId(msg.annotationid());
  }
  // Changes under the local user's name go to that user's own objects and aren't reported to the
  // listener. An update is not applied here: nothing below matches it.
  if (msg.operuserid() == self) {
    if (optype == kOperAdd && object)
      annotation_capture_->addmyAnnotation(object.release());
    else if (clearAll)
      clearMy();
    else if (optype == kOperDelete)
      annotation_capture_->removemyAnnotation(msg.annotationid());
    return;
  }
  Listener* listener;
  {
    // The pointer is copied under the lock and the callbacks run without it, so a listener that
    // takes its own locks can't deadlock with this layer.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    listener = listener_;
  }
  const std::string board = getBoardId();
  if (clearAll) {
    // Runs before the listener is tested, so a clear takes effect even on a layer without one.
    clearOthers(msg.operuserid(), vexo::nyx::clear_others);
    if (listener)
      listener->onAnnotaionClearNotfiy(msg.objectid(), msg.operuserid());
    return;
  }
  // Without a listener adds, deletes and updates are dropped altogether. That differs from a
  // listener that isn't relaying, where the board changes and only the notifications are skipped.
  if (!listener) {
    RTLOG_THIS(LS_WARNING) << "_listener is null";
    return;
  }
  // Spares the JSON conversion when the application isn't listening. Asked once, so the object and
  // JSON calls of one change go out together or not at all.
  const bool relaying = listener->relaying();
  if (optype == kOperAdd && object) {
    if (relaying) {
      // The listener comes first because the release below gives the object away, and |object| is
      // null from then on.
      listener->onAnnotationAddNotifiy(board, object.get());
      std::string json;
      object->CopyDataToJson(json);
      listener->onAnnotationAddNotifiyStr(board, json);
    }
    annotation_capture_->addOthersAnnotationObject(object.release());
  } else if (optype == kOperDelete) {
    if (relaying)
      listener->onAnnotationDelNotifiy(board, msg.annotationid());
    annotation_capture_->removeOtherAnnotation(msg.operuserid(),
                                               msg.annotationid());
  } else if (optype == kOperUpdate && object) {
    // An update arrives as a complete object and goes to the capture through the same call as an
    // add; the listener is what sees the difference.
    if (relaying) {
      listener->onAnnotationUpdateNotifiy(board, msg.annotationid(),
                                          object.get());
      std::string json;
      object->CopyDataToJson(json);
      listener->onAnnotationUpdateNotifiyStr(board, msg.annotationid(), json);
    }
    annotation_capture_->addOthersAnnotationObject(object.release());
  }
}

// For the annotation-internal module.

bool AnnotationImp::collectObjectsAsJson(std::string /*boardId*/,
                                         std::vector<std::string>& out) {
  if (!annotation_capture_)
    return false;
  // Borrowed pointers that stay the capture's, so they aren't freed here. The local user's objects
  // are asked for first.
  std::vector<AnnotationObject*> objects;
  annotation_capture_->getMyAnnoObj(objects);
  annotation_capture_->getOtherAnnoObj(objects);
  for (AnnotationObject* object : objects) {
    // Leaves out disabled objects, such as a line that BroadcastAdd found too short to send.
    if (!object->IsEnable())
      continue;
    std::string json;
    // An object that can't be written as JSON is skipped, so |out| may grow by less than the
    // number of enabled objects.
    if (object->CopyDataToJson(json))
      out.push_back(json);
  }
  return true;
}

bool AnnotationImp::rebroadcastAll(std::string /*boardId*/) {
  if (!annotation_capture_)
    return false;
  std::vector<AnnotationObject*> objects;
  annotation_capture_->getMyAnnoObj(objects);
  annotation_capture_->getOtherAnnoObj(objects);
  for (AnnotationObject* object : objects) {
    // Objects keep the ids they have, so a peer sees the same annotation ids again. On a layer
    // that isn't the owner's whiteboard the call sends nothing, and the result is still true.
    if (object->IsEnable())
      onAddAnnotationObjectEx(object);
  }
  return true;
}

int AnnotationImp::addObjectFromJson(AnnotationObject* object,
                                     std::string json) {
  // Takes ownership before the first check, so the failing returns free the object and the caller
  // has nothing to clean up.
  std::unique_ptr<AnnotationObject> owned(object);
  if (!object)
    return kFailure;
  // Read before the text is, because reading may overwrite the tool field. Consistent then
  // compares the new value with the tool the object was made for.
  const int tool = object->ToolType();
  if (!object->CopyDataFromJson(json) || !Consistent(object, tool) ||
      IsDegenerate(object, tool))
    return kFailure;
  // Goes first because it also fills in the missing user, board and annotation ids, and because
  // the object is given away right after.
  onAddAnnotationObjectEx(object);
  if (annotation_capture_)
    annotation_capture_->addmyAnnotation(owned.release());
  return 0;
}

int AnnotationImp::removeObject(std::string objectId) {
  if (!annotation_capture_)
    return kNullPointer;
  // Changes the local board alone; a caller that wants peers to follow has to broadcast the delete
  // itself, as removeAnnotationObj does.
  return annotation_capture_->removeAnnotation(objectId);
}

// The shared exit for board changes. The destination 0 addresses no single node, unlike
// SendToOwner, and the send's result is returned so that addAnnotationObj can report a failure.
int AnnotationImp::broadcastUpdate(const room_pdu::UpdateAnnotationMsg& msg) {
  return SendData(room_pdu::UPDATE_ANNOTATION_MSG, 0, getSelfNodeId(), 0,
                  room_pdu::SerializeBody(msg));
}

}  // namespace rtcimp
