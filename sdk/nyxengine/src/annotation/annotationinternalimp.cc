/*
 * Maps board ids to annotation layers and lets the application work on a layer by naming its
 * board. Operations that touch a layer's objects fetch it through boardModule, which holds
 * modules_lock_ for the lookup alone and returns a shared reference, so the work itself runs
 * unlocked. The way back starts in a layer, which has this object as its listener: the
 * notification methods copy their arguments, and Relay posts them to the signal thread for the
 * application's listener. Two locks divide the state: modules_lock_ guards the map, m_lock the
 * listener pointer. Taking a layer out of the map detaches its listener before stopping it.
 */
#include "src/annotation/annotationinternalimp.h"

#include <sstream>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

namespace {

// The answer for a board without a layer in undo, redo, clear and getAnnotationList, and for text
// that can't be read as an object. addAnnotationObj, removeAnnotationObj, addAnnotationStr and
// setDisplayRect answer 0 for an unknown board instead.
constexpr int kFailure = 1000;
// Returned by both update operations; updateAnnotationStr gives it only after the text has been
// read successfully.
constexpr int kNotImplemented = 1004;

std::string Address(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

}  // namespace

AnnotationInternalImp::AnnotationInternalImp() {
  ModuleCallLog::Record("AnnotationInternalImp::AnnotationInternalImp");
}

AnnotationInternalImp::~AnnotationInternalImp() {
  ModuleCallLog::Record("AnnotationInternalImp::~AnnotationInternalImp");
  // Declared outside the locked block so that the layers are detached and stopped with
  // modules_lock_ already released. The lock isn't recursive, so a call from Stop back into the
  // registry would otherwise hang.
  std::map<std::string, std::shared_ptr<AnnotationImp>> modules;
  {
    std::lock_guard<std::mutex> lock(modules_lock_);
    modules.swap(annotation_modules_);
  }
  for (auto& entry : modules) {
    // The layer holds a raw pointer to this object and may outlive it through a reference held
    // elsewhere, so the pointer goes first and Stop can no longer report here.
    entry.second->setListener(nullptr);
    entry.second->Stop();
  }
  // Nothing posted may reach a listener once the module is gone.
  m_invoker->Clear();
}

void AnnotationInternalImp::Init(RoomModuleHost* room,
                                 rtcbase::RtThread* workThread,
                                 rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("AnnotationInternalImp::Init");
  RTLOG_THIS(LS_INFO) << "room=" << static_cast<const void*>(room);
  initRoomModule(room, workThread, signalThread);
}

void AnnotationInternalImp::UnInit() {
  ModuleCallLog::Record("AnnotationInternalImp::UnInit");
  uninitRoomModule();
}

// Without a room the text is dropped, so callers that need a record regardless also write an RTLOG
// line.
void AnnotationInternalImp::Trace(const std::string& text, int level) {
  if (m_room)
    m_room->createLogPduMsg(text, level, 0);
}

// The board registry.

std::shared_ptr<AnnotationImp> AnnotationInternalImp::addAnnotationModule(
    const std::string& boardId,
    bool showToolbar,
    bool ownerTools) {
  const std::string name = "rtcimp::AnnotationInternalImp::addAnnotationModule";
  // The escape bytes need a literal of their own: written directly before bid=, the b would be
  // read as one more hex digit of the last escape.
  Trace(name + ":" + "\xEF\xBC\x8C" + "bid=" + boardId, 2);
  // Held from the lookup to the insertion, so two threads asking for the same new board get one
  // layer. The layer factory runs under this lock too and must not call back into the registry.
  std::lock_guard<std::mutex> lock(modules_lock_);
  auto found = annotation_modules_.find(boardId);
  if (found != annotation_modules_.end()) {
    // A known board returns its existing layer, and showToolbar and ownerTools are ignored: asking
    // for b1 with (false, true) and then (true, false) gives the first layer both times.
    const std::string text = name + ":" + ",get anno" + ",boardid=" + boardId +
                             ",annotaion=" + Address(found->second.get());
    RTLOG_THIS(LS_INFO) << text;
    Trace(text, 2);
    return found->second;
  }
  // A factory may return null. Nothing is registered then, so a later call for the board tries
  // again.
  std::shared_ptr<AnnotationImp> module =
      layer_factory_ ? layer_factory_(showToolbar, ownerTools)
                     : std::make_shared<AnnotationImp>(showToolbar, ownerTools);
  if (!module)
    return nullptr;
  // Set before the layer enters the map, so whoever finds it there gets a layer that already
  // reports here.
  module->setListener(this);
  const std::string text = name + ":" + ",boardid=" + boardId +
                           ",annotaion=" + Address(module.get());
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 2);
  annotation_modules_[boardId] = module;
  return module;
}

