/*
 * Keeps the pending requests in two structures under one mutex: a map from key to record, and a
 * queue of store times. A store first trims the aged front of the queue, then adds to both.
 * Lookups touch only the map, so a taken key leaves its pair in the queue until that ages out.
 */
#include "agents/agent_request_map.h"

#include <QElapsedTimer>

namespace {

qint64 MonotonicMs() {
  static const QElapsedTimer start = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return start.elapsed();
}

}  // namespace

AgentRequestMap* AgentRequestMap::instance() {
  static AgentRequestMap* const map = new AgentRequestMap();
  return map;
}

// An empty clock selects MonotonicMs, so clock_ can be called without a check.
AgentRequestMap::AgentRequestMap(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&MonotonicMs)) {}

void AgentRequestMap::insert(quint32 matchKey, const QVariant& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  insertLocked(matchKey, request);
}

void AgentRequestMap::insertLocked(quint32 matchKey, const QVariant& request) {
  const qint64 now = clock_();
  // The comparison is strict: at 1,800,000 ms an entry stays, at 1,800,001 ms it goes.
  while (!order_.empty() && now - order_.front().first > kMaxAgeMs) {
    auto it = entries_.find(order_.front().second);
    // A key stored again since keeps its newer entry.
    if (it != entries_.end() && it->storedAt == order_.front().first)
      entries_.erase(it);
    order_.pop_front();
  }
  // Key 0 is what a refused call leaves; no answer can name it, and such
  // entries would only overwrite each other.
  if (matchKey == 0)
    return;
  // Both get the same stamp, which the match above relies on.
  entries_.insert(matchKey, Entry{request, now});
  order_.emplace_back(now, matchKey);
}

void AgentRequestMap::take(quint32 matchKey, QVariant& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(matchKey);
  if (it == entries_.end())
    return;
  request = it->request;
  entries_.erase(it);
}

void AgentRequestMap::value(quint32 matchKey, QVariant& request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.constFind(matchKey);
  if (it != entries_.constEnd())
    request = it->request;
}

int AgentRequestMap::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}
