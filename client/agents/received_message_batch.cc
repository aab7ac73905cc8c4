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
// Emptied buffers kept for the next batches.
constexpr size_t kSpareBuffers = 2;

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
    : deliver_(std::move(deliver)), poster_(new Poster([this] { deliverPosted(); })) {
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
    deliverAllWaiting();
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
  bool post;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    post = segments_.empty() || lastSealed_;
    if (post) {
      segments_.emplace_back();
      if (!spare_.empty()) {
        segments_.back().swap(spare_.back());
        spare_.pop_back();
      }
      lastSealed_ = false;
    }
    segments_.back().insert(segments_.back().end(), packed.begin(), packed.end());
  }
  if (post)
    QCoreApplication::postEvent(poster_, new QEvent(kDeliver));
}

void ReceivedMessageBatch::seal() {
  std::lock_guard<std::mutex> lock(mutex_);
  lastSealed_ = true;
}

void ReceivedMessageBatch::takeSegment(std::vector<char>* segment) {
  // Called with mutex_ held.
  if (delivering_.empty()) {
    delivering_.swap(*segment);
  } else {
    // Within a delivery (a nested loop): behind what is still to come.
    delivering_.insert(delivering_.end(), segment->begin(), segment->end());
  }
  segment->clear();
  // The emptied buffer goes back for the library's thread to fill.
  if (segment->capacity() <= kKeptBytes && spare_.size() < kSpareBuffers)
    spare_.push_back(std::move(*segment));
}

void ReceivedMessageBatch::deliverPosted() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (flushedAhead_ > 0) {
      // Its messages went out with a message added on this thread.
      --flushedAhead_;
      return;
    }
    if (segments_.empty())
      return;
    takeSegment(&segments_.front());
    segments_.pop_front();
  }
  deliverTaken();
}

void ReceivedMessageBatch::deliverAllWaiting() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    flushedAhead_ += int(segments_.size());
    for (std::vector<char>& segment : segments_)
      takeSegment(&segment);
    segments_.clear();
  }
  deliverTaken();
}

void ReceivedMessageBatch::deliverTaken() {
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
