/*
 * Carries messages from posting threads to the one calling Get, through a list of ready messages
 * and a heap of delayed ones, and lets a handler withdraw its messages from every registered
 * queue. Posting stores a message under crit_ and wakes the socket server on which Get sleeps.
 * Clearing applies one predicate to waiting sends, the peeked message, the list and the heap.
 * Locks nest in the order RegistryLock, the registry's crit_, the queue's crit_, and payloads are
 * deleted after they are left.
 */
#include "webrtc/base/messagequeue.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// A time-sensitive message should be dispatched within this many ms of its
// post; a later one is reported (never dropped).
const int32_t kMaxMsgLatency = 150;

// Relaxed access is enough: this is a plain count, and no other data is published through it.
std::atomic<int> g_live_payloads(0);

// Serialises creating, using and releasing the registry, so that no thread
// uses a registry that another is releasing. Never destroyed.
CriticalSection& RegistryLock() {
  // Created on first use, which C++ makes thread-safe, and left allocated so that queues destroyed
  // during process exit can still lock it.
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

// Guarded by RegistryLock().
MessageQueueManager* g_registry = nullptr;

SocketServer* CreateDefaultSocketServer() {
  return new PhysicalSocketServer();
}

}  // namespace

// Registry.

MessageQueueManager::MessageQueueManager() {}

MessageQueueManager::~MessageQueueManager() {}

void MessageQueueManager::Add(MessageQueue* message_queue) {
  CritScope lock(&RegistryLock());
  if (!g_registry)
    g_registry = new MessageQueueManager();
  CritScope cs(&g_registry->crit_);
  g_registry->message_queues_.push_back(message_queue);
}

void MessageQueueManager::Remove(MessageQueue* message_queue) {
  CritScope lock(&RegistryLock());
  if (!g_registry)
    return;
  // The deletion waits until the inner scope has closed: crit_ is a member of the registry, and
  // CritScope must unlock it while it still exists.
  bool destroy = false;
  {
    CritScope cs(&g_registry->crit_);
    std::vector<MessageQueue*>& queues = g_registry->message_queues_;
    std::vector<MessageQueue*>::iterator it =
        std::find(queues.begin(), queues.end(), message_queue);
    if (it != queues.end())
      queues.erase(it);
    destroy = queues.empty();
  }
  if (destroy) {
    delete g_registry;
    g_registry = nullptr;
  }
}

void MessageQueueManager::Clear(MessageHandler* handler) {
  // The payloads are deleted after every lock is left: a payload's
  // destructor may itself clear, post or destroy a queue.
  MessageList removed;
  ClearAndCollect(handler, &removed);
  DeleteMessagePayloads(&removed);
}

void MessageQueueManager::ClearAndCollect(MessageHandler* handler,
                                          MessageList* removed) {
  // Held for the whole scan. A queue being destroyed on another thread blocks in Remove until the
  // scan ends, so the pointers visited stay valid.
  CritScope lock(&RegistryLock());
  if (!g_registry)
    return;
  CritScope cs(&g_registry->crit_);
  for (MessageQueue* queue : g_registry->message_queues_)
    queue->ClearImpl(handler, MQID_ANY, removed);
}

bool MessageQueueManager::IsInitialized() {
  CritScope lock(&RegistryLock());
  return g_registry != nullptr;
}

// Payloads.

MessageData::MessageData() {
  g_live_payloads.fetch_add(1, std::memory_order_relaxed);
}

MessageData::~MessageData() {
  g_live_payloads.fetch_sub(1, std::memory_order_relaxed);
}

int MessageData::LiveCount() {
  return g_live_payloads.load(std::memory_order_relaxed);
}

void DeleteMessagePayloads(MessageList* messages) {
  // A null pdata is fine to delete. Copies of a Message share the raw pointer, so a payload must
  // be listed once and have no other owner.
  for (Message& msg : *messages)
    delete msg.pdata;
  messages->clear();
}

// Queue.

