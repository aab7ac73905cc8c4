#pragma once

// The system's name lookup replaced by one that holds every lookup until
// the test opens its gate, counting how many run at once and how often each
// name was asked for. Every name resolves to 127.0.0.9. One at a time per
// process.

#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "webrtc/base/ipaddress.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/socketaddress.h"

namespace rtcimp {
namespace testing {

class GatedResolver {
 public:
  GatedResolver() {
    instance_ = this;
    previous_ =
        rtc::SetSystemResolverForTesting({&GetAddrInfo, &FreeAddrInfo});
  }
  // Opens the gate and waits for the lookups held, so that none is in our
  // functions once they are replaced back.
  ~GatedResolver() {
    Open();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return running_ == 0; });
    lock.unlock();
    rtc::SetSystemResolverForTesting(previous_);
    instance_ = nullptr;
  }
  GatedResolver(const GatedResolver&) = delete;
  GatedResolver& operator=(const GatedResolver&) = delete;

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
  int lookups(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lookups_.find(name);
    return it == lookups_.end() ? 0 : it->second;
  }
  int running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }
  int most_at_once() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return most_;
  }

 private:
  static int GetAddrInfo(const char* node,
                         const char* /*service*/,
                         const struct addrinfo* /*hints*/,
                         struct addrinfo** res) {
    return instance_->Answer(node ? node : "", res);
  }
  static void FreeAddrInfo(struct addrinfo* res) {
    while (res) {
      addrinfo* next = res->ai_next;
      delete reinterpret_cast<sockaddr_storage*>(res->ai_addr);
      delete res;
      res = next;
    }
  }

  int Answer(const std::string& name, struct addrinfo** res) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++lookups_[name];
      ++running_;
      if (running_ > most_)
        most_ = running_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
      --running_;
      changed_.notify_all();
    }
    rtc::IPAddress ip;
    rtc::IPFromString("127.0.0.9", &ip);
    sockaddr_storage* storage = new sockaddr_storage();
    memset(storage, 0, sizeof(*storage));
    rtc::SocketAddress(ip, 0).ToSockAddrStorage(storage);
    addrinfo* info = new addrinfo();
    info->ai_family = storage->ss_family;
    info->ai_addr = reinterpret_cast<sockaddr*>(storage);
    *res = info;
    return 0;
  }

  static inline GatedResolver* instance_ = nullptr;
  rtc::SystemResolver previous_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int running_ = 0;
  int most_ = 0;
  std::map<std::string, int> lookups_;
};

}  // namespace testing
}  // namespace rtcimp
