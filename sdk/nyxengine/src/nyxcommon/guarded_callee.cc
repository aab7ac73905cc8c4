/*
 * Keeps entries that live on the callers' stacks in one list, and blocks a thread that takes a
 * callee away until no other thread's entry names it.
 */
#include "src/nyxcommon/guarded_callee.h"

#include <algorithm>

namespace rtcimp {

void CallsUnderWay::enter(Call* call) {
  m_calls.push_back(call);
}

void CallsUnderWay::leave(Call* call) {
  // The entry must be in the list: erasing the end iterator is undefined.
  m_calls.erase(std::find(m_calls.begin(), m_calls.end(), call));
  if (m_waiting > 0)
    m_ended.notify_all();
}

void CallsUnderWay::waitForCallsOf(const void* callee,
                                   std::unique_lock<std::mutex>& lock) {
  ++m_waiting;
  m_ended.wait(lock, [&] {
    if (!calledElsewhere(callee))
      return true;
    // Runs on each wake that finds a call still under way, so it may run several times.
    if (m_waitingHook)
      m_waitingHook();
    return false;
  });
  --m_waiting;
}

bool CallsUnderWay::calledElsewhere(const void* callee) const {
  const std::thread::id self = std::this_thread::get_id();
  return std::any_of(m_calls.begin(), m_calls.end(), [&](const Call* call) {
    return call->callee == callee && call->thread != self;
  });
}

}  // namespace rtcimp