std::shared_ptr<AnnotationImp> AnnotationInternalImp::boardModule(
    const std::string& boardId) {
  // The returned reference is copied while the lock is held. From then on the layer survives a
  // concurrent delAnnotationMoudle for as long as the caller keeps that reference.
  std::lock_guard<std::mutex> lock(modules_lock_);
  auto found = annotation_modules_.find(boardId);
  return found == annotation_modules_.end() ? nullptr : found->second;
}

vexo::nyx::IMAnnotation* AnnotationInternalImp::getAnnotaion(
    const std::string& boardId) {
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  const std::string text = "rtcimp::AnnotationInternalImp::getAnnotaion:"
                           ",boardid=" +
                           boardId + ",ianno=" + Address(module.get());
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 2);
  // The local reference ends here. The raw pointer stays valid only while the registry or another
  // holder keeps the layer; it is null for an unknown board.
  return module.get();
}

void AnnotationInternalImp::closeAnnotaion(const std::string& boardId) {
  const std::string name = "rtcimp::AnnotationInternalImp::closeAnnotaion";
  Trace(name + ":" + ",bid=" + boardId, 2);
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  if (!module)
    return;
  const std::string text = name + ":" + ",boardid=" + boardId +
                           ",annotaion=" + Address(module.get());
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 2);
  // The layer is stopped but stays registered, so getAnnotaion still finds it. delAnnotationMoudle
  // is what removes it.
  module->Stop();
}

void AnnotationInternalImp::delAnnotationMoudle(const std::string& boardId) {
  const std::string name = "rtcimp::AnnotationInternalImp::delAnnotationMoudle";
  Trace(name + ":" + ",bid=" + boardId, 2);
  std::shared_ptr<AnnotationImp> module;
  {
    std::lock_guard<std::mutex> lock(modules_lock_);
    auto found = annotation_modules_.find(boardId);
    if (found == annotation_modules_.end())
      return;
    // Taken before the erase, which drops the map's own reference; the layer can then be detached
    // and stopped outside the lock.
    module = found->second;
    annotation_modules_.erase(found);
  }
  const std::string text = name + ":" + ",boardid=" + boardId +
                           ",annotaion=" + Address(module.get());
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 2);
  module->setListener(nullptr);
  module->Stop();
  // Freed here, or by the last thread still working on it.
}

void AnnotationInternalImp::rebroadcastBoard(const std::string& boardId) {
  if (std::shared_ptr<AnnotationImp> module = boardModule(boardId))
    module->rebroadcastAll(boardId);
}

// The application's operations.

int AnnotationInternalImp::setListener(IListener* listener) {
  RTLOG_THIS(LS_INFO) << "listener=" << static_cast<const void*>(listener);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // Null turns relaying off. The layers keep this object as their listener either way and go on
  // applying what others change.
  listener_ = listener;
  return 0;
}

int AnnotationInternalImp::addAnnotationObj(std::string boardId,
                                            AnnotationObject* object) {
  // The object is serialized and stays the caller's; it isn't added to the local layer. A null
  // object, an unknown board or a shape that doesn't travel gives 0 without sending, so 0 alone
  // doesn't prove a broadcast.
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  if (!object || !module)
    return 0;
  const int tool = object->ToolType();
  room_pdu::UpdateAnnotationMsg message;
  message.set_opertype(1);
  // The id comes from the layer, as set by its setBoardId, and not from the key it is registered
  // under.
  message.set_objectid(module->getBoardId());
  message.set_annotationtype(AnnotationImp::WireToolType(tool));
  const room_pdu::AnnotationObject* base = nullptr;
  // IsTwoPointTool counts the highlights as two-point tools, so they have to be excluded
  // separately.
  const bool highlight = tool == vexo::nyx::att_hlight_point ||
                         tool == vexo::nyx::att_hlight_texttag;
  if (AnnotationImp::IsTwoPointTool(tool) && !highlight) {
    auto* shape = static_cast<Annotation2Point*>(object);
    // Nothing a peer could draw.
    if (shape->start() == shape->end())
      return 0;
    // CopyDataToScaled writes into the message itself and |base| points to the result, from which
    // the annotation id is read below. |base| is therefore valid only as long as |message|.
    shape->CopyDataToScaled(message.mutable_ann2pt());
    base = &message.ann2pt().objectbase();
  } else if (tool == vexo::nyx::att_polyline) {
    auto* line = static_cast<AnnotationMultiPoint*>(object);
    // Two points are no polyline a peer draws, as on the public road.
    if (line->points().size() < 3)
      return 0;
    line->CopyDataToScaled(message.mutable_annmutlipt());
    base = &message.annmutlipt().objectbase();
  } else {
    // Highlights, polygons, erasers and the mouse do not travel this way.
    return 0;
  }
  // The acting node and user are this module's, as on the public road: the
  // object's own owner node is never filled in, and the peers take a change
  // only from the node that acts.
  message.set_opernodeid(getSelfNodeId());
  message.set_operuserid(getSelfUserId());
  message.set_annotationid(base->annotationid());
  return module->broadcastUpdate(message);
}

