#pragma once

// The system's name lookup replaced for a test, so that lookups through
// rtc::ResolveHostname (and rtc::AsyncResolver over it) never leave the
// process: numeric literals give themselves, "localhost" gives 127.0.0.1
// and ::1, names ending in ".invalid" and unknown names are not found
// (11001). A test may give a name other addresses. Header-only; one at a
// time per process.
//
//   rtc::testing::FakeSystemResolver names;
//   names.Set("media.test", {"10.0.0.7"});
//   ... rtc::AsyncResolver on "media.test" finds 10.0.0.7 ...

#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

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
  ~FakeSystemResolver() {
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
    while (res) {
      addrinfo* next = res->ai_next;
      delete reinterpret_cast<sockaddr_storage*>(res->ai_addr);
      delete res;
      res = next;
    }
  }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  int Answer(const std::string& name, struct addrinfo** res) {
    std::vector<std::string> ips;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++lookups_[name];
      IPAddress literal;
      if (IPFromString(name, &literal)) {
        ips.push_back(name);
      } else if (!EndsWith(name, ".invalid")) {
        auto it = names_.find(name);
        if (it != names_.end())
          ips = it->second;
      }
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
  std::map<std::string, std::vector<std::string>> names_;
  std::map<std::string, int> lookups_;
};

}  // namespace testing
}  // namespace rtc
