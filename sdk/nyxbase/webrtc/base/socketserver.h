#pragma once

#include "webrtc/base/socketfactory.h"

namespace rtc {

class MessageQueue;

// What a message queue waits in between messages: it creates sockets, waits
// for their I/O (or only for a wake-up) and can be woken from any thread.
class SocketServer : public SocketFactory {
 public:
  static constexpr int kForever = -1;

  // The queue this server wakes; servers that do not need it ignore it.
  virtual void SetMessageQueue(MessageQueue* /*queue*/) {}

  // Waits up to |cms| milliseconds (kForever: without limit) for a WakeUp
  // or, with |process_io|, for socket I/O, which it dispatches. Returns false
  // only when the wait itself failed.
  virtual bool Wait(int cms, bool process_io) = 0;

  // Ends a Wait in progress (or the next one) early. Callable from any thread.
  virtual void WakeUp() = 0;
};

}  // namespace rtc
