#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/ipaddress.h"

namespace rtc {

// The operating system's ICMP echo service as WinPing uses it: open a
// handle per family, send one echo and wait for its answer, close. Here it
// is served by unprivileged ICMP sockets where the kernel allows them
// (net.ipv4.ping_group_range); tests install a scripted one.
class IcmpEchoApi {
 public:
  typedef int Handle;
  static constexpr Handle kInvalidHandle = -1;

  // Status codes of a failed echo.
  static constexpr int kPacketTooBig = 11009;
  static constexpr int kRequestTimedOut = 11010;

  // Options of one echo request.
  struct Options {
    uint8_t ttl;
    // kFlagDontFragment or 0.
    uint8_t flags;
  };
  static constexpr uint8_t kFlagDontFragment = 2;

  virtual ~IcmpEchoApi() {}

  // A handle for |family| (kAfInet, kAfInet6), or kInvalidHandle with
  // |*error| set.
  virtual Handle CreateHandle(int family, int* error) = 0;
  // False with |*error| set when the handle could not be closed.
  virtual bool CloseHandle(Handle handle, int* error) = 0;
  // Sends one echo request carrying |data| to |dest| and waits up to
  // |timeout_ms| for the answer, which is copied into |reply|. Returns the
  // number of replies; 0 with |*error| set (kPacketTooBig, kRequestTimedOut
  // or another code) when none came.
  virtual uint32_t SendEcho(Handle handle,
                            const IPAddress& dest,
                            const void* data,
                            uint32_t data_size,
                            const Options& options,
                            void* reply,
                            uint32_t reply_size,
                            uint32_t timeout_ms,
                            int* error) = 0;
  // Whether the machine has IPv6 at all.
  virtual bool HasIPv6() = 0;
};

// The service of this system (never null).
IcmpEchoApi* SystemIcmpEchoApi();
// Installs |api| as the service new WinPing objects use (null restores the
// system's) and returns the previous one; the caller keeps ownership.
IcmpEchoApi* SetIcmpEchoApiForTesting(IcmpEchoApi* api);

// Sends single ICMP echo requests (IPv4 and IPv6) and classifies the
// outcome; the physical socket's MTU estimate pings its peer with shrinking
// payloads that must not be fragmented.
class WinPing {
 public:
  enum PingResult {
    PING_FAIL = 0,
    PING_INVALID_PARAMS = 1,
    PING_TOO_LARGE = 2,
    PING_TIMEOUT = 3,
    PING_SUCCESS = 4,
  };

  WinPing();
  ~WinPing();

  // False when the echo service could not be opened; such an object must
  // not ping.
  bool IsValid() const { return valid_; }

  PingResult Ping(const IPAddress& ip,
                  uint32_t data_size,
                  uint32_t timeout_millis,
                  uint8_t ttl,
                  bool allow_fragments);

  // Whether IPv6 is available on this machine.
  static bool HasIPv6Enabled();

  // The request and reply buffers only grow.
  size_t data_size_for_testing() const { return dlen_; }
  size_t reply_size_for_testing() const { return rlen_; }

 private:
  IcmpEchoApi* api_;
  IcmpEchoApi::Handle hping_;
  IcmpEchoApi::Handle hping6_;
  std::unique_ptr<char[]> data_;
  size_t dlen_;
  std::unique_ptr<char[]> reply_;
  size_t rlen_;
  bool valid_;

  RTC_DISALLOW_COPY_AND_ASSIGN(WinPing);
};

}  // namespace rtc
