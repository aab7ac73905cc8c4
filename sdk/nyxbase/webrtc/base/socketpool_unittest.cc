#include "webrtc/base/socketpool.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketfactory.h"
#include "webrtc/base/socketstream.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

// A socket that records its connects; the test moves its state.
class FakeSocket : public AsyncSocket {
 public:
  SocketAddress GetLocalAddress() const override { return SocketAddress(); }
  SocketAddress GetRemoteAddress() const override { return remote; }
  int Bind(const SocketAddress&) override { return 0; }
  int Connect(const SocketAddress& addr) override {
    connects.push_back(addr);
    remote = addr;
    error = connect_error;
    if (connect_error != 0 && !IsBlocking())
      return -1;
    state = CS_CONNECTING;
    return connect_error ? -1 : 0;
  }
  int Send(const void*, size_t cb) override { return static_cast<int>(cb); }
  int SendTo(const void*, size_t cb, const SocketAddress&) override {
    return static_cast<int>(cb);
  }
  int Recv(void* pv, size_t cb) override {
    if (incoming.empty() || cb == 0) {
      error = kWsaEWouldBlock;
      return -1;
    }
    const size_t n = std::min(cb, incoming.size());
    memcpy(pv, incoming.data(), n);
    incoming.erase(0, n);
    return static_cast<int>(n);
  }
  int RecvFrom(void*, size_t, SocketAddress*) override { return -1; }
  int Listen(int) override { return 0; }
  AsyncSocket* Accept(SocketAddress*) override { return nullptr; }
  int Close() override {
    ++closes;
    state = CS_CLOSED;
    return 0;
  }
  int GetError() const override { return error; }
  void SetError(int e) override { error = e; }
  ConnState GetState() const override { return state; }
  int EstimateMTU(uint16_t*) override { return -1; }
  int GetOption(Option, int*) override { return -1; }
  int SetOption(Option, int) override { return -1; }

  void Connected() {
    state = CS_CONNECTED;
    SignalConnectEvent(this);
  }

  std::vector<SocketAddress> connects;
  SocketAddress remote;
  std::string incoming;
  int connect_error = kWsaEWouldBlock;
  int error = 0;
  int closes = 0;
  ConnState state = CS_CLOSED;
};

class FakeFactory : public SocketFactory {
 public:
  Socket* CreateSocket(int, int) override { return nullptr; }
  AsyncSocket* CreateAsyncSocket(int family, int type) override {
    families.push_back(family);
    EXPECT_EQ(kSockStream, type);
    if (fail)
      return nullptr;
    last = new FakeSocket;
    last->connect_error = connect_error;
    return last;
  }

  bool fail = false;
  int connect_error = kWsaEWouldBlock;
  std::vector<int> families;
  FakeSocket* last = nullptr;
};

class SocketPoolTest : public ::testing::Test {
 protected:
  SocketPoolTest()
      : a_("127.0.0.1", 80), b_("127.0.0.2", 80), pool_(&factory_) {}

  // Requests a stream to |addr|, lets it connect and gives it back.
  StreamInterface* Exchange(const SocketAddress& addr) {
    int err = -2;
    StreamInterface* stream = pool_.RequestConnectedStream(addr, &err);
    EXPECT_EQ(0, err);
    if (!stream)
      return nullptr;
    FakeSocket* socket = Socket(stream);
    if (socket->GetState() == Socket::CS_CONNECTING)
      socket->Connected();
    pool_.ReturnConnectedStream(stream);
    return stream;
  }

  static FakeSocket* Socket(StreamInterface* stream) {
    return static_cast<FakeSocket*>(
        static_cast<SocketStream*>(stream)->GetSocket());
  }

  SocketAddress a_;
  SocketAddress b_;
  FakeFactory factory_;
  ReuseSocketPool pool_;
};

TEST_F(SocketPoolTest, AnOpenConnectionToTheSameAddressIsReused) {
  LogCapture log(LS_VERBOSE);
  StreamInterface* first = Exchange(a_);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(log.Contains(
      "rtc::ReuseSocketPool::RequestConnectedStream: Creating new socket"));
  EXPECT_TRUE(
      log.Contains("rtc::ReuseSocketPool::RequestConnectedStream: "
                   "Opening connection to: 127.0.0.1:80"));

  int err = -2;
  StreamInterface* second = pool_.RequestConnectedStream(a_, &err);
  EXPECT_EQ(first, second);
  EXPECT_EQ(0, err);
  EXPECT_EQ(SS_OPEN, second->GetState());
  EXPECT_EQ(1u, Socket(second)->connects.size());
  EXPECT_EQ(1u, factory_.families.size());
  EXPECT_TRUE(
      log.Contains("rtc::ReuseSocketPool::RequestConnectedStream: "
                   "Reusing connection to: 127.0.0.1:80"));
  pool_.ReturnConnectedStream(second);
}

