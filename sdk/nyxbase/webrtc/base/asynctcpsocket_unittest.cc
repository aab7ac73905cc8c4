#include "webrtc/base/asynctcpsocket.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

// A stream socket whose peer is the test: received bytes come from
// |inbound| (each chunk is one read at most), sent bytes go to |outbound|.
class FakeStreamSocket : public AsyncSocket {
 public:
  FakeStreamSocket() : remote_("10.0.0.2", 4000), local_("10.0.0.1", 5000) {}

  // Hands |bytes| to the reader as one read and reports them.
  void Deliver(const std::string& bytes) {
    inbound_.push_back(bytes);
    SignalReadEvent(this);
  }

  SocketAddress GetLocalAddress() const override { return local_; }
  SocketAddress GetRemoteAddress() const override { return remote_; }
  int Bind(const SocketAddress&) override { return 0; }
  int Connect(const SocketAddress&) override { return 0; }
  int Send(const void* pv, size_t cb) override {
    ++sends;
    size_t n = std::min(cb, send_room);
    if (n == 0) {
      error_ = kWsaEWouldBlock;
      return -1;
    }
    outbound.append(static_cast<const char*>(pv), n);
    send_room -= n;
    return static_cast<int>(n);
  }
  int SendTo(const void* pv, size_t cb, const SocketAddress&) override {
    return Send(pv, cb);
  }
  int Recv(void* pv, size_t cb) override {
    if (recv_error != 0) {
      error_ = recv_error;
      return -1;
    }
    if (inbound_.empty()) {
      error_ = kWsaEWouldBlock;
      return -1;
    }
    std::string& front = inbound_.front();
    size_t n = std::min(cb, front.size());
    memcpy(pv, front.data(), n);
    front.erase(0, n);
    if (front.empty())
      inbound_.pop_front();
    return static_cast<int>(n);
  }
  int RecvFrom(void* pv, size_t cb, SocketAddress*) override {
    return Recv(pv, cb);
  }
  int Listen(int backlog) override {
    listen_backlog = backlog;
    if (listen_error != 0) {
      error_ = listen_error;
      return -1;
    }
    state = CS_CONNECTING;
    return 0;
  }
  AsyncSocket* Accept(SocketAddress* paddr) override {
    if (accept_queue.empty()) {
      error_ = kWsaEWouldBlock;
      return nullptr;
    }
    FakeStreamSocket* s = accept_queue.front();
    accept_queue.pop_front();
    if (paddr)
      *paddr = s->remote_;
    return s;
  }
  int Close() override {
    state = CS_CLOSED;
    return 0;
  }
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }
  ConnState GetState() const override { return state; }
  int EstimateMTU(uint16_t*) override { return -1; }
  int GetOption(Option, int*) override { return -1; }
  int SetOption(Option, int) override { return -1; }

  ConnState state = CS_CONNECTED;
  size_t send_room = SIZE_MAX;
  int sends = 0;
  int recv_error = 0;
  int listen_error = 0;
  int listen_backlog = -1;
  std::string outbound;
  std::deque<FakeStreamSocket*> accept_queue;

 private:
  SocketAddress remote_;
  SocketAddress local_;
  int error_ = 0;
  std::deque<std::string> inbound_;
};

std::string Frame(const std::string& payload) {
  std::string f;
  f.push_back(static_cast<char>(payload.size() >> 8));
  f.push_back(static_cast<char>(payload.size()));
  return f + payload;
}

class PacketRecorder : public sigslot::has_slots<> {
 public:
  void Listen(AsyncPacketSocket* s) {
    s->SignalReadPacket.connect(this, &PacketRecorder::OnPacket);
    s->SignalReadyToSend.connect(this, &PacketRecorder::OnReadyToSend);
    s->SignalConnect.connect(this, &PacketRecorder::OnConnect);
    s->SignalClose.connect(this, &PacketRecorder::OnClose);
    s->SignalNewConnection.connect(this, &PacketRecorder::OnNewConnection);
  }
  void OnPacket(AsyncPacketSocket*,
                const char* data,
                size_t len,
                const SocketAddress& from,
                const PacketTime& time) {
    packets.emplace_back(data, len);
    last_from = from;
    EXPECT_GT(time.timestamp, 0);
    EXPECT_EQ(0, time.not_before);
  }
  void OnReadyToSend(AsyncPacketSocket*) { ++ready_to_send; }
  void OnConnect(AsyncPacketSocket*) { ++connects; }
  void OnClose(AsyncPacketSocket*, int error) {
    ++closes;
    close_error = error;
  }
  void OnNewConnection(AsyncPacketSocket*, AsyncPacketSocket* s) {
    accepted.emplace_back(s);
    Listen(s);
  }

