#pragma once

// Received messages on their way from the library's threads to the GUI
// thread, in batches. The library's thread packs each record into the
// waiting buffer; the first message of a batch posts one call to the GUI
// thread, which takes the batch and delivers each message, in the order
// they were added. One queued event and one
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

#include <deque>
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
  // Any thread: the messages added so far end their batch, and the next
  // one starts another (posted behind whatever the caller posts next). A
  // callback that emits another signal calls it first, so that what one
  // library thread says reaches the GUI thread in the order it said it.
  void seal();

 private:
  // On the delivering thread.
  void deliverPosted();
  void deliverAllWaiting();
  void deliverTaken();
  void takeSegment(std::vector<char>* segment);  // mutex_ held

  const Deliver deliver_;
  // Lives on the delivering thread; the plain event posted to it starts
  // each delivery.
  QObject* const poster_;
  std::mutex mutex_;
  // Batches waiting, oldest first, each with one event posted for it.
  std::deque<std::vector<char>> segments_;       // guarded by mutex_
  bool lastSealed_ = true;                       // guarded by mutex_
  // Events still to come for batches already delivered (with a message
  // added on the delivering thread).
  int flushedAhead_ = 0;                         // guarded by mutex_
  std::vector<std::vector<char>> spare_;         // guarded by mutex_
  // Taken and delivered up to |readAt_|: the delivering thread's alone. A
  // receiver that runs a nested event loop delivers the rest from here,
  // still in order.
  std::vector<char> delivering_;
  size_t readAt_ = 0;
};
