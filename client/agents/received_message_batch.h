#pragma once

// Received messages on their way from the library's threads to the GUI
// thread, in batches. The library's thread packs each record into the
// waiting buffer; the first message of a batch posts one call to the GUI
// thread, which takes the buffer with every message waiting by then and
// delivers each, in the order they were added. One queued event and one
// wake-up serve a burst of messages instead of one each; the two buffers
// change places and are reused, so the library's thread allocates nothing
// a message, and the client's records are made, used and freed on the GUI
// thread, where the receivers live (a receiver elsewhere still gets its
// own queued copy from the signal it is connected to).
//
// Delivered on the application's (the GUI) thread; made there best, so
// that the thread checker sees its making ordered before the deliveries.
// A message added on that thread itself (or with no application to post
// to) is delivered at once, after the ones still waiting.

#include <functional>
#include <mutex>
#include <vector>

#include "agents/chat_msg_data.h"
#include "mxsdk/mxsdk.h"

class QObject;

class ReceivedMessageBatch {
 public:
  using Deliver = std::function<void(const ChatMsgData&)>;

  explicit ReceivedMessageBatch(Deliver deliver);
  ~ReceivedMessageBatch();
  ReceivedMessageBatch(const ReceivedMessageBatch&) = delete;
  ReceivedMessageBatch& operator=(const ReceivedMessageBatch&) = delete;

  // Any thread. A null record is delivered as the default record.
  void add(const MXMessageInfo* message);
  // On the GUI thread: delivers every message waiting now. The posted call
  // does this; a receiver may also start it (a nested event loop does).
  void deliverWaiting();

 private:
  const Deliver deliver_;
  // Lives on the delivering thread; the plain event posted to it starts
  // each delivery.
  QObject* const poster_;
  std::mutex mutex_;
  std::vector<char> waiting_;  // guarded by mutex_
  bool posted_ = false;        // guarded by mutex_
  // Taken from |waiting_| and delivered up to |readAt_|: the GUI thread's
  // alone. A receiver that runs a nested event loop delivers the rest from
  // here, still in order.
  std::vector<char> delivering_;
  size_t readAt_ = 0;
};