MessageQueue::MessageQueue(SocketServer* ss)
    : server_(ss), stop_flag_(false), peek_held_(false), next_sequence_(0) {
  if (!ss) {
    default_server_.reset(CreateDefaultSocketServer());
    server_.store(default_server_.get(), std::memory_order_release);
  }
  socketserver()->SetMessageQueue(this);
  // Comes last because other threads can clear this queue through the registry from here on, so
  // its members and server must be in place.
  MessageQueueManager::Add(this);
}

MessageQueue::~MessageQueue() {
  // Emitted first, while the queue is still registered and has its messages and server.
  SignalQueueDestroyed();
  MessageQueueManager::Remove(this);
  // A null handler with MQID_ANY matches every message, and waiting senders are released too. By
  // now registry scans can no longer reach this queue.
  ClearImpl(nullptr, MQID_ANY, nullptr);
  // A server passed in by the caller may outlive the queue and must not keep a pointer to it.
  if (SocketServer* ss = socketserver())
    ss->SetMessageQueue(nullptr);
}

int64_t MessageQueue::TimeMillis64() {
  return static_cast<int64_t>(TimeMicros() / 1000u);
}

void MessageQueue::set_socketserver(SocketServer* ss) {
  CritScope cs(&crit_);
  if (!ss) {
    if (!default_server_)
      default_server_.reset(CreateDefaultSocketServer());
    ss = default_server_.get();
  }
  // Pairs with the acquire load in socketserver(), so that a thread which sees the new pointer
  // also sees the server's constructed state.
  server_.store(ss, std::memory_order_release);
  ss->SetMessageQueue(this);
}

void MessageQueue::Quit() {
  // The flag is set before the wake-up. In the other order Get could wake, find it still false and
  // go back to sleep.
  stop_flag_.store(true);
  socketserver()->WakeUp();
}

bool MessageQueue::IsQuitting() {
  return stop_flag_.load();
}

void MessageQueue::Restart() {
  stop_flag_.store(false);
}

bool MessageQueue::Peek(Message* pmsg, int cms_wait) {
  {
    CritScope cs(&crit_);
    if (peek_held_) {
      *pmsg = peeked_message_;
      return true;
    }
  }
  // Runs without crit_, since Get may sleep and posting threads need that lock. The message it
  // takes out is then parked in peeked_message_.
  if (!Get(pmsg, cms_wait, true))
    return false;
  CritScope cs(&crit_);
  peeked_message_ = *pmsg;
  peek_held_ = true;
  return true;
}

bool MessageQueue::Get(Message* pmsg, int cms_wait, bool process_io) {
  {
    CritScope cs(&crit_);
    // A peeked message was taken earlier than anything still queued, so it goes first, even while
    // the queue is quitting.
    if (peek_held_) {
      *pmsg = peeked_message_;
      peek_held_ = false;
      return true;
    }
  }

  // Due times are compared in 64-bit milliseconds, so the delayed heap keeps
  // its order when the 32-bit clock wraps; the 32-bit reading serves the
  // time-sensitivity check.
  const int64_t start = TimeMillis64();
  int64_t now = start;
  int64_t elapsed = 0;

  while (true) {
    ReceiveSends();

    int64_t next_delay = kForever;
    bool first_pass = true;
    while (true) {
      {
        CritScope cs(&crit_);
        // Due delayed messages join the end of the list, once per wake-up.
        if (first_pass) {
          // Messages falling due while the list is drained wait for the next outer pass, where now
          // is read afresh.
          first_pass = false;
          while (!delayed_heap_.empty()) {
            const DelayedMessage& top = delayed_heap_.top();
            // The top is the earliest, so the first one not yet due ends the scan. Due at 1500
            // with now at 1460, it leaves a next_delay of 40 ms.
            if (top.due_time_ > now) {
              next_delay = top.due_time_ - now;
              break;
            }
            // Copied before the pop, because top refers to an entry inside the heap.
            message_list_.push_back(top.msg_);
            delayed_heap_.pop();
          }
        }
        if (message_list_.empty())
          break;
        *pmsg = message_list_.front();
        message_list_.pop_front();
      }

      if (pmsg->ts_sensitive) {
        // ts_sensitive holds the deadline, not the post time. Posted at 1000 the deadline is 1150;
        // taken at 1180 the message is 30 ms late, and the log shows 180 ms since the post.
        const int32_t late =
            TimeDiff(static_cast<uint32_t>(now), pmsg->ts_sensitive);
        if (late > 0) {
          LOG_F(LS_WARNING) << "id: " << pmsg->message_id
                            << "  delay: " << (late + kMaxMsgLatency) << "ms";
        }
      }
      // Handled here and not returned, since such a message has no handler to dispatch to. The
      // reset keeps the caller's Message from pointing at the deleted payload.
      if (pmsg->message_id == MQID_DISPOSE) {
        delete pmsg->pdata;
        *pmsg = Message();
        continue;
      }
      return true;
    }

    // Looked at after the list is drained, so ready messages are still delivered after Quit, while
    // delayed ones not yet due stay in the heap.
    if (stop_flag_.load())
      break;

    int64_t next_wait;
    if (cms_wait == kForever) {
      next_wait = next_delay;
    } else {
      // The shorter of the remaining wait and the next due time wins: with cms_wait 100, 30 ms
      // elapsed and next_delay 40, the wait is 40 and not 70. kForever is -1, so it has to be
      // excluded before comparing or it would look shortest.
      next_wait = std::max<int64_t>(0, cms_wait - elapsed);
      if (next_delay != kForever && next_delay < next_wait)
        next_wait = next_delay;
    }
    if (!socketserver()->Wait(static_cast<int>(next_wait), process_io))
      return false;

    now = TimeMillis64();
    elapsed = now - start;
    if (cms_wait != kForever && elapsed >= cms_wait)
      return false;
  }
  // Reached by quitting; the timeout and a failed Wait return above.
  return false;
}

