#include "webrtc/base/physicalsocketserver.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/event.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/ping_namespace.h"
#include "webrtc/base/winping.h"

namespace rtc {
namespace {

const SocketAddress kLoopback4("127.0.0.1", 0);
const SocketAddress kLoopback6("::1", 0);

// Only recbox's copy traces its servers and dispatchers.
TEST(SocketServerTraceTest, NyxbaseCopyDoesNotTraceDispatchers) {
  LogCapture capture(LS_VERBOSE);
  {
    PhysicalSocketServer ss;
    std::unique_ptr<AsyncSocket> socket(ss.CreateAsyncSocket(2, SOCK_DGRAM));
    ASSERT_TRUE(socket);
  }
  for (const std::string& line : capture.Lines()) {
    EXPECT_EQ(std::string::npos, line.find("Dispatcher add: ")) << line;
    EXPECT_EQ(std::string::npos, line.find("Signaler::Signaler")) << line;
  }
}

TEST(SocketErrorTest, ErrnoTranslationTable) {
  const struct {
    int errno_value;
    int socket_error;
  } kCases[] = {
      {0, 0},
      {EAGAIN, kWsaEWouldBlock},
      {EINPROGRESS, kWsaEWouldBlock},
      {EALREADY, kWsaEAlready},
      {EMSGSIZE, kWsaEMsgSize},
      {EADDRINUSE, kWsaEAddrInUse},
      {EADDRNOTAVAIL, kWsaEAddrNotAvail},
      {ENETUNREACH, kWsaENetUnreach},
      {ECONNABORTED, kWsaEConnAborted},
      {ECONNRESET, kWsaEConnReset},
      {ENOTCONN, kWsaENotConn},
      {ETIMEDOUT, kWsaETimedOut},
      {ECONNREFUSED, kWsaEConnRefused},
      {EHOSTUNREACH, kWsaEHostUnreach},
      {EACCES, kWsaEAccess},
      {EPERM, kWsaEAccess},
      {EINVAL, kEInvalid},
      {EPIPE, kEPipe},
      {ENOMEM, kENoMemory},
      {EAFNOSUPPORT, 10047},
      {EBADF, 10038},
      {ENOBUFS, 10055},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.errno_value);
    EXPECT_EQ(c.socket_error, ErrnoToSocketError(c.errno_value));
  }
  EXPECT_TRUE(IsBlockingError(ErrnoToSocketError(EWOULDBLOCK)));
}

// Records the events of the sockets it listens to, and lets a test act
// inside a slot.
class EventRecorder : public sigslot::has_slots<> {
 public:
  void Listen(AsyncSocket* socket) {
    socket->SignalReadEvent.connect(this, &EventRecorder::OnRead);
    socket->SignalWriteEvent.connect(this, &EventRecorder::OnWrite);
    socket->SignalConnectEvent.connect(this, &EventRecorder::OnConnect);
    socket->SignalCloseEvent.connect(this, &EventRecorder::OnClose);
  }

  void OnRead(AsyncSocket* s) {
    log.push_back("read");
    ++reads;
    if (on_read)
      on_read(s);
  }
  void OnWrite(AsyncSocket* s) {
    log.push_back("write");
    ++writes;
    if (on_write)
      on_write(s);
  }
  void OnConnect(AsyncSocket* s) {
    log.push_back("connect");
    ++connects;
    if (on_connect)
      on_connect(s);
  }
  void OnClose(AsyncSocket* s, int error) {
    log.push_back("close");
    ++closes;
    close_error = error;
    if (on_close)
      on_close(s);
  }

  int reads = 0;
  int writes = 0;
  int connects = 0;
  int closes = 0;
  int close_error = -1;
  std::vector<std::string> log;
  std::function<void(AsyncSocket*)> on_read;
  std::function<void(AsyncSocket*)> on_write;
  std::function<void(AsyncSocket*)> on_connect;
  std::function<void(AsyncSocket*)> on_close;
};

class PhysicalSocketServerTest : public ::testing::Test {
 protected:
  // Runs the server until |done| holds; false after two seconds.
  bool WaitUntil(const std::function<bool()>& done) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      EXPECT_TRUE(ss_.Wait(1, true));
    }
    return true;
  }

  // A connected TCP pair over |loopback|: the client and the accepted end.
  void Connect(const SocketAddress& loopback,
               std::unique_ptr<AsyncSocket>* client,
               std::unique_ptr<AsyncSocket>* server,
               EventRecorder* client_events) {
    int family = loopback.family();
    listener_.reset(ss_.CreateAsyncSocket(family, kSockStream));
    ASSERT_TRUE(listener_);
    ASSERT_EQ(0, listener_->Bind(loopback));
    ASSERT_EQ(0, listener_->Listen(5));
    EXPECT_EQ(Socket::CS_CONNECTING, listener_->GetState());
    listener_events_.Listen(listener_.get());

    client->reset(ss_.CreateAsyncSocket(family, kSockStream));
    ASSERT_TRUE(*client);
    client_events->Listen(client->get());
    ASSERT_EQ(0, (*client)->Connect(listener_->GetLocalAddress()));
    ASSERT_TRUE(WaitUntil([&] {
      return listener_events_.reads > 0 && client_events->connects > 0;
    }));
    EXPECT_EQ(Socket::CS_CONNECTED, (*client)->GetState());
    SocketAddress peer;
    server->reset(listener_->Accept(&peer));
    ASSERT_TRUE(*server);
    EXPECT_EQ((*client)->GetLocalAddress(), peer);
    EXPECT_EQ(Socket::CS_CONNECTED, (*server)->GetState());
  }

  PhysicalSocketServer ss_;
  std::unique_ptr<AsyncSocket> listener_;
  EventRecorder listener_events_;
};

