#include "src/nyxbase/rtasyncinvoker.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthreadimp.h"

// Log lines of this layer: the function's qualified name, ": ", the text.
#define RT_INVOKER_LOG(function) RTLOG(LS_INFO) << function << ": "

namespace rtcbase {

namespace {

// Counts the invoker's payloads that exist: queued somewhere, or taken out
// of a queue for a delivery that has not finished. The destructor waits
// until only its own thread's deliveries are left, so that no closure runs,
// and no delivery touches the invoker, once it is gone.
struct Tracker {
  std::mutex lock;
  std::condition_variable changed;
  int pending = 0;
  bool destroying = false;
};

class InvokerPayload : public RtCombinePayload {
 public:
  InvokerPayload(RtMessageData* data,
                 RtMessageHandler* handler,
                 std::shared_ptr<Tracker> tracker)
      : RtCombinePayload(data, handler), tracker_(std::move(tracker)) {}
  ~InvokerPayload() override {
    // The closure goes first: the count may let the invoker go.
    delete TakeData();
    std::lock_guard<std::mutex> lock(tracker_->lock);
    --tracker_->pending;
    tracker_->changed.notify_all();
  }

 private:
  std::shared_ptr<Tracker> tracker_;
};

// Closures running on this thread, innermost first: an invoker destroyed by
// its own closure does not wait for that closure.
struct PerformFrame {
  explicit PerformFrame(const RtAsyncInvoker* invoker);
  ~PerformFrame();
  const RtAsyncInvoker* invoker;
  PerformFrame* outer;
};

thread_local PerformFrame* t_performing = nullptr;

PerformFrame::PerformFrame(const RtAsyncInvoker* invoker)
    : invoker(invoker), outer(t_performing) {
  t_performing = this;
}

PerformFrame::~PerformFrame() {
  t_performing = outer;
}

int PerformsOnThisThread(const RtAsyncInvoker* invoker) {
  int count = 0;
  for (PerformFrame* frame = t_performing; frame; frame = frame->outer) {
    if (frame->invoker == invoker)
      ++count;
  }
  return count;
}

// How often a waiting destructor looks again for sends to serve and for
// late posts of running closures, which wake no one.
const auto kRecheck = std::chrono::milliseconds(5);

}  // namespace

// The queue handler under which the invoker's messages travel.
class RtAsyncInvokerImp : public rtc::MessageHandler {
 public:
  RtAsyncInvokerImp() : tracker(std::make_shared<Tracker>()) {
    ++counters::invoker;
  }
  // The base's destructor removes whatever is still queued for it.
  ~RtAsyncInvokerImp() override { --counters::invoker; }

  void OnMessage(rtc::Message* msg) override { DispatchCombined(msg); }