  std::vector<std::string> packets;
  SocketAddress last_from;
  int ready_to_send = 0;
  int connects = 0;
  int closes = 0;
  int close_error = -1;
  std::vector<std::unique_ptr<AsyncPacketSocket>> accepted;
};

class AsyncTCPSocketTest : public ::testing::Test {
 protected:
  AsyncTCPSocketTest()
      : fake_(new FakeStreamSocket()),
        socket_(new AsyncTCPSocket(fake_, false)) {
    recorder_.Listen(socket_.get());
  }

  FakeStreamSocket* fake_;  // owned by |socket_|
  std::unique_ptr<AsyncTCPSocket> socket_;
  PacketRecorder recorder_;
};

// The same stream cut into reads in different ways gives the same packets.
TEST_F(AsyncTCPSocketTest, FramesSplitAndMergedAcrossReads) {
  const std::vector<std::string> payloads = {"first", "", "x",
                                             std::string(300, 'q'), "last"};
  std::string stream;
  for (const std::string& p : payloads)
    stream += Frame(p);

  const std::vector<size_t> kChunkSizes = {1, 2, 3, 7, 301, stream.size()};
  for (size_t chunk : kChunkSizes) {
    SCOPED_TRACE(chunk);
    recorder_.packets.clear();
    for (size_t pos = 0; pos < stream.size(); pos += chunk)
      fake_->Deliver(stream.substr(pos, chunk));
    EXPECT_EQ(payloads, recorder_.packets);
    EXPECT_EQ(fake_->GetRemoteAddress(), recorder_.last_from);
  }
}

TEST_F(AsyncTCPSocketTest, LargestFrameAndFramesBeyondTheBuffer) {
  // A 65535-byte packet and a small one in one stream, delivered in reads
  // larger than the buffer's free space: the socket reads what fits.
  const std::string big(65535, 'b');
  const std::string stream = Frame(big) + Frame("tail") + Frame(big);
  fake_->Deliver(stream);
  fake_->SignalReadEvent(fake_);
  fake_->SignalReadEvent(fake_);
  ASSERT_EQ(3u, recorder_.packets.size());
  EXPECT_EQ(big, recorder_.packets[0]);
  EXPECT_EQ("tail", recorder_.packets[1]);
  EXPECT_EQ(big, recorder_.packets[2]);
}

TEST_F(AsyncTCPSocketTest, IncompleteFrameWaits) {
  LogCapture log(LS_ERROR);
  fake_->Deliver(std::string("\xff\xff", 2) + std::string(1000, 'a'));
  fake_->Deliver(std::string(60000, 'a'));
  EXPECT_TRUE(recorder_.packets.empty());
  fake_->Deliver(std::string(65535 - 61000, 'a'));
  ASSERT_EQ(1u, recorder_.packets.size());
  EXPECT_EQ(65535u, recorder_.packets[0].size());
  EXPECT_FALSE(log.Contains("input buffer overflow"));
}

TEST_F(AsyncTCPSocketTest, SendFramesAndRefusesOversize) {
  EXPECT_EQ(5, socket_->Send("hello", 5, PacketOptions()));
  EXPECT_EQ(Frame("hello"), fake_->outbound);

  const std::string max(65535, 'm');
  fake_->outbound.clear();
  EXPECT_EQ(65535, socket_->Send(max.data(), max.size(), PacketOptions()));
  EXPECT_EQ(Frame(max), fake_->outbound);

  fake_->outbound.clear();
  const std::string over(65536, 'o');
  EXPECT_EQ(-1, socket_->Send(over.data(), over.size(), PacketOptions()));
  EXPECT_EQ(kWsaEMsgSize, socket_->GetError());
  EXPECT_TRUE(fake_->outbound.empty());

  EXPECT_EQ(0, socket_->Send("", 0, PacketOptions()));
  EXPECT_EQ(Frame(""), fake_->outbound);
}