int AnnotationInternalImp::removeAnnotationObj(std::string boardId,
                                               const std::string& objectId) {
  // Unlike an add, a removal also changes the local layer. The results of the removal and of the
  // send are both dropped: the answer is 0 even for an unknown object.
  room_pdu::UpdateAnnotationMsg message;
  message.set_objectid(boardId);
  message.set_opertype(2);
  message.set_annotationid(objectId);
  // With operation 2, type 9 deletes the one object named by the annotation id, while type 17
  // would clear the acting user's objects.
  message.set_annotationtype(9);
  message.set_operuserid(getSelfUserId());
  message.set_opernodeid(getSelfNodeId());
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  if (!module)
    return 0;
  module->removeObject(objectId);
  module->broadcastUpdate(message);
  return 0;
}

int AnnotationInternalImp::updateAnnotationObj(std::string boardId,
                                               AnnotationObject* object) {
  // The object is logged by address and not read, so null gets the same answer as a real one.
  RTLOG_THIS(LS_INFO) << "boardId=" << boardId
                      << ",object=" << static_cast<const void*>(object)
                      << ": updates are not applied";
  return kNotImplemented;
}

int AnnotationInternalImp::addAnnotationStr(std::string boardId,
                                            const std::string& json) {
  // The text is judged before the board is looked up: unreadable text gives 1000 even for an
  // unknown board, while text that names a tool gives 0 there.
  const vexo::nyx::AnnotationToolType tool =
      AnnotationObject::checkToolType(json);
  if (tool == vexo::nyx::att_mouse)
    return kFailure;
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  if (!module)
    return 0;
  AnnotationObject* object = AnnotationObject::Create(tool);
  if (!object)
    return kFailure;
  // addObjectFromJson takes ownership at once, on failure too, so the object must not be deleted
  // here. Whatever nonzero code it returns becomes 1000.
  return module->addObjectFromJson(object, json) == 0 ? 0 : kFailure;
}

int AnnotationInternalImp::updateAnnotationStr(std::string boardId,
                                               const std::string& objectId,
                                               const std::string& json) {
  const vexo::nyx::AnnotationToolType tool =
      AnnotationObject::checkToolType(json);
  if (tool == vexo::nyx::att_mouse || objectId.empty())
    return kFailure;
  // A trial object that serves to check the text and is freed on return. The board isn't looked
  // up, so a well-formed text gets 1004 for an unknown board or object as well.
  std::unique_ptr<AnnotationObject> object(AnnotationObject::Create(tool));
  if (!object || !object->CopyDataFromJson(json))
    return kFailure;
  RTLOG_THIS(LS_INFO) << "boardId=" << boardId << ",objectId=" << objectId
                      << ": updates are not applied";
  return kNotImplemented;
}

int AnnotationInternalImp::getAnnotationList(std::string boardId,
                                             std::vector<std::string>& list) {
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  if (!module)
    return kFailure;
  // Texts are appended to |list|, which isn't cleared first. A layer without a capture adds
  // nothing and the answer is still 0.
  module->collectObjectsAsJson(boardId, list);
  return 0;
}

int AnnotationInternalImp::setDisplayRect(std::string boardId, tagRect rect) {
  const std::string text =
      "rtcimp::AnnotationInternalImp::setDisplayRect:,boardId=" + boardId +
      ",rect=" + std::to_string(rect.left) + "," + std::to_string(rect.top) +
      "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom);
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 2);
  if (std::shared_ptr<AnnotationImp> module = boardModule(boardId))
    module->setDisplayRect(rect);
  return 0;
}

int AnnotationInternalImp::undo(std::string boardId) {
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  // 1000 means there is no such board; other codes are the layer's own, such as 1005 when it has
  // no capture.
  return module ? module->undo() : kFailure;
}

int AnnotationInternalImp::redo(std::string boardId) {
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  return module ? module->redo() : kFailure;
}

