#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/base/bind.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"

namespace rtc {

// A closure the invoker runs on the target thread.
class AsyncClosure : public RefCountInterface {
 public:
  virtual void Execute() = 0;

 protected:
  ~AsyncClosure() override {}
};

// Runs a functor and drops its result.
template <class FunctorT>
class FireAndForgetAsyncClosure : public AsyncClosure {
 public:
  explicit FireAndForgetAsyncClosure(const FunctorT& functor)
      : functor_(functor) {}
  void Execute() override { functor_(); }

 private:
  FunctorT functor_;
};

// Posts functors to threads without waiting for them. Destroying the
// invoker drops every closure it posted that has not run yet, and waits for
// closures running on other threads to return, so that no closure runs
// once the invoker is gone.
class AsyncInvoker : public MessageHandler {
 public:
  AsyncInvoker();
  ~AsyncInvoker() override;

  // Runs |functor| on |thread| later. |id| lets the caller's clearing pick
  // out the closure's message.
  template <class ReturnT = void, class FunctorT>
  void AsyncInvoke(Thread* thread, const FunctorT& functor, uint32_t id = 0) {
    scoped_refptr<AsyncClosure> closure(
        new RefCountedObject<FireAndForgetAsyncClosure<FunctorT>>(functor));
    DoInvoke(thread, closure, id);
  }

  // The same, after |delay_ms|.
  template <class ReturnT = void, class FunctorT>
  void AsyncInvokeDelayed(Thread* thread,
                          const FunctorT& functor,
                          uint32_t delay_ms,
                          uint32_t id = 0) {
    scoped_refptr<AsyncClosure> closure(
        new RefCountedObject<FireAndForgetAsyncClosure<FunctorT>>(functor));
    DoInvokeDelayed(thread, closure, delay_ms, id);
  }

  sigslot::signal1<AsyncInvoker*> SignalInvokerDestroyed;

  // Closures posted and not yet run or dropped, shared with their payloads.
  struct Tracker;

 private:
  void OnMessage(Message* msg) override;
  void DoInvoke(Thread* thread,
                const scoped_refptr<AsyncClosure>& closure,
                uint32_t id);
  void DoInvokeDelayed(Thread* thread,
                       const scoped_refptr<AsyncClosure>& closure,
                       uint32_t delay_ms,
                       uint32_t id);
  MessageData* NewPayload(const scoped_refptr<AsyncClosure>& closure);

  std::atomic<bool> destroying_;
  std::shared_ptr<Tracker> tracker_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncInvoker);
};

}  // namespace rtc
