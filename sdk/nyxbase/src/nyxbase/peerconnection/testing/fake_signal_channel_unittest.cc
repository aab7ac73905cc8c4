/*
 * Checks that the fake signal channel answers sends by its state, delivers injected frames and
 * states in listener order, and records what passes through it. Each test gets a fresh, connected
 * channel, drives it through Send, Inject or InjectState, and then reads back the recorded frames,
 * calls or listener notes. Injected frames reach listeners on the calling thread, so the order can
 * be checked without waiting. The last test sends from three threads at once to check the
 * channel's locking.
 */
#include "src/nyxbase/peerconnection/testing/fake_signal_channel.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/nyxbase/signalchannal/testing/recording_listener.h"

namespace rtcimp {
namespace testing {
namespace {

using rtcbase::SignalChannel;
using rtcbase::testing::RecordingListener;

class FakeSignalChannelTest : public ::testing::Test {
 protected:
  rtcbase::scoped_refptr<FakeSignalChannel> channel_ = new FakeSignalChannel();
};

TEST_F(FakeSignalChannelTest, SendAnswersAsTheChannelStateSays) {
  struct Case {
    SignalChannel::SignalState state;
    bool refuse;
    std::string frame;
    int result;
  } cases[] = {
      {SignalChannel::SS_CONNECTED, false, "frame", 0},
      {SignalChannel::SS_CONNECTED, false, "", 1008},
      {SignalChannel::SS_CONNECTED, true, "frame", 1016},
      {SignalChannel::SS_RECONNECTING, false, "frame", 1016},
      {SignalChannel::SS_DISCONNECTED, false, "", 1008},
  };
  for (const Case& c : cases) {
    // Leaves only this case's frame to be counted below.
    channel_->ClearSent();
    channel_->InjectState(c.state);
    channel_->RefuseSends(c.refuse);
    EXPECT_EQ(c.result, channel_->Send(c.frame)) << c.state << c.frame;
    EXPECT_EQ(c.result == 0 ? 1u : 0u, channel_->Sent().size());
  }
  // The table ends disconnected, so the channel must be connected again before the next send.
  channel_->InjectState(SignalChannel::SS_CONNECTED);
  channel_->RefuseSends(false);
  // The zero byte in the middle shows that the given length is used and the frame is not cut at a
  // terminator.
  const char bytes[] = {'a', '\0', 'b'};
  EXPECT_EQ(0, channel_->Send(bytes, 3));
  EXPECT_EQ(std::string(bytes, 3), channel_->Sent().back());
}

// Listeners hear frames in registration order; one added during a delivery
// hears that frame after the earlier ones, one removed before its turn
// does not hear it.
TEST_F(FakeSignalChannelTest, DeliveryKeepsTheChannelsListenerOrder) {
  std::vector<std::string> order;
  RecordingListener first, second, third, late;
  // Changes the listener list from inside the delivery of "one": "late" joins at the end and
  // "second" leaves before its turn.
  first.on_receive = [&](const std::string& frame) {
    order.push_back("first " + frame);
    if (frame == "one") {
      channel_->AddListener(&late);
      channel_->RemoveListener(&second);
    }
  };
  second.on_receive = [&](const std::string& frame) {
    order.push_back("second " + frame);
  };
  third.on_receive = [&](const std::string& frame) {
    order.push_back("third " + frame);
  };
  late.on_receive = [&](const std::string& frame) {
    order.push_back("late " + frame);
  };
  EXPECT_EQ(0, channel_->AddListener(&first));
  EXPECT_EQ(0, channel_->AddListener(&second));
  EXPECT_EQ(0, channel_->AddListener(&third));
  // Adding a listener twice is refused with 1021, so "first" hears each frame once.
  EXPECT_EQ(1021, channel_->AddListener(&first));

  channel_->Inject("one");
  channel_->Inject("two");
  EXPECT_EQ((std::vector<std::string>{"first one", "third one", "late one",
                                      "first two", "third two", "late two"}),
            order);
  // Removed during the first frame, it hears neither "one" nor "two".
  EXPECT_TRUE(second.records.empty());

  channel_->InjectState(SignalChannel::SS_RECONNECTING, 7);
  ASSERT_EQ(1u, third.states.size());
  EXPECT_EQ(SignalChannel::SS_RECONNECTING, third.states[0].state);
  EXPECT_EQ(7, third.states[0].code);
  EXPECT_EQ(SignalChannel::SS_RECONNECTING, channel_->GetState());
}

// Connection calls are written down in call order, with the address and port joined by a colon.
TEST_F(FakeSignalChannelTest, RecordsConnectionCalls) {
  channel_->Connect("10.0.0.1", 8443);
  channel_->ReConnect();
  channel_->DisConnect();
  EXPECT_EQ((std::vector<std::string>{"Connect 10.0.0.1:8443", "ReConnect",
                                      "DisConnect"}),
            channel_->Calls());
}

// Sessions send from several threads; every frame is kept whole.
TEST_F(FakeSignalChannelTest, KeepsEveryFrameSentFromThreeThreads) {
  const int kFrames = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(0,
                  channel_->Send(std::to_string(t) + ":" + std::to_string(i)));
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  const std::vector<std::string> sent = channel_->Sent();
  // 600 frames are expected; stopping here on a mismatch keeps the loop below from checking a
  // partial list.
  ASSERT_EQ(3u * kFrames, sent.size());
  // The next number expected from each thread. Threads may interleave freely, but each one's own
  // frames must stay in order: after "1:0" the next frame starting with 1 must be "1:1".
  std::vector<int> next(3, 0);
  for (const std::string& frame : sent) {
    // Works because the thread numbers are single digits, 0 to 2.
    const int t = frame[0] - '0';
    ASSERT_EQ(std::to_string(t) + ":" + std::to_string(next[t]), frame);
    ++next[t];
  }
}

}  // namespace
}  // namespace testing
}  // namespace rtcimp
