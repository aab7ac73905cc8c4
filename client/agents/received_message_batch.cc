#include "agents/received_message_batch.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "agents/im_callback_blocks.h"

namespace {

// A buffer that grew past this in a burst is let go once delivered.
constexpr size_t kKeptBytes = size_t(1) << 20;

const QEvent::Type kDeliver = QEvent::Type(QEvent::registerEventType());

// A plain event, made and freed by Qt, carries nothing of ours from the
// posting thread: what it hands over goes under the batch's own lock.
class Poster : public QObject {
 public:
  explicit Poster(std::function<void()> deliver) : deliver_(std::move(deliver)) {}
  bool event(QEvent* event) override {
    if (event->type() != kDeliver)
      return QObject::event(event);
    deliver_();
    return true;
  }

 private:
  const std::function<void()> deliver_;
};

}  // namespace

ReceivedMessageBatch::ReceivedMessageBatch(Deliver deliver)
    : deliver_(std::move(deliver)), poster_(new Poster([this] { deliverWaiting(); })) {
  // Delivered on the application's thread even when made elsewhere.
  if (QCoreApplication* app = QCoreApplication::instance())
    poster_->moveToThread(app->thread());
}

ReceivedMessageBatch::~ReceivedMessageBatch() {
  // Deletes the events still posted to it.
  delete poster_;
}

void ReceivedMessageBatch::add(const MXMessageInfo* message) {
  if (!QCoreApplication::instance() || QThread::currentThread() == poster_->thread()) {
    deliverWaiting();
    std::vector<char> one;
    appendPackedMessage(&one, message);
    const char* at = one.data();
    deliver_(readPackedMessage(&at));
    return;
  }
  // Packed before the lock: the GUI thread waits for it only while the
  // bytes are appended.
  thread_local std::vector<char> packed;
  packed.clear();
  appendPackedMessage(&packed, message);
  bool first;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.insert(waiting_.end(), packed.begin(), packed.end());
    first = !posted_;
    posted_ = true;
  }
  if (first)
    QCoreApplication::postEvent(poster_, new QEvent(kDeliver));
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
