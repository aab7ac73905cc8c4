#pragma once

// The system's name lookup replaced for a test, so that lookups through
// rtc::ResolveHostname (and rtc::AsyncResolver over it) never leave the
// process: numeric literals give themselves, "localhost" gives 127.0.0.1
// and ::1, names ending in ".invalid" and unknown names are not found
// (11001). A test may give a name other addresses, give every other name
// addresses, and hold the lookups at a gate until it opens it (counting how
// many wait at once). Header-only; one at a time per process.
//
//   rtc::testing::FakeSystemResolver names;
//   names.Set("media.test", {"10.0.0.7"});
//   ... rtc::AsyncResolver on "media.test" finds 10.0.0.7 ...

#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "webrtc/base/ipaddress.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {
namespace testing {

class FakeSystemResolver {
 public:
  FakeSystemResolver() {
    instance_ = this;
    names_["localhost"] = {"127.0.0.1", "::1"};
    previous_ = SetSystemResolverForTesting({&GetAddrInfo, &FreeAddrInfo});
  }
  // Opens the gate and waits for the lookups held and for the answers
  // given and not yet freed, so that none is in our functions, and no answer
  // of ours reaches the system's freeaddrinfo, once they are replaced back.
  ~FakeSystemResolver() {
    Open();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return running_ == 0 && unfreed_ == 0; });
    lock.unlock();
    SetSystemResolverForTesting(previous_);
    instance_ = nullptr;
  }
  FakeSystemResolver(const FakeSystemResolver&) = delete;
  FakeSystemResolver& operator=(const FakeSystemResolver&) = delete;

  // The addresses |name| resolves to from now on; empty: not found.
  void Set(const std::string& name, const std::vector<std::string>& ips) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_[name] = ips;
  }
  // The addresses of every name not Set, not numeric and not ".invalid";
  // empty (the start): not found.
  void SetOthers(const std::vector<std::string>& ips) {
    std::lock_guard<std::mutex> lock(mutex_);
    others_ = ips;
  }
  // From now on each lookup waits until Open.
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits (10 s at most, on the real clock: the lookups run on threads of
  // their own) until |n| lookups are held at the gate.
  bool WaitHeld(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return running_ >= n; });
  }
  // Lookups under way now, and the most under way at once.
  int running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }
  int most_at_once() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return most_;
  }
  // How often |name| was looked up.
  int lookups(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lookups_.find(name);
    return it == lookups_.end() ? 0 : it->second;
  }

 private:
  static int GetAddrInfo(const char* node,
                         const char* /*service*/,
                         const struct addrinfo* /*hints*/,
                         struct addrinfo** res) {
    return instance_->Answer(node ? node : "", res);
  }
  static void FreeAddrInfo(struct addrinfo* res) {
    // Only a list this fake gave counts; freeing none frees nothing.
    if (!res)
      return;
    while (res) {
      addrinfo* next = res->ai_next;
      delete reinterpret_cast<sockaddr_storage*>(res->ai_addr);
      delete res;
      res = next;
    }
    std::lock_guard<std::mutex> lock(instance_->mutex_);
    --instance_->unfreed_;
    instance_->changed_.notify_all();
  }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  int Answer(const std::string& name, struct addrinfo** res) {
    std::vector<std::string> ips;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++lookups_[name];
      ++running_;
      most_ = std::max(most_, running_);
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
      --running_;
      changed_.notify_all();
      IPAddress literal;
      if (IPFromString(name, &literal)) {
        ips.push_back(name);
      } else if (!EndsWith(name, ".invalid")) {
        auto it = names_.find(name);
        ips = it != names_.end() ? it->second : others_;
      }
      // Counted before the lock goes, so that the destructor never sees
      // this lookup as neither held nor answered.
      if (!ips.empty())
        ++unfreed_;
    }
    if (ips.empty())
      return EAI_NONAME;
    struct addrinfo* head = nullptr;
    struct addrinfo** tail = &head;
    for (const std::string& text : ips) {
      IPAddress ip;
      IPFromString(text, &ip);
      sockaddr_storage* storage = new sockaddr_storage();
      memset(storage, 0, sizeof(*storage));
      SocketAddress(ip, 0).ToSockAddrStorage(storage);
      addrinfo* info = new addrinfo();
      info->ai_family = storage->ss_family;
      info->ai_addr = reinterpret_cast<sockaddr*>(storage);
      *tail = info;
      tail = &info->ai_next;
    }
    *res = head;
    return 0;
  }

  static inline FakeSystemResolver* instance_ = nullptr;
  SystemResolver previous_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::vector<std::string>> names_;
  std::vector<std::string> others_;
  std::map<std::string, int> lookups_;
  bool open_ = true;
  int running_ = 0;
  // Answers given whose list FreeAddrInfo has not had back yet.
  int unfreed_ = 0;
  int most_ = 0;
};

}  // namespace testing
}  // namespace rtc
