#pragma once

#include "src/nyxbase/atomic32.h"

namespace rtcbase {

// An intrusive, atomic reference count. The count starts at 0: the creator
// takes the first reference. The last Release calls OnReferenceDestory,
// which deletes the object unless a derived class says otherwise.
template <class T>
class CRtReferenceControlT {
 public:
  CRtReferenceControlT() {}
  virtual ~CRtReferenceControlT() {}

  int AddRef() { return ++m_count; }
  int Release() {
    const int count = --m_count;
    if (count == 0)
      OnReferenceDestory();
    return count;
  }
  int GetReference() const { return m_count.Value(); }

 protected:
  virtual void OnReferenceDestory() { delete this; }

 private:
  Atomic32 m_count;

  CRtReferenceControlT(const CRtReferenceControlT&) = delete;
  CRtReferenceControlT& operator=(const CRtReferenceControlT&) = delete;
};

}  // namespace rtcbase