// Does nothing in a plain queue. Get calls it on each outer pass, which lets an override serve
// sends between waits.
void MessageQueue::ReceiveSends() {}

void MessageQueue::Post(MessageHandler* phandler,
                        uint32_t id,
                        MessageData* pdata,
                        bool time_sensitive) {
  // A quitting queue would never deliver the message; its payload goes now
  // rather than leaking.
  if (stop_flag_.load()) {
    delete pdata;
    return;
  }
  CritScope cs(&crit_);
  Message msg;
  msg.phandler = phandler;
  msg.message_id = id;
  msg.pdata = pdata;
  if (time_sensitive)
    msg.ts_sensitive = Time() + kMaxMsgLatency;
  message_list_.push_back(msg);
  socketserver()->WakeUp();
}

void MessageQueue::PostDelayed(int cms_delay,
                               MessageHandler* phandler,
                               uint32_t id,
                               MessageData* pdata) {
  DoDelayPost(cms_delay, TimeMillis64() + cms_delay, phandler, id, pdata);
}

void MessageQueue::PostAt(uint32_t tstamp,
                          MessageHandler* phandler,
                          uint32_t id,
                          MessageData* pdata) {
  // The 32-bit stamp is read relative to now, as the clock's wrap-aware
  // difference.
  const int64_t now = TimeMillis64();
  // With the low 32 bits of now at 0xFFFFFFF0, a stamp of 0x10 lies 32 ms ahead despite the wrap.
  // A stamp in the past gives a negative delay, which makes the message due at once.
  const int32_t delay = TimeDiff(tstamp, static_cast<uint32_t>(now));
  DoDelayPost(delay, now + delay, phandler, id, pdata);
}

void MessageQueue::DoDelayPost(int32_t cms_delay,
                               int64_t due_time,
                               MessageHandler* phandler,
                               uint32_t id,
                               MessageData* pdata) {
  if (stop_flag_.load()) {
    delete pdata;
    return;
  }
  CritScope cs(&crit_);
  Message msg;
  msg.phandler = phandler;
  msg.message_id = id;
  msg.pdata = pdata;
  // The sequence number breaks ties, so messages with equal due times come out in the order they
  // were posted.
  delayed_heap_.push(DelayedMessage(cms_delay, due_time, next_sequence_, msg));
  ++next_sequence_;
  // Needed even though nothing is ready yet: Get may be sleeping towards a later due time and must
  // shorten its wait.
  socketserver()->WakeUp();
}

