#include "agents/received_message_batch.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "agents/im_callback_blocks.h"

namespace {

// A buffer that grew past this in a burst is let go once delivered.
constexpr size_t kKeptBytes = size_t(1) << 20;

}  // namespace

ReceivedMessageBatch::ReceivedMessageBatch(Deliver deliver) : deliver_(std::move(deliver)) {}

void ReceivedMessageBatch::add(const MXMessageInfo* message) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    deliverWaiting();
    std::vector<char> one;
    appendPackedMessage(&one, message);
    const char* at = one.data();
    deliver_(readPackedMessage(&at));
    return;
  }
  bool first;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    appendPackedMessage(&waiting_, message);
    first = !posted_;
    posted_ = true;
  }
  if (first)
    post();
}

void ReceivedMessageBatch::post() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [this] { deliverWaiting(); }, Qt::QueuedConnection);
}

void ReceivedMessageBatch::deliverWaiting() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (delivering_.empty()) {
      // The library's thread goes on with the buffer emptied last time.
      delivering_.swap(waiting_);
    } else {
      // Within a delivery (a nested loop): behind what is still to come.
      delivering_.insert(delivering_.end(), waiting_.begin(), waiting_.end());
      waiting_.clear();
    }
    // A message added from now on posts the next call.
    posted_ = false;
  }
  while (readAt_ < delivering_.size()) {
    const char* at = delivering_.data() + readAt_;
    const ChatMsgData msg = readPackedMessage(&at);
    readAt_ = size_t(at - delivering_.data());
    deliver_(msg);
  }
  if (delivering_.capacity() > kKeptBytes)
    std::vector<char>().swap(delivering_);
  delivering_.clear();
  readAt_ = 0;
}
