#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <queue>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketserver.h"

namespace rtc {

struct Message;
class MessageQueue;
typedef std::list<Message> MessageList;

// The registry of every live message queue of the process, so that a handler
// going away can remove its messages from all of them. It exists while at
// least one queue does; calls made while it does not exist do nothing.
class MessageQueueManager {
 public:
  static void Add(MessageQueue* message_queue);
  static void Remove(MessageQueue* message_queue);

  // Deletes every queued message of |handler| (and of handlers that stand
  // for it) in every queue, and releases senders waiting on such messages.
  static void Clear(MessageHandler* handler);
  // The same, but the removed messages go to |removed| with their payloads,
  // which the caller then owns.
  static void ClearAndCollect(MessageHandler* handler, MessageList* removed);

  // Whether the registry exists now.
  static bool IsInitialized();

 private:
  MessageQueueManager();
  ~MessageQueueManager();

  CriticalSection crit_;
  std::vector<MessageQueue*> message_queues_;

  RTC_DISALLOW_COPY_AND_ASSIGN(MessageQueueManager);
};

// The payload of a message; the message owns it.
class MessageData {
 public:
  MessageData();
  virtual ~MessageData();

  // Payloads alive in the process now, for diagnostics.
  static int LiveCount();

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(MessageData);
};

// Holds one value. Deleting the payload does not delete what a pointer value
// points to.
template <class T>
class TypedMessageData : public MessageData {
 public:
  explicit TypedMessageData(const T& data) : data_(data) {}
  const T& data() const { return data_; }
  T& data() { return data_; }

 private:
  T data_;
};

// Holds one reference to a reference-counted object.
template <class T>
class ScopedRefMessageData : public MessageData {
 public:
  explicit ScopedRefMessageData(T* data) : data_(data) {}
  const scoped_refptr<T>& data() const { return data_; }
  scoped_refptr<T>& data() { return data_; }

 private:
  scoped_refptr<T> data_;
};

// Owns one object and deletes it with the payload.
template <class T>
class DisposeData : public MessageData {
 public:
  explicit DisposeData(T* data) : data_(data) {}
  ~DisposeData() override { delete data_; }

 private:
  T* data_;
};

// Reserved identifiers: every identifier, when clearing; and the message that
// only deletes its payload on the queue's thread.
const uint32_t MQID_ANY = static_cast<uint32_t>(-1);
const uint32_t MQID_DISPOSE = static_cast<uint32_t>(-2);

struct Message {
  Message()
      : phandler(nullptr), message_id(0), pdata(nullptr), ts_sensitive(0) {}

  bool Match(MessageHandler* handler, uint32_t id) const {
    return (handler == nullptr || handler == phandler) &&
           (id == MQID_ANY || id == message_id);
  }
  // What every clearing operation removes: the matching messages and those
  // whose handler stands for |handler|.
  bool Removable(MessageHandler* handler, uint32_t id) const {
    return (phandler != nullptr && phandler->IsObject(handler)) ||
           Match(handler, id);
  }

  MessageHandler* phandler;
  uint32_t message_id;
  MessageData* pdata;
  // 0, or the time by which a time-sensitive message should be dispatched.
  uint32_t ts_sensitive;
};

// A message waiting for its due time. The due time is kept in 64-bit
// milliseconds so that the order survives the wrap of the 32-bit clock.
class DelayedMessage {
 public:
  DelayedMessage(int32_t delay_ms,
                 int64_t due_time,
                 uint32_t sequence,
                 const Message& msg)
      : delay_ms_(delay_ms),
        due_time_(due_time),
        sequence_(sequence),
        msg_(msg) {}

  // "Comes out later than": the heap's top is the earliest due time, and
  // among equal due times the one posted first.
  bool operator<(const DelayedMessage& other) const {
    return (other.due_time_ < due_time_) ||
           ((other.due_time_ == due_time_) && (other.sequence_ < sequence_));
  }

  int32_t delay_ms_;
  int64_t due_time_;
  uint32_t sequence_;
  Message msg_;
};

class MessageQueue {
 public:
  static constexpr int kForever = -1;

  // Without a server the queue makes and owns the default one.
  explicit MessageQueue(SocketServer* ss = nullptr);
  virtual ~MessageQueue();

  SocketServer* socketserver() {
    return server_.load(std::memory_order_acquire);
  }
  // Null falls back to the default server.
  void set_socketserver(SocketServer* ss);

  // Quit ends the loop (Get returns false once nothing is queued); posts made
  // while quitting are dropped and their payloads deleted.
  virtual void Quit();
  virtual bool IsQuitting();
  virtual void Restart();