TEST_F(AsyncTCPSocketTest, CongestedStreamRefusesNewPacketsAsWouldBlock) {
  // Only 4 bytes fit: the rest of the frame waits.
  fake_->send_room = 4;
  EXPECT_EQ(10, socket_->Send("0123456789", 10, PacketOptions()));
  EXPECT_EQ(Frame("0123456789").substr(0, 4), fake_->outbound);

  // A packet offered meanwhile is refused, not dropped as if sent.
  EXPECT_EQ(-1, socket_->Send("next", 4, PacketOptions()));
  EXPECT_EQ(kWsaEWouldBlock, socket_->GetError());
  EXPECT_EQ(4u, fake_->outbound.size());

  // Room again: the rest goes, then the sender hears it may send.
  fake_->send_room = 3;
  fake_->SignalWriteEvent(fake_);
  EXPECT_EQ(0, recorder_.ready_to_send);
  fake_->send_room = SIZE_MAX;
  fake_->SignalWriteEvent(fake_);
  EXPECT_EQ(1, recorder_.ready_to_send);
  EXPECT_EQ(Frame("0123456789"), fake_->outbound);

  EXPECT_EQ(4, socket_->Send("next", 4, PacketOptions()));
  EXPECT_EQ(Frame("0123456789") + Frame("next"), fake_->outbound);
}

TEST_F(AsyncTCPSocketTest, SendThatWouldBlockDropsTheWholeFrame) {
  fake_->send_room = 0;
  EXPECT_EQ(-1, socket_->Send("abc", 3, PacketOptions()));
  EXPECT_EQ(kWsaEWouldBlock, socket_->GetError());
  // The frame did not stay behind: the next packet starts a clean frame.
  fake_->send_room = SIZE_MAX;
  fake_->SignalWriteEvent(fake_);
  EXPECT_EQ(1, recorder_.ready_to_send);
  EXPECT_EQ(2, socket_->Send("de", 2, PacketOptions()));
  EXPECT_EQ(Frame("de"), fake_->outbound);
}

TEST_F(AsyncTCPSocketTest, SendToOnlyThePeer) {
  EXPECT_EQ(
      2, socket_->SendTo("hi", 2, fake_->GetRemoteAddress(), PacketOptions()));
  EXPECT_EQ(-1, socket_->SendTo("hi", 2, SocketAddress("10.0.0.3", 4000),
                                PacketOptions()));
  EXPECT_EQ(kWsaENotConn, socket_->GetError());
  EXPECT_EQ(Frame("hi"), fake_->outbound);
}

TEST_F(AsyncTCPSocketTest, StateFollowsTheSocket) {
  const struct {
    Socket::ConnState state;
    bool listen;
    AsyncPacketSocket::State expected;
  } kCases[] = {
      {Socket::CS_CLOSED, false, AsyncPacketSocket::STATE_CLOSED},
      {Socket::CS_CLOSED, true, AsyncPacketSocket::STATE_CLOSED},
      {Socket::CS_CONNECTING, false, AsyncPacketSocket::STATE_CONNECTING},
      {Socket::CS_CONNECTING, true, AsyncPacketSocket::STATE_BOUND},
      {Socket::CS_CONNECTED, false, AsyncPacketSocket::STATE_CONNECTED},
  };
  for (const auto& c : kCases) {
    FakeStreamSocket* fake = new FakeStreamSocket();
    AsyncTCPSocket socket(fake, c.listen);
    fake->state = c.state;
    EXPECT_EQ(c.expected, socket.GetState());
  }
}

TEST_F(AsyncTCPSocketTest, ConnectCloseAndReceiveErrors) {
  fake_->SignalConnectEvent(fake_);
  EXPECT_EQ(1, recorder_.connects);
  fake_->SignalCloseEvent(fake_, kWsaEConnReset);
  EXPECT_EQ(1, recorder_.closes);
  EXPECT_EQ(kWsaEConnReset, recorder_.close_error);

  LogCapture log(LS_ERROR);
  fake_->SignalReadEvent(fake_);  // would block: quiet
  EXPECT_TRUE(log.Messages().empty());
  fake_->recv_error = kWsaEConnAborted;
  fake_->SignalReadEvent(fake_);
  EXPECT_TRUE(log.Contains("Recv() returned error: 10053"));
  EXPECT_TRUE(recorder_.packets.empty());
}

