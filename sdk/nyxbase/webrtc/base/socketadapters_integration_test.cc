// Proxy sockets against real proxies on 127.0.0.1: tinyproxy for HTTPS
// CONNECT (with and without Basic authentication) and microsocks for SOCKS5
// (with and without user name and password), each tunnelling to an echo
// server of the test. Every proxy is started and stopped by its test.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/cryptstring.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/socketadapters.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/port_reservation.h"

namespace rtc {
namespace {

// Limits each RunUntil call rather than the whole test: a working tunnel waits twice, first for
// the connection and then for the echo, and each wait gets its own 10 seconds.
const int kTimeoutMs = 10000;
const char kUser[] = "nyxuser";
const char kPassword[] = "Pr0xy-Secret";
// Base64 of "nyxuser:Pr0xy-Secret".
const char kBasicCredentials[] = "bnv8bKQwnqfNmkP3cW4LWXYyYGN=";

// Whether something accepts connections on 127.0.0.1:|port|.
bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  // A blocking connect is enough here, since on loopback a port without a listener refuses at
  // once. A successful probe is a real connection, which the proxy sees open and close again
  // before the test's own client arrives.
  const bool ok =
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

// An outside program, stopped when the object goes.
class Peer {
 public:
  // Stop may already have run from TearDown; it leaves pid_ at -1, so this second call does
  // nothing.
  ~Peer() { Stop(); }

  // Starts |argv| with its output in |log_path|; true once it accepts
  // connections on |port| (within a bounded wait).
  bool Start(const std::vector<std::string>& argv,
             const std::string& log_path,
             int port) {
    pid_ = fork();
    if (pid_ == 0) {
      // If the log cannot be opened, the child simply keeps the test's own output.
      int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      // The pointers refer to the strings of |argv| in the child's copy of memory, which last
      // until execvp replaces the process. execvp finds the end of the list by the null entry.
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      // Reached only when execvp failed. _exit skips the exit handlers and buffered output that
      // the child inherited from the test process; 127 is the shell's code for a command that was
      // not found.
      _exit(127);
    }
    if (pid_ < 0)
      return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // The port is probed before the child's state is looked at, so a proxy that is already
      // listening is reported without a sleep.
      if (Accepts(port))
        return true;
      int status;
      // The child has ended and is reaped by this call. Its id may now be reused by the system, so
      // pid_ is cleared to keep Stop from signalling another process.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      usleep(10 * 1000);  // The program is still starting.
    }
    // On a timeout the program is still running and pid_ stays set, so that Stop can end it later.
    return false;
  }

  // Asks with SIGTERM first and polls for up to two seconds, then uses SIGKILL and waits without a
  // limit. Either way the child is reaped, so no zombie stays behind for the next test.
  void Stop() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status;
    // waitpid gives 0 while the child runs; the child's id or an error ends the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(5 * 1000);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Echoes every byte back, on the test's socket server.
class EchoServer : public sigslot::has_slots<> {
 public:
  explicit EchoServer(SocketServer* ss)
      : listener_(ss->CreateAsyncSocket(kAfInet, kSockStream)) {
    // Port 0 lets the system pick a free port, which address() then reads back from the bound
    // socket.
    EXPECT_EQ(0, listener_->Bind(SocketAddress("127.0.0.1", 0)));
    EXPECT_EQ(0, listener_->Listen(5));
    listener_->SignalReadEvent.connect(this, &EchoServer::OnAccept);
  }
  SocketAddress address() const { return listener_->GetLocalAddress(); }

 private:
  void OnAccept(AsyncSocket* listener) {
    AsyncSocket* s = listener->Accept(nullptr);
    if (!s)
      return;
    s->SignalReadEvent.connect(this, &EchoServer::OnRead);
    // Accepted sockets are kept until the server object goes, even after their peer has closed.
    accepted_.emplace_back(s);
  }
  void OnRead(AsyncSocket* s) {
    char buf[4096];
    int n;
    while ((n = s->Recv(buf, sizeof(buf))) > 0)
      s->Send(buf, n);
  }

