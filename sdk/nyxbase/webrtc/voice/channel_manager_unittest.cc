/*
 * Checks the channel table and its counted handles with real channels: how ids are given out, what
 * a snapshot keeps alive, and when a destroyed channel really goes. The fixture builds a new table
 * for each test, so ids start at 0 every time. The last test runs a second thread that iterates
 * while channels are created and destroyed.
 */
#include "webrtc/voice/channel_manager.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"

namespace webrtc {
namespace voe {
namespace {

class ChannelManagerTest : public ::testing::Test {
 protected:
  ChannelManagerTest() : manager_(3, Config()) {}
  // Static because it is called while manager_ is still being built.
  static ChannelConfig Config() {
    ChannelConfig config;
    config.clock = Clock::GetRealTimeClock();
    return config;
  }
  ChannelManager manager_;
};

TEST_F(ChannelManagerTest, IdsCountUpAndAreNeverReused) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(manager_.CreateChannel().channel()->ChannelId());
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), ids);
  // Removes the highest and the lowest id, leaving only 1. The next id must still be 3, so it
  // cannot come from the table's size or its largest entry.
  manager_.DestroyChannel(2);
  manager_.DestroyChannel(0);
  EXPECT_EQ(3, manager_.CreateChannel().channel()->ChannelId());
  EXPECT_EQ(2u, manager_.NumOfChannels());
  EXPECT_FALSE(manager_.GetChannel(0).IsValid());
  EXPECT_FALSE(manager_.GetChannel(17).IsValid());
  ASSERT_TRUE(manager_.GetChannel(1).IsValid());
  EXPECT_EQ(1, manager_.GetChannel(1).channel()->ChannelId());
}

TEST_F(ChannelManagerTest, IteratorWorksOnASnapshotThatKeepsChannelsAlive) {
  manager_.CreateChannel();
  manager_.CreateChannel();
  // Taken before the table is emptied; from then on its handles are the only ones to the first two
  // channels.
  ChannelManager::Iterator it(&manager_);
  manager_.DestroyAllChannels();
  manager_.CreateChannel();  // not in the snapshot
  EXPECT_EQ(1u, manager_.NumOfChannels());
  std::vector<int32_t> seen;
  for (; it.IsValid(); it.Increment()) {
    // Still a whole channel although the table let it go.
    seen.push_back(it.GetChannel()->ChannelId());
    EXPECT_FALSE(it.GetChannel()->Sending());
  }
  EXPECT_EQ((std::vector<int32_t>{0, 1}), seen);
  // Past the end the iterator gives null instead of reading beyond the snapshot.
  EXPECT_EQ(nullptr, it.GetChannel());
}

TEST_F(ChannelManagerTest, DestroyingTheAssociatedSendChannelClearsIt) {
  ChannelOwner sender = manager_.CreateChannel();
  ChannelOwner receiver = manager_.CreateChannel();
  receiver.channel()->AssociateSendChannel(sender);
  Channel* raw = sender.channel();
  // Now only the table and the receiver hold the sender. The raw pointer stays good until
  // DestroyChannel, and is used only to read the id for that call.
  sender = ChannelOwner(nullptr);
  // The receiver's borrowed reference was the last one; destroying the
  // sender must drop it so the channel goes now.
  manager_.DestroyChannel(raw->ChannelId());
  EXPECT_EQ(1u, manager_.NumOfChannels());
  EXPECT_EQ(0, receiver.channel()->CurrentRttMs(true));
}

TEST_F(ChannelManagerTest, OwnerCountsCopiesAndAssignment) {
  ChannelOwner a = manager_.CreateChannel();
  ChannelOwner b(a);
  ChannelOwner c(nullptr);
  // Drops c's empty holder and joins the one shared by a, b and the table.
  c = b;
  ChannelOwner& same = c;  // Assigned to itself, through a second name.
  c = same;
  EXPECT_EQ(a.channel(), c.channel());
  // Takes away the table's handle; a, b and c still hold the channel.
  manager_.DestroyChannel(0);
  EXPECT_TRUE(c.IsValid());
  EXPECT_EQ(0, c.channel()->ChannelId());
}

TEST_F(ChannelManagerTest, DestroyWhileAnotherThreadIterates) {
  std::atomic<bool> done(false);
  std::atomic<int> visits(0);
  for (int i = 0; i < 4; ++i)
    manager_.CreateChannel();
  std::thread reader([&] {
    while (!done) {
      for (ChannelManager::Iterator it(&manager_); it.IsValid(); it.Increment()) {
        // Uses the channel itself, so one deleted under the iterator would be touched here.
        it.GetChannel()->Mute();
        ++visits;
      }
    }
  });
  // Destroy only once the reader is iterating.
  while (visits.load() == 0)
    std::this_thread::yield();
  for (int round = 0; round < 20; ++round) {
    const int32_t id = manager_.CreateChannel().channel()->ChannelId();
    // The id two behind is still in the table each time: round 0 creates 4 and destroys 2, round
    // 19 creates 23 and destroys 21. That leaves 0, 1, 22 and 23 for DestroyAllChannels.
    manager_.DestroyChannel(id - 2);
  }
  manager_.DestroyAllChannels();
  done = true;
  // Joined before the test ends, as the reader uses the manager and both atomics by reference.
  reader.join();
  EXPECT_EQ(0u, manager_.NumOfChannels());
  EXPECT_GT(visits.load(), 0);
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
