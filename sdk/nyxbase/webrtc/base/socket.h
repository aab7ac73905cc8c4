#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/constructormagic.h"

namespace rtc {

class SocketAddress;

// Socket errors are Winsock numbers everywhere in the runtime; the physical
// socket translates errno at the system call.
enum SocketError : int {
  kSocketErrorNone = 0,
  kEAgain = 11,               // EAGAIN as the C runtime numbers it
  kEInvalid = 22,             // EINVAL
  kEPipe = 32,                // EPIPE
  kENoMemory = 12,            // ENOMEM
  kWsaEAccess = 10013,        // WSAEACCES
  kWsaEWouldBlock = 10035,    // WSAEWOULDBLOCK
  kWsaEInProgress = 10036,    // WSAEINPROGRESS
  kWsaEAlready = 10037,       // WSAEALREADY
  kWsaEMsgSize = 10040,       // WSAEMSGSIZE
  kWsaEAddrInUse = 10048,     // WSAEADDRINUSE
  kWsaEAddrNotAvail = 10049,  // WSAEADDRNOTAVAIL
  kWsaENetUnreach = 10051,    // WSAENETUNREACH
  kWsaEConnAborted = 10053,   // WSAECONNABORTED
  kWsaEConnReset = 10054,     // WSAECONNRESET
  kWsaENotConn = 10057,       // WSAENOTCONN
  kWsaETimedOut = 10060,      // WSAETIMEDOUT
  kWsaEConnRefused = 10061,   // WSAECONNREFUSED
  kWsaEHostUnreach = 10065,   // WSAEHOSTUNREACH
};

// The would-block errors: the operation may succeed later.
inline bool IsBlockingError(int e) {
  return e == kEAgain || e == kWsaEWouldBlock || e == kWsaEInProgress;
}

// The socket error (Winsock number) for a C library error number, as it is
// stored after a failed system call. Would-block and in-progress become
// kWsaEWouldBlock, as a non-blocking Winsock call reports them; 0 stays 0.
int ErrnoToSocketError(int errno_value);

// The runtime's address families (kAfInet, kAfInet6, kAfUnspec) and the
// system's, converted at the system call. Unknown families give AF_UNSPEC
// one way and -1 the other.
int ToSystemFamily(int family);
int FromSystemFamily(int system_family);

// Address families inside the runtime are the Winsock values; they become
// AF_INET / AF_INET6 only at the system call.
enum : int { kAfUnspec = 0, kAfInet = 2, kAfInet6 = 23 };
// Winsock socket types.
enum : int { kSockStream = 1, kSockDgram = 2 };

// An abstract socket with Winsock-style results: a byte count or 0 on
// success, -1 on failure with the error kept for GetError.
class Socket {
 public:
  virtual ~Socket() {}

  virtual SocketAddress GetLocalAddress() const = 0;
  virtual SocketAddress GetRemoteAddress() const = 0;
  virtual int Bind(const SocketAddress& addr) = 0;
  virtual int Connect(const SocketAddress& addr) = 0;
  virtual int Send(const void* pv, size_t cb) = 0;
  virtual int SendTo(const void* pv, size_t cb, const SocketAddress& addr) = 0;
  virtual int Recv(void* pv, size_t cb) = 0;
  virtual int RecvFrom(void* pv, size_t cb, SocketAddress* paddr) = 0;
  virtual int Listen(int backlog) = 0;
  virtual Socket* Accept(SocketAddress* paddr) = 0;
  virtual int Close() = 0;
  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;

  inline bool IsBlocking() const { return IsBlockingError(GetError()); }

  enum ConnState { CS_CLOSED = 0, CS_CONNECTING = 1, CS_CONNECTED = 2 };
  virtual ConnState GetState() const = 0;

  virtual int EstimateMTU(uint16_t* mtu) = 0;

  // Fixed to int: a caller may pass any number, and an unknown one is refused.
  enum Option : int {
    OPT_DONTFRAGMENT = 0,
    OPT_RCVBUF = 1,
    OPT_SNDBUF = 2,
    OPT_NODELAY = 3,
    OPT_IPV6_V6ONLY = 4,
    OPT_DSCP = 5,
  };
  virtual int GetOption(Option opt, int* value) = 0;
  virtual int SetOption(Option opt, int value) = 0;

 protected:
  Socket() {}

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(Socket);
};

}  // namespace rtc