TEST_F(PhysicalSocketServerTest, TcpLoopbackCarriesDataBothWays) {
  for (const SocketAddress& loopback : {kLoopback4, kLoopback6}) {
    SCOPED_TRACE(loopback.ToString());
    std::unique_ptr<AsyncSocket> client, server;
    EventRecorder client_events, server_events;
    Connect(loopback, &client, &server, &client_events);
    server_events.Listen(server.get());
    EXPECT_EQ(server->GetLocalAddress(), client->GetRemoteAddress());
    EXPECT_EQ(loopback.ipaddr(), client->GetRemoteAddress().ipaddr());

    // The connect was reported once, with the first write event.
    EXPECT_EQ(1, client_events.connects);
    EXPECT_EQ(1, client_events.writes);

    EXPECT_EQ(5, client->Send("hello", 5));
    ASSERT_TRUE(WaitUntil([&] { return server_events.reads > 0; }));
    char buf[16];
    EXPECT_EQ(5, server->Recv(buf, sizeof(buf)));
    EXPECT_EQ("hello", std::string(buf, 5));
    // Nothing more: would-block.
    EXPECT_EQ(-1, server->Recv(buf, sizeof(buf)));
    EXPECT_EQ(kWsaEWouldBlock, server->GetError());

    EXPECT_EQ(3, server->Send("bye", 3));
    ASSERT_TRUE(WaitUntil([&] { return client_events.reads > 0; }));
    EXPECT_EQ(3, client->Recv(buf, sizeof(buf)));
    EXPECT_EQ(0, client->GetError());
    EXPECT_EQ(0, client_events.closes);
    EXPECT_EQ(0, server_events.closes);
  }
}

TEST_F(PhysicalSocketServerTest, UdpLoopbackCarriesDatagrams) {
  for (const SocketAddress& loopback : {kLoopback4, kLoopback6}) {
    SCOPED_TRACE(loopback.ToString());
    std::unique_ptr<AsyncSocket> a(
        ss_.CreateAsyncSocket(loopback.family(), kSockDgram));
    std::unique_ptr<AsyncSocket> b(
        ss_.CreateAsyncSocket(loopback.family(), kSockDgram));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(0, a->Bind(loopback));
    ASSERT_EQ(0, b->Bind(loopback));
    EventRecorder a_events, b_events;
    a_events.Listen(a.get());
    b_events.Listen(b.get());

    EXPECT_EQ(4, a->SendTo("ping", 4, b->GetLocalAddress()));
    EXPECT_EQ(0, b->SendTo("", 0, a->GetLocalAddress()));
    ASSERT_TRUE(
        WaitUntil([&] { return b_events.reads > 0 && a_events.reads > 0; }));
    // A datagram socket reports writable once, from its creation.
    EXPECT_EQ(1, a_events.writes);

    char buf[8];
    SocketAddress from;
    EXPECT_EQ(4, b->RecvFrom(buf, sizeof(buf), &from));
    EXPECT_EQ(a->GetLocalAddress(), from);
    // An empty datagram is a datagram, not an end of stream.
    EXPECT_EQ(0, a->RecvFrom(buf, sizeof(buf), &from));
    EXPECT_EQ(b->GetLocalAddress(), from);

    // A datagram larger than the buffer fails as message-too-long.
    EXPECT_EQ(6, a->SendTo("123456", 6, b->GetLocalAddress()));
    ASSERT_TRUE(WaitUntil([&] { return b_events.reads > 1; }));
    EXPECT_EQ(-1, b->RecvFrom(buf, 3, &from));
    EXPECT_EQ(kWsaEMsgSize, b->GetError());
    EXPECT_EQ(Socket::CS_CLOSED, b->GetState());
  }
}

