#pragma once

// Every annotation object on the surface: the local user's with an undo
// and redo stack, and each other user's with stacks of their own. Owns the
// objects; decides what is drawn and in which order (arrival), applies
// erasures and their undo.

#include <stdint.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/nyxbase/annotation/annotationobject.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class NYXContext;

class ObjectHistory {
 public:
  ObjectHistory();
  virtual ~ObjectHistory();

  // Every operation holds the lock for its whole run; callers that draw
  // objects the history holds take it too (it is re-entrant), so that
  // painting from several threads never meets a change half done.
  rtc::CriticalSection* lock() { return &lock_; }

  // Takes |object| as the local user's newest; the undone ones are freed.
  void addMine(AnnotationObject* object);
  // Another user's object. With an object of the same id (whiteboards: the
  // same annotation id) already there, that one takes the new shape and
  // false is returned: |object| stays the caller's. Otherwise the history
  // takes it and returns true.
  bool addOthers(AnnotationObject* object, bool whiteboard);
  // Disables and collects the local user's shown objects under |point|.
  void hitTestMine(const tagPoint& point, std::vector<AnnotationObject*>& out);
  int copyMine(std::vector<AnnotationObject*>& out);
  int copyOthers(std::vector<AnnotationObject*>& out);

  bool undoMine();
  bool redoMine();
  AnnotationObject* undoMineLast();
  AnnotationObject* redoMineLast();
  bool undoOther(const std::string& userId);
  bool redoOther(const std::string& userId);

  bool eraseMineByAnnotationId(const std::string& annotationId);
  bool eraseOthersByAnnotationId(const std::string& userId,
                                 const std::string& annotationId);
  bool updateByAnnotationId(const std::string& annotationId);

  void clearAll();
  void clearMine();
  void clearAllOthers();
  void clearOther(const std::string& userId);

  // Draws every shown object of everybody, in arrival order.
  void drawAll(const NYXContext& context);
  void setDisplayRect(const tagRect& rect);
  void setZoomMode(bool zoom);

  // The objects named by |ids|, among the shown ones: the local user's,
  // then the other users' in user order.
  void findByObjectIds(const std::vector<std::string>& ids,
                       std::vector<AnnotationObject*>& out);

 private:
  typedef std::vector<AnnotationObject*> Objects;

  ObjectHistory(const ObjectHistory&) = delete;
  ObjectHistory& operator=(const ObjectHistory&) = delete;

  static bool IsEraser(AnnotationObject* object);
  AnnotationObject* Move(Objects& from, Objects& to, bool undo);
  // Frees the objects of |objects|, newest first, after unbinding each
  // from every eraser that names it.
  void Free(Objects& objects);
  template <class F>
  void ForEach(F f);

  Objects mine_;
  Objects mine_undone_;
  std::map<std::string, Objects> others_;
  std::map<std::string, Objects> others_undone_;
  // The ids addOthers matches by (annotation ids on whiteboards, else
  // object ids) of each other user's shown objects, so that a new object
  // is told from an update without comparing it with every object. Kept
  // by addOthers; anything else that changes the lists or hands their
  // objects out drops them, and the next addOthers makes them afresh.
  struct OtherIds {
    bool whiteboard = false;
    std::unordered_set<std::string> ids;
  };
  std::map<std::string, OtherIds> other_ids_;
  rtc::CriticalSection lock_;
  uint32_t next_seq_;
};

}  // namespace rtcimp