TEST(AsyncTCPSocketListenTest, AcceptsAndReadsAtOnce) {
  FakeStreamSocket* listener = new FakeStreamSocket();
  listener->state = Socket::CS_CLOSED;
  AsyncTCPSocket socket(listener, true);
  EXPECT_EQ(5, listener->listen_backlog);
  EXPECT_EQ(AsyncPacketSocket::STATE_BOUND, socket.GetState());
  PacketRecorder recorder;
  recorder.Listen(&socket);

  LogCapture log(LS_ERROR);
  listener->SignalReadEvent(listener);
  EXPECT_TRUE(log.Contains("TCP accept failed with error 10035"));

  // Data that came with the connection is delivered without a read event
  // of its own.
  FakeStreamSocket* incoming = new FakeStreamSocket();
  std::string early = Frame("early");
  listener->accept_queue.push_back(incoming);
  incoming->Deliver(early);  // nobody listens yet
  listener->SignalReadEvent(listener);
  ASSERT_EQ(1u, recorder.accepted.size());
  EXPECT_EQ(AsyncPacketSocket::STATE_CONNECTED,
            recorder.accepted[0]->GetState());
  EXPECT_EQ(std::vector<std::string>{"early"}, recorder.packets);
}

TEST(AsyncTCPSocketListenTest, ListenFailureIsLogged) {
  FakeStreamSocket* listener = new FakeStreamSocket();
  listener->listen_error = kWsaEAddrInUse;
  LogCapture log(LS_ERROR);
  AsyncTCPSocket socket(listener, true);
  EXPECT_TRUE(log.Contains("Listen() failed with error 10048"));
}

// A framing that never completes a packet: a full buffer is discarded.
class NeverCompleteSocket : public AsyncTCPSocketBase {
 public:
  NeverCompleteSocket(AsyncSocket* socket, size_t size)
      : AsyncTCPSocketBase(socket, false, size) {}
  int Send(const void* pv, size_t cb, const PacketOptions&) override {
    return SendRaw(pv, cb);
  }
  void ProcessInput(char*, size_t* len) override { held.push_back(*len); }
  void HandleIncomingConnection(AsyncSocket* socket) override { delete socket; }

  std::vector<size_t> held;
};

TEST(AsyncTCPSocketBaseTest, OverflowDiscardsTheInputAndRawSendChecksRoom) {
  FakeStreamSocket* fake = new FakeStreamSocket();
  NeverCompleteSocket socket(fake, 8);
  LogCapture log(LS_ERROR);
  fake->Deliver("12345");
  fake->Deliver("6789abc");
  EXPECT_TRUE(log.Contains("input buffer overflow"));
  // 5 held, then 3 more fill the buffer and all is dropped; the next read
  // starts again from an empty buffer.
  fake->SignalReadEvent(fake);
  EXPECT_EQ((std::vector<size_t>{5, 8, 4}), socket.held);

  fake->send_room = 2;
  EXPECT_EQ(2, socket.Send("abcd", 4, PacketOptions()));
  // Two bytes wait; seven more do not fit behind them.
  EXPECT_EQ(-1, socket.Send("1234567", 7, PacketOptions()));
  EXPECT_EQ(kWsaEMsgSize, fake->GetError());
  fake->send_room = SIZE_MAX;
  EXPECT_EQ(8, socket.Send("123456", 6, PacketOptions()));
  EXPECT_EQ("abcd123456", fake->outbound);
}

// End to end over loopback through the physical socket server.
class AsyncTCPSocketLoopbackTest : public ::testing::Test {
 protected:
  bool WaitUntil(const std::function<bool()>& done) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      ss_.Wait(1, true);
    }
    return true;
  }

  PhysicalSocketServer ss_;
};