  // Takes the next due message, waiting up to |cms_wait| ms for one. With
  // |process_io| the wait also serves socket I/O. The caller owns the payload.
  virtual bool Get(Message* pmsg,
                   int cms_wait = kForever,
                   bool process_io = true);
  // Like Get, but the message stays queued for the next Get or Peek.
  virtual bool Peek(Message* pmsg, int cms_wait = 0);
  virtual void Post(MessageHandler* phandler,
                    uint32_t id = 0,
                    MessageData* pdata = nullptr,
                    bool time_sensitive = false);
  virtual void PostDelayed(int cms_delay,
                           MessageHandler* phandler,
                           uint32_t id = 0,
                           MessageData* pdata = nullptr);
  virtual void PostAt(uint32_t tstamp,
                      MessageHandler* phandler,
                      uint32_t id = 0,
                      MessageData* pdata = nullptr);
  // Removes the messages of |phandler| with |id| (every one for MQID_ANY, of
  // every handler for null). They go to |removed| with their payloads, or the
  // payloads are deleted.
  virtual void Clear(MessageHandler* phandler,
                     uint32_t id = MQID_ANY,
                     MessageList* removed = nullptr);
  // Removes every message (queued, delayed, peeked or a waiting send, whose
  // sender is released) for which |predicate| holds, as Clear does. The
  // predicate runs under the queue's lock: it must not use the queue.
  void ClearIf(const std::function<bool(const Message&)>& predicate,
               MessageList* removed = nullptr);
  virtual void Dispatch(Message* pmsg);
  virtual void ReceiveSends();
  // Milliseconds until the next message is due: 0 when one is ready,
  // kForever when nothing is queued.
  virtual int GetDelay();

  bool empty() const { return size() == 0u; }
  // Queued, delayed and peeked messages.
  size_t size() const;

  // Deletes |doomed| on the queue's thread (or when the message is cleared).
  template <class T>
  void Dispose(T* doomed) {
    if (doomed)
      Post(nullptr, MQID_DISPOSE, new DisposeData<T>(doomed));
  }

  // Emitted when the queue starts going away.
  sigslot::signal0<> SignalQueueDestroyed;

  // Milliseconds of the runtime clock extended to 64 bits across its wraps.
  static int64_t TimeMillis64();

 protected:
  class PriorityQueue : public std::priority_queue<DelayedMessage> {
   public:
    container_type& container() { return c; }
    void reheap() { std::make_heap(c.begin(), c.end(), comp); }
  };

  // A synchronous send waiting for a thread; see Thread::Send.
  struct SendCompletion {
    SendCompletion() : ready(false), woken(false) {}
    // The request has run or was dropped.
    std::atomic<bool> ready;
    // The receiver has finished waking the sender; only then may the sender
    // return and take its socket server away.
    std::atomic<bool> woken;
  };
  struct PendingSend {
    PendingSend(const MessageQueue* sender,
                SocketServer* sender_server,
                const Message& msg,
                SendCompletion* ready)
        : sender(sender), sender_server(sender_server), msg(msg), ready(ready) {}
    // The sending thread, and the server it waits on: releasing the sender
    // wakes that server, so the queue needs nothing of the thread above it.
    const MessageQueue* sender;
    SocketServer* sender_server;
    Message msg;
    SendCompletion* ready;
  };

  // Marks a sender's request done and wakes the sender's thread.
  static void ReleaseSender(const PendingSend& entry);

  // The clearing shared by Clear and the registry. It calls nothing virtual
  // on the queue, so the registry may use it while a subclass is being
  // constructed or destroyed.
  void ClearImpl(MessageHandler* phandler, uint32_t id, MessageList* removed);
  // Moves the messages |predicate| selects to |removed| (never null) and
  // releases the senders whose requests they were; the caller holds crit_.
  void ClearLocked(const std::function<bool(const Message&)>& predicate,
                   MessageList* removed);

  void DoDelayPost(int32_t cms_delay,
                   int64_t due_time,
                   MessageHandler* phandler,
                   uint32_t id,
                   MessageData* pdata);

  std::atomic<SocketServer*> server_;
  std::unique_ptr<SocketServer> default_server_;
  std::atomic<bool> stop_flag_;
  bool peek_held_;
  Message peeked_message_;
  MessageList message_list_;
  PriorityQueue delayed_heap_;
  uint32_t next_sequence_;
  // Synchronous sends waiting for this queue's thread, in arrival order.
  // Only threads receive sends; the list lives here so that clearing needs
  // no virtual call.
  std::list<PendingSend> sendlist_;
  mutable CriticalSection crit_;

 private:
  friend class MessageQueueManager;

  RTC_DISALLOW_COPY_AND_ASSIGN(MessageQueue);
};

// Deletes the payloads of |messages| and empties the list.
void DeleteMessagePayloads(MessageList* messages);

}  // namespace rtc
