#pragma once

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/event.h"
#include "webrtc/base/socketserver.h"

namespace rtc {

// A socket server without sockets: Wait only waits for WakeUp (or the time
// to pass). For threads that never do socket I/O, and for tests.
class NullSocketServer : public SocketServer {
 public:
  NullSocketServer();
  ~NullSocketServer() override;

  bool Wait(int cms, bool process_io) override;
  void WakeUp() override;

  // No sockets: these always fail (null).
  using SocketFactory::CreateAsyncSocket;
  using SocketFactory::CreateSocket;
  Socket* CreateSocket(int family, int type) override;
  AsyncSocket* CreateAsyncSocket(int family, int type) override;

 private:
  // Automatic reset: one WakeUp ends one Wait, the current or the next.
  Event event_;

  RTC_DISALLOW_COPY_AND_ASSIGN(NullSocketServer);
};

}  // namespace rtc
