#pragma once

// Received messages on their way from the library's threads to the GUI
// thread, in batches. The library's thread converts each record and adds
// it here; the first message of a batch posts one call to the GUI thread,
// which takes every message waiting by then and delivers each, in the
// order they were added. One queued event and one wake-up serve a burst
// of messages instead of one each, and the delivery runs on the GUI
// thread, where the receivers live (a receiver elsewhere still gets its
// own queued copy from the signal it is connected to).
//
// A message added on the GUI thread itself (or with no application to
// post to) is delivered at once, after the ones still waiting.

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "agents/chat_msg_data.h"

class ReceivedMessageBatch {
 public:
  using Deliver = std::function<void(const ChatMsgData&)>;

  explicit ReceivedMessageBatch(Deliver deliver);
  ReceivedMessageBatch(const ReceivedMessageBatch&) = delete;
  ReceivedMessageBatch& operator=(const ReceivedMessageBatch&) = delete;

  // Any thread.
  void add(ChatMsgData msg);
  // On the GUI thread: delivers every message waiting now. The posted call
  // does this; a receiver may also start it (a nested event loop does).
  void deliverWaiting();

 private:
  void post();

  const Deliver deliver_;
  std::mutex mutex_;
  std::vector<ChatMsgData> waiting_;  // guarded by mutex_
  bool posted_ = false;               // guarded by mutex_
  // The batch just taken, emptied at once: the GUI thread's alone.
  std::vector<ChatMsgData> taken_;
  // Taken from |waiting_|, not yet delivered: the GUI thread's alone. A
  // receiver that runs a nested event loop delivers the rest from here,
  // still in order.
  std::deque<ChatMsgData> delivering_;
};