int MessageQueue::GetDelay() {
  CritScope cs(&crit_);
  if (!message_list_.empty())
    return 0;
  if (delayed_heap_.empty())
    return kForever;
  const int64_t delay = delayed_heap_.top().due_time_ - TimeMillis64();
  // An overdue message counts as 0. Without the clamp, one that is 1 ms late would give -1, which
  // means kForever.
  return delay < 0 ? 0 : static_cast<int>(delay);
}

size_t MessageQueue::size() const {
  CritScope cs(&crit_);
  // Sends waiting in sendlist_ are left out of the count.
  return message_list_.size() + delayed_heap_.size() + (peek_held_ ? 1u : 0u);
}

void MessageQueue::Clear(MessageHandler* phandler,
                         uint32_t id,
                         MessageList* removed) {
  ClearImpl(phandler, id, removed);
}

void MessageQueue::ClearImpl(MessageHandler* phandler,
                             uint32_t id,
                             MessageList* removed) {
  ClearIf(
      [phandler, id](const Message& msg) {
        return msg.Removable(phandler, id);
      },
      removed);
}

void MessageQueue::ClearIf(
    const std::function<bool(const Message&)>& predicate,
    MessageList* removed) {
  // Collected apart from the caller's list, which is touched after the lock is left. Splicing then
  // appends to whatever that list already held.
  MessageList local;
  {
    CritScope cs(&crit_);
    ClearLocked(predicate, &local);
  }
  // Payloads are deleted outside the lock: a payload's destructor may post
  // to this queue or clear it again.
  if (removed)
    removed->splice(removed->end(), local);
  else
    DeleteMessagePayloads(&local);
}

void MessageQueue::ClearLocked(
    const std::function<bool(const Message&)>& predicate,
    MessageList* removed) {
  // Pending sends first: their senders are released without the request
  // having run.
  for (std::list<PendingSend>::iterator it = sendlist_.begin();
       it != sendlist_.end();) {
    if (predicate(it->msg)) {
      removed->push_back(it->msg);
      // Must come before the erase, since it reads the entry. The message has been copied to
      // removed by then, payload pointer included.
      ReleaseSender(*it);
      it = sendlist_.erase(it);
    } else {
      ++it;
    }
  }

  if (peek_held_ && predicate(peeked_message_)) {
    removed->push_back(peeked_message_);
    // The flag alone says whether peeked_message_ counts; its old contents stay behind unused.
    peek_held_ = false;
  }

  for (MessageList::iterator it = message_list_.begin();
       it != message_list_.end();) {
    if (predicate(*it)) {
      removed->push_back(*it);
      it = message_list_.erase(it);
    } else {
      ++it;
    }
  }

  // Compacts the heap's storage in place, keeping the other entries, then
  // restores the heap order.
  PriorityQueue::container_type& entries = delayed_heap_.container();
  // kept marks the next slot to fill. With entries A, B, C and B selected, C is copied over B,
  // kept ends after the second slot, and the erase below drops the stale tail.
  PriorityQueue::container_type::iterator kept = entries.begin();
  for (PriorityQueue::container_type::iterator it = entries.begin();
       it != entries.end(); ++it) {
    if (predicate(it->msg_)) {
      removed->push_back(it->msg_);
    } else {
      if (kept != it)
        *kept = *it;
      ++kept;
    }
  }
  entries.erase(kept, entries.end());
  // Removing entries can break the heap order, but none or one is a heap already.
  if (entries.size() > 1)
    delayed_heap_.reheap();
}

void MessageQueue::Dispatch(Message* pmsg) {
  // The handler must not be null. The payload is not deleted here, so it remains for the handler
  // to deal with.
  pmsg->phandler->OnMessage(pmsg);
}

void MessageQueue::ReleaseSender(const PendingSend& entry) {
  // The order matters: ready is set before the wake-up so that the woken sender finds its request
  // done. woken is set last, because the sender may then return and take its server and the
  // completion with it, so nothing of either may be touched afterwards.
  entry.ready->ready.store(true, std::memory_order_release);
  entry.sender_server->WakeUp();
  entry.ready->woken.store(true, std::memory_order_release);
}

}  // namespace rtc
