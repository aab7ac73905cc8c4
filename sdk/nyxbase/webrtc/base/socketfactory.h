#pragma once

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/socket.h"

namespace rtc {

// Creates sockets. Type is the Winsock socket type (kSockStream,
// kSockDgram); the forms without a family mean IPv4. Null means failure.
class SocketFactory {
 public:
  virtual ~SocketFactory() {}

  virtual Socket* CreateSocket(int family, int type) = 0;
  virtual Socket* CreateSocket(int type) { return CreateSocket(kAfInet, type); }
  virtual AsyncSocket* CreateAsyncSocket(int family, int type) = 0;
  virtual AsyncSocket* CreateAsyncSocket(int type) {
    return CreateAsyncSocket(kAfInet, type);
  }
};

}  // namespace rtc
