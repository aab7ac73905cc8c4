#pragma once

#include <utility>

#include "webrtc/base/atomicops.h"

namespace rtc {

// Reference counting of the media stack. Objects start at a count of 0 and
// delete themselves when a Release brings the count back to 0.
class RefCountInterface {
 public:
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual bool HasOneRef() const = 0;
  virtual int RefCount() const = 0;

 protected:
  virtual ~RefCountInterface() {}
};

template <class T>
class RefCountedObject : public T {
 public:
  template <typename... Args>
  explicit RefCountedObject(Args&&... args) : T(std::forward<Args>(args)...) {}

  int AddRef() const override { return AtomicOps::Increment(&ref_count_); }

  int Release() const override {
    int count = AtomicOps::Decrement(&ref_count_);
    if (!count)
      delete this;
    return count;
  }

  bool HasOneRef() const override {
    return AtomicOps::AcquireLoad(&ref_count_) == 1;
  }
  int RefCount() const override { return AtomicOps::AcquireLoad(&ref_count_); }

 protected:
  ~RefCountedObject() override {}

  mutable volatile int ref_count_ = 0;
};

}  // namespace rtc
