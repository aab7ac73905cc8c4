#pragma once

#include <stdint.h>

#include <atomic>

#include "nyx_export.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"

namespace rtcbase {

class RtAsyncInvokerImp;

// A call the invoker runs on the target thread.
class RtAsyncClosure : public RefCountInterface {
 public:
  ~RtAsyncClosure() override {}
  virtual void Perform() = 0;
};

// Runs a copy of a functor and drops its result. Always created as a
// RefCountedObject.
template <class FunctorT>
class RtFireAndForgetAsyncClosure : public RtAsyncClosure {
 public:
  explicit RtFireAndForgetAsyncClosure(const FunctorT& functor)
      : functor_(functor) {}
  void Perform() override { functor_(); }

 private:
  FunctorT functor_;
};

// A payload holding one reference; deleting it releases the reference.
template <class T>
class RtScopedRefMessageData : public RtMessageData {
 public:
  explicit RtScopedRefMessageData(T* data) : data_(data) {}
  const scoped_refptr<T>& data() const { return data_; }
  scoped_refptr<T>& data() { return data_; }

 private:
  scoped_refptr<T> data_;
};

// Posts bound calls to RtThreads without waiting for them. A posted call
// runs exactly once on its thread unless the invoker is cleared or destroyed
// first; calls posted by one invoker to one thread run in posting order
// (delayed ones by due time). Destroying the invoker drops what it posted
// and waits for calls already running on other threads, so no call ever runs
// on a destroyed owner. The destructor must not race with posts through the
// same invoker from other threads.
class NYXBASE_API RtAsyncInvoker : public RtMessageHandler {
 public:
  RtAsyncInvoker();
  ~RtAsyncInvoker() override;

  template <class ReturnT = void, class FunctorT>
  void InvokeAsync(RtThread* thread, const FunctorT& functor, uint32_t id = 0) {
    scoped_refptr<RtAsyncClosure> closure(
        new RefCountedObject<RtFireAndForgetAsyncClosure<FunctorT>>(functor));
    DoInvoke(thread, closure, id);
  }

  template <class ReturnT = void, class FunctorT>
  void InvokeAsyncDelay(int delay_ms,
                        RtThread* thread,
                        const FunctorT& functor,
                        uint32_t id = 0) {
    scoped_refptr<RtAsyncClosure> closure(
        new RefCountedObject<RtFireAndForgetAsyncClosure<FunctorT>>(functor));
    DoInvokeDelay(delay_ms, thread, closure, id);
  }

  // Runs now, on |thread|, this invoker's calls still waiting there with
  // |id| (any id for -1); returns when they have run.
  void Flush(RtThread* thread, unsigned id = static_cast<unsigned>(-1));
  // Drops every call of this invoker still queued on any thread.
  void Clear();
  // Drops the calls still queued on |thread|; all of them for null.
  void Clear(RtThread* thread);

 private:
  void OnMessage(RtMessage* msg) override;
  void DoInvoke(RtThread* thread,
                const scoped_refptr<RtAsyncClosure>& closure,
                uint32_t id);
  void DoInvokeDelay(int delay_ms,
                     RtThread* thread,
                     const scoped_refptr<RtAsyncClosure>& closure,
                     uint32_t id);

  std::atomic<bool> destroying_;
  RtAsyncInvokerImp* imp_;

  RtAsyncInvoker(const RtAsyncInvoker&) = delete;
  RtAsyncInvoker& operator=(const RtAsyncInvoker&) = delete;
};

}  // namespace rtcbase
