#pragma once

#include <stddef.h>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/stream.h"

namespace rtc {

// A stream over an asynchronous socket, which it owns. The socket's signals
// become stream events: connected gives SE_OPEN | SE_READ | SE_WRITE, and
// readable, writable and closed give SE_READ, SE_WRITE and SE_CLOSE (with
// the socket's error).
class SocketStream : public StreamInterface, public sigslot::has_slots<> {
 public:
  explicit SocketStream(AsyncSocket* socket);
  // Deletes the socket.
  ~SocketStream() override;

  // Deletes the socket attached before and takes |socket| (may be null).
  void Attach(AsyncSocket* socket);

  AsyncSocket* GetSocket() { return socket_; }

  StreamState GetState() const override;
  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override;
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override;
  void Close() override;

 private:
  void OnConnectEvent(AsyncSocket* socket);
  void OnReadEvent(AsyncSocket* socket);
  void OnWriteEvent(AsyncSocket* socket);
  void OnCloseEvent(AsyncSocket* socket, int err);

  AsyncSocket* socket_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SocketStream);
};

}  // namespace rtc