// Port-unreachable answers do not surface as errors of a datagram socket,
// as on Windows with its connection-reset reports switched off.
TEST_F(PhysicalSocketServerTest, ConnectedUdpIgnoresPortUnreachable) {
  std::unique_ptr<AsyncSocket> probe(ss_.CreateAsyncSocket(kSockDgram));
  ASSERT_EQ(0, probe->Bind(kLoopback4));
  SocketAddress closed_port = probe->GetLocalAddress();
  probe.reset();

  std::unique_ptr<AsyncSocket> s(ss_.CreateAsyncSocket(kSockDgram));
  EventRecorder events;
  events.Listen(s.get());
  ASSERT_EQ(0, s->Connect(closed_port));
  EXPECT_EQ(Socket::CS_CONNECTED, s->GetState());
  char c;
  // Back to back (the answer to one is pending at the next call) and with
  // the server looking at the socket in between.
  for (bool wait : {false, true}) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(1, s->Send("x", 1));
      EXPECT_EQ(-1, s->Recv(&c, 1));
      EXPECT_EQ(kWsaEWouldBlock, s->GetError());
      if (wait) {
        EXPECT_TRUE(ss_.Wait(5, true));
      }
    }
  }
  EXPECT_EQ(0, events.closes);
}

// A peer that sends and then ends the stream (orderly or by reset): the
// reader sees every byte first, then one close event.
TEST_F(PhysicalSocketServerTest, CloseIsDeferredUntilDataIsRead) {
  const struct {
    bool reset;
    int expected_error;
  } kCases[] = {{false, 0}, {true, kWsaEConnReset}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reset);
    std::unique_ptr<AsyncSocket> client, server;
    EventRecorder client_events, server_events;
    Connect(kLoopback4, &client, &server, &client_events);
    server_events.Listen(server.get());
    std::string received;
    // Reads in small steps, so that several read events are needed.
    server_events.on_read = [&](AsyncSocket* s) {
      char buf[4];
      int n = s->Recv(buf, sizeof(buf));
      if (n > 0) {
        EXPECT_EQ(0, server_events.closes) << "data after the close";
        received.append(buf, n);
      } else {
        EXPECT_TRUE(s->IsBlocking());
      }
    };

    const std::string data = "0123456789abcdefghij";
    EXPECT_EQ(static_cast<int>(data.size()),
              client->Send(data.data(), data.size()));
    if (c.reset) {
      // Make the close a reset: data still travels first on loopback.
      ASSERT_TRUE(WaitUntil([&] { return received.size() == data.size(); }));
      linger l = {1, 0};
      setsockopt(static_cast<SocketDispatcher*>(client.get())->GetSocket(),
                 SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    EXPECT_EQ(0, client->Close());
    ASSERT_TRUE(WaitUntil([&] { return server_events.closes > 0; }));
    EXPECT_EQ(data, received);
    EXPECT_EQ(c.expected_error, server_events.close_error);
    EXPECT_EQ("close", server_events.log.back());
    EXPECT_EQ(Socket::CS_CLOSED, server->GetState());
    // The close is reported once, and the socket stays quiet afterwards.
    EXPECT_TRUE(ss_.Wait(20, true));
    EXPECT_EQ(1, server_events.closes);
    const int reads = server_events.reads;
    EXPECT_TRUE(ss_.Wait(20, true));
    EXPECT_EQ(reads, server_events.reads);
  }
}

TEST_F(PhysicalSocketServerTest, RecvAtEndOfStreamIsWouldBlock) {
  std::unique_ptr<AsyncSocket> client, server;
  EventRecorder client_events;
  Connect(kLoopback4, &client, &server, &client_events);
  client->Close();
  char buf[4];
  // Let the FIN arrive without reporting it yet.
  pollfd p = {static_cast<SocketDispatcher*>(server.get())->GetSocket(),
              POLLRDHUP, 0};
  ASSERT_EQ(1, poll(&p, 1, 1000));
  LogCapture log(LS_WARNING);
  EXPECT_EQ(-1, server->Recv(buf, sizeof(buf)));
  EXPECT_EQ(kWsaEWouldBlock, server->GetError());
  EXPECT_TRUE(log.Contains("EOF from socket; deferring close event"));
}

// A slot that closes its socket: the rest of that pass's events do not reach
// it, whether the socket was accepted or created.
TEST_F(PhysicalSocketServerTest, SlotClosingSocketStopsTheRestOfThePass) {
  {
    SCOPED_TRACE("accepted socket closed in its read slot");
    std::unique_ptr<AsyncSocket> client, server;
    EventRecorder client_events, server_events;
    Connect(kLoopback4, &client, &server, &client_events);
    server_events.Listen(server.get());
    server_events.on_read = [](AsyncSocket* s) { s->Close(); };
    // Data and the end of the stream are waiting before the first pass, so
    // read, write and close come in one pass.
    EXPECT_EQ(2, client->Send("hi", 2));
    client->Close();
    EXPECT_TRUE(ss_.Wait(50, true));
    EXPECT_TRUE(ss_.Wait(20, true));
    EXPECT_EQ(1, server_events.reads);
    EXPECT_EQ(0, server_events.writes);
    EXPECT_EQ(0, server_events.closes);
  }
  {
    SCOPED_TRACE("client closed in its connect slot");
    listener_.reset(ss_.CreateAsyncSocket(kSockStream));
    ASSERT_EQ(0, listener_->Bind(kLoopback4));
    ASSERT_EQ(0, listener_->Listen(5));
    std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
    EventRecorder events;
    events.Listen(client.get());
    events.on_connect = [](AsyncSocket* s) { s->Close(); };
    ASSERT_EQ(0, client->Connect(listener_->GetLocalAddress()));
    ASSERT_TRUE(WaitUntil([&] { return events.connects > 0; }));
    EXPECT_TRUE(ss_.Wait(20, true));
    EXPECT_EQ(0, events.writes);
    EXPECT_EQ(0, events.closes);
  }
}

// The lowest descriptor number not in use: every lower one is open.
int LowestFreeDescriptor() {
  int fd = ::dup(0);
  ::close(fd);
  return fd;
}

TEST_F(PhysicalSocketServerTest, ListenerKeepsAcceptingAfterAFailedAccept) {
  listener_.reset(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, listener_->Bind(kLoopback4));
  ASSERT_EQ(0, listener_->Listen(5));
  std::unique_ptr<AsyncSocket> accepted;
  int failed_error = 0;
  listener_events_.Listen(listener_.get());
  listener_events_.on_read = [&](AsyncSocket* s) {
    if (listener_events_.reads == 1) {
      // The first try meets a full descriptor table, as a busy server may.
      rlimit saved;
      ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
      rlimit low = saved;
      low.rlim_cur = static_cast<rlim_t>(LowestFreeDescriptor());
      ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
      EXPECT_EQ(nullptr, s->Accept(nullptr));
      failed_error = s->GetError();
      ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
      return;
    }
    accepted.reset(s->Accept(nullptr));
  };
  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, client->Connect(listener_->GetLocalAddress()));
  EXPECT_TRUE(WaitUntil([&] { return accepted != nullptr; }));
  EXPECT_NE(0, failed_error);
  EXPECT_EQ(2, listener_events_.reads);
}

