#pragma once

// Calls out to an object of the application (a listener, a render, a
// stream out) with no lock of ours held, and the taking away of such an
// object. No lock is held because the object may call back into us from
// inside its call, or wait for a thread that does. Once the taking away
// has returned, no call of the object starts, and one under way on
// another thread has ended, so that the application may destroy the
// object then. A call under way on the thread that takes it away is that
// thread's own caller (the object leaves from inside its call) and goes
// on; waiting for it would never end.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rtcimp {

// The calls under way of some callees, kept under a mutex of the owner's:
// each operation is made with that mutex held.
class CallsUnderWay {
 public:
  // One call, on its thread's stack while it runs.
  struct Call {
    const void* callee = nullptr;
    std::thread::id thread = std::this_thread::get_id();
  };

  void enter(Call* call);
  // Wakes those waiting for calls of its callee.
  void leave(Call* call);
  // Returns once no thread but this one is inside a call of |callee|;
  // gives |lock| back while it waits.
  void waitForCallsOf(const void* callee, std::unique_lock<std::mutex>& lock);

  // Tests: run each time a taking away is about to block for a call on
  // another thread, with the owner's mutex held, so that a test can end
  // that call only once the taking away really waits for it.
  void setWaitingHookForTesting(std::function<void()> hook) {
    m_waitingHook = std::move(hook);
  }

 private:
  bool calledElsewhere(const void* callee) const;

  std::vector<Call*> m_calls;
  int m_waiting = 0;
  std::condition_variable m_ended;
  std::function<void()> m_waitingHook;
};

// One callee, or none, and the calls of it.
template <typename T>
class GuardedCallee {
 public:
  // Calls |call|(callee) with no lock held when there is a callee; whether
  // there was one. The guard is touched again once the callee returns: an
  // owner that its callee may release from inside the call keeps itself
  // alive until call has returned.
  template <typename Call>
  bool call(Call&& call) {
    CallsUnderWay::Call entry;
    T* callee;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      callee = m_callee;
      if (!callee)
        return false;
      entry.callee = callee;
      m_calls.enter(&entry);
    }
    call(callee);
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.leave(&entry);
    return true;
  }

  // Replaces the callee. Once it returns, the one replaced is called no
  // more, here or elsewhere, but for a call this thread is inside. Made
  // with no lock held that a call of the callee may take.
  void set(T* callee) {
    std::unique_lock<std::mutex> lock(m_lock);
    T* replaced = m_callee;
    m_callee = callee;
    if (replaced && replaced != callee)
      m_calls.waitForCallsOf(replaced, lock);
  }

  // The callee of the moment (for logs and checks; call it through call).
  T* get() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_callee;
  }

  void setWaitingHookForTesting(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.setWaitingHookForTesting(std::move(hook));
  }

 private:
  std::mutex m_lock;
  T* m_callee = nullptr;
  CallsUnderWay m_calls;
};

}  // namespace rtcimp
