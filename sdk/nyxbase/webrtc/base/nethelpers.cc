/*
 * Turns host names into IP addresses through getaddrinfo, either blocking in ResolveHostname or on
 * a worker thread through AsyncResolver. A lookup goes through replaceable function pointers,
 * retries with other address families, and ends in either a Winsock error number or a list
 * filtered by family. AsyncResolver keeps the address in Start, fills error_ and addresses_ in
 * DoWork, and passes completion on as SignalDone; GetResolvedAddress then picks from the stored
 * list.
 */
#include "webrtc/base/nethelpers.h"

#include <errno.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include <atomic>

#include "webrtc/base/logging.h"
#include "webrtc/base/socket.h"

namespace rtc {

namespace {

// Atomic because worker threads load these while another thread may exchange them.
std::atomic<decltype(SystemResolver::getaddrinfo)> g_getaddrinfo{nullptr};
std::atomic<decltype(SystemResolver::freeaddrinfo)> g_freeaddrinfo{nullptr};

int CallGetAddrInfo(const char* node,
                    const struct addrinfo* hints,
                    struct addrinfo** res) {
  auto fn = g_getaddrinfo.load(std::memory_order_acquire);
  return fn ? fn(node, nullptr, hints, res)
            : ::getaddrinfo(node, nullptr, hints, res);
}

void CallFreeAddrInfo(struct addrinfo* res) {
  auto fn = g_freeaddrinfo.load(std::memory_order_acquire);
  if (fn)
    fn(res);
  else
    ::freeaddrinfo(res);
}

// The resolver's codes as the Winsock resolver reports the same failures.
int AddrInfoErrorToSocketError(int code, int saved_errno) {
  switch (code) {
    case 0:
      return 0;
    case EAI_NONAME:
      return kWsaHostNotFound;
    case EAI_AGAIN:
      return kWsaTryAgain;
    case EAI_FAIL:
      return kWsaNoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA:
      return kWsaNoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
      return kWsaNoData;
#endif
    case EAI_FAMILY:
      return 10047;  // WSAEAFNOSUPPORT
    case EAI_SOCKTYPE:
      return 10044;  // WSAESOCKTNOSUPPORT
    case EAI_SERVICE:
      return 10109;  // WSATYPE_NOT_FOUND
    case EAI_BADFLAGS:
      return 10022;  // WSAEINVAL
    case EAI_MEMORY:
      return 8;  // WSA_NOT_ENOUGH_MEMORY
    // The cause is in errno here. An errno that maps to 0 would read as success, so it becomes
    // kWsaNoRecovery.
    case EAI_SYSTEM: {
      const int error = ErrnoToSocketError(saved_errno);
      return error != 0 ? error : kWsaNoRecovery;
    }
  }
  return kWsaNoRecovery;
}

// A host name in a log line: a name as it is, an IP literal in its log form.
std::string SensitiveHostName(const std::string& hostname) {
  IPAddress ip;
  if (IPFromString(hostname, &ip))
    return ip.ToSensitiveString();
  return hostname;
}

}  // namespace

// The two pointers are exchanged one after the other, and a list must be freed by the partner of
// the function that made it, so swap only while no lookup is under way.
SystemResolver SetSystemResolverForTesting(const SystemResolver& resolver) {
  SystemResolver previous;
  previous.getaddrinfo = g_getaddrinfo.exchange(resolver.getaddrinfo);
  previous.freeaddrinfo = g_freeaddrinfo.exchange(resolver.freeaddrinfo);
  return previous;
}

int ResolveHostname(const std::string& hostname,
                    int family,
                    std::vector<IPAddress>* addresses) {
  if (addresses == nullptr)
    return -1;
  addresses->clear();

  struct addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  // Only the families this machine has an address of.
  hints.ai_flags = AI_ADDRCONFIG;
  // Without a socket type, getaddrinfo may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  // Some resolvers refuse the unspecified family for a name that one
  // family alone answers: ask for IPv6, then IPv4.
  const int kAttempts[] = {kAfUnspec, kAfInet6, kAfInet};
  struct addrinfo* result = nullptr;
  int code = 0;
  int saved_errno = 0;
  // Only the last attempt's code survives: EAI_AGAIN followed by EAI_NONAME twice is reported as
  // 11001.
  for (int attempt : kAttempts) {
    hints.ai_family = ToSystemFamily(attempt);
    result = nullptr;
    code = CallGetAddrInfo(hostname.c_str(), &hints, &result);
    // Saved at once, before a later call such as logging can overwrite it.
    saved_errno = errno;
    if (code == 0)
      break;
  }
  if (code != 0) {
    const int error = AddrInfoErrorToSocketError(code, saved_errno);
    LOG_F(LS_WARNING) << "getaddrinfo failed. ret=" << error
                      << ",hostname=" << SensitiveHostName(hostname);
    return error;
  }

  for (struct addrinfo* cursor = result; cursor; cursor = cursor->ai_next) {
    if (family != kAfUnspec && FromSystemFamily(cursor->ai_family) != family) {
      LOG_F(LS_WARNING) << "drop addr:" << SensitiveHostName(hostname);
      continue;
    }
    IPAddress ip;
    if (IPFromAddrInfo(cursor, &ip))
      addresses->push_back(ip);
  }
  // Better an address of the other family than none.
  if (addresses->empty()) {
    for (struct addrinfo* cursor = result; cursor; cursor = cursor->ai_next) {
      IPAddress ip;
      if (IPFromAddrInfo(cursor, &ip))
        addresses->push_back(ip);
    }
  }
  // A successful call may still have left the list null.
  if (result)
    CallFreeAddrInfo(result);
  return 0;
}

// The -1 makes GetResolvedAddress fail until DoWork has stored a result.
AsyncResolver::AsyncResolver() : error_(-1) {
  SignalWorkDone.connect(this, &AsyncResolver::OnWorkFinished);
}

AsyncResolver::~AsyncResolver() {}

void AsyncResolver::Start(const SocketAddress& addr) {
  // Must precede the thread's start, since DoWork reads addr_ on the worker.
  addr_ = addr;
  SignalThread::Start();
}

// On failure |addr| is left untouched. On success it keeps the name and port given to Start and
// gains an IP.
bool AsyncResolver::GetResolvedAddress(int family, SocketAddress* addr) const {
  if (error_ != 0 || addresses_.empty() || addr == nullptr)
    return false;
  *addr = addr_;
  for (const IPAddress& ip : addresses_) {
    if (ip.family() == family) {
      addr->SetResolvedIP(ip);
      return true;
    }
  }
  addr->SetResolvedIP(addresses_[0]);
  return true;
}

void AsyncResolver::DoWork() {
  // An unresolved address has family 0: every result is welcome.
  error_ = ResolveHostname(addr_.hostname(), addr_.family(), &addresses_);
}

void AsyncResolver::OnWorkFinished(SignalThread* /*thread*/) {
  SignalDone(this);
}

}  // namespace rtc
