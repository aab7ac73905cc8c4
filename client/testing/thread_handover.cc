/*
 * Work travels as an event posted to a fresh QObject moved to the target thread, whose event()
 * runs it and then disposes of the object. The event's address is the token the thread sanitizer
 * sees on both sides; in other builds the markers do nothing. The blocking variant adds a flag, a
 * mutex and a condition on the caller's stack.
 */
#include "testing/thread_handover.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define NYX_CLIENT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NYX_CLIENT_TSAN 1
#endif
#endif
#ifdef NYX_CLIENT_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace {

void handedOver(void* what) {
#ifdef NYX_CLIENT_TSAN
  __tsan_release(what);
#else
  (void)what;
#endif
}

void takenOver(void* what) {
#ifdef NYX_CLIENT_TSAN
  __tsan_acquire(what);
#else
  (void)what;
#endif
}

const QEvent::Type kWorkEvent = QEvent::Type(QEvent::registerEventType());

struct WorkEvent : QEvent {
  explicit WorkEvent(std::function<void()> w) : QEvent(kWorkEvent), work(std::move(w)) {}
  std::function<void()> work;
};

// Lives on the target thread for one piece of work and deletes itself
// there once it ran.
class WorkRunner : public QObject {
 public:
  bool event(QEvent* e) override {
    // Before anything of the event is read: it was written on the poster.
    takenOver(e);
    if (e->type() != kWorkEvent)
      return QObject::event(e);
    static_cast<WorkEvent*>(e)->work();
    deleteLater();
    return true;
  }
};

}  // namespace

// Calling this from `thread` itself would deadlock, since the wait blocks the event loop that has
// to run the work.
void runOnThread(QThread* thread, std::function<void()> work) {
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  auto* runner = new WorkRunner;
  runner->moveToThread(thread);
  auto* event = new WorkEvent([&] {
    work();
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    // Still under the lock, so the waiter cannot return and destroy `ran` while it is being
    // notified.
    ran.notify_one();
  });
  // Before the post: afterwards the other thread may already have run and deleted the event.
  handedOver(event);
  QCoreApplication::postEvent(runner, event);
  std::unique_lock<std::mutex> lock(mutex);
  ran.wait(lock, [&] { return done; });
}

void postToThread(QThread* thread, std::function<void()> work) {
  auto* runner = new WorkRunner;
  runner->moveToThread(thread);
  auto* event = new WorkEvent(std::move(work));
  handedOver(event);
  QCoreApplication::postEvent(runner, event);
}