// The peer hangs up; the client closes and connects the same socket again
// to the same listener, after the close was reported or from inside its
// slot. The new connection reports its connect, and nothing of the old one.
TEST_F(PhysicalSocketServerTest, ReconnectAfterThePeerClosedReportsTheConnect) {
  for (bool in_slot : {false, true}) {
    SCOPED_TRACE(in_slot ? "reconnected in the close slot" : "reconnected");
    std::unique_ptr<AsyncSocket> client, server;
    EventRecorder client_events;
    Connect(kLoopback4, &client, &server, &client_events);
    const SocketAddress remote = client->GetRemoteAddress();
    auto reconnect = [&] {
      EXPECT_EQ(0, client->Close());
      EXPECT_EQ(0, client->Connect(remote));
      EXPECT_EQ(Socket::CS_CONNECTING, client->GetState());
    };
    if (in_slot) {
      client_events.on_close = [&](AsyncSocket*) { reconnect(); };
    }
    client_events.log.clear();
    server->Close();
    ASSERT_TRUE(WaitUntil([&] { return client_events.closes > 0; }));
    if (!in_slot)
      reconnect();
    ASSERT_TRUE(WaitUntil([&] { return client_events.log.size() > 1; }));
    EXPECT_EQ("close", client_events.log[0]);
    EXPECT_EQ("connect", client_events.log[1]);
    EXPECT_TRUE(ss_.Wait(20, true));
    EXPECT_EQ(1, client_events.closes);
    EXPECT_EQ(Socket::CS_CONNECTED, client->GetState());
    std::unique_ptr<AsyncSocket> second(listener_->Accept(nullptr));
    ASSERT_TRUE(second);
    EXPECT_EQ(2, client->Send("hi", 2));
  }
}

TEST_F(PhysicalSocketServerTest, ConnectErrors) {
  // A port that nobody listens on.
  std::unique_ptr<AsyncSocket> probe(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, probe->Bind(kLoopback4));
  SocketAddress closed_port = probe->GetLocalAddress();
  probe.reset();

  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  EventRecorder events;
  events.Listen(client.get());
  LogCapture log(LS_WARNING);
  ASSERT_EQ(0, client->Connect(closed_port));
  // Connecting twice is refused while the first attempt runs.
  EXPECT_EQ(-1, client->Connect(closed_port));
  EXPECT_EQ(kWsaEAlready, client->GetError());
  ASSERT_TRUE(WaitUntil([&] { return events.closes > 0; }));
  EXPECT_EQ(kWsaEConnRefused, events.close_error);
  EXPECT_EQ(0, events.connects);
  EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
  EXPECT_TRUE(
      log.Contains("PhysicalSocketServer got FD_CONNECT_BIT error 10061"));
}

