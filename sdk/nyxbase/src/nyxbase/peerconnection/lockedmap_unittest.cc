#include "src/nyxbase/peerconnection/lockedmap.h"

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {
namespace {

TEST(LockedMapTest, LookupsInsertAndErase) {
  LockedMap<std::string, int*> map;
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.contains("a"));
  EXPECT_EQ(nullptr, map.find("a"));
  EXPECT_FALSE(map.contains("a"));  // find does not insert.
  EXPECT_EQ(nullptr, map["a"]);     // operator[] does, with a null value.
  EXPECT_TRUE(map.contains("a"));
  int value = 3;
  map["b"] = &value;
  EXPECT_EQ(&value, map.find("b"));
  EXPECT_EQ(2u, map.size());
  map.erase("missing");
  map.erase("a");
  EXPECT_EQ(1u, map.size());
  map.clear();
  EXPECT_TRUE(map.empty());
}

TEST(LockedMapTest, WalkInKeyOrderAndEraseWhileWalking) {
  LockedMap<int, std::string> map;
  for (int key : {5, 1, 4, 2, 3})
    map[key] = std::to_string(key);
  std::string order;
  {
    auto scope = map.lock();
    for (auto it = map.begin(); it != map.end();) {
      order += it->second;
      auto current = it++;
      if (current->first % 2 == 0)
        map.erase(current);
      // Re-entered on the walking thread without blocking itself.
      EXPECT_TRUE(map.contains(1));
    }
  }
  EXPECT_EQ("12345", order);
  EXPECT_EQ(3u, map.size());
  EXPECT_FALSE(map.contains(2));
}

class Counted {
 public:
  explicit Counted(std::atomic<int>* deleted) : deleted_(deleted) {}
  ~Counted() { ++*deleted_; }
  void AddRef() const { ++refs_; }
  void Release() const {
    if (--refs_ == 0)
      delete this;
  }

 private:
  std::atomic<int>* deleted_;
  mutable int refs_ = 0;
};

TEST(LockedMapTest, ErasingReleasesCountedValuesNotRawOnes) {
  std::atomic<int> deleted(0);
  {
    LockedMap<int, rtcbase::scoped_refptr<Counted>> map;
    map[1] = new Counted(&deleted);
    map[2] = new Counted(&deleted);
    map.erase(1);
    EXPECT_EQ(1, deleted);
  }
  EXPECT_EQ(2, deleted);
  Counted* raw = new Counted(&deleted);
  raw->AddRef();
  {
    LockedMap<int, Counted*> map;
    map[1] = raw;
  }
  EXPECT_EQ(2, deleted);
  raw->Release();
}

// A walk under lock() keeps a writer on another thread out until it ends.
TEST(LockedMapTest, WalkExcludesOtherThreads) {
  LockedMap<int, int> map;
  for (int i = 0; i < 100; ++i)
    map[i] = i;
  std::atomic<bool> writer_started(false);
  std::thread writer;
  int sum = 0;
  {
    auto scope = map.lock();
    writer = std::thread([&] {
      writer_started = true;
      map.clear();
    });
    while (!writer_started) {
    }
    for (auto it = map.begin(); it != map.end(); ++it)
      sum += it->second;
  }
  writer.join();
  EXPECT_EQ(4950, sum);
  EXPECT_TRUE(map.empty());
}

// empty() takes no lock, so a thread that must not wait can ask it while
// another fills and clears the map; what it answers is only a hint.
TEST(LockedMapTest, EmptyIsAnUnlockedHintSafeAgainstWriters) {
  LockedMap<int, int> map;
  std::atomic<bool> stop(false);
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      map[i] = i;
      if (i % 7 == 0)
        map.clear();
      else if (i % 3 == 0)
        map.erase(i);
    }
    stop = true;
  });
  size_t seenEmpty = 0;
  while (!stop) {
    if (map.empty())
      ++seenEmpty;
  }
  writer.join();
  map.clear();
  EXPECT_TRUE(map.empty());
  map[1] = 1;
  EXPECT_FALSE(map.empty());
  map.erase(map.begin());
  EXPECT_TRUE(map.empty());
  (void)seenEmpty;
}

}  // namespace
}  // namespace rtcimp