  std::unique_ptr<AsyncSocket> listener_;
  std::vector<std::unique_ptr<AsyncSocket>> accepted_;
};

// Collects what the proxy socket reports to its user. |error| starts at -1 so that a close with
// error 0, which several cases expect, differs from no close at all.
class Client : public sigslot::has_slots<> {
 public:
  explicit Client(AsyncSocket* s) {
    s->SignalConnectEvent.connect(this, &Client::OnConnect);
    s->SignalReadEvent.connect(this, &Client::OnRead);
    s->SignalCloseEvent.connect(this, &Client::OnClose);
  }
  bool connected = false;
  bool closed = false;
  int error = -1;
  std::string received;

 private:
  void OnConnect(AsyncSocket*) { connected = true; }
  void OnRead(AsyncSocket* s) {
    char buf[4096];
    int n;
    while ((n = s->Recv(buf, sizeof(buf))) > 0)
      received.append(buf, n);
  }
  void OnClose(AsyncSocket*, int err) {
    closed = true;
    error = err;
  }
};

enum ProxyKind { kTinyproxy, kMicrosocks };

// |proxy_requires_auth| configures the proxy with kUser and kPassword, while |user| and |password|
// are what the client offers. Keeping them apart lets a case offer a wrong password or none.
struct PeerCase {
  const char* name;
  ProxyKind kind;
  bool proxy_requires_auth;
  const char* user;
  const char* password;
  // Expected: a working tunnel, else the close signal's error.
  bool tunnel;
  int close_error;
};

// The close error tells how a refusal came about. Without a user name the SOCKS client offers just
// the no-authentication method, so microsocks turns it down before any password is exchanged and
// the error is 0; a rejected password gives kWsaEAccess.
const PeerCase kPeerCases[] = {
    {"TinyproxyOpen", kTinyproxy, false, "", "", true, 0},
    {"TinyproxyBasicAuth", kTinyproxy, true, kUser, kPassword, true, 0},
    // tinyproxy refuses wrong credentials with a 401, not a second 407.
    {"TinyproxyWrongPassword", kTinyproxy, true, kUser, "wrong", false, 0},
    {"TinyproxyNoCredentials", kTinyproxy, true, "", "", false, kWsaEAccess},
    {"MicrosocksOpen", kMicrosocks, false, "", "", true, 0},
    {"MicrosocksUserPassword", kMicrosocks, true, kUser, kPassword, true, 0},
    {"MicrosocksWrongPassword", kMicrosocks, true, kUser, "wrong", false,
     kWsaEAccess},
    {"MicrosocksNoCredentials", kMicrosocks, true, "", "", false, 0},
};

// googletest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const PeerCase& c, std::ostream* os) {
  *os << c.name;
}

class ProxyPeerTest : public ::testing::TestWithParam<PeerCase> {
 protected:
  void SetUp() override {
    // Must be a writable array: mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/nyx-proxy-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    // Set only after mkdtemp succeeded; an empty dir_ tells TearDown that there is nothing to
    // remove.
    dir_ = dir;
  }
  void TearDown() override {
    // The proxy goes first, as it still has its log open. rmdir needs an empty directory, hence
    // the two unlink calls; for microsocks no proxy.conf exists and that unlink just fails.
    peer_.Stop();
    if (!dir_.empty()) {
      unlink((dir_ + "/proxy.conf").c_str());
      unlink((dir_ + "/proxy.log").c_str());
      rmdir(dir_.c_str());
    }
  }

  // Starts the proxy of |c|, allowing tunnels to |target_port|.
  bool StartProxy(const PeerCase& c, int target_port, int* proxy_port) {
    // Held until the proxy listens, so that no parallel test gets it.
    PortReservation reservation;
    *proxy_port = reservation.port();
    if (*proxy_port <= 0)
      return false;
    const std::string log = dir_ + "/proxy.log";
    if (c.kind == kTinyproxy) {
      const std::string conf = dir_ + "/proxy.conf";
      std::ofstream out(conf);
      out << "Port " << *proxy_port << "\n"
          << "Listen 127.0.0.1\n"
          << "Allow 127.0.0.1\n"
          << "ConnectPort " << target_port << "\n"
          << "Timeout 30\n"
          << "MaxClients 8\n"
          << "LogLevel Info\n";
      if (c.proxy_requires_auth)
        out << "BasicAuth " << kUser << " " << kPassword << "\n";
      // Flushes the configuration to disk before tinyproxy is started to read it.
      out.close();
      // With -d tinyproxy stays in the foreground, so the forked process is the proxy itself and
      // Stop signals the right one.
      return peer_.Start({"tinyproxy", "-d", "-c", conf}, log, *proxy_port);
    }
    std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p",
                                     std::to_string(*proxy_port)};
    if (c.proxy_requires_auth) {
      argv.insert(argv.end(), {"-u", kUser, "-P", kPassword});
    }
    return peer_.Start(argv, log, *proxy_port);
  }