TEST_F(PhysicalSocketServerTest, BindErrorsAndAddresses) {
  std::unique_ptr<AsyncSocket> a(ss_.CreateAsyncSocket(kSockDgram));
  std::unique_ptr<AsyncSocket> b(ss_.CreateAsyncSocket(kSockDgram));
  LogCapture log(LS_WARNING);
  // Not bound yet: no name.
  EXPECT_TRUE(a->GetLocalAddress().IsNil());
  EXPECT_TRUE(
      log.Contains("GetLocalAddress: unable to get local addr, socket="));
  EXPECT_TRUE(a->GetRemoteAddress().IsNil());
  EXPECT_TRUE(
      log.Contains("GetRemoteAddress: unable to get remote addr, socket="));
  ASSERT_EQ(0, a->Bind(kLoopback4));
  EXPECT_EQ(0, a->GetError());
  EXPECT_EQ(-1, b->Bind(a->GetLocalAddress()));
  EXPECT_EQ(kWsaEAddrInUse, b->GetError());
  // An IPv6 socket takes IPv6 addresses only.
  std::unique_ptr<AsyncSocket> v6(ss_.CreateAsyncSocket(kAfInet6, kSockDgram));
  EXPECT_EQ(-1, v6->Bind(kLoopback4));
  int v6only = 0;
  socklen_t len = sizeof(v6only);
  getsockopt(static_cast<SocketDispatcher*>(v6.get())->GetSocket(),
             IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &len);
  EXPECT_EQ(1, v6only);
  EXPECT_EQ(nullptr, ss_.CreateAsyncSocket(99, kSockDgram));
}

TEST_F(PhysicalSocketServerTest, Options) {
  std::unique_ptr<AsyncSocket> tcp(ss_.CreateAsyncSocket(kSockStream));
  std::unique_ptr<AsyncSocket> udp(ss_.CreateAsyncSocket(kSockDgram));
  int value = -1;
  // Buffer sizes read back as set, not as the kernel's doubled figure.
  for (Socket::Option opt : {Socket::OPT_RCVBUF, Socket::OPT_SNDBUF}) {
    EXPECT_EQ(0, udp->SetOption(opt, 65536));
    EXPECT_EQ(0, udp->GetOption(opt, &value));
    EXPECT_EQ(65536, value);
  }
  EXPECT_EQ(0, tcp->SetOption(Socket::OPT_NODELAY, 1));
  EXPECT_EQ(0, tcp->GetOption(Socket::OPT_NODELAY, &value));
  EXPECT_EQ(1, value);
  EXPECT_EQ(0, udp->SetOption(Socket::OPT_DONTFRAGMENT, 1));
  EXPECT_EQ(0, udp->GetOption(Socket::OPT_DONTFRAGMENT, &value));
  EXPECT_EQ(1, value);
  EXPECT_EQ(0, udp->SetOption(Socket::OPT_DONTFRAGMENT, 0));
  EXPECT_EQ(0, udp->GetOption(Socket::OPT_DONTFRAGMENT, &value));
  EXPECT_EQ(0, value);
  // No delay is for streams.
  EXPECT_EQ(-1, udp->SetOption(Socket::OPT_NODELAY, 1));
  EXPECT_NE(0, udp->GetError());

  LogCapture log(LS_SENSITIVE);
  EXPECT_EQ(-1, udp->SetOption(Socket::OPT_DSCP, 46));
  EXPECT_EQ(-1, udp->GetOption(Socket::OPT_DSCP, &value));
  EXPECT_EQ(2u, log.Count("Socket::OPT_DSCP not supported."));
  log.Clear();
  EXPECT_EQ(-1, udp->SetOption(Socket::OPT_IPV6_V6ONLY, 1));
  EXPECT_EQ(-1, udp->GetOption(static_cast<Socket::Option>(42), &value));
  EXPECT_TRUE(log.Messages().empty());
}

// A send that fills the buffer reports writable again once there is room,
// whether it was refused (would-block) or taken in part.
TEST_F(PhysicalSocketServerTest, WriteEventAfterFullSendBuffer) {
  std::unique_ptr<AsyncSocket> client, server;
  EventRecorder client_events, server_events;
  Connect(kLoopback4, &client, &server, &client_events);
  server_events.Listen(server.get());
  client->SetOption(Socket::OPT_SNDBUF, 4096);
  server->SetOption(Socket::OPT_RCVBUF, 4096);
  ASSERT_TRUE(WaitUntil([&] { return client_events.writes > 0; }));
  const int writes_before = client_events.writes;

  std::vector<char> chunk(256 * 1024, 'x');
  int sent = client->Send(chunk.data(), chunk.size());
  ASSERT_GT(sent, 0);
  ASSERT_LT(sent, static_cast<int>(chunk.size())) << "expected a partial send";

  // The reader drains everything; the writer hears of the room.
  size_t drained = 0;
  server_events.on_read = [&](AsyncSocket* s) {
    char buf[65536];
    int n;
    while ((n = s->Recv(buf, sizeof(buf))) > 0)
      drained += n;
  };
  ASSERT_TRUE(WaitUntil([&] { return client_events.writes > writes_before; }));

  int more = client->Send(chunk.data(), chunk.size());
  while (more > 0)
    more = client->Send(chunk.data(), chunk.size());
  EXPECT_EQ(-1, more);
  EXPECT_EQ(kWsaEWouldBlock, client->GetError());
  const int writes_now = client_events.writes;
  ASSERT_TRUE(WaitUntil([&] { return client_events.writes > writes_now; }));
  EXPECT_GE(drained, static_cast<size_t>(sent));
}

