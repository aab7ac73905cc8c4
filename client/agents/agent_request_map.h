#pragma once

// The requests waiting for their answer from the IM library, by match key.
// An asynchronous call is made through call(), which holds the map's lock
// from the call until its record is stored: an answer that arrives on the
// library's thread before the call returned waits for the record instead of
// missing it (the library never answers inside a call, so this cannot
// deadlock). A call that leaves key 0 stores nothing, and entries older
// than 30 minutes are dropped at the next store, so unanswered requests do
// not pile up.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include <QMap>
#include <QVariant>

class AgentRequestMap {
 public:
  // Milliseconds of a monotonic clock.
  using Clock = std::function<qint64()>;
  static constexpr qint64 kMaxAgeMs = 30 * 60 * 1000;

  static AgentRequestMap* instance();

  explicit AgentRequestMap(Clock clock = Clock());
  AgentRequestMap(const AgentRequestMap&) = delete;
  AgentRequestMap& operator=(const AgentRequestMap&) = delete;

  // Stores a copy of |request| under |matchKey|, replacing an earlier one;
  // key 0 stores nothing.
  void insert(quint32 matchKey, const QVariant& request);
  // Moves the request stored under |matchKey| into |request| and removes
  // it; leaves |request| unchanged when there is none.
  void take(quint32 matchKey, QVariant& request);
  // As take, without the removal.
  void value(quint32 matchKey, QVariant& request) const;

  // Runs |mxCall(&key)| with the lock held, then stores |request| under
  // the key it wrote, whatever its result. Returns the call's result and
  // the key through |matchKey| (may be null).
  template <typename MxCall>
  int call(MxCall&& mxCall, const QVariant& request, quint32* matchKey = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    quint32 key = 0;
    const int result = std::forward<MxCall>(mxCall)(&key);
    insertLocked(key, request);
    if (matchKey)
      *matchKey = key;
    return result;
  }

  int size() const;

 private:
  struct Entry {
    QVariant request;
    qint64 storedAt = 0;
  };

  void insertLocked(quint32 matchKey, const QVariant& request);

  Clock clock_;
  // A pthread mutex rather than QMutex: its waits are visible to the
  // thread checker, which the answers racing their stores need.
  mutable std::mutex mutex_;
  QMap<quint32, Entry> entries_;
  // Store times in order, for dropping old entries without a full scan.
  std::deque<std::pair<qint64, quint32>> order_;
};
