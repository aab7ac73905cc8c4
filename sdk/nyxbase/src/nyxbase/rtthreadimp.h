#pragma once

// Private to nyxbase: the adapters between the SDK's message types and the
// runtime base's threads.

#include <atomic>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"

#include "src/nyxbase/rtthread.h"

namespace rtcbase {

// What travels through the engine thread's queue for every message of this
// layer: the payload and the target handler. It never deletes the payload.
struct RtCombineMessageData {
  RtCombineMessageData(RtMessageData* data, RtMessageHandler* handler);
  ~RtCombineMessageData();

  RtMessageData* data;
  RtMessageHandler* handler;
};

// The queue payload that carries an RtCombineMessageData. However the
// message leaves a queue without being delivered (cleared, dropped by a
// stopping thread, deleted with the queue), deleting this payload frees the
// wrapping and the SDK payload with it; delivery takes the SDK payload out
// first, as the handler then owns it.
class RtCombinePayload : public rtc::TypedMessageData<RtCombineMessageData*> {
 public:
  RtCombinePayload(RtMessageData* data, RtMessageHandler* handler);
  ~RtCombinePayload() override;

  RtCombineMessageData* combine() { return data(); }
  // Hands the SDK payload over to the caller.
  RtMessageData* TakeData();
};

// The queue message |msg| as the SDK message delivered for it.
RtMessage ToRtMessage(const rtc::Message& msg);

// Delivers a queue message of this layer to its target handler, then frees
// the wrapping (the handler owns the SDK payload).
void DispatchCombined(rtc::Message* msg);

// Whether |msg| was posted through this layer for |handler|.
bool IsCombinedFor(const rtc::Message& msg, const RtMessageHandler* handler);

// The adapter between an RtThread and its engine thread. It follows the
// engine thread's destruction and keeps any other thread from calling into
// an engine thread that is going away.
class RtThreadImp : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  explicit RtThreadImp(rtc::Thread* thread);
  ~RtThreadImp() override;

  void OnMessage(rtc::Message* msg) override;

  void set_owner(RtThread* owner) { owner_ = owner; }
  RtThread* owner() const { return owner_; }

  // The engine thread now; null once it went away. Only for comparisons and
  // reads that need no lifetime guarantee: calls into it go through Use.
  rtc::Thread* thread() const { return thread_.load(); }

  // The engine thread is about to go: drops what the adapter queued there
  // and waits for the calls into it in progress; later calls find no
  // thread. Run before the thread's destruction begins, so that no call
  // meets a thread half destroyed; the destruction then only notifies.
  void Retire();

  // Holds the engine thread for a call into it: the thread's destruction
  // waits (releasing waiting sends meanwhile) until every Use has ended.
  class Use {
   public:
    explicit Use(RtThreadImp* imp);
    ~Use();
    rtc::Thread* thread() const { return thread_; }
    explicit operator bool() const { return thread_ != nullptr; }

   private:
    friend class RtThreadImp;
    RtThreadImp* const imp_;
    rtc::Thread* thread_;
    Use* outer_;
  };

 private:
  void OnQueueDestroyed();
  // Forgets the engine thread; calls already in it are waited for.
  rtc::Thread* Detach();
  void WaitForUses(rtc::Thread* thread);

  std::atomic<rtc::Thread*> thread_;
  RtThread* owner_;
  // Guards thread_'s change and the count of calls in progress.
  rtc::CriticalSection crit_;
  int uses_;
};

// Runs an RtRunnable as the body of an engine thread.
class RtRunnableInternal : public rtc::Runnable {
 public:
  RtRunnableInternal(RtRunnable* runnable, RtThread* owner)
      : runnable_(runnable), owner_(owner) {}
  void Run(rtc::Thread*) override {
    if (runnable_)
      runnable_->Run(owner_);
  }

 private:
  RtRunnable* runnable_;
  RtThread* owner_;
};

// The diagnostic counters reported when the layer shuts down.
namespace counters {
extern std::atomic<int> invoker;
extern std::atomic<int> combine;
extern std::atomic<int> msgdata;
}  // namespace counters

}  // namespace rtcbase