TEST_F(PhysicalSocketServerTest, WaitWithoutEventsAndWakeUp) {
  // One poll and back.
  EXPECT_TRUE(ss_.Wait(0, true));

  // Without I/O processing, waiting socket data is left alone.
  std::unique_ptr<AsyncSocket> a(ss_.CreateAsyncSocket(kSockDgram));
  ASSERT_EQ(0, a->Bind(kLoopback4));
  EventRecorder events;
  events.Listen(a.get());
  a->SendTo("x", 1, a->GetLocalAddress());
  EXPECT_TRUE(ss_.Wait(20, false));
  EXPECT_EQ(0, events.reads);
  ASSERT_TRUE(WaitUntil([&] { return events.reads > 0; }));

  // A wake-up from another thread ends a wait without limit, with or
  // without I/O processing.
  for (bool process_io : {false, true}) {
    Event waiting(false, false);
    std::thread waker([&] {
      waiting.Wait(Event::kForever);
      ss_.WakeUp();
    });
    waiting.Set();
    EXPECT_TRUE(ss_.Wait(SocketServer::kForever, process_io));
    waker.join();
  }

  // A wake-up before the wait ends the next one.
  ss_.WakeUp();
  EXPECT_TRUE(ss_.Wait(SocketServer::kForever, true));
}

TEST_F(PhysicalSocketServerTest, CreateAsyncSocketLogsFamilyAndType) {
  LogCapture log(LS_VERBOSE);
  std::unique_ptr<AsyncSocket> s(ss_.CreateAsyncSocket(kAfInet6, kSockDgram));
  EXPECT_TRUE(log.Contains(
      ": rtc::PhysicalSocketServer::CreateAsyncSocket: ,family= 23,type = 2"));
  // A plain socket is not registered and blocks.
  std::unique_ptr<Socket> plain(ss_.CreateSocket(kSockDgram));
  ASSERT_TRUE(plain);
  EXPECT_EQ(0, plain->Bind(kLoopback4));
  EXPECT_EQ(1, plain->SendTo("x", 1, plain->GetLocalAddress()));
  char c;
  EXPECT_EQ(1, plain->Recv(&c, 1));
}

// A dispatcher over an always-readable eventfd, for walking the list.
class FakeDispatcher : public Dispatcher {
 public:
  FakeDispatcher(PhysicalSocketServer* /*ss*/,
                 std::vector<std::string>* log,
                 const std::string& name)
      : log_(log), name_(name), fd_(eventfd(1, EFD_CLOEXEC)) {}
  ~FakeDispatcher() override { close(fd_); }

  uint32_t GetRequestedEvents() override { return DE_READ; }
  void OnPreEvent(uint32_t) override {}
  void OnEvent(uint32_t ff, int) override {
    EXPECT_EQ(static_cast<uint32_t>(DE_READ), ff);
    log_->push_back(name_);
    if (on_event)
      on_event();
  }
  int GetWSAEvent() override { return -1; }
  SocketHandle GetSocket() override { return fd_; }
  bool CheckSignalClose() override {
    log_->push_back("check " + name_);
    if (on_check)
      on_check();
    return false;
  }
  short GetPollEvents() override { return POLLIN; }
  bool EnumNetworkEvents(short revents, NetworkEvents* ne) override {
    ne->fired = (revents & POLLIN) ? 1u << NetworkEvents::kRead : 0;
    memset(ne->error, 0, sizeof(ne->error));
    return true;
  }

  std::function<void()> on_event;
  std::function<void()> on_check;

 private:
  std::vector<std::string>* log_;
  std::string name_;
  int fd_;
};

TEST_F(PhysicalSocketServerTest, RemovalDuringAWalkKeepsTheWalkValid) {
  std::vector<std::string> log;
  FakeDispatcher a(&ss_, &log, "a"), b(&ss_, &log, "b"), c(&ss_, &log, "c"),
      d(&ss_, &log, "d");
  for (FakeDispatcher* f : {&a, &b, &c, &d})
    ss_.Add(f);
  ss_.Add(&a);  // a duplicate is ignored

  // A dispatcher that removes itself: the next one is still visited.
  a.on_event = [&] { ss_.Remove(&a); };
  // One that removes a dispatcher behind it: that one is skipped.
  b.on_event = [&] { ss_.Remove(&c); };
  EXPECT_TRUE(ss_.Wait(0, true));
  EXPECT_EQ((std::vector<std::string>{"check a", "check b", "check c",
                                      "check d", "a", "b", "d"}),
            log);

  // One that removes a dispatcher before it: nothing is visited twice.
  log.clear();
  a.on_event = nullptr;
  ss_.Add(&a);  // now b, d, a
  d.on_event = [&] { ss_.Remove(&b); };
  EXPECT_TRUE(ss_.Wait(0, true));
  EXPECT_EQ((std::vector<std::string>{"check b", "check d", "check a", "b", "d",
                                      "a"}),
            log);

  LogCapture warnings(LS_WARNING);
  ss_.Remove(&b);
  EXPECT_TRUE(warnings.Contains(
      "PhysicalSocketServer asked to remove a unknown dispatcher, potentially "
      "from a duplicate call to Add."));
  ss_.Remove(&d);
  ss_.Remove(&a);
}

