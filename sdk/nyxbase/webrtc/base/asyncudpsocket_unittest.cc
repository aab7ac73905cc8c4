#include "webrtc/base/asyncudpsocket.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

class UdpRecorder : public sigslot::has_slots<> {
 public:
  explicit UdpRecorder(AsyncPacketSocket* s) {
    s->SignalReadPacket.connect(this, &UdpRecorder::OnPacket);
    s->SignalReadyToSend.connect(this, &UdpRecorder::OnReadyToSend);
  }
  void OnPacket(AsyncPacketSocket*,
                const char* data,
                size_t len,
                const SocketAddress& from,
                const PacketTime& time) {
    packets.emplace_back(data, len);
    senders.push_back(from);
    EXPECT_GT(time.timestamp, 0);
  }
  void OnReadyToSend(AsyncPacketSocket*) { ++ready_to_send; }

  std::vector<std::string> packets;
  std::vector<SocketAddress> senders;
  int ready_to_send = 0;
};

class AsyncUDPSocketTest : public ::testing::Test {
 protected:
  bool WaitUntil(const std::function<bool()>& done) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      ss_.Wait(1, true);
    }
    return true;
  }

  PhysicalSocketServer ss_;
};

TEST_F(AsyncUDPSocketTest, DatagramsPassThroughOneByOne) {
  for (const char* host : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(host);
    std::unique_ptr<AsyncUDPSocket> a(
        AsyncUDPSocket::Create(&ss_, SocketAddress(host, 0)));
    std::unique_ptr<AsyncUDPSocket> b(
        AsyncUDPSocket::Create(&ss_, SocketAddress(host, 0)));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(AsyncPacketSocket::STATE_BOUND, a->GetState());
    UdpRecorder a_events(a.get()), b_events(b.get());

    const std::string big(65000, 'g');
    EXPECT_EQ(3, a->SendTo("one", 3, b->GetLocalAddress(), PacketOptions()));
    EXPECT_EQ(0, a->SendTo("", 0, b->GetLocalAddress(), PacketOptions()));
    EXPECT_EQ(65000, a->SendTo(big.data(), big.size(), b->GetLocalAddress(),
                               PacketOptions()));
    ASSERT_TRUE(WaitUntil([&] { return b_events.packets.size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"one", "", big}), b_events.packets);
    EXPECT_EQ(a->GetLocalAddress(), b_events.senders[0]);
    // Writable from the start.
    EXPECT_EQ(1, a_events.ready_to_send);

    // Send goes to the connected peer; options are ignored.
    AsyncSocket* connected =
        ss_.CreateAsyncSocket(b->GetLocalAddress().family(), kSockDgram);
    ASSERT_EQ(0, connected->Connect(b->GetLocalAddress()));
    AsyncUDPSocket c(connected);
    EXPECT_EQ(b->GetLocalAddress(), c.GetRemoteAddress());
    EXPECT_EQ(3, c.Send("two", 3, PacketOptions(46)));
    ASSERT_TRUE(WaitUntil([&] { return b_events.packets.size() == 4; }));
    EXPECT_EQ("two", b_events.packets.back());
  }
}

TEST_F(AsyncUDPSocketTest, ReceiveFailureIsLoggedAndDropped) {
  AsyncSocket* raw = ss_.CreateAsyncSocket(kSockDgram);
  ASSERT_EQ(0, raw->Bind(SocketAddress("127.0.0.1", 0)));
  AsyncUDPSocket socket(raw);
  UdpRecorder events(&socket);
  LogCapture log(LS_INFO);
  // A read event with nothing to read.
  raw->SignalReadEvent(raw);
  EXPECT_TRUE(events.packets.empty());
  EXPECT_TRUE(log.Contains("AsyncUDPSocket[127.0.0.x:"));
  EXPECT_TRUE(log.Contains("] receive failed with error 10035"));
}

TEST_F(AsyncUDPSocketTest, ReadPacketSlotMayDeleteTheSocket) {
  // The first pass reports the datagram and writability together; the read
  // slot deletes the socket, and the rest of the pass leaves it alone.
  class Deleter : public sigslot::has_slots<> {
   public:
    void OnPacket(AsyncPacketSocket*,
                  const char*,
                  size_t,
                  const SocketAddress&,
                  const PacketTime&) {
      ++packets;
      socket.reset();
    }
    void OnReadyToSend(AsyncPacketSocket*) { ++ready_to_send; }
    std::unique_ptr<AsyncUDPSocket> socket;
    int packets = 0;
    int ready_to_send = 0;
  } deleter;
  deleter.socket.reset(
      AsyncUDPSocket::Create(&ss_, SocketAddress("127.0.0.1", 0)));
  ASSERT_TRUE(deleter.socket);
  deleter.socket->SignalReadPacket.connect(&deleter, &Deleter::OnPacket);
  deleter.socket->SignalReadyToSend.connect(&deleter, &Deleter::OnReadyToSend);
  std::unique_ptr<AsyncUDPSocket> sender(
      AsyncUDPSocket::Create(&ss_, SocketAddress("127.0.0.1", 0)));
  ASSERT_TRUE(sender);
  ASSERT_EQ(2, sender->SendTo("hi", 2, deleter.socket->GetLocalAddress(),
                              PacketOptions()));
  // Loopback delivers at once: the datagram waits before the first pass.
  ASSERT_TRUE(WaitUntil([&] { return deleter.packets > 0; }));
  EXPECT_EQ(nullptr, deleter.socket);
  EXPECT_EQ(0, deleter.ready_to_send);
  EXPECT_TRUE(ss_.Wait(10, true));
}

TEST_F(AsyncUDPSocketTest, CreateFailsWhenBindFails) {
  std::unique_ptr<AsyncUDPSocket> a(
      AsyncUDPSocket::Create(&ss_, SocketAddress("127.0.0.1", 0)));
  std::unique_ptr<AsyncUDPSocket> b(
      AsyncUDPSocket::Create(&ss_, a->GetLocalAddress()));
  EXPECT_FALSE(b);
}

}  // namespace
}  // namespace rtc
