#include "webrtc/base/asyncinvoker.h"

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event.h"
#include "webrtc/base/logging.h"

namespace rtc {

struct AsyncInvoker::Tracker {
  Tracker() : pending(0), waiter(nullptr), gone(false, false) {}

  void PayloadGone() {
    {
      CritScope cs(&lock);
      pending.fetch_sub(1);
      if (waiter)
        waiter->WakeUp();
    }
    gone.Set();
  }

  // Payloads alive: queued, or taken out for a closure that is running.
  std::atomic<int> pending;
  CriticalSection lock;
  // The destructor's socket server while it waits for running closures.
  SocketServer* waiter;
  // Set on every payload's end, for a destructor without a Thread.
  Event gone;
};

namespace {

// How often a destructor that waits for running closures looks for late
// posts of theirs.
const int kRecheckMs = 20;

// The payload of the invoker's messages: the closure, counted until the
// payload goes (dispatched or cleared).
class InvokerPayload : public ScopedRefMessageData<AsyncClosure> {
 public:
  InvokerPayload(AsyncClosure* closure,
                 std::shared_ptr<AsyncInvoker::Tracker> tracker)
      : ScopedRefMessageData<AsyncClosure>(closure),
        tracker_(std::move(tracker)) {}
  ~InvokerPayload() override { tracker_->PayloadGone(); }

 private:
  std::shared_ptr<AsyncInvoker::Tracker> tracker_;
};

// Closures running on this thread, innermost first: an invoker destroyed
// from inside its own closure does not wait for that closure.
struct ExecutionFrame {
  ExecutionFrame(const AsyncInvoker* invoker, ExecutionFrame** top)
      : invoker(invoker), outer(*top), top(top) {
    *top = this;
  }
  ~ExecutionFrame() { *top = outer; }
  const AsyncInvoker* invoker;
  ExecutionFrame* outer;
  ExecutionFrame** top;
};

thread_local ExecutionFrame* t_executing = nullptr;

int ExecutionsOnThisThread(const AsyncInvoker* invoker) {
  int count = 0;
  for (ExecutionFrame* frame = t_executing; frame; frame = frame->outer) {
    if (frame->invoker == invoker)
      ++count;
  }
  return count;
}

}  // namespace

AsyncInvoker::AsyncInvoker()
    : destroying_(false), tracker_(std::make_shared<Tracker>()) {}

AsyncInvoker::~AsyncInvoker() {
  destroying_.store(true);
  SignalInvokerDestroyed(this);
  MessageQueueManager::Clear(this);

  // Closures already taken out of a queue are dispatched on other threads:
  // wait for them to return (or be dropped), serving synchronous sends to
  // this thread meanwhile so that such a closure may still Invoke here.
  const int own = ExecutionsOnThisThread(this);
  if (tracker_->pending.load() <= own)
    return;
  Thread* current = Thread::Current();
  {
    CritScope cs(&tracker_->lock);
    tracker_->waiter = current ? current->socketserver() : nullptr;
  }
  while (tracker_->pending.load() > own) {
    // A closure running elsewhere may have posted once more just before
    // destruction started, possibly to a thread that is not running: such a
    // post wakes no one here, hence the bounded waits.
    MessageQueueManager::Clear(this);
    if (tracker_->pending.load() <= own)
      break;
    if (current) {
      current->ReceiveSends();
      if (tracker_->pending.load() <= own)
        break;
      current->socketserver()->Wait(kRecheckMs, false);
    } else {
      tracker_->gone.Wait(kRecheckMs);
    }
  }
  {
    CritScope cs(&tracker_->lock);
    tracker_->waiter = nullptr;
  }
  // The wait may have swallowed a wake-up meant for this thread's loop.
  if (current)
    current->socketserver()->WakeUp();
}

MessageData* AsyncInvoker::NewPayload(
    const scoped_refptr<AsyncClosure>& closure) {
  tracker_->pending.fetch_add(1);
  return new InvokerPayload(closure.get(), tracker_);
}

void AsyncInvoker::DoInvoke(Thread* thread,
                            const scoped_refptr<AsyncClosure>& closure,
                            uint32_t id) {
  if (destroying_.load()) {
    LOG(LS_WARNING) << "Tried to invoke while destroying the invoker.";
    return;
  }
  thread->Post(this, id, NewPayload(closure));
}

void AsyncInvoker::DoInvokeDelayed(Thread* thread,
                                   const scoped_refptr<AsyncClosure>& closure,
                                   uint32_t delay_ms,
                                   uint32_t id) {
  if (destroying_.load()) {
    LOG(LS_WARNING) << "Tried to invoke while destroying the invoker.";
    return;
  }
  thread->PostDelayed(static_cast<int>(delay_ms), this, id,
                      NewPayload(closure));
}

void AsyncInvoker::OnMessage(Message* msg) {
  // The payload goes last: until then the destructor waits for this call.
  std::unique_ptr<MessageData> payload(msg->pdata);
  msg->pdata = nullptr;
  if (destroying_.load())
    return;
  scoped_refptr<AsyncClosure> closure =
      static_cast<ScopedRefMessageData<AsyncClosure>*>(payload.get())->data();
  ExecutionFrame frame(this, &t_executing);
  closure->Execute();
}

}  // namespace rtc
