#pragma once

#include <string>
#include <vector>

#include "webrtc/base/asyncresolverinterface.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/signalthread.h"
#include "webrtc/base/socketaddress.h"

struct addrinfo;

namespace rtc {

// The errors of a failed name lookup, as Winsock numbers them; the system
// resolver's codes are translated to these.
enum ResolveError : int {
  kWsaHostNotFound = 11001,  // WSAHOST_NOT_FOUND: no such name
  kWsaTryAgain = 11002,      // WSATRY_AGAIN: temporary failure
  kWsaNoRecovery = 11003,    // WSANO_RECOVERY: the resolver failed
  kWsaNoData = 11004,        // WSANO_DATA: the name has no address
};

// Looks up every address of |hostname|, blocking. |family| (kAfInet,
// kAfInet6, or 0 for any) filters the results, unless none would remain.
// Returns 0 (the list may still be empty when no result was usable), -1
// without a list, or the resolver's error.
int ResolveHostname(const std::string& hostname,
                    int family,
                    std::vector<IPAddress>* addresses);

// The system resolver that ResolveHostname calls. Tests install scripted
// functions; null members stand for the system's own.
struct SystemResolver {
  int (*getaddrinfo)(const char* node,
                     const char* service,
                     const struct addrinfo* hints,
                     struct addrinfo** res);
  void (*freeaddrinfo)(struct addrinfo* res);
};
// Installs |resolver| and returns the one it replaces.
SystemResolver SetSystemResolverForTesting(const SystemResolver& resolver);

// Resolves one address on a worker thread and reports on the thread that
// created it.
class AsyncResolver : public SignalThread, public AsyncResolverInterface {
 public:
  AsyncResolver();

  void Start(const SocketAddress& addr) override;
  bool GetResolvedAddress(int family, SocketAddress* addr) const override;
  int GetError() const override { return error_; }
  void Destroy(bool wait) override { SignalThread::Destroy(wait); }

  // The address as started.
  const SocketAddress& address() const { return addr_; }
  // Every address found.
  const std::vector<IPAddress>& addresses() const { return addresses_; }

 protected:
  ~AsyncResolver() override;

  void DoWork() override;

 private:
  void OnWorkFinished(SignalThread* thread);

  SocketAddress addr_;
  std::vector<IPAddress> addresses_;
  int error_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncResolver);
};

}  // namespace rtc
