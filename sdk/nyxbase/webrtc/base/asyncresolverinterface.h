#pragma once

#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

// A host name lookup that runs in the background and reports back on the
// thread that started it. Holders let go of it with Destroy, never delete.
class AsyncResolverInterface {
 protected:
  // Declared first: the destructor keeps the first slot of the table.
  virtual ~AsyncResolverInterface() {}

 public:
  AsyncResolverInterface() {}

  // Starts resolving the host name of |addr|.
  virtual void Start(const SocketAddress& addr) = 0;
  // |addr| becomes the started address with a resolved IP of |family|
  // (kAfInet, kAfInet6), or with the first IP found when none has that
  // family. False when the lookup failed or found nothing.
  virtual bool GetResolvedAddress(int family, SocketAddress* addr) const = 0;
  // 0 after a successful lookup; a socket error number otherwise.
  virtual int GetError() const = 0;
  // Ends the lookup (waiting for the worker when |wait|) and frees the
  // object once its work is over. A completion already under way may still
  // be reported: compare the reporter with the resolver you hold.
  virtual void Destroy(bool wait) = 0;

  // Emitted once, on the starting thread, when the lookup has finished.
  sigslot::signal1<AsyncResolverInterface*> SignalDone;
};

}  // namespace rtc
