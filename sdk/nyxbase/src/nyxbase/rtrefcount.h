#pragma once

#include <utility>

#include "src/nyxbase/atomic32.h"

namespace rtcbase {

// Reference counting of the SDK's own layer. These templates live in the
// header so that every library instantiates them for its own types; nothing
// of them is exported.
class RefCountInterface {
 public:
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;

 protected:
  virtual ~RefCountInterface() {}
};

// Adds the count to T. The count starts at 0; the object deletes itself when
// a Release brings it back to 0. Counting is atomic, so references may be
// dropped on any thread in any order.
template <class T>
class RefCountedObject : public T {
 public:
  template <typename... Args>
  explicit RefCountedObject(Args&&... args) : T(std::forward<Args>(args)...) {}

  // No member says override: T may or may not declare HasOneRef and
  // RefCount, and a class that marks some of its overrides must mark all.
  virtual int AddRef() const { return ++ref_count_; }

  virtual int Release() const {
    const int count = --ref_count_;
    if (count == 0)
      delete this;
    return count;
  }

  virtual bool HasOneRef() const { return ref_count_.Value() == 1; }
  virtual int RefCount() const { return ref_count_.Value(); }

 protected:
  virtual ~RefCountedObject() {}

  mutable Atomic32 ref_count_;
};

// Holds one reference for as long as it points at the object.
template <class T>
class scoped_refptr {
 public:
  scoped_refptr() : ptr_(nullptr) {}

  scoped_refptr(T* p) : ptr_(p) {  // NOLINT(runtime/explicit)
    if (ptr_)
      ptr_->AddRef();
  }

  scoped_refptr(const scoped_refptr<T>& r) : ptr_(r.ptr_) {
    if (ptr_)
      ptr_->AddRef();
  }

  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r) : ptr_(r.get()) {
    if (ptr_)
      ptr_->AddRef();
  }

  scoped_refptr(scoped_refptr<T>&& r) noexcept : ptr_(r.release()) {}

  template <typename U>
  scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release()) {}

  ~scoped_refptr() {
    if (ptr_)
      ptr_->Release();
  }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }
  T* operator->() const { return ptr_; }

  // Gives up the reference without releasing it; the caller now owns it.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

  // References the new object before releasing the old one, so that
  // assigning an object to itself is safe.
  scoped_refptr<T>& operator=(T* p) {
    if (p)
      p->AddRef();
    T* old = ptr_;
    ptr_ = p;
    if (old)
      old->Release();
    return *this;
  }

  scoped_refptr<T>& operator=(const scoped_refptr<T>& r) {
    return *this = r.ptr_;
  }

  template <typename U>
  scoped_refptr<T>& operator=(const scoped_refptr<U>& r) {
    return *this = r.get();
  }

  scoped_refptr<T>& operator=(scoped_refptr<T>&& r) noexcept {
    scoped_refptr<T>(std::move(r)).swap(*this);
    return *this;
  }

  void swap(T** pp) {
    T* p = ptr_;
    ptr_ = *pp;
    *pp = p;
  }

  void swap(scoped_refptr<T>& r) { swap(&r.ptr_); }

 protected:
  T* ptr_;
};

}  // namespace rtcbase
