#pragma once

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webrtc/base/ipaddress.h"

namespace rtcimp {

// Resolves the host names that remote peers put in their candidates, on a
// few threads shared by every session of the process. Any peer of a room
// can send names, so the work they cause is bounded: a fixed number of
// lookups run at once, a bounded number of names wait, a name asked for
// again while it is being resolved joins that lookup, and a finished answer
// is kept for a while. Leaving never waits for a lookup.
class HostResolverPool {
 public:
  // |ticket| is the one Resolve returned; |error| is 0 or the resolver's
  // error (rtc::ResolveHostname).
  using Done = std::function<void(uint64_t ticket,
                                  int error,
                                  const std::vector<rtc::IPAddress>& found)>;

  static constexpr size_t kThreads = 4;
  static constexpr size_t kMaxNames = 64;
  static constexpr int64_t kKeepMs = 60 * 1000;

  HostResolverPool(size_t threads, size_t max_names);
  // Tells no one any more, and waits for the lookups under way.
  ~HostResolverPool();

  // The pool the sessions share; it lives as long as the process.
  static HostResolverPool* Shared();

  // Looks |name| up and calls |done| once, on a thread of the pool (or on
  // the caller's, inside this call, for a kept answer). |done| must not
  // block: it hands the answer over to the caller's thread. Returns the
  // ticket, or 0 when |max_names| names are waiting already (|done| is not
  // called then).
  uint64_t Resolve(const std::string& name, Done done);

  // After it returns |ticket|'s |done| is neither called nor running. It
  // waits only for a |done| already running, never for the lookup.
  void Cancel(uint64_t ticket);

  // The system lookups started so far.
  size_t lookups() const;

 private:
  struct Name {
    std::map<uint64_t, Done> waiters;
    bool started = false;
  };
  struct Kept {
    int error = 0;
    std::vector<rtc::IPAddress> found;
    uint32_t at = 0;  // rtc::Time()
  };

  void Run();
  // Hands |done| its answer with |lock| released (held on return).
  void Deliver(std::unique_lock<std::mutex>& lock,
               uint64_t ticket,
               const Done& done,
               int error,
               const std::vector<rtc::IPAddress>& found);
  void StartThreadLocked();

  const size_t threads_;
  const size_t max_names_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable delivered_;
  std::vector<std::thread> workers_;
  size_t idle_ = 0;
  bool stopping_ = false;
  uint64_t next_ticket_ = 1;
  size_t lookups_ = 0;
  std::map<std::string, Name> names_;
  std::deque<std::string> queue_;
  std::map<std::string, Kept> kept_;
  // Waiters whose lookup has finished, not told yet.
  std::map<uint64_t, Done> told_;
  // The tickets whose |done| is running now, and on which thread.
  std::map<uint64_t, std::thread::id> delivering_;
};

}  // namespace rtcimp
