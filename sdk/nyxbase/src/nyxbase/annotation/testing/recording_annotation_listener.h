#pragma once

// An annotation listener that keeps every call in order: which operation,
// the object's address, tool and points as they were during the call. It
// stamps the local user's new objects with ids, as the engine does.

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/annotation/annotationcapture.h"

namespace rtcimp {

class RecordingAnnotationListener : public AnnotationCapture::Listener {
 public:
  struct Call {
    std::string op;  // "add", "addEx" or "delEx"
    AnnotationObject* object;
    int tool;
    tagPoint start;
    tagPoint end;
  };

  void onAddAnnotationObject(AnnotationObject* object) override {
    object->SetObjectId("obj-" + std::to_string(++stamped_));
    object->SetUserId("self");
    Keep("add", object);
  }
  void onAddAnnotationObjectEx(AnnotationObject* object) override {
    Keep("addEx", object);
  }
  void onDelAnnotationObjectEx(AnnotationObject* object) override {
    Keep("delEx", object);
  }
  bool isAnnotationOwner() override { return owner; }
  std::string getUserName(const std::string& userId) override {
    return "name of " + userId;
  }
  std::string getSelfUserName() override { return "me"; }

  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // The operations in order, as "add" "addEx" ...
  std::vector<std::string> ops() const {
    std::vector<std::string> names;
    for (const Call& c : calls())
      names.push_back(c.op);
    return names;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

  bool owner = true;

 private:
  void Keep(const char* op, AnnotationObject* object) {
    Call call{op, object, object->ToolType(), {}, {}};
    if (auto* shape = dynamic_cast<Annotation2Point*>(object)) {
      call.start = shape->start();
      call.end = shape->end();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  int stamped_ = 0;
};

}  // namespace rtcimp
