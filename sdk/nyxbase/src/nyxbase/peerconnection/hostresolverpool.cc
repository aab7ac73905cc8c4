/*
 * Turns host names into addresses on a small set of worker threads that are started as names
 * arrive. Resolve answers from kept_ if it can, otherwise it adds the asker to the name's entry in
 * names_ and queues a new name; Run looks the name up, stores the answer and tells the askers
 * through Deliver. A waiting ticket moves from names_ to told_ to delivering_, and Cancel searches
 * all three. One mutex guards all this state and is released only during a lookup, a callback or a
 * wait.
 */
#include "src/nyxbase/peerconnection/hostresolverpool.h"

#include <utility>

#include "nyx_os/crash_guard.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/platform_thread.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

HostResolverPool::HostResolverPool(size_t threads, size_t max_names)
    : threads_(threads > 0 ? threads : 1), max_names_(max_names) {}

HostResolverPool::~HostResolverPool() {
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
    names_.clear();
    told_.clear();
    // The threads are moved out so that they are joined without the mutex, which a worker needs to
    // see stopping_ and leave.
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (std::thread& worker : workers)
    worker.join();
}

HostResolverPool* HostResolverPool::Shared() {
  // Never destroyed: a lookup may still be under way when the process ends.
  static HostResolverPool* const pool =
      new HostResolverPool(kThreads, kMaxNames);
  return pool;
}

void HostResolverPool::Deliver(std::unique_lock<std::mutex>& lock,
                               uint64_t ticket,
                               const Done& done,
                               int error,
                               const std::vector<rtc::IPAddress>& found) {
  // Marked as being delivered on this thread, so that a cancel elsewhere
  // waits until the asker has its answer.
  delivering_[ticket] = std::this_thread::get_id();
  lock.unlock();
  done(ticket, error, found);
  lock.lock();
  delivering_.erase(ticket);
  delivered_.notify_all();
}

uint64_t HostResolverPool::Resolve(const std::string& name, Done done) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_ || !done)
    return 0;
  auto kept = kept_.find(name);
  if (kept != kept_.end()) {
    const int64_t age = rtc::TimeDiff(rtc::Time(), kept->second.at);
    // An answer aged 59999 ms is reused, failed ones included; at 60000 ms the name is looked up
    // again. A negative age counts as expired.
    if (age >= 0 && age < kKeepMs) {
      const uint64_t ticket = next_ticket_++;
      const int error = kept->second.error;
      // Copied because Deliver releases the lock, and a worker may then replace or evict the kept
      // entry.
      const std::vector<rtc::IPAddress> found = kept->second.found;
      Deliver(lock, ticket, done, error, found);
      return ticket;
    }
    kept_.erase(kept);
  }
  auto it = names_.find(name);
  if (it == names_.end()) {
    // names_ holds the names being looked up as well as those queued, so both count against the
    // bound.
    if (names_.size() >= max_names_)
      return 0;
    it = names_.emplace(name, Name()).first;
    queue_.push_back(name);
    // If every worker is busy and no more may start, the notification reaches no one; the name is
    // still found, since a worker checks the queue before it sleeps.
    if (idle_ == 0 && workers_.size() < threads_)
      StartThreadLocked();
    else
      wake_.notify_one();
  }
  const uint64_t ticket = next_ticket_++;
  it->second.waiters.emplace(ticket, std::move(done));
  return ticket;
}

void HostResolverPool::Cancel(uint64_t ticket) {
  if (ticket == 0)
    return;
  std::unique_lock<std::mutex> lock(mutex_);
  told_.erase(ticket);
  for (auto it = names_.begin(); it != names_.end(); ++it) {
    if (it->second.waiters.erase(ticket) == 0)
      continue;
    // A name nobody waits for any more and not started yet frees its place.
    if (it->second.waiters.empty() && !it->second.started) {
      for (auto q = queue_.begin(); q != queue_.end(); ++q) {
        if (*q == it->first) {
          queue_.erase(q);
          break;
        }
      }
      names_.erase(it);
    }
    break;
  }
  // The exception for the current thread lets a callback cancel its own ticket without waiting for
  // itself.
  delivered_.wait(lock, [&] {
    auto running = delivering_.find(ticket);
    return running == delivering_.end() ||
           running->second == std::this_thread::get_id();
  });
}

size_t HostResolverPool::lookups() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lookups_;
}

void HostResolverPool::StartThreadLocked() {
  workers_.emplace_back([this] {
    platform::prepareCrashStackForThisThread();
    Run();
  });
}

void HostResolverPool::Run() {
  rtc::SetCurrentThreadName("HostResolver");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_)
      return;
    const std::string name = queue_.front();
    queue_.pop_front();
    auto entry = names_.find(name);
    if (entry == names_.end())
      continue;
    entry->second.started = true;
    ++lookups_;
    // The entry stays in names_ during the unlocked lookup, so that later askers for the name join
    // it as waiters.
    lock.unlock();
    std::vector<rtc::IPAddress> found;
    const int error = rtc::ResolveHostname(name, 0, &found);
    lock.lock();
    if (stopping_)
      return;
    // Kept answers are bounded as the names waiting are: the oldest goes.
    if (kept_.size() >= max_names_ && kept_.find(name) == kept_.end()) {
      auto oldest = kept_.begin();
      for (auto k = kept_.begin(); k != kept_.end(); ++k) {
        if (rtc::TimeIsLater(k->second.at, oldest->second.at))
          oldest = k;
      }
      kept_.erase(oldest);
    }
    // Stored under the same hold of the lock that removes the name from names_, so no asker can
    // fall between the two and start a second lookup.
    Kept& keep = kept_[name];
    keep.error = error;
    keep.found = found;
    keep.at = rtc::Time();
    // Later askers take the kept answer; those waiting are told one by one
    // so that each can still be cancelled until its turn.
    std::vector<uint64_t> order;
    entry = names_.find(name);
    if (entry != names_.end()) {
      for (auto& waiter : entry->second.waiters) {
        order.push_back(waiter.first);
        told_.emplace(waiter.first, std::move(waiter.second));
      }
      names_.erase(entry);
    }
    for (uint64_t ticket : order) {
      auto waiter = told_.find(ticket);
      if (waiter == told_.end())
        continue;  // cancelled meanwhile
      // The ticket goes from told_ to delivering_ without the lock being released, so a Cancel
      // finds it in one or the other.
      Done done = std::move(waiter->second);
      told_.erase(waiter);
      Deliver(lock, ticket, done, error, found);
      if (stopping_)
        return;
    }
  }
}

}  // namespace rtcimp
