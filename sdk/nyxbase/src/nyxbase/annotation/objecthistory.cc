#include "src/nyxbase/annotation/objecthistory.h"

#include <algorithm>

namespace rtcimp {

ObjectHistory::ObjectHistory() : next_seq_(0) {}

ObjectHistory::~ObjectHistory() {
  clearAll();
}

bool ObjectHistory::IsEraser(AnnotationObject* object) {
  return object->Is(vexo::nyx::att_eraser_line) ||
         object->Is(vexo::nyx::att_eraser_rectangle);
}

template <class F>
void ObjectHistory::ForEach(F f) {
  for (AnnotationObject* o : mine_)
    f(o);
  for (AnnotationObject* o : mine_undone_)
    f(o);
  for (auto& user : others_) {
    for (AnnotationObject* o : user.second)
      f(o);
  }
  for (auto& user : others_undone_) {
    for (AnnotationObject* o : user.second)
      f(o);
  }
}

void ObjectHistory::Free(Objects& objects) {
  if (objects.empty())
    return;
  // Every eraser of the history, once; one freed here leaves the list
  // before it goes.
  std::vector<AnnotationEraser*> erasers;
  ForEach([&erasers](AnnotationObject* o) {
    if (IsEraser(o)) {
      if (AnnotationEraser* eraser = dynamic_cast<AnnotationEraser*>(o))
        erasers.push_back(eraser);
    }
  });
  while (!objects.empty()) {
    AnnotationObject* last = objects.back();
    objects.pop_back();
    erasers.erase(std::remove(erasers.begin(), erasers.end(), last),
                  erasers.end());
    for (AnnotationEraser* eraser : erasers)
      eraser->ForgetErased(last);
    delete last;
  }
}

void ObjectHistory::addMine(AnnotationObject* object) {
  if (!object)
    return;
  rtc::CritScope scope(&lock_);
  object->setSeqNum(next_seq_++);
  mine_.push_back(object);
  Free(mine_undone_);
}

bool ObjectHistory::addOthers(AnnotationObject* object, bool whiteboard) {
  if (!object)
    return false;
  rtc::CritScope scope(&lock_);
  Objects& objects = others_[object->GetUserId()];
  const std::string& key =
      whiteboard ? object->GetAnnotationId() : object->GetObjectId();
  auto known = other_ids_.find(object->GetUserId());
  if (known != other_ids_.end() && known->second.whiteboard != whiteboard) {
    other_ids_.erase(known);
    known = other_ids_.end();
  }
  // Without the user's ids at hand, every object is looked at.
  if (known == other_ids_.end() || known->second.ids.count(key)) {
    for (AnnotationObject* existing : objects) {
      if (whiteboard) {
        if (existing->GetAnnotationId() == key) {
          existing->SetEnable(true);
          existing->CopyDataFrom(object);
          return false;
        }
      } else if (existing->GetObjectId() == key) {
        existing->CopyDataFrom(object);
        return false;
      }
    }
  }
  object->setSeqNum(next_seq_++);
  objects.push_back(object);
  if (known == other_ids_.end()) {
    OtherIds& made = other_ids_[object->GetUserId()];
    made.whiteboard = whiteboard;
    for (AnnotationObject* o : objects)
      made.ids.insert(whiteboard ? o->GetAnnotationId() : o->GetObjectId());
  } else {
    known->second.ids.insert(key);
  }
  if (IsEraser(object)) {
    if (AnnotationEraser* eraser = dynamic_cast<AnnotationEraser*>(object)) {
      std::vector<std::string> ids;
      eraser->GetErasedIds(ids);
      Objects found;
      findByObjectIds(ids, found);
      found.erase(std::remove(found.begin(), found.end(), object), found.end());
      eraser->SetErasedObjects(found);
      for (AnnotationObject* o : found)
        o->SetEnable(false);
    }
  }
  Free(others_undone_[object->GetUserId()]);
  return true;
}

void ObjectHistory::hitTestMine(const tagPoint& point,
                                std::vector<AnnotationObject*>& out) {
  rtc::CritScope scope(&lock_);
  for (AnnotationObject* o : mine_) {
    if (o->IsEnable() && o->HitTest(point)) {
      out.push_back(o);
      o->SetEnable(false);
    }
  }
}

int ObjectHistory::copyMine(std::vector<AnnotationObject*>& out) {
  rtc::CritScope scope(&lock_);
  out.insert(out.end(), mine_.begin(), mine_.end());
  return 0;
}

int ObjectHistory::copyOthers(std::vector<AnnotationObject*>& out) {
  rtc::CritScope scope(&lock_);
  other_ids_.clear();
  for (auto& user : others_)
    out.insert(out.end(), user.second.begin(), user.second.end());
  return 0;
}

AnnotationObject* ObjectHistory::Move(Objects& from, Objects& to, bool undo) {
  if (from.empty())
    return nullptr;
  AnnotationObject* object = from.back();
  to.push_back(object);
  if (IsEraser(object)) {
    if (AnnotationEraser* eraser = dynamic_cast<AnnotationEraser*>(object)) {
      if (undo)
        eraser->RestoreErased();
      else
        eraser->ReapplyErase();
    }
  }
  from.pop_back();
  return object;
}

bool ObjectHistory::undoMine() {
  return undoMineLast() != nullptr;
}

bool ObjectHistory::redoMine() {
  return redoMineLast() != nullptr;
}

AnnotationObject* ObjectHistory::undoMineLast() {
  rtc::CritScope scope(&lock_);
  return Move(mine_, mine_undone_, true);
}

AnnotationObject* ObjectHistory::redoMineLast() {
  rtc::CritScope scope(&lock_);
  return Move(mine_undone_, mine_, false);
}

bool ObjectHistory::undoOther(const std::string& userId) {
  rtc::CritScope scope(&lock_);
  other_ids_.clear();
  return Move(others_[userId], others_undone_[userId], true) != nullptr;
}

bool ObjectHistory::redoOther(const std::string& userId) {
  rtc::CritScope scope(&lock_);
  other_ids_.clear();
  return Move(others_undone_[userId], others_[userId], false) != nullptr;
}

bool ObjectHistory::eraseMineByAnnotationId(const std::string& annotationId) {
  rtc::CritScope scope(&lock_);
  Objects erased;
  for (AnnotationObject* o : mine_) {
    if (o->GetAnnotationId() == annotationId) {
      o->SetEnable(false);
      erased.push_back(o);
    }
  }
  if (erased.empty())
    return false;
  addMine(new AnnotationEraser(erased));
  return true;
}

bool ObjectHistory::eraseOthersByAnnotationId(const std::string& userId,
                                              const std::string& annotationId) {
  rtc::CritScope scope(&lock_);
  other_ids_.clear();
  if (others_.empty())
    return false;
  for (AnnotationObject* o : others_[userId]) {
    if (o->GetAnnotationId() == annotationId)
      o->SetEnable(false);
  }
  return true;
}

bool ObjectHistory::updateByAnnotationId(const std::string&) {
  return false;
}

void ObjectHistory::clearAll() {
  rtc::CritScope scope(&lock_);
  other_ids_.clear();
  clearMine();
  clearAllOthers();
}

void ObjectHistory::clearMine() {
  rtc::CritScope scope(&lock_);
  Free(mine_);
  Free(mine_undone_);
}

void ObjectHistory::clearAllOthers() {
  rtc::CritScope scope(&lock_);
  other_ids_.clear();
  for (auto& user : others_)
    Free(user.second);
  for (auto& user : others_undone_)
    Free(user.second);
}

void ObjectHistory::clearOther(const std::string& userId) {
  rtc::CritScope scope(&lock_);
  other_ids_.clear();
  auto shown = others_.find(userId);
  if (shown != others_.end())
    Free(shown->second);
  auto undone = others_undone_.find(userId);
  if (undone != others_undone_.end())
    Free(undone->second);
}

void ObjectHistory::drawAll(const NYXContext& context) {
  rtc::CritScope scope(&lock_);
  std::map<uint32_t, AnnotationObject*> ordered;
  for (auto& user : others_) {
    for (AnnotationObject* o : user.second)
      ordered[o->getSeqNum()] = o;
  }
  for (AnnotationObject* o : mine_)
    ordered[o->getSeqNum()] = o;
  for (auto& entry : ordered)
    entry.second->Draw(context, false);
}

void ObjectHistory::setDisplayRect(const tagRect& rect) {
  rtc::CritScope scope(&lock_);
  ForEach([&rect](AnnotationObject* o) { o->SetDisplayRect(rect); });
}

void ObjectHistory::setZoomMode(bool zoom) {
  rtc::CritScope scope(&lock_);
  ForEach([zoom](AnnotationObject* o) { o->SetZoomMode(zoom); });
}

void ObjectHistory::findByObjectIds(const std::vector<std::string>& ids,
                                    std::vector<AnnotationObject*>& out) {
  rtc::CritScope scope(&lock_);
  for (const std::string& id : ids) {
    AnnotationObject* found = nullptr;
    for (AnnotationObject* o : mine_) {
      if (o->GetObjectId() == id) {
        found = o;
        break;
      }
    }
    for (auto user = others_.begin(); !found && user != others_.end();
         ++user) {
      for (AnnotationObject* o : user->second) {
        if (o->GetObjectId() == id) {
          found = o;
          break;
        }
      }
    }
    if (found)
      out.push_back(found);
  }
}

}  // namespace rtcimp