  std::shared_ptr<Tracker> tracker;
};

RtAsyncInvoker::RtAsyncInvoker()
    : destroying_(false), imp_(new RtAsyncInvokerImp()) {}

RtAsyncInvoker::~RtAsyncInvoker() {
  std::shared_ptr<Tracker> tracker = imp_->tracker;
  {
    std::lock_guard<std::mutex> lock(tracker->lock);
    tracker->destroying = true;
    destroying_.store(true);
  }
  const int own = PerformsOnThisThread(this);
  std::unique_lock<std::mutex> lock(tracker->lock);
  while (tracker->pending > own) {
    lock.unlock();
    rtc::MessageQueueManager::Clear(imp_);
    // A closure running elsewhere may be sending to this thread.
    if (rtc::Thread* current =
            rtc::ThreadManager::Instance()->CurrentThread()) {
      current->ReceiveSends();
    }
    lock.lock();
    if (tracker->pending > own)
      tracker->changed.wait_for(lock, kRecheck);
  }
  lock.unlock();
  delete imp_;
  imp_ = nullptr;
}

namespace {

// Posts |closure| for |invoker| under its queue handler |imp|; |delay_ms|
// negative posts without delay. False when the invoker is being destroyed.
bool PostClosure(RtAsyncInvoker* invoker,
                 RtAsyncInvokerImp* imp,
                 RtThread* thread,
                 const scoped_refptr<RtAsyncClosure>& closure,
                 uint32_t id,
                 int delay_ms) {
  std::shared_ptr<Tracker> tracker = imp->tracker;
  {
    std::lock_guard<std::mutex> lock(tracker->lock);
    if (tracker->destroying)
      return false;
    ++tracker->pending;
  }
  // Counted above; the payload takes the count over and gives it back when
  // it goes, delivered or not.
  InvokerPayload* payload = new InvokerPayload(
      new RtScopedRefMessageData<RtAsyncClosure>(closure.get()), invoker,
      tracker);
  RtThreadImp::Use use(thread ? thread->imp() : nullptr);
  if (!use)
    delete payload;
  else if (delay_ms < 0)
    use.thread()->Post(imp, id, payload);
  else
    use.thread()->PostDelayed(delay_ms, imp, id, payload);
  return true;
}

}  // namespace

void RtAsyncInvoker::DoInvoke(RtThread* thread,
                              const scoped_refptr<RtAsyncClosure>& closure,
                              uint32_t id) {
  if (!PostClosure(this, imp_, thread, closure, id, -1)) {
    RT_INVOKER_LOG("rtcbase::RtAsyncInvoker::DoInvoke")
        << "Tried to invoke while destroying the invoker."
        << " this=" << this;
  }
}

void RtAsyncInvoker::DoInvokeDelay(int delay_ms,
                                   RtThread* thread,
                                   const scoped_refptr<RtAsyncClosure>& closure,
                                   uint32_t id) {
  if (!PostClosure(this, imp_, thread, closure, id,
                   delay_ms < 0 ? 0 : delay_ms)) {
    RT_INVOKER_LOG("rtcbase::RtAsyncInvoker::DoInvokeDelay")
        << "Tried to invoke while destroying the invoker."
        << " this=" << this;
  }
}

void RtAsyncInvoker::OnMessage(RtMessage* msg) {
  std::unique_ptr<RtMessageData> data(msg->pdata);
  msg->pdata = nullptr;
  if (destroying_.load() || !data)
    return;
  scoped_refptr<RtAsyncClosure> closure =
      static_cast<RtScopedRefMessageData<RtAsyncClosure>*>(data.get())->data();
  data.reset();
  PerformFrame frame(this);
  closure->Perform();
}

void RtAsyncInvoker::Flush(RtThread* thread, unsigned id) {
  if (destroying_.load() || !thread)
    return;
  rtc::Thread* target = thread->rtcThread();
  if (!target)
    return;
  if (RtThread::current()->rtcThread() != target) {
    MethodFunctor2<RtAsyncInvoker,
                   void (RtAsyncInvoker::*)(RtThread*, unsigned), void,
                   RtThread*, unsigned>
        functor(this, &RtAsyncInvoker::Flush, thread, id);
    RtFunctorMessageHandler<void, decltype(functor)> handler(functor);
    thread->Send(&handler, 0, nullptr);
    return;
  }
  // Taken in queue order, then the delayed ones in the queue's own order,
  // and delivered at once on this thread.
  rtc::MessageList taken;
  target->Clear(imp_, id, &taken);
  for (rtc::Message& msg : taken)
    imp_->OnMessage(&msg);
}

void RtAsyncInvoker::Clear() {
  rtc::MessageQueueManager::Clear(imp_);
}

void RtAsyncInvoker::Clear(RtThread* thread) {
  RtThreadImp* adapter = thread ? thread->imp() : nullptr;
  if (!adapter) {
    Clear();
    return;
  }
  RtThreadImp::Use use(adapter);
  if (use)
    use.thread()->Clear(imp_);
}

}  // namespace rtcbase