TEST_F(PhysicalSocketServerTest, DispatcherAddedDuringTheFirstWalkIsWaitedOn) {
  std::vector<std::string> log;
  FakeDispatcher a(&ss_, &log, "a"), late(&ss_, &log, "late");
  ss_.Add(&a);
  a.on_check = [&] {
    ss_.Add(&late);
    a.on_check = nullptr;
  };
  EXPECT_TRUE(ss_.Wait(0, true));
  EXPECT_EQ((std::vector<std::string>{"check a", "check late", "a", "late"}),
            log);
  ss_.Remove(&a);
  ss_.Remove(&late);
}

// A listener may take a lock of its own inside a socket event (a channel
// disconnecting from its read handler) while another thread, holding that
// lock, makes sockets of the same server: the event runs without the
// server's lock, or the two lock orders can deadlock (the ThreadSanitizer
// build reports the inversion even when the two never meet).
TEST_F(PhysicalSocketServerTest, EventsRunWithoutTheServersLock) {
  std::mutex channel_lock;
  std::unique_ptr<AsyncSocket> receiver(ss_.CreateAsyncSocket(kSockDgram));
  ASSERT_EQ(0, receiver->Bind(kLoopback4));
  std::atomic<int> reads{0};
  EventRecorder events;
  events.on_read = [&](AsyncSocket* s) {
    std::lock_guard<std::mutex> lock(channel_lock);
    char buf[8];
    s->Recv(buf, sizeof(buf));
    ++reads;
  };
  events.Listen(receiver.get());
  std::atomic<bool> stop{false};
  std::thread server([&] {
    while (!stop)
      ss_.Wait(5, true);
  });
  {
    std::lock_guard<std::mutex> lock(channel_lock);
    std::unique_ptr<AsyncSocket> fresh(ss_.CreateAsyncSocket(kSockDgram));
    EXPECT_TRUE(fresh);
  }
  std::unique_ptr<Socket> sender(ss_.CreateSocket(kSockDgram));
  ASSERT_EQ(1, sender->SendTo("x", 1, receiver->GetLocalAddress()));
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (reads == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  ss_.WakeUp();
  server.join();
  EXPECT_EQ(1, reads.load());
}

// Sockets made and deleted on one thread while the server's thread walks
// them: a deletion takes the socket out of the walk before it touches the
// state the walk reads (the ThreadSanitizer build reports the race).
TEST_F(PhysicalSocketServerTest, SocketsDeletedWhileTheServerWalksThem) {
  std::atomic<bool> stop{false};
  std::thread server([&] {
    while (!stop)
      ss_.Wait(0, true);
  });
  for (int i = 0; i < 300; ++i) {
    std::unique_ptr<AsyncSocket> s(ss_.CreateAsyncSocket(kSockDgram));
    ASSERT_TRUE(s);
  }
  stop = true;
  ss_.WakeUp();
  server.join();
}

// Since events run without the server's lock, a dispatcher removed by
// another thread (before its owner deletes it) must not be in the middle
// of an event: the removal waits for it.
TEST_F(PhysicalSocketServerTest, RemovalFromAnotherThreadWaitsForTheEvent) {
  std::vector<std::string> log;
  FakeDispatcher a(&ss_, &log, "a");
  ss_.Add(&a);
  Event entered(false, false), release(false, false);
  std::atomic<bool> finished{false};
  a.on_event = [&] {
    entered.Set();
    release.Wait(Event::kForever);
    finished = true;
  };
  std::thread server([&] { ss_.Wait(0, true); });
  ASSERT_TRUE(entered.Wait(5000));
  std::atomic<bool> removed_after_the_event{false};
  std::thread remover([&] {
    ss_.Remove(&a);
    removed_after_the_event = finished.load();
  });
  // Time for a removal that does not wait to come back early.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release.Set();
  remover.join();
  server.join();
  EXPECT_TRUE(removed_after_the_event);
  EXPECT_EQ((std::vector<std::string>{"check a", "a"}), log);
}

// The echo service of a test: probes larger than |mtu| do not fit.
class ScriptedIcmp : public IcmpEchoApi {
 public:
  Handle CreateHandle(int, int* error) override {
    if (!valid) {
      *error = kWsaEAccess;
      return kInvalidHandle;
    }
    return 7;
  }
  bool CloseHandle(Handle, int*) override { return true; }
  uint32_t SendEcho(Handle,
                    const IPAddress& dest,
                    const void*,
                    uint32_t data_size,
                    const Options& options,
                    void*,
                    uint32_t,
                    uint32_t timeout_ms,
                    int* error) override {
    EXPECT_EQ(kFlagDontFragment, options.flags);
    EXPECT_EQ(1, options.ttl);
    EXPECT_EQ(10000u, timeout_ms);
    last_dest = dest;
    probes.push_back(data_size);
    if (fail) {
      *error = kWsaEHostUnreach;
      return 0;
    }
    if (data_size + header > mtu) {
      *error = kPacketTooBig;
      return 0;
    }
    return 1;
  }
  bool HasIPv6() override { return true; }

  bool valid = true;
  bool fail = false;
  uint32_t mtu = 1500;
  uint32_t header = 28;
  IPAddress last_dest;
  std::vector<uint32_t> probes;
};

class EstimateMtuTest : public PhysicalSocketServerTest {
 protected:
  EstimateMtuTest() { previous_ = SetIcmpEchoApiForTesting(&icmp_); }
  ~EstimateMtuTest() override { SetIcmpEchoApiForTesting(previous_); }

  std::unique_ptr<AsyncSocket> ConnectedUdp(const SocketAddress& loopback) {
    std::unique_ptr<AsyncSocket> s(
        ss_.CreateAsyncSocket(loopback.family(), kSockDgram));
    SocketAddress peer = loopback;
    peer.SetPort(9);
    EXPECT_EQ(0, s->Connect(peer));
    return s;
  }

  ScriptedIcmp icmp_;
  IcmpEchoApi* previous_;
};

TEST_F(EstimateMtuTest, ProbesShrinkingSizesUntilOneFits) {
  const struct {
    uint32_t path_mtu;
    bool v6;
    int result;
    uint16_t mtu;
    size_t probes;
  } kCases[] = {
      {65535, false, 0, 65535, 1},
      {1500, false, 0, 1492, 7},
      {1500, true, 0, 1492, 7},
      {300, false, 0, 296, 10},
      // Nothing fits: a failure, not an estimate.
      {200, false, -1, 0, 10},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path_mtu);
    icmp_.probes.clear();
    icmp_.mtu = c.path_mtu;
    icmp_.header = c.v6 ? 48 : 28;
    std::unique_ptr<AsyncSocket> s =
        ConnectedUdp(c.v6 ? kLoopback6 : kLoopback4);
    uint16_t mtu = 0;
    EXPECT_EQ(c.result, s->EstimateMTU(&mtu));
    EXPECT_EQ(c.mtu, mtu);
    EXPECT_EQ(c.probes, icmp_.probes.size());
    EXPECT_EQ(65535u - icmp_.header, icmp_.probes.front());
    EXPECT_EQ(s->GetRemoteAddress().ipaddr(), icmp_.last_dest);
    if (c.result < 0) {
      EXPECT_EQ(kWsaEMsgSize, s->GetError());
      EXPECT_EQ(296u - icmp_.header, icmp_.probes.back());
    }
  }
}

