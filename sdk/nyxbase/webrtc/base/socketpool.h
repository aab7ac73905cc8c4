#pragma once

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

class SocketFactory;
class SocketStream;
class StreamInterface;

// Hands out connected (or connecting) streams to a server and takes them back
// after an exchange, so that a connection can serve several requests.
class StreamPool {
 public:
  virtual ~StreamPool() {}

  // A stream to |remote|, possibly still opening (wait for SE_OPEN); null
  // with |*err| set when none can be had.
  virtual StreamInterface* RequestConnectedStream(const SocketAddress& remote,
                                                  int* err) = 0;
  // Gives back a stream obtained from RequestConnectedStream.
  virtual void ReturnConnectedStream(StreamInterface* stream) = 0;
};

// Keeps a single stream and reuses it while it is open and the next request
// goes to the same address; otherwise reconnects it. While the stream is back
// in the pool anything it reports but writability closes it: a server that
// talks or hangs up between requests leaves a connection that cannot carry
// the next one.
class ReuseSocketPool : public StreamPool, public sigslot::has_slots<> {
 public:
  // |factory| creates the sockets and must outlive the pool.
  explicit ReuseSocketPool(SocketFactory* factory);
  // Deletes the stream and its socket.
  ~ReuseSocketPool() override;

  StreamInterface* RequestConnectedStream(const SocketAddress& remote,
                                          int* err) override;
  void ReturnConnectedStream(StreamInterface* stream) override;

 private:
  void OnStreamEvent(StreamInterface* stream, int events, int err);

  SocketFactory* factory_;
  SocketStream* stream_;
  SocketAddress remote_;
  bool checked_out_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ReuseSocketPool);
};

}  // namespace rtc
