#pragma once

#include <errno.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace rtc {

// Moves the calling thread into a network namespace of its own whose
// loopback is up and whose net.ipv4.ping_group_range lets every group open
// ICMP echo sockets, whatever the machine's setting; the thread goes back to
// its namespace when the object ends. Needs the right to make namespaces
// (root); error() says why when it could not.
class ScopedPingNamespace {
 public:
  ScopedPingNamespace() {
    original_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original_ < 0) {
      error_ = std::string("cannot open the namespace: ") + strerror(errno);
      return;
    }
    if (unshare(CLONE_NEWNET) != 0) {
      error_ = std::string("cannot make a network namespace: ") +
               strerror(errno);
      return;
    }
    entered_ = true;
    if (!LoopbackUp() || !AllowPing())
      return;
    ok_ = true;
  }
  ~ScopedPingNamespace() {
    if (entered_)
      setns(original_, CLONE_NEWNET);
    if (original_ >= 0)
      close(original_);
  }
  ScopedPingNamespace(const ScopedPingNamespace&) = delete;
  ScopedPingNamespace& operator=(const ScopedPingNamespace&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool LoopbackUp() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr;
    memset(&ifr, 0, sizeof(ifr));
    strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags |= IFF_UP | IFF_RUNNING,
                     ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    if (!up)
      error_ = std::string("cannot bring up lo: ") + strerror(errno);
    if (s >= 0)
      close(s);
    return up;
  }

  bool AllowPing() {
    // /proc/sys/net belongs to the namespace of the thread that opens it.
    const int fd =
        open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_CLOEXEC);
    static const char kAll[] = "0 2147483647";
    const bool written =
        fd >= 0 && write(fd, kAll, sizeof(kAll) - 1) ==
                       static_cast<ssize_t>(sizeof(kAll) - 1);
    if (!written)
      error_ = std::string("cannot allow ping sockets: ") + strerror(errno);
    if (fd >= 0)
      close(fd);
    return written;
  }

  int original_ = -1;
  bool entered_ = false;
  bool ok_ = false;
  std::string error_;
};

}  // namespace rtc