int AnnotationInternalImp::clear(std::string boardId) {
  std::shared_ptr<AnnotationImp> module = boardModule(boardId);
  // The kind is fixed to clear_mine, so the application can't clear other users' objects this way.
  return module ? module->clear(vexo::nyx::clear_mine) : kFailure;
}

void AnnotationInternalImp::redrawAll(std::string boardId) {
  if (std::shared_ptr<AnnotationImp> module = boardModule(boardId))
    module->redrawAll();
}

// Relaying to the application.

std::unique_ptr<AnnotationObject> AnnotationInternalImp::CopyOf(
    AnnotationObject* object) {
  if (!object)
    return nullptr;
  // Create picks the concrete class by tool, which CopyDataFrom relies on to copy the matching
  // shape.
  std::unique_ptr<AnnotationObject> copy(
      AnnotationObject::Create(object->ToolType()));
  if (!copy)
    return nullptr;
  // Assigning through the base type covers the members of AnnotationObject alone. CopyDataFrom has
  // to follow for the shape, or the copy would have the right style and ids but no points.
  static_cast<AnnotationObject&>(*copy) = *object;
  copy->CopyDataFrom(object);
  return copy;
}

// |call| is copied into the posted closure and runs after the notification method has returned, so
// it must hold its data by value. Without a listener or a signal thread the notification is
// dropped, not queued.
template <class F>
void AnnotationInternalImp::Relay(const F& call) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!listener_ || !events)
    return;
  // The pointer is read now, so a call goes to the listener that was set when it was posted, even
  // if setListener changes it before the call runs.
  IListener* listener = listener_;
  // Posting through m_invoker is what lets the destructor's Clear drop calls that have not run
  // yet.
  m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

// A layer asks this before it makes JSON for a notification. The answer may be outdated a moment
// later, which is why Relay tests the listener again.
bool AnnotationInternalImp::relaying() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return listener_ != nullptr;
}

void AnnotationInternalImp::onAnnotationAddNotifiy(std::string boardId,
                                                   AnnotationObject* object) {
  // The layer hands its object on right after this call, so the posted call needs a copy. It is
  // shared, not unique, because Relay copies the closure and a unique pointer would make that
  // impossible. The copy dies with the closure, and the application gets null if CopyOf made
  // nothing.
  std::shared_ptr<AnnotationObject> copy(CopyOf(object));
  Relay([boardId, copy](IListener* l) {
    l->onAnnotationAddNotifiy(boardId, copy.get());
  });
}

void AnnotationInternalImp::onAnnotationDelNotifiy(
    std::string boardId,
    const std::string& objectId) {
  const std::string id = objectId;
  Relay([boardId, id](IListener* l) { l->onAnnotationDelNotifiy(boardId, id); });
}

void AnnotationInternalImp::onAnnotationUpdateNotifiy(
    std::string boardId,
    const std::string& objectId,
    AnnotationObject* object) {
  std::shared_ptr<AnnotationObject> copy(CopyOf(object));
  const std::string id = objectId;
  Relay([boardId, id, copy](IListener* l) {
    l->onAnnotationUpdateNotifiy(boardId, id, copy.get());
  });
}

void AnnotationInternalImp::onAnnotationAddNotifiyStr(std::string boardId,
                                                      const std::string& json) {
  const std::string text = json;
  Relay([boardId, text](IListener* l) {
    l->onAnnotationAddNotifiyStr(boardId, text);
  });
}

void AnnotationInternalImp::onAnnotationUpdateNotifiyStr(
    std::string boardId,
    const std::string& objectId,
    const std::string& json) {
  const std::string id = objectId;
  const std::string text = json;
  Relay([boardId, id, text](IListener* l) {
    l->onAnnotationUpdateNotifiyStr(boardId, id, text);
  });
}

void AnnotationInternalImp::onAnnotaionClearNotfiy(std::string boardId,
                                                   std::string userId) {
  Relay([boardId, userId](IListener* l) {
    l->onAnnotaionClearNotfiy(boardId, userId);
  });
}

}  // namespace rtcimp

// The public face.

vexo::nyx::IMAnnotation* vexo::nyx::IMAnnotation::create(bool showToolbar,
                                                         bool ownerTools) {
  // This layer is outside the registry: no board id, no listener, and the caller owns it until it
  // calls destoryAnnotaion.
  return new rtcimp::AnnotationImp(showToolbar, ownerTools);
}

void vexo::nyx::IMAnnotation::destoryAnnotaion(IMAnnotation* annotation) {
  // Meant for layers from create. One obtained through getAnnotaion belongs to shared references,
  // and deleting it here would free it twice. Null is harmless.
  delete annotation;
}
