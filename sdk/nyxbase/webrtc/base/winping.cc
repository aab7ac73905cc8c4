#include "webrtc/base/winping.h"

#include <errno.h>
#include <linux/errqueue.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// Echo over the kernel's unprivileged ICMP sockets. The kernel fills in the
// identifier and the checksum; replies come without the IP header.
class PingSocketIcmpEchoApi : public IcmpEchoApi {
 public:
  Handle CreateHandle(int family, int* error) override {
    const bool v6 = family == kAfInet6;
    int fd = socket(
        v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC,
        v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP));
    if (fd < 0) {
      *error = ErrnoToSocketError(errno);
      return kInvalidHandle;
    }
    // ICMP errors about our probes (fragmentation needed, time exceeded)
    // arrive on the error queue.
    int on = 1;
    if (v6) {
      setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof(on));
    } else {
      setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof(on));
    }
    return fd;
  }

  bool CloseHandle(Handle handle, int* error) override {
    if (close(handle) != 0) {
      *error = ErrnoToSocketError(errno);
      return false;
    }
    return true;
  }

  uint32_t SendEcho(Handle handle,
                    const IPAddress& dest,
                    const void* data,
                    uint32_t data_size,
                    const Options& options,
                    void* reply,
                    uint32_t reply_size,
                    uint32_t timeout_ms,
                    int* error) override {
    const bool v6 = dest.family() == kAfInet6;
    const int ttl = options.ttl;
    const bool dont_fragment = (options.flags & kFlagDontFragment) != 0;
    if (v6) {
      int pmtu = dont_fragment ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_DONT;
      setsockopt(handle, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof(ttl));
      setsockopt(handle, IPPROTO_IPV6, IPV6_MTU_DISCOVER, &pmtu, sizeof(pmtu));
    } else {
      int pmtu = dont_fragment ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
      setsockopt(handle, IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
      setsockopt(handle, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof(pmtu));
    }

    const uint16_t sequence = static_cast<uint16_t>(++sequence_);
    std::vector<uint8_t> packet(8 + data_size);
    packet[0] = v6 ? ICMP6_ECHO_REQUEST : ICMP_ECHO;
    packet[6] = static_cast<uint8_t>(sequence >> 8);
    packet[7] = static_cast<uint8_t>(sequence);
    memcpy(packet.data() + 8, data, data_size);

    sockaddr_storage to;
    socklen_t to_len =
        static_cast<socklen_t>(SocketAddress(dest, 0).ToSockAddrStorage(&to));
    if (sendto(handle, packet.data(), packet.size(), 0,
               reinterpret_cast<sockaddr*>(&to), to_len) < 0) {
      *error = errno == EMSGSIZE ? kPacketTooBig : ErrnoToSocketError(errno);
      return 0;
    }

    const uint32_t start = SystemTickMs();
    std::vector<uint8_t> in(8 + std::max<size_t>(data_size, 8) + 64);
    for (;;) {
      int32_t left = static_cast<int32_t>(timeout_ms) -
                     static_cast<int32_t>(SystemTickMs() - start);
      if (left <= 0) {
        *error = kRequestTimedOut;
        return 0;
      }
      pollfd pfd = {handle, POLLIN, 0};
      int n = poll(&pfd, 1, left);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        *error = ErrnoToSocketError(errno);
        return 0;
      }
      if (n == 0) {
        *error = kRequestTimedOut;
        return 0;
      }
      if (pfd.revents & POLLERR) {
        int result = ReadErrorQueue(handle, error);
        if (result >= 0) {
          return static_cast<uint32_t>(result);
        }
        continue;
      }
      ssize_t got = recv(handle, in.data(), in.size(), MSG_TRUNC);
      if (got < 8) {
        continue;
      }
      const uint8_t reply_type = v6 ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY;
      const uint16_t got_sequence = static_cast<uint16_t>((in[6] << 8) | in[7]);
      if (in[0] != reply_type || got_sequence != sequence) {
        continue;  // an answer to an earlier probe
      }
      memcpy(reply, in.data(),
             std::min<size_t>(reply_size, std::min<size_t>(got, in.size())));
      return 1;
    }
  }

  bool HasIPv6() override { return WinPing::HasIPv6Enabled(); }

 private:
  // Reads one queued ICMP error: 1 when it counts as an answer (the probe
  // expired in transit after leaving this host whole), 0 with |*error| set
  // when it is a failure, -1 when it is not about a probe.
  static int ReadErrorQueue(int handle, int* error) {
    char control[512];
    uint8_t body[576];
    iovec iov = {body, sizeof(body)};
    msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    if (recvmsg(handle, &msg, MSG_ERRQUEUE) < 0) {
      return -1;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr;
         c = CMSG_NXTHDR(&msg, c)) {
      if (!((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
            (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR))) {
        continue;
      }
      sock_extended_err ee;
      memcpy(&ee, CMSG_DATA(c), sizeof(ee));
      if (ee.ee_errno == EMSGSIZE) {
        *error = kPacketTooBig;
        return 0;
      }
      const bool expired = (ee.ee_origin == SO_EE_ORIGIN_ICMP &&
                            ee.ee_type == ICMP_TIME_EXCEEDED) ||
                           (ee.ee_origin == SO_EE_ORIGIN_ICMP6 &&
                            ee.ee_type == ICMP6_TIME_EXCEEDED);
      if (expired) {
        return 1;
      }
      *error = ErrnoToSocketError(ee.ee_errno);
      return 0;
    }
    return -1;
  }

  std::atomic<uint32_t> sequence_{0};
};