// Slots that delete the socket they were called for: nothing of it is used
// afterwards (AddressSanitizer reports any use in its builds).
class Deleter : public sigslot::has_slots<> {
 public:
  void OnPacket(AsyncPacketSocket* s,
                const char* data,
                size_t len,
                const SocketAddress&,
                const PacketTime&) {
    packets.emplace_back(data, len);
    if (owner && owner->get() == s)
      owner->reset();
  }
  void OnNewConnection(AsyncPacketSocket* listener, AsyncPacketSocket* s) {
    ++connections;
    delete s;
    if (owner && owner->get() == listener)
      owner->reset();
  }

  std::unique_ptr<AsyncPacketSocket>* owner = nullptr;
  std::vector<std::string> packets;
  int connections = 0;
};

TEST(AsyncTCPSocketDeletedInASlotTest, ReadPacketSlotDeletesTheSocket) {
  FakeStreamSocket* fake = new FakeStreamSocket();
  std::unique_ptr<AsyncPacketSocket> socket(new AsyncTCPSocket(fake, false));
  Deleter deleter;
  deleter.owner = &socket;
  socket->SignalReadPacket.connect(&deleter, &Deleter::OnPacket);
  // Two frames in one read: the second is not delivered by a deleted socket.
  fake->Deliver(Frame("one") + Frame("two"));
  EXPECT_EQ(nullptr, socket);
  EXPECT_EQ(std::vector<std::string>{"one"}, deleter.packets);
}

TEST(AsyncTCPSocketDeletedInASlotTest, NewConnectionSlotDeletesBothSockets) {
  FakeStreamSocket* listener = new FakeStreamSocket();
  std::unique_ptr<AsyncPacketSocket> socket(new AsyncTCPSocket(listener, true));
  Deleter deleter;
  deleter.owner = &socket;
  socket->SignalNewConnection.connect(&deleter, &Deleter::OnNewConnection);
  FakeStreamSocket* incoming = new FakeStreamSocket();
  incoming->Deliver(Frame("early"));  // read at once after the accept
  listener->accept_queue.push_back(incoming);
  listener->SignalReadEvent(listener);
  EXPECT_EQ(1, deleter.connections);
  EXPECT_EQ(nullptr, socket);
}

TEST_F(AsyncTCPSocketLoopbackTest, PacketsSurviveACongestedStream) {
  AsyncSocket* listen_socket = ss_.CreateAsyncSocket(kSockStream);
  ASSERT_EQ(0, listen_socket->Bind(SocketAddress("127.0.0.1", 0)));
  AsyncTCPSocket listener(listen_socket, true);
  PacketRecorder server;
  server.Listen(&listener);

  AsyncSocket* client_socket = ss_.CreateAsyncSocket(kSockStream);
  ASSERT_EQ(0, client_socket->SetOption(Socket::OPT_SNDBUF, 4096));
  std::unique_ptr<AsyncTCPSocket> client(
      AsyncTCPSocket::Create(client_socket, SocketAddress("127.0.0.1", 0),
                             listener.GetLocalAddress()));
  ASSERT_TRUE(client);
  PacketRecorder client_events;
  client_events.Listen(client.get());
  ASSERT_TRUE(WaitUntil([&] {
    return client_events.connects == 1 && server.accepted.size() == 1;
  }));

  // Offer packets as fast as the sender accepts them; would-block means
  // wait for ready-to-send. Everything accepted arrives, in order.
  std::vector<std::string> sent;
  int next = 0;
  const int kPackets = 200;
  ASSERT_TRUE(WaitUntil([&] {
    while (next < kPackets) {
      std::string payload(1000 + next * 150 % 60000,
                          static_cast<char>('a' + next % 26));
      int r = client->Send(payload.data(), payload.size(), PacketOptions());
      if (r < 0) {
        EXPECT_EQ(kWsaEWouldBlock, client->GetError());
        return false;
      }
      sent.push_back(payload);
      ++next;
    }
    return server.packets.size() == sent.size();
  }));
  EXPECT_GT(client_events.ready_to_send, 0);
  EXPECT_EQ(sent, server.packets);
  EXPECT_EQ(client->GetLocalAddress(), server.last_from);

  client->Close();
  ASSERT_TRUE(WaitUntil([&] { return server.closes == 1; }));
  EXPECT_EQ(0, server.close_error);
}

}  // namespace
}  // namespace rtc
