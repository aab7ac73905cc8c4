#pragma once

// How a transfer object follows a recording being written in this process:
// each writer publishes its records on a feed registered under its name,
// and every follower gets them through a queue of its own.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mediacrate/kvf.h"

namespace mediacrate {

class RecordQueue {
 public:
  // Media beyond this many bytes waiting are dropped (a follower that
  // cannot keep up must not take the process's memory).
  static constexpr size_t kMaxQueuedBytes = 64u << 20;

  void Push(KvfRecord record);
  // Waits for a record; false once the queue is ended and empty.
  bool Pop(KvfRecord* record);
  // No record is added after this; Pop hands out what is there.
  void End();
  size_t dropped() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<KvfRecord> records_;
  size_t bytes_ = 0;
  size_t dropped_ = 0;
  bool ended_ = false;
};

class LiveFeed {
 public:
  // The feed of a new writer of |name|; null when a writer of that name is
  // live.
  static std::shared_ptr<LiveFeed> Register(const std::string& name);
  static std::shared_ptr<LiveFeed> Find(const std::string& name);

  ~LiveFeed();

  bool HasFollowers() const;
  void Publish(const KvfRecord& record);
  // A follower's queue, holding at once the metadata, commands and streams
  // published so far.
  std::shared_ptr<RecordQueue> Follow();
  // The writer is gone: every queue ends and the name is free again.
  void End();

 private:
  explicit LiveFeed(const std::string& name) : name_(name) {}

  const std::string name_;
  mutable std::mutex mutex_;
  std::vector<KvfRecord> declarations_;
  std::vector<std::weak_ptr<RecordQueue>> followers_;
  bool ended_ = false;
};

}  // namespace mediacrate