TEST_F(SocketPoolTest, AnotherAddressClosesAndReconnects) {
  StreamInterface* stream = Exchange(a_);
  ASSERT_NE(nullptr, stream);
  FakeSocket* socket = Socket(stream);
  const int closes = socket->closes;

  EXPECT_EQ(stream, Exchange(b_));
  EXPECT_EQ(closes + 1, socket->closes);
  ASSERT_EQ(2u, socket->connects.size());
  EXPECT_EQ(b_, socket->connects[1]);
  // The same socket is connected again rather than a new one made.
  EXPECT_EQ(1u, factory_.families.size());
}

// What the pool does with an idle stream's events.
struct IdleEventCase {
  const char* name;
  int event;  // 0: bytes arrive, 1: closed, 2: writable, 3: readable, empty
  bool closes;
  const char* log;
};

class SocketPoolIdleTest : public SocketPoolTest,
                           public ::testing::WithParamInterface<IdleEventCase> {
};

TEST_P(SocketPoolIdleTest, WatchesTheIdleStream) {
  const IdleEventCase& c = GetParam();
  StreamInterface* stream = Exchange(a_);
  ASSERT_NE(nullptr, stream);
  FakeSocket* socket = Socket(stream);

  LogCapture log(LS_VERBOSE);
  const int closes = socket->closes;
  if (c.event == 0)
    socket->incoming = "X";
  if (c.event == 0 || c.event == 3)
    socket->SignalReadEvent(socket);
  else if (c.event == 1)
    socket->SignalCloseEvent(socket, 10054);
  else
    socket->SignalWriteEvent(socket);
  EXPECT_EQ(c.closes ? closes + 1 : closes, socket->closes);
  if (c.log) {
    EXPECT_TRUE(log.Contains(
        std::string("rtc::ReuseSocketPool::OnStreamEvent: ") + c.log))
        << log.Text();
  } else {
    EXPECT_EQ("", log.Text());
  }

  // A closed connection is opened again by the next request to the address.
  EXPECT_EQ(stream, Exchange(a_));
  EXPECT_EQ(c.closes ? 2u : 1u, socket->connects.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    SocketPoolIdleTest,
    ::testing::Values(
        IdleEventCase{"readable", 0, true,
                      "Pooled Socket unexpectedly readable: closing"},
        IdleEventCase{"closed", 1, true, "Connection closed with error: 10054"},
        IdleEventCase{"writable", 2, false,
                      "Pooled Socket unexpectedly writable: ignoring"},
        // The event that completed the last exchange reaches the pool too.
        IdleEventCase{"readable_without_data", 3, false, nullptr}),
    [](const ::testing::TestParamInfo<IdleEventCase>& info) {
      return info.param.name;
    });

TEST_F(SocketPoolTest, ACheckedOutStreamIsNotWatched) {
  int err = -2;
  StreamInterface* stream = pool_.RequestConnectedStream(a_, &err);
  ASSERT_NE(nullptr, stream);
  FakeSocket* socket = Socket(stream);
  socket->Connected();
  const int closes = socket->closes;
  socket->SignalReadEvent(socket);
  EXPECT_EQ(closes, socket->closes);
  pool_.ReturnConnectedStream(stream);
}

TEST_F(SocketPoolTest, AnUnresolvedNameGetsAnIPv4Socket) {
  ASSERT_NE(nullptr, Exchange(SocketAddress("example.invalid", 443)));
  ASSERT_EQ(1u, factory_.families.size());
  EXPECT_EQ(kAfInet, factory_.families[0]);
  EXPECT_EQ("example.invalid", factory_.last->connects[0].hostname());

  ReuseSocketPool v6_pool(&factory_);
  int err = -2;
  StreamInterface* stream =
      v6_pool.RequestConnectedStream(SocketAddress("::1", 80), &err);
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(kAfInet6, factory_.families[1]);
  v6_pool.ReturnConnectedStream(stream);
}

TEST_F(SocketPoolTest, NoSocketFromTheFactoryFails) {
  factory_.fail = true;
  int err = 0;
  EXPECT_EQ(nullptr, pool_.RequestConnectedStream(a_, &err));
  EXPECT_EQ(-1, err);
}

TEST_F(SocketPoolTest, AnImmediateConnectFailureReportsTheSocketError) {
  factory_.connect_error = kWsaEConnRefused;
  int err = 0;
  EXPECT_EQ(nullptr, pool_.RequestConnectedStream(a_, &err));
  EXPECT_EQ(kWsaEConnRefused, err);

  // The stream stayed in the pool and connects again on the next request.
  FakeSocket* socket = factory_.last;
  socket->connect_error = kWsaEWouldBlock;
  err = -2;
  StreamInterface* stream = pool_.RequestConnectedStream(a_, &err);
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(0, err);
  EXPECT_EQ(SS_OPENING, stream->GetState());
  EXPECT_EQ(2u, socket->connects.size());
  EXPECT_EQ(1u, factory_.families.size());
  pool_.ReturnConnectedStream(stream);
}

}  // namespace
}  // namespace rtc