  // Serves the sockets until |done| or the time limit.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(kTimeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      // The client, the proxy socket and the echo server all run on this thread inside Wait.
      // Returning after at most about 20 ms lets |done| and the deadline be checked again.
      ss_.Wait(20, true);
    }
    return true;
  }

  // The sockets made from this server are locals of the test body and are therefore destroyed
  // before it.
  PhysicalSocketServer ss_;
  Peer peer_;
  std::string dir_;
};

TEST_P(ProxyPeerTest, TunnelsToTheEchoServer) {
  const PeerCase& c = GetParam();
  const char* program =
      c.kind == kTinyproxy ? "/usr/bin/tinyproxy" : "/usr/bin/microsocks";
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(program), program);

  // Created ahead of the sockets and at the most talkative level used here, so that the credential
  // checks at the end cover the whole exchange.
  LogCapture log(LS_SENSITIVE);
  EchoServer echo(&ss_);
  int proxy_port = 0;
  // The echo server has to be bound by now, because tinyproxy's configuration names the one port
  // it may tunnel to.
  ASSERT_TRUE(StartProxy(c, echo.address().port(), &proxy_port));
  const SocketAddress proxy("127.0.0.1", proxy_port);
  const CryptString password(
      MemoryCryptStringImpl(c.password, strlen(c.password)));

  AsyncSocket* raw = ss_.CreateAsyncSocket(kAfInet, kSockStream);
  ASSERT_TRUE(raw);
  std::unique_ptr<AsyncSocket> socket;
  if (c.kind == kTinyproxy) {
    socket.reset(
        new AsyncHttpsProxySocket(raw, "NyxTest/1.0", proxy, c.user, password));
  } else {
    socket.reset(new AsyncSocksProxySocket(raw, proxy, c.user, password));
  }
  Client client(socket.get());
  const int connect_result = socket->Connect(echo.address());
  // A non-blocking connect usually reports that it is still in progress; that counts as success
  // here.
  EXPECT_TRUE(connect_result == 0 || socket->IsBlocking());

  // Waiting for either outcome lets a refused case finish at once instead of running into the time
  // limit.
  ASSERT_TRUE(RunUntil([&] { return client.connected || client.closed; }));
  if (!c.tunnel) {
    EXPECT_FALSE(client.connected);
    EXPECT_TRUE(client.closed);
    EXPECT_EQ(c.close_error, client.error) << log.Text();
    EXPECT_EQ(Socket::CS_CLOSED, socket->GetState());
  } else {
    ASSERT_TRUE(client.connected) << "closed with " << client.error;
    EXPECT_EQ(Socket::CS_CONNECTED, socket->GetState());
    // The user sees the far end of the tunnel as the remote address, not the proxy to which the
    // TCP connection goes.
    EXPECT_EQ(echo.address(), socket->GetRemoteAddress());
    const std::string message = "through the proxy and back";
    EXPECT_EQ(static_cast<int>(message.size()),
              socket->Send(message.data(), message.size()));
    ASSERT_TRUE(
        RunUntil([&] { return client.received.size() >= message.size(); }));
    EXPECT_EQ(message, client.received);
  }
  socket->Close();

  // Both forms are looked for: the plain password, and the Base64 text that Basic authentication
  // puts on the wire. The proxy's own output goes to its file and is not part of this capture.
  EXPECT_FALSE(log.Contains(kPassword));
  EXPECT_FALSE(log.Contains(kBasicCredentials));
}

INSTANTIATE_TEST_SUITE_P(ProxySockets,
                         ProxyPeerTest,
                         ::testing::ValuesIn(kPeerCases),
                         [](const ::testing::TestParamInfo<PeerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rtc
