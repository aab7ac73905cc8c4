#include "webrtc/base/socket.h"

#include <errno.h>
#include <sys/socket.h>

namespace rtc {

int ErrnoToSocketError(int errno_value) {
  switch (errno_value) {
    case 0:
      return kSocketErrorNone;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
      return kWsaEWouldBlock;
    case EALREADY:
      return kWsaEAlready;
    case EMSGSIZE:
      return kWsaEMsgSize;
    case EADDRINUSE:
      return kWsaEAddrInUse;
    case EADDRNOTAVAIL:
      return kWsaEAddrNotAvail;
    case ENETUNREACH:
      return kWsaENetUnreach;
    case ECONNABORTED:
      return kWsaEConnAborted;
    case ECONNRESET:
      return kWsaEConnReset;
    case ENOTCONN:
      return kWsaENotConn;
    case ETIMEDOUT:
      return kWsaETimedOut;
    case ECONNREFUSED:
      return kWsaEConnRefused;
    case EHOSTUNREACH:
      return kWsaEHostUnreach;
    case EACCES:
    case EPERM:
      return kWsaEAccess;
    case EINVAL:
      return kEInvalid;
    case EPIPE:
      return kEPipe;
    case ENOMEM:
      return kENoMemory;
    // The remaining ones have Winsock numbers of their own.
    case EINTR:
      return 10004;  // WSAEINTR
    case EBADF:
    case ENOTSOCK:
      return 10038;  // WSAENOTSOCK
    case EMFILE:
    case ENFILE:
      return 10024;  // WSAEMFILE
    case EDESTADDRREQ:
      return 10039;  // WSAEDESTADDRREQ
    case ENOPROTOOPT:
      return 10042;  // WSAENOPROTOOPT
    case EPROTONOSUPPORT:
      return 10043;  // WSAEPROTONOSUPPORT
    case EOPNOTSUPP:
      return 10045;  // WSAEOPNOTSUPP
    case EAFNOSUPPORT:
      return 10047;  // WSAEAFNOSUPPORT
    case ENETDOWN:
      return 10050;  // WSAENETDOWN
    case ENETRESET:
      return 10052;  // WSAENETRESET
    case ENOBUFS:
      return 10055;  // WSAENOBUFS
    case EISCONN:
      return 10056;  // WSAEISCONN
    case ESHUTDOWN:
      return 10058;  // WSAESHUTDOWN
    case EHOSTDOWN:
      return 10064;  // WSAEHOSTDOWN
  }
  // Anything else keeps its C library number, which the Windows C runtime
  // shares for the classic codes.
  return errno_value;
}

int ToSystemFamily(int family) {
  switch (family) {
    case kAfInet:
      return AF_INET;
    case kAfInet6:
      return AF_INET6;
  }
  return AF_UNSPEC;
}

int FromSystemFamily(int system_family) {
  switch (system_family) {
    case AF_INET:
      return kAfInet;
    case AF_INET6:
      return kAfInet6;
  }
  return system_family == AF_UNSPEC ? kAfUnspec : -1;
}

}  // namespace rtc
