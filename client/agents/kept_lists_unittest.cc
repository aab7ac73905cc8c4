// Lists kept by the thread that made them until their receivers let go:
// freed by that thread's next keep, past the limit let go as they stand.

#include "agents/kept_lists.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QList>

#include "gtest/gtest.h"

namespace {

// The last copy notes the thread that destroys it in the note the test
// holds (the one other owner of it).
struct Tracked {
  explicit Tracked(std::shared_ptr<std::thread::id> freedOn) : freedOn(std::move(freedOn)) {}
  ~Tracked() {
    if (freedOn && freedOn.use_count() == 2)
      *freedOn = std::this_thread::get_id();
  }
  Tracked(const Tracked&) = default;
  std::shared_ptr<std::thread::id> freedOn;
};

using List = QList<Tracked>;

List Made(std::shared_ptr<std::thread::id> freedOn) {
  List list;
  list.append(Tracked(std::move(freedOn)));
  return list;
}

TEST(KeptLists, AListItsReceiverLetGoIsFreedByTheKeepingThread) {
  KeptLists<List> kept(4);
  auto firstFreedOn = std::make_shared<std::thread::id>();
  std::thread::id receiverThread;
  {
    List received;
    {
      List first = Made(firstFreedOn);
      received = first;  // the receiver's queued copy
      kept.keep(first);
    }
    // The receiver, on a thread of its own, is done with its copy.
    std::thread receiver([&, copy = std::move(received)]() mutable {
      receiverThread = std::this_thread::get_id();
      copy = List();
    });
    receiver.join();
  }
  EXPECT_NE(*firstFreedOn, receiverThread);
  EXPECT_EQ(kept.size(), 1u);
  kept.keep(Made(nullptr));
  EXPECT_EQ(*firstFreedOn, std::this_thread::get_id());
  EXPECT_EQ(kept.size(), 1u);
}

TEST(KeptLists, AListAReceiverStillHoldsStaysUntilTheLimit) {
  KeptLists<List> kept(2);
  auto heldFreedOn = std::make_shared<std::thread::id>();
  List held = Made(heldFreedOn);
  kept.keep(held);
  kept.keep(Made(nullptr));
  kept.keep(Made(nullptr));
  // Both later lists were let go of by their receivers (none had one) and
  // freed; the held one stays with its receiver.
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(*heldFreedOn, std::thread::id());
  // Past the limit the oldest goes as it stands: its receiver frees it.
  List other = Made(nullptr);
  kept.keep(other);
  List another = Made(nullptr);
  kept.keep(another);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(*heldFreedOn, std::thread::id());
  held = List();
  EXPECT_EQ(*heldFreedOn, std::this_thread::get_id());
}

TEST(KeptLists, EmptyListsAreNotKept) {
  KeptLists<List> kept(2);
  kept.keep(List());
  EXPECT_EQ(kept.size(), 0u);
}

}  // namespace
