/*
 * Carries records from a recording's writer to its followers in the same process. The writer
 * registers a feed by name, a follower finds it and calls Follow for a queue, Publish pushes into
 * each live queue, and End closes them and frees the name. The registry holds feeds weakly and a
 * feed holds its queues weakly, so dropping a queue is enough to unsubscribe.
 */
#include "live_feed.h"

#include <map>

#include "kvf_log.h"

namespace mediacrate {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<LiveFeed>> feeds;
};

Registry& TheRegistry() {
  // Allocated once and not destroyed, so feeds that end during process exit still find it.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void RecordQueue::Push(KvfRecord record) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_)
      return;
    // Only media is dropped; declarations are queued whatever the backlog. The limit is 67108864
    // bytes: with 67108000 waiting, 864 more fit and 865 do not.
    if (record.kind == KvfRecord::kMedia &&
        bytes_ + record.data.size() > kMaxQueuedBytes) {
      if (dropped_++ == 0)
        LogWarning("follower is behind: dropping media");
      return;
    }
    bytes_ += record.data.size();
    records_.push_back(std::move(record));
  }
  cv_.notify_one();
}

bool RecordQueue::Pop(KvfRecord* record) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return ended_ || !records_.empty(); });
  // Reached empty only when the queue has ended; records left at the end are still handed out
  // first.
  if (records_.empty())
    return false;
  *record = std::move(records_.front());
  records_.pop_front();
  // The record was moved out above, so its size is read from the destination.
  bytes_ -= record->data.size();
  return true;
}

void RecordQueue::End() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  cv_.notify_all();
}

size_t RecordQueue::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

std::shared_ptr<LiveFeed> LiveFeed::Register(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.feeds.find(name);
  if (it != registry.feeds.end() && !it->second.expired())
    return nullptr;
  std::shared_ptr<LiveFeed> feed(new LiveFeed(name));
  registry.feeds[name] = feed;
  return feed;
}

std::shared_ptr<LiveFeed> LiveFeed::Find(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.feeds.find(name);
  return it == registry.feeds.end() ? nullptr : it->second.lock();
}

LiveFeed::~LiveFeed() {
  End();
}

bool LiveFeed::HasFollowers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !followers_.empty();
}

void LiveFeed::Publish(const KvfRecord& record) {
  std::vector<std::shared_ptr<RecordQueue>> queues;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_)
      return;
    if (record.kind != KvfRecord::kMedia)
      declarations_.push_back(record);
    // Queues whose follower has gone are removed here, the only place that prunes them while the
    // feed is live.
    for (auto it = followers_.begin(); it != followers_.end();) {
      if (auto queue = it->lock()) {
        queues.push_back(std::move(queue));
        ++it;
      } else {
        it = followers_.erase(it);
      }
    }
  }
  // Pushed outside the feed's lock. The order between records holds because the writer publishes
  // under its own mutex.
  for (auto& queue : queues)
    queue->Push(record);
}

std::shared_ptr<RecordQueue> LiveFeed::Follow() {
  auto queue = std::make_shared<RecordQueue>();
  std::lock_guard<std::mutex> lock(mutex_);
  // Pushed under the feed's lock so that no record published meanwhile
  // comes before the declarations.
  for (const KvfRecord& record : declarations_)
    queue->Push(record);
  // After the end the declarations are gone, so a late follower gets an empty queue whose Pop
  // returns false at once.
  if (ended_)
    queue->End();
  else
    followers_.push_back(queue);
  return queue;
}

void LiveFeed::End() {
  std::vector<std::weak_ptr<RecordQueue>> followers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Makes a second call harmless: the writer ends the feed and the destructor does so again.
    if (ended_)
      return;
    ended_ = true;
    followers.swap(followers_);
    declarations_.clear();
  }
  for (auto& weak : followers) {
    if (auto queue = weak.lock())
      queue->End();
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.feeds.find(name_);
  // Only our own entry: a new writer of the name may have registered.
  if (it != registry.feeds.end()) {
    auto current = it->second.lock();
    if (!current || current.get() == this)
      registry.feeds.erase(it);
  }
}

}  // namespace mediacrate
