#pragma once

#include "webrtc/base/destroyed_flag.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socket.h"

namespace rtc {

// A socket that reports readiness through signals. The read and write
// signals carry a lock of their own, so that a slot may be connected on one
// thread while the server thread emits.
class AsyncSocket : public Socket {
 public:
  AsyncSocket();
  ~AsyncSocket() override;

  // An accepted connection is asynchronous too.
  AsyncSocket* Accept(SocketAddress* paddr) override = 0;

  // Data can be read, or a listening socket has a connection to accept.
  sigslot::signal1<AsyncSocket*, sigslot::multi_threaded_local> SignalReadEvent;
  // The socket can be written again after a send reported would-block.
  sigslot::signal1<AsyncSocket*, sigslot::multi_threaded_local>
      SignalWriteEvent;
  // An outgoing connection completed.
  sigslot::signal1<AsyncSocket*> SignalConnectEvent;
  // The connection closed (error 0) or failed.
  sigslot::signal2<AsyncSocket*, int> SignalCloseEvent;

  // Set when the socket is destroyed: code that emits one of the signals
  // above watches it, since a slot may delete the socket.
  DestroyedFlag* destroyed_flag() { return &destroyed_flag_; }

 private:
  DestroyedFlag destroyed_flag_;
};

}  // namespace rtc