TEST_F(EstimateMtuTest, Failures) {
  uint16_t mtu = 0;
  // Without a peer there is nobody to probe (the system has no any-address
  // peer: connecting to one reaches this host).
  std::unique_ptr<AsyncSocket> unconnected(ss_.CreateAsyncSocket(kSockDgram));
  EXPECT_EQ(-1, unconnected->EstimateMTU(&mtu));
  EXPECT_EQ(kEInvalid, unconnected->GetError());
  EXPECT_TRUE(icmp_.probes.empty());

  std::unique_ptr<AsyncSocket> s = ConnectedUdp(kLoopback4);
  icmp_.fail = true;
  EXPECT_EQ(-1, s->EstimateMTU(&mtu));
  EXPECT_EQ(kEInvalid, s->GetError());
  EXPECT_EQ(1u, icmp_.probes.size());

  icmp_.valid = false;
  icmp_.probes.clear();
  EXPECT_EQ(-1, s->EstimateMTU(&mtu));
  EXPECT_EQ(kEInvalid, s->GetError());
  EXPECT_TRUE(icmp_.probes.empty());
}

// The system's echo service, where unprivileged ICMP sockets are allowed.
TEST(EstimateMtuSystemTest, LoopbackFitsTheLargestProbe) {
  // A namespace of the test's own allows ICMP sockets whatever the
  // machine's net.ipv4.ping_group_range says.
  ScopedPingNamespace netns;
  if (!netns.ok())
    GTEST_SKIP() << netns.error();
  ASSERT_TRUE(WinPing().IsValid());
  PhysicalSocketServer ss;
  std::unique_ptr<AsyncSocket> s(ss.CreateAsyncSocket(kSockDgram));
  ASSERT_EQ(0, s->Connect(SocketAddress("127.0.0.1", 9)));
  uint16_t mtu = 0;
  EXPECT_EQ(0, s->EstimateMTU(&mtu));
  EXPECT_EQ(65535, mtu);
}

}  // namespace
}  // namespace rtc
