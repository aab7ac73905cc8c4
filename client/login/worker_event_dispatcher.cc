/*
 * Runs one pass of a thread's event loop at a time: posted events first, then due timers, then a
 * poll that sleeps until the next deadline, a ready descriptor or a wake-up, then the timers that
 * came due meanwhile. Other threads reach it through two atomics and the eventfd; the notifier and
 * timer lists have no lock and belong to the dispatcher's thread. Handlers may change both lists
 * while a pass walks them, so each walk works from a snapshot and looks its entry up again before
 * using it.
 */
#include "login/worker_event_dispatcher.h"

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <QtDebug>

WorkerEventDispatcher::WorkerEventDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent) {
  // Non-blocking, so that a read of a zero counter returns at once instead of hanging the thread.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0)
    qWarning("WorkerEventDispatcher: no eventfd: %s", strerror(errno));
}

WorkerEventDispatcher::~WorkerEventDispatcher() {
  if (wakeFd_ >= 0)
    ::close(wakeFd_);
}

void WorkerEventDispatcher::wakeUp() {
  // One write until the thread drains it: it is awake from then on and
  // sees every event posted before it drains.
  if (wakePending_.exchange(1) != 0 || wakeFd_ < 0)
    return;
  const uint64_t one = 1;
  ssize_t written;
  do {
    written = ::write(wakeFd_, &one, sizeof one);
  } while (written < 0 && errno == EINTR);
  wakeWrites_.fetch_add(1, std::memory_order_relaxed);
}

// The flag goes up before the write, so a thread woken by that write finds it set.
void WorkerEventDispatcher::interrupt() {
  interrupted_.store(true);
  wakeUp();
}

// One read empties the counter, however many writes it holds. Resetting the flag first would lose
// wake-ups: a write between the reset and the read would be swallowed with the flag left at 1, and
// later posts would write nothing.
void WorkerEventDispatcher::drainWake() {
  uint64_t count;
  while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
  // After the read: a post from now on writes again. An exchange, so that
  // what the posters did before their wake-ups is ordered before the
  // events this thread now runs.
  wakePending_.exchange(0);
}

// Tells of undrained wake-ups alone; a due timer or a readable descriptor doesn't count.
bool WorkerEventDispatcher::hasPendingEvents() {
  return wakePending_.load() != 0;
}

bool WorkerEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  // An interrupt that came just before this is forgotten as a flag, but its undrained write still
  // makes the poll below return at once.
  interrupted_.store(false);
  Q_EMIT awake();
  // Not counted in the result. An event posted while these run leaves the eventfd readable, so the
  // poll doesn't sleep over it.
  QCoreApplication::sendPostedEvents();
  bool handled = false;
  const bool withTimers = !(flags & QEventLoop::X11ExcludeTimers);
  if (withTimers)
    handled = fireTimers();
  if (interrupted_.load())
    return handled;
  // Once something ran, the loop comes back at once for what it posted.
  int timeout = 0;
  if ((flags & QEventLoop::WaitForMoreEvents) && !handled) {
    // With timers excluded the wait has no limit: a due timer that may not fire would otherwise
    // give 0 again and again and keep the thread spinning.
    timeout = withTimers ? msToNextTimer() : -1;
    if (timeout != 0)
      Q_EMIT aboutToBlock();
  }
  const bool withNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
  if (waitAndDispatch(timeout) && withNotifiers)
    handled = true;
  // Timers that came due during the poll fire in this pass instead of waiting for the next.
  if (withTimers && fireTimers())
    handled = true;
  return handled;
}

bool WorkerEventDispatcher::waitAndDispatch(int timeoutMs) {
  // The usual set (the wake descriptor and a notifier or two) lives on the
  // stack: a pass allocates nothing. Not a member: a handler may run a
  // nested loop, which polls again.
  constexpr size_t kOnStack = 8;
  // Fixed for the whole pass: a notifier registered by a handler is first polled in the next one.
  const size_t count = notifiers_.size();
  pollfd fdsOnStack[kOnStack + 1];
  QSocketNotifier* polledOnStack[kOnStack];
  std::vector<pollfd> fdsOnHeap;
  std::vector<QSocketNotifier*> polledOnHeap;
  pollfd* fds = fdsOnStack;
  QSocketNotifier** polled = polledOnStack;
  // With 12 notifiers the heap holds 13 pollfds: the wake descriptor in slot 0, and notifier i in
  // slot i + 1.
  if (count > kOnStack) {
    fdsOnHeap.resize(count + 1);
    polledOnHeap.resize(count);
    fds = fdsOnHeap.data();
    polled = polledOnHeap.data();
  }
  fds[0] = {wakeFd_, POLLIN, 0};
  for (size_t i = 0; i < count; ++i) {
    QSocketNotifier* n = notifiers_[i];
    short events = 0;
    switch (n->type()) {
      case QSocketNotifier::Read:
        events = POLLIN;
        break;
      case QSocketNotifier::Write:
        events = POLLOUT;
        break;
      case QSocketNotifier::Exception:
        events = POLLPRI;
        break;
    }
    fds[i + 1] = {int(n->socket()), events, 0};
    // A copy: a handler may unregister notifiers, its own or others.
    polled[i] = n;
  }
  int ready;
  do {
    ready = ::poll(fds, count + 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0)
    return false;
  bool activated = false;
  // Drained before the handlers run, so a post made by one of them writes again and the next poll
  // returns at once. The wake-up isn't reported as activity; its events run at the start of the
  // next pass.
  if (fds[0].revents)
    drainWake();
  for (size_t i = 0; i < count; ++i) {
    const short got = fds[i + 1].revents;
    if (!got)
      continue;
    QSocketNotifier* n = polled[i];
    // Compares the pointer without following it, as an earlier handler may have deleted the
    // notifier.
    if (std::find(notifiers_.begin(), notifiers_.end(), n) == notifiers_.end())
      continue;
    // poll reports these unasked, whatever the notifier's type. Passing them on lets the handler
    // see the failure; skipped, they would make every later poll return at once.
    const bool errorOrHangUp = got & (POLLERR | POLLHUP | POLLNVAL);
    const bool wanted = (n->type() == QSocketNotifier::Read && (got & POLLIN)) ||
                        (n->type() == QSocketNotifier::Write && (got & POLLOUT)) ||
                        (n->type() == QSocketNotifier::Exception && (got & POLLPRI));
    if (!wanted && !errorOrHangUp)
      continue;
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(n, &event);
    activated = true;
  }
  return activated;
}

// A second registration is ignored, so a notifier takes one slot and is activated at most once a
// pass.
void WorkerEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end())
    notifiers_.push_back(notifier);
}

void WorkerEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier),
                   notifiers_.end());
}

// A negative interval counts as 0, which makes the timer due at the next check.
void WorkerEventDispatcher::registerTimer(int timerId, int interval,
                                          Qt::TimerType timerType, QObject* object) {
  timers_.push_back({timerId, std::max(interval, 0), timerType, object,
                     Clock::now() + std::chrono::milliseconds(std::max(interval, 0))});
}

bool WorkerEventDispatcher::unregisterTimer(int timerId) {
  const auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.id == timerId; });
  if (it == timers_.end())
    return false;
  timers_.erase(it);
  return true;
}

bool WorkerEventDispatcher::unregisterTimers(QObject* object) {
  const auto end = std::remove_if(timers_.begin(), timers_.end(),
                                  [&](const Timer& t) { return t.object == object; });
  // Compared before the erase, which invalidates the iterator.
  const bool any = end != timers_.end();
  timers_.erase(end, timers_.end());
  return any;
}

QList<QAbstractEventDispatcher::TimerInfo> WorkerEventDispatcher::registeredTimers(
    QObject* object) const {
  QList<TimerInfo> out;
  for (const Timer& t : timers_) {
    if (t.object == object)
      out.append(TimerInfo(t.id, t.interval, t.type));
  }
  return out;
}

// Rounded down, unlike the poll's timeout: 2.7 ms left gives 2. An overdue timer gives 0, an
// unknown id -1.
int WorkerEventDispatcher::remainingTime(int timerId) {
  for (const Timer& t : timers_) {
    if (t.id != timerId)
      continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        t.deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }
  return -1;
}

int WorkerEventDispatcher::msToNextTimer() const {
  if (timers_.empty())
    return -1;
  Clock::time_point next = timers_.front().deadline;
  for (const Timer& t : timers_)
    next = std::min(next, t.deadline);
  const auto left = next - Clock::now();
  if (left <= Clock::duration::zero())
    return 0;
  // Rounded up: a wake-up before the deadline would only wait again.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      left + std::chrono::milliseconds(1) - Clock::duration(1));
  // 2.3 ms left gives 3, and exactly 2 ms stays 2. A longer wait than an int holds is cut short;
  // the next pass works out the rest.
  return int(std::min<std::chrono::milliseconds::rep>(ms.count(), INT32_MAX));
}

bool WorkerEventDispatcher::fireTimers() {
  if (timers_.empty())
    return false;
  const Clock::time_point now = Clock::now();
  // Ids, not iterators: a handler may add or remove timers and move the vector's contents. One
  // reading of the clock serves the whole call, so a zero-interval timer fires once in it, not
  // endlessly.
  std::vector<int> due;
  for (const Timer& t : timers_) {
    if (t.deadline <= now)
      due.push_back(t.id);
  }
  for (int id : due) {
    // A handler may have stopped this timer or others.
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.id == id; });
    if (it == timers_.end())
      continue;
    // The next deadline on the timer's own grid, never in the past.
    const auto step = std::chrono::milliseconds(it->interval);
    it->deadline += step;
    // Interval 10, deadline 100: at 103 the next is 110. At 125, 110 has passed too, so it becomes
    // 135, and the missed ticks are not made up.
    if (it->deadline <= now)
      it->deadline = now + step;
    // Taken out before the event is sent, since the handler may invalidate the iterator. The
    // deadline has already moved, so a nested loop in the handler doesn't find this timer still
    // due for the same tick.
    QObject* object = it->object;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
  }
  // No handler runs before the first due timer is looked up, so a non-empty list means at least
  // one event was sent.
  return !due.empty();
}
