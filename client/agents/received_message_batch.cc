#include "agents/received_message_batch.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

ReceivedMessageBatch::ReceivedMessageBatch(Deliver deliver) : deliver_(std::move(deliver)) {}

void ReceivedMessageBatch::add(ChatMsgData msg) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    deliverWaiting();
    deliver_(msg);
    return;
  }
  bool first;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(msg));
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
    // The library's thread keeps filling the buffer emptied last time.
    waiting_.swap(taken_);
    // A message added from now on posts the next call.
    posted_ = false;
  }
  for (ChatMsgData& msg : taken_)
    delivering_.push_back(std::move(msg));
  taken_.clear();
  while (!delivering_.empty()) {
    const ChatMsgData msg = std::move(delivering_.front());
    delivering_.pop_front();
    deliver_(msg);
  }
}