std::atomic<IcmpEchoApi*> g_icmp_api_for_testing{nullptr};

}  // namespace

IcmpEchoApi* SystemIcmpEchoApi() {
  static PingSocketIcmpEchoApi* api = new PingSocketIcmpEchoApi();
  return api;
}

IcmpEchoApi* SetIcmpEchoApiForTesting(IcmpEchoApi* api) {
  return g_icmp_api_for_testing.exchange(api);
}

WinPing::WinPing()
    : api_(g_icmp_api_for_testing.load()),
      hping_(IcmpEchoApi::kInvalidHandle),
      hping6_(IcmpEchoApi::kInvalidHandle),
      dlen_(0),
      rlen_(0),
      valid_(false) {
  if (api_ == nullptr) {
    api_ = SystemIcmpEchoApi();
  }
  int error = 0;
  hping_ = api_->CreateHandle(kAfInet, &error);
  if (hping_ == IcmpEchoApi::kInvalidHandle) {
    LOG(LS_ERROR) << "IcmpCreateFile: " << error;
    return;
  }
  if (api_->HasIPv6()) {
    hping6_ = api_->CreateHandle(kAfInet6, &error);
    if (hping6_ == IcmpEchoApi::kInvalidHandle) {
      // IPv4 pings still work.
      LOG(LS_ERROR) << "Icmp6CreateFile: " << error;
    }
  }
  rlen_ = 36;
  reply_.reset(new char[rlen_]);
  valid_ = true;
}

WinPing::~WinPing() {
  int error = 0;
  if (hping_ != IcmpEchoApi::kInvalidHandle &&
      !api_->CloseHandle(hping_, &error)) {
    LOG(LS_WARNING) << "IcmpCloseHandle: " << error;
  }
  if (hping6_ != IcmpEchoApi::kInvalidHandle &&
      !api_->CloseHandle(hping6_, &error)) {
    LOG(LS_WARNING) << "Icmp6CloseHandle: " << error;
  }
}

WinPing::PingResult WinPing::Ping(const IPAddress& ip,
                                  uint32_t data_size,
                                  uint32_t timeout,
                                  uint8_t ttl,
                                  bool allow_fragments) {
  if (data_size == 0 || timeout == 0 || ttl == 0) {
    LOG(LS_ERROR) << "IcmpSendEcho: data_size/timeout/ttl is 0.";
    return PING_INVALID_PARAMS;
  }

  IcmpEchoApi::Options options;
  options.ttl = ttl;
  options.flags = allow_fragments ? 0 : IcmpEchoApi::kFlagDontFragment;

  size_t reply_size = 0;
  if (ip.family() == kAfInet) {
    // IP header (20) + ICMP header (8) + the echoed data (at least 8).
    reply_size = 28 + std::max<size_t>(8, data_size);
  } else if (ip.family() == kAfInet6) {
    reply_size = data_size + 52;
  }
  if (data_size > dlen_) {
    data_.reset(new char[data_size]);
    dlen_ = data_size;
    memset(data_.get(), 'z', dlen_);
  }
  if (reply_size > rlen_) {
    reply_.reset(new char[reply_size]);
    rlen_ = reply_size;
  }

  uint32_t result = 0;
  int error = kEInvalid;
  if (ip.family() == kAfInet) {
    result = api_->SendEcho(hping_, ip, data_.get(), data_size, options,
                            reply_.get(), static_cast<uint32_t>(reply_size),
                            timeout, &error);
  } else if (ip.family() == kAfInet6) {
    result = api_->SendEcho(hping6_, ip, data_.get(), data_size, options,
                            reply_.get(), static_cast<uint32_t>(reply_size),
                            timeout, &error);
  }
  if (result != 0) {
    return PING_SUCCESS;
  }
  if (error == IcmpEchoApi::kPacketTooBig) {
    return PING_TOO_LARGE;
  }
  if (error == IcmpEchoApi::kRequestTimedOut) {
    return PING_TIMEOUT;
  }
  LOG(LS_ERROR) << "IcmpSendEcho(" << ip.ToSensitiveString() << ", "
                << data_size << "): " << error;
  return PING_FAIL;
}

bool WinPing::HasIPv6Enabled() {
  int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  close(fd);
  return true;
}

}  // namespace rtc
