/*
 * Drives each socket adapter over a ScriptedSocket, with no network. A test connects the adapter,
 * completes the raw connection by hand and delivers the peer's bytes in chosen pieces; the adapter
 * reacts within those calls, so results are checked right after them without waiting. What the
 * adapter wrote is read from the raw socket's list of sends, and what its user saw from a
 * Recorder. The adapter owns the raw socket, so a test's raw pointer is good only while the
 * adapter lives. Log captures check the messages and that credentials stay out of them.
 */
#include "webrtc/base/socketadapters.h"

#include <string.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scripted_socket.h"

namespace rtc {
namespace {

// What the adapter reports to its user. Reads everything on each read
// event, as a user of a stream socket does.
class Recorder : public sigslot::has_slots<> {
 public:
  // Remembers the adapter so that the slots can check who signals: the user must be handed the
  // adapter, not the wrapped socket.
  explicit Recorder(AsyncSocket* socket) : socket_(socket) {
    socket->SignalConnectEvent.connect(this, &Recorder::OnConnect);
    socket->SignalReadEvent.connect(this, &Recorder::OnRead);
    socket->SignalCloseEvent.connect(this, &Recorder::OnClose);
  }
  void OnConnect(AsyncSocket* s) {
    EXPECT_EQ(socket_, s);
    ++connected;
    // Sampled inside the signal, because the adapter has to report itself connected by the time it
    // tells its user so.
    state_at_connect = s->GetState();
  }
  void OnRead(AsyncSocket* s) {
    // Counts events, not Recv calls: 200 bytes drained in four calls of up to 64 bytes still count
    // as one read.
    ++reads;
    char buf[64];
    int n;
    while ((n = s->Recv(buf, sizeof(buf))) > 0)
      received.append(buf, n);
  }
  void OnClose(AsyncSocket* s, int err) {
    EXPECT_EQ(socket_, s);
    // Kept as a list so that a repeated close signal shows up, for example as {0, 0} where {0} is
    // expected.
    close_errors.push_back(err);
  }

  AsyncSocket* socket_;
  int connected = 0;
  int reads = 0;
  // Starts as closed, so a connect signal that never came cannot pass for a connected state.
  Socket::ConnState state_at_connect = Socket::CS_CLOSED;
  std::string received;
  std::vector<int> close_errors;
};

CryptString Password(const std::string& text) {
  return CryptString(MemoryCryptStringImpl(text.data(), text.size()));
}

// Builds a string from numbers so that zero bytes count: Bytes({5, 0}) has two bytes, while a
// string made from a C literal would end at the zero.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes)
    out.push_back(static_cast<char>(b));
  return out;
}

// --- BufferedReadAdapter ---------------------------------------------------

// Holds everything until the test lets go; counts ProcessInput calls.
class HoldingAdapter : public BufferedReadAdapter {
 public:
  // Turns buffering on at once, in place of the handshake that would do so in a real adapter.
  HoldingAdapter(AsyncSocket* socket, size_t size)
      : BufferedReadAdapter(socket, size) {
    BufferInput(true);
  }
  // Ends the buffering but leaves the held bytes where they are; the next Recv calls hand them
  // out.
  void Release() { BufferInput(false); }
  size_t held() const { return held_bytes(); }
  int process_calls = 0;

 protected:
  // Consumes nothing and leaves the length as it is, so bytes of successive reads pile up in the
  // buffer.
  void ProcessInput(char*, size_t*) override { ++process_calls; }
};

class BufferedReadAdapterTest : public ::testing::Test {
 protected:
  // The 16-byte buffer is small enough to be filled by a test. Members are built in declaration
  // order, so the adapter gets a finished raw socket and the recorder a finished adapter;
  // destruction runs the other way.
  BufferedReadAdapterTest()
      : raw_(new ScriptedSocket), adapter_(raw_, 16), recorder_(&adapter_) {}

  ScriptedSocket* raw_;
  HoldingAdapter adapter_;
  Recorder recorder_;
};

TEST_F(BufferedReadAdapterTest, WhileBufferingReadsAndWritesWouldBlock) {
  // Ten bytes fit the buffer of 16. They are fed to ProcessInput once and the user gets no read
  // event.
  raw_->Deliver("0123456789");
  EXPECT_EQ(0, recorder_.reads);
  EXPECT_EQ(10u, adapter_.held());
  EXPECT_EQ(1, adapter_.process_calls);

  char buf[4];
  // Would-block is the answer although ten bytes are held: until the handshake ends they belong to
  // the adapter, not to the user.
  EXPECT_EQ(-1, adapter_.Recv(buf, sizeof(buf)));
  EXPECT_EQ(kWsaEWouldBlock, adapter_.GetError());
  EXPECT_EQ(-1, adapter_.Send("x", 1));
  EXPECT_EQ(kWsaEWouldBlock, adapter_.GetError());
  // The refused write must not have reached the wire, where it would mix with the handshake.
  EXPECT_TRUE(raw_->sends.empty());
}

TEST_F(BufferedReadAdapterTest, HeldBytesComeFirstAndTheRestStaysHeld) {
  raw_->Deliver("0123456789");
  adapter_.Release();

  char buf[16];
  // A read smaller than the held data takes its share from the front; of ten bytes six remain for
  // the next call.
  EXPECT_EQ(4, adapter_.Recv(buf, 4));
  EXPECT_EQ("0123", std::string(buf, 4));
  EXPECT_EQ(6u, adapter_.held());

  // The rest of the held bytes, then what the socket has.
  raw_->input = "abc";
  // One call joins both sources: the six held bytes first, then three from the socket, which makes
  // nine. Reading the socket first would put the stream out of order.
  EXPECT_EQ(9, adapter_.Recv(buf, sizeof(buf)));
  EXPECT_EQ("456789abc", std::string(buf, 9));
  EXPECT_EQ(0u, adapter_.held());

  // Nothing held and nothing on the socket: the socket's would-block.
  EXPECT_EQ(-1, adapter_.Recv(buf, sizeof(buf)));
  EXPECT_EQ(kWsaEWouldBlock, adapter_.GetError());

  // Not buffering: read events and sends pass through.
  raw_->Deliver("zz");
  // The delivery made while buffering raised no read event, so this is the first one the user
  // sees.
  EXPECT_EQ(1, recorder_.reads);
  EXPECT_EQ("zz", recorder_.received);
  EXPECT_EQ(1, adapter_.Send("y", 1));
}

TEST_F(BufferedReadAdapterTest, FullBufferIsDroppedWithALogLine) {
  LogCapture log(LS_INFO);
  // Exactly fills the buffer. That alone is no overflow; the log line comes when a further read
  // event finds no room left.
  raw_->Deliver(std::string(16, 'a'));
  EXPECT_EQ(16u, adapter_.held());
  EXPECT_FALSE(log.Contains("Input buffer overflow"));

  raw_->Deliver("bcd");
  EXPECT_TRUE(log.Contains("Input buffer overflow"));
  // The 16 old bytes are gone and just the three new ones are held, so the overflow loses data but
  // keeps the adapter running.
  EXPECT_EQ(3u, adapter_.held());

  adapter_.Release();
  char buf[16];
  EXPECT_EQ(3, adapter_.Recv(buf, sizeof(buf)));
  EXPECT_EQ("bcd", std::string(buf, 3));
}

TEST_F(BufferedReadAdapterTest, FailedReadIsLoggedAndHoldsNothingNew) {
  LogCapture log(LS_INFO);
  // A read event with no input behind it makes the wrapped socket's Recv fail. ProcessInput must
  // not run then, since there are no new bytes to look at.
  raw_->SignalReadEvent(raw_);
  EXPECT_TRUE(log.Contains("Recv"));
  EXPECT_EQ(0, adapter_.process_calls);
  EXPECT_EQ(0u, adapter_.held());
}

// --- AsyncSocketAdapter ----------------------------------------------------

TEST(AsyncSocketAdapterTest, ForwardsAndPassesEventsOnAsItself) {
  ScriptedSocket* raw = new ScriptedSocket;
  AsyncSocketAdapter adapter(raw);
  Recorder recorder(&adapter);
  const SocketAddress addr("10.1.2.3", 99);

  // A result of -1 with would-block is the normal start of a non-blocking connect, not a failure.
  EXPECT_EQ(-1, adapter.Connect(addr));
  EXPECT_EQ(kWsaEWouldBlock, adapter.GetError());
  EXPECT_EQ(Socket::CS_CONNECTING, adapter.GetState());
  EXPECT_EQ(addr, adapter.GetRemoteAddress());
  raw->CompleteConnect();
  EXPECT_EQ(1, recorder.connected);
  raw->Deliver("data");
  EXPECT_EQ("data", recorder.received);
  EXPECT_EQ(4, adapter.Send("abcd", 4));
  // The error code has to arrive unchanged at the adapter's user.
  raw->SignalCloseEvent(raw, 54);
  EXPECT_EQ(std::vector<int>{54}, recorder.close_errors);
}

TEST(AsyncSocketAdapterTest, WithoutASocketOperationsFail) {
  AsyncSocketAdapter adapter(nullptr);
  EXPECT_EQ(-1, adapter.Send("a", 1));
  EXPECT_EQ(-1, adapter.Connect(SocketAddress("1.2.3.4", 5)));
  EXPECT_EQ(kWsaENotConn, adapter.GetError());
  EXPECT_EQ(Socket::CS_CLOSED, adapter.GetState());
  // Close differs from the other operations: with no socket to close it reports success.
  EXPECT_EQ(0, adapter.Close());

  ScriptedSocket* raw = new ScriptedSocket;
  adapter.Attach(raw);
  Recorder recorder(&adapter);
  // The raw socket's signal reaches the recorder although the recorder was connected to the
  // adapter alone, which shows that Attach hooked up the events.
  raw->CompleteConnect();
  EXPECT_EQ(1, recorder.connected);
}

// --- AsyncSSLSocket --------------------------------------------------------

class AsyncSSLSocketTest : public ::testing::Test {
 protected:
  // The recorder is in place before Connect, so it misses no signal. When the body ends the client
  // greeting has been sent and the server's answer is awaited.
  AsyncSSLSocketTest()
      : raw_(new ScriptedSocket), ssl_(raw_), recorder_(&ssl_) {
    ssl_.Connect(SocketAddress("10.0.0.1", 443));
    raw_->CompleteConnect();
  }

  // The length is passed explicitly because the greeting contains zero bytes.
  static std::string ServerHello() {
    return std::string(
        reinterpret_cast<const char*>(AsyncSSLSocket::kServerHello),
        AsyncSSLSocket::kServerHelloSize);
  }

  ScriptedSocket* raw_;
  AsyncSSLSocket ssl_;
  Recorder recorder_;
};

TEST_F(AsyncSSLSocketTest, SendsTheClientHelloOnConnect) {
  ASSERT_EQ(1u, raw_->sends.size());
  const std::string& hello = raw_->sends[0];
  // The parts add up to the size: 11 header bytes, 45 bytes of cipher specs (15 entries of 3
  // bytes) and 16 trailing bytes make 72. The header states the same lengths: 0x46 is 70, the size
  // without the two length bytes, followed by 45 and 16.
  ASSERT_EQ(72u, hello.size());
  const std::string head = Bytes({0x80, 0x46, 1, 3, 1, 0, 45, 0, 0, 0, 16});
  const std::string specs = Bytes(
      {0x01, 0x00, 0x80, 0x03, 0x00, 0x80, 0x07, 0x00, 0xC0, 0x06, 0x00, 0x40,
       0x02, 0x00, 0x80, 0x04, 0x00, 0x80, 0x00, 0x00, 0x04, 0x00, 0xFE, 0xFF,
       0x00, 0x00, 0x0A, 0x00, 0xFE, 0xFE, 0x00, 0x00, 0x09, 0x00, 0x00, 0x64,
       0x00, 0x00, 0x62, 0x00, 0x00, 0x03, 0x00, 0x00, 0x06});
  // Compares the first 56 bytes. The last 16 are left out, so their content is not pinned down by
  // this test.
  EXPECT_EQ(head + specs, hello.substr(0, head.size() + specs.size()));
  // Nothing is readable or writable before the server's answer.
  EXPECT_EQ(-1, ssl_.Send("x", 1));
  EXPECT_EQ(kWsaEWouldBlock, ssl_.GetError());
}

TEST_F(AsyncSSLSocketTest, ServerHelloLayout) {
  const std::string hello = ServerHello();
  // The nested lengths have to agree with the total: 5 record header bytes plus 74 make 79, and
  // within the record 4 handshake header bytes plus 70 make 74.
  EXPECT_EQ(Bytes({22, 3, 1, 0, 74, 2, 0, 0, 70, 3, 1}), hello.substr(0, 11));
  // In a TLS server hello 32 random bytes follow the version, so the session id length sits at 11
  // + 32 = 43. With a 32-byte id the last three bytes, cipher suite and compression method, start
  // at 44 + 32 = 76.
  EXPECT_EQ(32, hello[43]);
  EXPECT_EQ(Bytes({0, 4, 0}), hello.substr(76));
}

TEST_F(AsyncSSLSocketTest, WaitsForTheWholeServerHello) {
  const std::string hello = ServerHello();
  // One byte short of 79: the adapter must neither connect nor close yet.
  raw_->Deliver(hello.substr(0, 78));
  EXPECT_EQ(0, recorder_.connected);
  EXPECT_TRUE(recorder_.close_errors.empty());

  // The missing byte completes the greeting, and the five bytes behind it already belong to the
  // user. The adapter first signals the connection and then a single read event for them.
  raw_->Deliver(hello.substr(78) + "after");
  EXPECT_EQ(1, recorder_.connected);
  EXPECT_EQ("after", recorder_.received);
  EXPECT_EQ(1, recorder_.reads);
  EXPECT_EQ(5, ssl_.Send("hello", 5));
}

TEST_F(AsyncSSLSocketTest, ExactServerHelloConnectsWithoutARead) {
  raw_->Deliver(ServerHello());
  EXPECT_EQ(1, recorder_.connected);
  // With nothing left over after the greeting, a read event would send the user to an empty
  // socket.
  EXPECT_EQ(0, recorder_.reads);
}

TEST_F(AsyncSSLSocketTest, AnyDifferingByteClosesWithErrorZero) {
  // Covers the first byte, one past the checked header and the last one, so a comparison that
  // stops early would be noticed.
  for (size_t at : {size_t{0}, size_t{11}, size_t{78}}) {
    ScriptedSocket* raw = new ScriptedSocket;
    AsyncSSLSocket ssl(raw);
    Recorder recorder(&ssl);
    ssl.Connect(SocketAddress("10.0.0.1", 443));
    raw->CompleteConnect();
    std::string hello = ServerHello();
    hello[at] ^= 0x01;
    raw->Deliver(hello);
    EXPECT_EQ(0, recorder.connected) << at;
    // A wrong greeting is not a socket error, so the close signal carries 0.
    EXPECT_EQ(std::vector<int>{0}, recorder.close_errors) << at;
    EXPECT_EQ(1, raw->closes) << at;
  }
}

// --- AsyncHttpsProxySocket -------------------------------------------------

const char kAgent[] = "TestAgent/1.0";
const char kUser[] = "alice";
const char kSecret[] = "s3cr3t-Pw";
// Base64 of "alice:s3cr3t-Pw".
const char kBasicCredentials[] = "YWchY8U5vyLjyrS1TDM2";

// Ends after a header line without the blank line that would finish the response. Each case can
// thus add its own headers and then close the block itself.
const char k407Basic[] =
    "HTTP/1.0 407 Proxy Authentication Required\r\n"
    "Proxy-Authenticate: Basic realm=\"proxy\"\r\n";

// One conversation with a proxy and its expected outcome. An empty |close_errors| means that no
// close signal may come at all.
struct HttpsCase {
  const char* name;
  int dest_port;
  bool force_connect;
  const char* user;
  // Each item arrives as one read; after each, a pending reconnect to the
  // proxy completes.
  std::vector<std::string> replies;
  // Expected:
  int connected;
  std::vector<int> close_errors;
  // Counts what reached the raw socket during the conversation, compared before the test sends
  // data of its own. It is 0 for plain HTTP through the proxy, where no CONNECT is sent.
  size_t requests;
  // Greater than one when the proxy does not keep the connection after a 407 and the request has
  // to be repeated on a new one.
  size_t proxy_connects;
  std::string received;
  bool authorized;  // the last request carries the credentials
};

// The keep-alive cases check that the body is skipped by its length. With "content-length: 0x5"
// the body "abcde" arrives as "ab", "cd" and "e", and the 200 response starts right behind the "e"
// in the third read. In the case that drops old bytes, the 200 line behind the body "xx" belongs
// to the connection being given up, so it must not count as the answer. Cases that close with
// error 0 failed for a reason other than credentials; kWsaEAccess marks missing or refused ones.
const HttpsCase kHttpsCases[] = {
    {"Ok200WithTunnelledBytesInTheSameRead",
     443,
     false,
     kUser,
     {"HTTP/1.0 200 Connection established\r\nProxy-agent: t\r\n\r\nHELLO"},
     1,
     {},
     1,
     1,
     "HELLO",
     false},
    {"Ok200SplitAcrossReads",
     443,
     false,
     kUser,
     {"HTTP/1.1 200 OK\r", "\n", "Via: x\r\n\r", "\n"},
     1,
     {},
     1,
     1,
     "",
     false},
    {"Ok200WithBareLineFeeds",
     443,
     false,
     kUser,
     {"HTTP/1.1 200 OK\n\nX"},
     1,
     {},
     1,
     1,
     "X",
     false},
    {"Auth407KeepAliveSkipsBodyAndRetriesOnTheSameConnection",
     443,
     false,
     kUser,
     {std::string(k407Basic) +
          "Content-Length: 5\r\nProxy-Connection: Keep-Alive\r\n\r\nabcde",
      "HTTP/1.0 200 OK\r\n\r\n"},
     1,
     {},
     2,
     1,
     "",
     true},
    {"Auth407KeepAliveBodyInLaterReads",
     443,
     false,
     kUser,
     {std::string(k407Basic) +
          "content-length: 0x5\r\nproxy-connection: keep-alive\r\n\r\nab",
      "cd", "eHTTP/1.0 200 OK\r\n\r\nT"},
     1,
     {},
     2,
     1,
     "T",
     true},
    {"Auth407WithCloseReconnectsAndRetries",
     443,
     false,
     kUser,
     {std::string(k407Basic) + "\r\n", "HTTP/1.0 200 OK\r\n\r\n"},
     1,
     {},
     2,
     2,
     "",
     true},
    {"Auth407WithCloseDropsBytesOfTheOldConnection",
     443,
     false,
     kUser,
     {std::string(k407Basic) +
          "Content-Length: 2\r\n\r\nxxHTTP/1.0 200\r\n\r\n",
      "HTTP/1.0 200 OK\r\n\r\n"},
     1,
     {},
     2,
     2,
     "",
     true},
    {"Auth407AgainAfterCredentialsIsAccessDenied",
     443,
     false,
     kUser,
     {std::string(k407Basic) + "Proxy-Connection: Keep-Alive\r\n\r\n",
      std::string(k407Basic) + "\r\n"},
     0,
     {kWsaEAccess},
     2,
     1,
     "",
     true},
    {"Auth407WithoutUserIsAccessDenied",
     443,
     false,
     "",
     {std::string(k407Basic) + "\r\n"},
     0,
     {kWsaEAccess},
     1,
     1,
     "",
     false},
    {"Auth407WithoutChallengeFails",
     443,
     false,
     kUser,
     {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"},
     0,
     {0},
     1,
     1,
     "",
     false},
    {"Forbidden403Fails",
     443,
     false,
     kUser,
     {"HTTP/1.0 403 Forbidden\r\nContent-Length: 3\r\n\r\nno!"},
     0,
     {0},
     1,
     1,
     "",
     false},
    {"MalformedStatusLineFails",
     443,
     false,
     kUser,
     {"SSH-2.0-OpenSSH\r\n"},
     0,
     {0},
     1,
     1,
     "",
     false},
    {"StatusWithoutCodeFails",
     443,
     false,
     kUser,
     {"HTTP/1.0 OK\r\n\r\n"},
     0,
     {0},
     1,
     1,
     "",
     false},
    {"EmptyLineBeforeStatusFails",
     443,
     false,
     kUser,
     {"\r\nHTTP/1.0 200 OK\r\n\r\n"},
     0,
     {0},
     1,
     1,
     "",
     false},
    {"Port80WithoutForceIsPlainHttp",
     80,
     false,
     kUser,
     {"HTTP/1.0 200 OK\r\n\r\nbody"},
     1,
     {},
     0,
     1,
     "HTTP/1.0 200 OK\r\n\r\nbody",
     false},
    {"Port80WithForceTunnels",
     80,
     true,
     kUser,
     {"HTTP/1.0 200 OK\r\n\r\nbody"},
     1,
     {},
     1,
     1,
     "body",
     false},
};

void PrintTo(const HttpsCase& c, std::ostream* os) {
  *os << c.name;
}

class HttpsProxyCaseTest : public ::testing::TestWithParam<HttpsCase> {};

// Plays one row of the table. The proxy's replies are fixed in advance, so the adapter's requests
// are checked afterwards rather than answered one by one.
TEST_P(HttpsProxyCaseTest, Runs) {
  const HttpsCase& c = GetParam();
  const SocketAddress proxy("10.0.0.9", 3128);
  ScriptedSocket* raw = new ScriptedSocket;
  AsyncHttpsProxySocket socket(raw, kAgent, proxy, c.user, Password(kSecret));
  socket.SetForceConnect(c.force_connect);
  Recorder recorder(&socket);
  const SocketAddress dest("example.com", c.dest_port);

  socket.Connect(dest);
  EXPECT_EQ(Socket::CS_CONNECTING, socket.GetState());
  // From the start the user is shown the destination, even though the raw connection goes to the
  // proxy.
  EXPECT_EQ(dest, socket.GetRemoteAddress());
  raw->CompleteConnect();
  for (const std::string& reply : c.replies) {
    raw->Deliver(reply);
    // A 407 without keep-alive makes the adapter connect to the proxy again while the reply is
    // still being delivered. That connection has to complete before the next reply can arrive on
    // it.
    if (raw->state == Socket::CS_CONNECTING)
      raw->CompleteConnect();
  }

  EXPECT_EQ(c.connected, recorder.connected);
  EXPECT_EQ(c.close_errors, recorder.close_errors);
  EXPECT_EQ(c.requests, raw->sends.size());
  // Every connection, including the repeated one, must go to the proxy and not directly to the
  // destination.
  ASSERT_EQ(c.proxy_connects, raw->connects.size());
  for (const SocketAddress& addr : raw->connects)
    EXPECT_EQ(proxy, addr);
  EXPECT_EQ(c.received, recorder.received);
  if (!raw->sends.empty()) {
    const std::string authorization =
        std::string("Proxy-Authorization: Basic ") + kBasicCredentials + "\r\n";
    // Looks at the last request: after a challenge that is the repeated one with credentials,
    // otherwise the first and only one without them.
    EXPECT_EQ(c.authorized,
              raw->sends.back().find(authorization) != std::string::npos);
    // Credentials are offered only in answer to a challenge, so the first request must not carry
    // them even when a user name is configured.
    EXPECT_EQ(std::string::npos, raw->sends[0].find("Proxy-Authorization"));
  }
  if (c.connected) {
    // The state must already be right inside the connect signal, not just after Deliver has
    // returned.
    EXPECT_EQ(Socket::CS_CONNECTED, recorder.state_at_connect);
    EXPECT_EQ(Socket::CS_CONNECTED, socket.GetState());
    EXPECT_EQ(3, socket.Send("abc", 3));
  } else {
    EXPECT_EQ(Socket::CS_CLOSED, socket.GetState());
  }
  if (!c.close_errors.empty()) {
    // The error handed to the close signal can also be read from the socket afterwards.
    EXPECT_EQ(c.close_errors[0], socket.GetError());
  }
}

INSTANTIATE_TEST_SUITE_P(AsyncHttpsProxySocket,
                         HttpsProxyCaseTest,
                         ::testing::ValuesIn(kHttpsCases),
                         [](const ::testing::TestParamInfo<HttpsCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(AsyncHttpsProxySocketTest, ConnectRequestText) {
  // The whole request is compared, so header order and line ends are fixed too. An IPv6 literal
  // gets brackets on both the CONNECT and the Host line, and the port appears on the CONNECT line
  // alone. HTTP/1.0 does not keep connections open by default, hence the explicit Keep-Alive.
  struct {
    SocketAddress dest;
    const char* request;
  } cases[] = {
      {SocketAddress("example.com", 443),
       "CONNECT example.com:443 HTTP/1.0\r\nUser-Agent: TestAgent/1.0\r\n"
       "Host: example.com\r\nContent-Length: 0\r\n"
       "Proxy-Connection: Keep-Alive\r\n\r\n"},
      {SocketAddress("2001:db8::1", 8443),
       "CONNECT [2001:db8::1]:8443 HTTP/1.0\r\nUser-Agent: TestAgent/1.0\r\n"
       "Host: [2001:db8::1]\r\nContent-Length: 0\r\n"
       "Proxy-Connection: Keep-Alive\r\n\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedSocket* raw = new ScriptedSocket;
    AsyncHttpsProxySocket socket(raw, kAgent, SocketAddress("10.0.0.9", 3128),
                                 "", CryptString());
    socket.Connect(c.dest);
    raw->CompleteConnect();
    ASSERT_EQ(1u, raw->sends.size());
    EXPECT_EQ(c.request, raw->sends[0]);
  }
}

TEST(AsyncHttpsProxySocketTest, CloseForgetsTheDestinationAndCredentials) {
  ScriptedSocket* raw = new ScriptedSocket;
  AsyncHttpsProxySocket socket(raw, kAgent, SocketAddress("10.0.0.9", 3128),
                               kUser, Password(kSecret));
  socket.Connect(SocketAddress("example.com", 443));
  raw->CompleteConnect();
  raw->Deliver(std::string(k407Basic) + "Proxy-Connection: Keep-Alive\r\n\r\n");
  // The challenge is answered at once on the kept connection, so the raw socket has seen two
  // requests: the bare one and the one with credentials.
  ASSERT_EQ(2u, raw->sends.size());
  socket.Close();
  EXPECT_EQ(Socket::CS_CLOSED, socket.GetState());
  // The old destination must not be reported for a closed socket.
  EXPECT_TRUE(socket.GetRemoteAddress().IsNil());

  // A new attempt starts without the old answer and challenge.
  socket.Connect(SocketAddress("example.com", 443));
  raw->CompleteConnect();
  ASSERT_EQ(3u, raw->sends.size());
  // Index 2 is the first request of the second attempt; it must be bare again.
  EXPECT_EQ(std::string::npos, raw->sends[2].find("Proxy-Authorization"));
  // The same challenge is answered once more. Had the authentication state outlived Close, this
  // 407 would count as a refusal of the credentials and close the tunnel with kWsaEAccess instead
  // of producing a fourth request.
  raw->Deliver(std::string(k407Basic) + "Proxy-Connection: Keep-Alive\r\n\r\n");
  ASSERT_EQ(4u, raw->sends.size());
  EXPECT_NE(std::string::npos, raw->sends[3].find(kBasicCredentials));
}

TEST(AsyncHttpsProxySocketTest, CredentialsNeverReachTheLog) {
  LogCapture log(LS_SENSITIVE);
  ScriptedSocket* raw = new ScriptedSocket;
  AsyncHttpsProxySocket socket(raw, kAgent, SocketAddress("10.0.0.9", 3128),
                               kUser, Password(kSecret));
  Recorder recorder(&socket);
  socket.Connect(SocketAddress("example.com", 443));
  raw->CompleteConnect();
  // No keep-alive here, so the adapter reconnects and the credentials travel on a second
  // connection.
  raw->Deliver(std::string(k407Basic) + "\r\n");
  raw->CompleteConnect();
  raw->Deliver("HTTP/1.0 200 OK\r\n\r\n");
  ASSERT_EQ(1, recorder.connected);
  // Makes sure that the credentials were really sent; without that, their absence from the log
  // would prove nothing.
  ASSERT_NE(std::string::npos, raw->sends[1].find(kBasicCredentials));

  EXPECT_TRUE(log.Contains("AsyncHttpsProxySocket >> CONNECT example.com:443"));
  // The header line itself stays in the log, with its value replaced, so the exchange can still be
  // followed.
  EXPECT_TRUE(log.Contains("Proxy-Authorization: ***\r\n"));
  EXPECT_TRUE(log.Contains("AsyncHttpsProxySocket << HTTP/1.0 200 OK"));
  EXPECT_FALSE(log.Contains(kBasicCredentials));
  EXPECT_FALSE(log.Contains(kSecret));
}

// Swaps in its own notice handler for the length of a test. Both the handler and the mark that the
// notice was given are shared by the whole process, so the constructor and the destructor each
// reset the mark; a test's outcome then does not depend on which tests ran before it.
class NoticeRecorder {
 public:
  NoticeRecorder() {
    AsyncHttpsProxySocket::ResetIncompatibleProxyNoticeForTesting();
    previous_ = AsyncHttpsProxySocket::SetIncompatibleProxyHandler(
        [this](const std::string& title, const std::string& text) {
          titles.push_back(title);
          texts.push_back(text);
        });
  }
  ~NoticeRecorder() {
    // The installed handler holds a pointer to this object, so the previous one has to be back
    // before the object goes.
    AsyncHttpsProxySocket::SetIncompatibleProxyHandler(previous_);
    AsyncHttpsProxySocket::ResetIncompatibleProxyNoticeForTesting();
  }
  std::vector<std::string> titles;
  std::vector<std::string> texts;

 private:
  AsyncHttpsProxySocket::IncompatibleProxyHandler previous_;
};

TEST(AsyncHttpsProxySocketTest, UnsupportedSchemesGiveOneNoticePerProcess) {
  NoticeRecorder notices;
  const std::string reply =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Kerberos\r\n"
      "Proxy-Authenticate: Bogus realm=\"x\"\r\n\r\n";
  // Both attempts fail in the same way, each on a socket of its own, but only the first may raise
  // the notice.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ScriptedSocket* raw = new ScriptedSocket;
    AsyncHttpsProxySocket socket(raw, kAgent, SocketAddress("10.0.0.9", 3128),
                                 kUser, Password(kSecret));
    Recorder recorder(&socket);
    socket.Connect(SocketAddress("example.com", 443));
    raw->CompleteConnect();
    raw->Deliver(reply);
    EXPECT_EQ(std::vector<int>{0}, recorder.close_errors);
  }
  ASSERT_EQ(1u, notices.titles.size());
  EXPECT_EQ("Oops!", notices.titles[0]);
  // The unknown schemes are collected over all challenge lines and listed in the order in which
  // the proxy sent them.
  EXPECT_NE(std::string::npos, notices.texts[0].find("Kerberos, Bogus"));
}

TEST(AsyncHttpsProxySocketTest,
     AnsweredChallengeAfterAnUnknownOneGivesNoNotice) {
  NoticeRecorder notices;
  ScriptedSocket* raw = new ScriptedSocket;
  AsyncHttpsProxySocket socket(raw, kAgent, SocketAddress("10.0.0.9", 3128),
                               kUser, Password(kSecret));
  Recorder recorder(&socket);
  socket.Connect(SocketAddress("example.com", 443));
  raw->CompleteConnect();
  // The 407 and the final 200 come in a single read. The adapter has to send its second request
  // while the rest of the read is still held, and then go on parsing the 200 from those bytes.
  raw->Deliver(
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Bogus\r\n"
      "Proxy-Authenticate: Basic realm=\"x\"\r\n"
      "Proxy-Connection: Keep-Alive\r\n\r\n"
      "HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(1, recorder.connected);
  // An unknown scheme matters only when no other one can be answered; here Basic follows it and
  // succeeds.
  EXPECT_TRUE(notices.titles.empty());
}

// --- AsyncSocksProxySocket -------------------------------------------------

struct SocksCase {
  const char* name;
  const char* user;
  const char* password;
  SocketAddress dest;
  // Each item is one read, so a row also decides where the proxy's messages are cut.
  std::vector<std::string> replies;
  // Expected: every message sent, in order.
  std::vector<std::string> sent;
  int connected;
  std::vector<int> close_errors;
  std::string received;
  // Null when the row does not check the log.
  const char* log_line;
};

// The greeting holds version 5, the number of methods offered and then the methods: 0 for no
// authentication and, when a user name is set, also 2 for user name and password.
const std::string kHelloNoAuth = Bytes({5, 1, 0});
const std::string kHelloAuth = Bytes({5, 2, 0, 2});
// RFC 1929 request: version 1, then each text behind its length byte, 5 for "alice" and 9 for the
// password.
const std::string kAuth =
    Bytes({1, 5}) + "alice" + Bytes({9}) + std::string("s3cr3t-Pw");
// Address type 1 is followed by four address bytes and the port in network order: 0x01BB is 443.
const std::string kConnectIpv4 = Bytes({5, 1, 0, 1, 192, 0, 2, 7, 0x01, 0xBB});
// Address type 3 carries the host name behind a length byte, 11 for "example.com", so the proxy
// does the name lookup. The port 0x146C is 5228.
const std::string kConnectName =
    Bytes({5, 1, 0, 3, 11}) + "example.com" + Bytes({0x14, 0x6C});
const std::string kReplyIpv4 = Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x30, 0x39});

// A reply's length depends on its address type, so the adapter has to wait until all of it is
// there. In "TruncatedNameWaits" the length byte promises 200 characters but only seven bytes
// follow, and the row expects neither a connection nor a close. Bytes behind a complete reply,
// such as "DATA", belong to the user. A refused or malformed password answer closes with
// kWsaEAccess, while a wrong version in the greeting or a refused CONNECT closes with 0.
const SocksCase kSocksCases[] = {
    {"NoAuthIpv4WithTunnelledBytes",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}), kReplyIpv4 + "DATA"},
     {kHelloNoAuth, kConnectIpv4},
     1,
     {},
     "DATA",
     "Bound on 167772161:12345"},
    {"UserPassword",
     kUser,
     kSecret,
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 2}), Bytes({1, 0}), kReplyIpv4},
     {kHelloAuth, kAuth, kConnectIpv4},
     1,
     {},
     "",
     nullptr},
    {"UserButProxyChoosesNoAuth",
     kUser,
     kSecret,
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}), kReplyIpv4},
     {kHelloAuth, kConnectIpv4},
     1,
     {},
     "",
     nullptr},
    {"AuthRefused",
     kUser,
     kSecret,
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 2}), Bytes({1, 1})},
     {kHelloAuth, kAuth},
     0,
     {kWsaEAccess},
     "",
     nullptr},
    {"AuthReplyWrongVersion",
     kUser,
     kSecret,
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 2}), Bytes({5, 0})},
     {kHelloAuth, kAuth},
     0,
     {kWsaEAccess},
     "",
     nullptr},
    {"HostNameBoundOnName",
     "",
     "",
     SocketAddress("example.com", 5228),
     {Bytes({5, 0}), Bytes({5, 0, 0, 3, 4}) + "host" + Bytes({0, 80})},
     {kHelloNoAuth, kConnectName},
     1,
     {},
     "",
     "Bound on host:80"},
    {"BoundOnIpv6",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}),
      Bytes({5, 0, 0, 4}) + std::string(16, '\1') + Bytes({0x04, 0x38}) + "x"},
     {kHelloNoAuth, kConnectIpv4},
     1,
     {},
     "x",
     "Bound on <IPV6>:1080"},
    {"RepliesByteByByte",
     "",
     "",
     SocketAddress("example.com", 5228),
     {Bytes({5}), Bytes({0}), Bytes({5}), Bytes({0}), Bytes({0}), Bytes({3}),
      Bytes({2}), "a", "b", Bytes({0}), Bytes({80})},
     {kHelloNoAuth, kConnectName},
     1,
     {},
     "",
     "Bound on ab:80"},
    {"ConnectRefusedByProxy",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}), Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})},
     {kHelloNoAuth, kConnectIpv4},
     0,
     {0},
     "",
     nullptr},
    {"UnknownBoundAddressType",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}), Bytes({5, 0, 0, 9, 1, 2, 3, 4, 5, 6})},
     {kHelloNoAuth, kConnectIpv4},
     0,
     {0},
     "",
     nullptr},
    {"ConnectReplyWrongVersion",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}), Bytes({4, 0, 0, 1, 0, 0, 0, 0, 0, 0})},
     {kHelloNoAuth, kConnectIpv4},
     0,
     {0},
     "",
     nullptr},
    {"HelloWrongVersion",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({4, 0})},
     {kHelloNoAuth},
     0,
     {0},
     "",
     nullptr},
    {"NoAcceptableMethod",
     kUser,
     kSecret,
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0xFF})},
     {kHelloAuth},
     0,
     {0},
     "",
     nullptr},
    {"ShortReplyWaits",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}), Bytes({5, 0, 0, 1, 10, 0})},
     {kHelloNoAuth, kConnectIpv4},
     0,
     {},
     "",
     nullptr},
    {"TruncatedNameWaits",
     "",
     "",
     SocketAddress("192.0.2.7", 443),
     {Bytes({5, 0}), Bytes({5, 0, 0, 3, 200}) + "short" + Bytes({0, 80})},
     {kHelloNoAuth, kConnectIpv4},
     0,
     {},
     "",
     nullptr},
};

void PrintTo(const SocksCase& c, std::ostream* os) {
  *os << c.name;
}

class SocksProxyCaseTest : public ::testing::TestWithParam<SocksCase> {};

// Plays one row: the raw connection completes once and all replies arrive on it, since a SOCKS5
// exchange has no reconnect as the HTTPS proxy does.
TEST_P(SocksProxyCaseTest, Runs) {
  const SocksCase& c = GetParam();
  LogCapture log(LS_VERBOSE);
  const SocketAddress proxy("10.0.0.9", 1080);
  ScriptedSocket* raw = new ScriptedSocket;
  AsyncSocksProxySocket socket(raw, proxy, c.user, Password(c.password));
  Recorder recorder(&socket);

  socket.Connect(c.dest);
  EXPECT_EQ(Socket::CS_CONNECTING, socket.GetState());
  EXPECT_EQ(c.dest, socket.GetRemoteAddress());
  ASSERT_EQ(1u, raw->connects.size());
  EXPECT_EQ(proxy, raw->connects[0]);
  raw->CompleteConnect();
  for (const std::string& reply : c.replies)
    raw->Deliver(reply);

  // Compared before the test sends "abc", which would add another entry to the list.
  EXPECT_EQ(c.sent, raw->sends);
  EXPECT_EQ(c.connected, recorder.connected);
  EXPECT_EQ(c.close_errors, recorder.close_errors);
  EXPECT_EQ(c.received, recorder.received);
  if (c.log_line) {
    EXPECT_TRUE(log.Contains(c.log_line)) << log.Text();
  }
  if (c.connected) {
    EXPECT_EQ(Socket::CS_CONNECTED, socket.GetState());
    EXPECT_EQ(3, socket.Send("abc", 3));
  } else if (!c.close_errors.empty()) {
    EXPECT_EQ(Socket::CS_CLOSED, socket.GetState());
    // GetError gives kWsaEAccess for every failed row, also where the close signal carried 0.
    // Callers that need the finer difference have to take it from the signal.
    EXPECT_EQ(kWsaEAccess, socket.GetError());
    EXPECT_EQ(1, raw->closes);
  } else {
    // Rows without a connection or a close stop in the middle of a reply; the adapter goes on
    // waiting for the rest.
    EXPECT_EQ(Socket::CS_CONNECTING, socket.GetState());
  }
  // The password goes out in clear text in the RFC 1929 request, yet must not show up in the
  // verbose log.
  EXPECT_FALSE(log.Contains(kSecret));
}

INSTANTIATE_TEST_SUITE_P(AsyncSocksProxySocket,
                         SocksProxyCaseTest,
                         ::testing::ValuesIn(kSocksCases),
                         [](const ::testing::TestParamInfo<SocksCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(AsyncSocksProxySocketTest, RefusesWhatItCannotExpress) {
  // One more than a length byte can express, since 255 is the largest value it holds.
  const std::string long_text(256, 'u');
  struct {
    const char* name;
    std::string user;
    std::string password;
    SocketAddress dest;
  } cases[] = {
      {"user", long_text, "pw", SocketAddress("192.0.2.7", 443)},
      {"password", "u", long_text, SocketAddress("192.0.2.7", 443)},
      {"host name", "", "", SocketAddress(long_text + ".com", 443)},
      {"IPv6", "", "", SocketAddress("2001:db8::1", 443)},
  };
  for (const auto& c : cases) {
    ScriptedSocket* raw = new ScriptedSocket;
    AsyncSocksProxySocket socket(raw, SocketAddress("10.0.0.9", 1080), c.user,
                                 Password(c.password));
    // The refusal comes from Connect itself, before the proxy is contacted: no connection is
    // started and nothing is sent, so a length cut down to one byte can never reach the wire.
    EXPECT_EQ(-1, socket.Connect(c.dest)) << c.name;
    EXPECT_EQ(kEInvalid, socket.GetError()) << c.name;
    EXPECT_TRUE(raw->connects.empty()) << c.name;
    EXPECT_TRUE(raw->sends.empty()) << c.name;
  }

  // 255 bytes still fit.
  ScriptedSocket* raw = new ScriptedSocket;
  AsyncSocksProxySocket socket(raw, SocketAddress("10.0.0.9", 1080),
                               std::string(255, 'u'),
                               Password(std::string(255, 'p')));
  socket.Connect(SocketAddress("192.0.2.7", 443));
  raw->CompleteConnect();
  // Choosing method 2 makes the adapter send the password request, the message in which both
  // length bytes are at their limit.
  raw->Deliver(Bytes({5, 2}));
  ASSERT_EQ(2u, raw->sends.size());
  // The three extra bytes are the version and the two length bytes, 513 in all.
  EXPECT_EQ(3u + 255 + 255, raw->sends[1].size());
}

// --- LoggingSocketAdapter --------------------------------------------------

TEST(LoggingSocketAdapterTest, LogsTrafficAndEvents) {
  LogCapture log(LS_VERBOSE);
  ScriptedSocket* raw = new ScriptedSocket;
  LoggingSocketAdapter adapter(raw, LS_VERBOSE, "wire", false);
  Recorder recorder(&adapter);

  adapter.Connect(SocketAddress("10.0.0.1", 80));
  raw->CompleteConnect();
  EXPECT_TRUE(log.Contains("[wire] Connected"));
  EXPECT_EQ(1, recorder.connected);
  adapter.Send("GET / HTTP/1.1\r\n", 16);
  EXPECT_TRUE(log.Contains("[wire] >> GET / HTTP/1.1"));
  raw->Deliver("HTTP/1.1 200 OK\r\n");
  EXPECT_TRUE(log.Contains("[wire] << HTTP/1.1 200 OK"));
  // Logging must leave the data as it is: the user receives every byte, line end included.
  EXPECT_EQ("HTTP/1.1 200 OK\r\n", recorder.received);
  raw->SignalCloseEvent(raw, 10054);
  EXPECT_TRUE(log.Contains("[wire] Closed with error: 10054"));
  EXPECT_EQ(std::vector<int>{10054}, recorder.close_errors);
  adapter.Close();
  EXPECT_TRUE(log.Contains("[wire] Closed locally"));
  // The peer's close event does not close the wrapped socket by itself; the single close comes
  // from the local Close call.
  EXPECT_EQ(1, raw->closes);
}

// A logging adapter under a proxy socket sees the credentials on the wire.
TEST(LoggingSocketAdapterTest, ProxyCredentialsOnTheWireAreMasked) {
  // Two hex digits for each byte of the password, for searching the hex output.
  const std::string hex_secret = "7333637233742d5077";  // "s3cr3t-Pw"
  for (bool hex_mode : {false, true}) {
    // A fresh capture for each mode, so text mode output cannot affect the checks of hex mode.
    LogCapture log(LS_VERBOSE);
    {
      ScriptedSocket* raw = new ScriptedSocket;
      // The logging adapter sits between the proxy socket and the raw one, so it sees the request
      // bytes as they go out. The proxy socket owns the logging adapter, which in turn owns |raw|.
      AsyncHttpsProxySocket socket(
          new LoggingSocketAdapter(raw, LS_VERBOSE, "wire", hex_mode), kAgent,
          SocketAddress("10.0.0.9", 3128), kUser, Password(kSecret));
      socket.Connect(SocketAddress("example.com", 443));
      raw->CompleteConnect();
      raw->Deliver(std::string(k407Basic) +
                   "Proxy-Connection: Keep-Alive\r\n\r\n");
      ASSERT_NE(std::string::npos, raw->sends[1].find(kBasicCredentials));
    }
    {
      ScriptedSocket* raw = new ScriptedSocket;
      AsyncSocksProxySocket socket(
          new LoggingSocketAdapter(raw, LS_VERBOSE, "wire", hex_mode),
          SocketAddress("10.0.0.9", 1080), kUser, Password(kSecret));
      socket.Connect(SocketAddress("192.0.2.7", 443));
      raw->CompleteConnect();
      raw->Deliver(Bytes({5, 2}));
      // The wire has to carry the real password; masking applies to the logged copy alone.
      ASSERT_EQ(kAuth, raw->sends[1]);
    }
    std::string text = log.Text();
    // Guards against an empty log, in which the searches for secrets below would succeed
    // trivially.
    EXPECT_NE(std::string::npos, text.find("[wire] >> ")) << hex_mode;
    EXPECT_EQ(std::string::npos, text.find(kBasicCredentials)) << hex_mode;
    EXPECT_EQ(std::string::npos, text.find(kSecret)) << hex_mode;
    // Removing the spaces joins the hex digits, so the password is also found where the hex output
    // separates bytes.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    EXPECT_EQ(std::string::npos, text.find(hex_secret)) << hex_mode;
  }
}

TEST(MaskProxyCredentialsTest, Table) {
  // A header name has to start the line, in any case, so "X-Proxy-Authorization" is left alone.
  // The eight characters of "YWI6Y2Q=" become three stars, and an empty value stays empty. Cookie
  // values are masked as well. A SOCKS5 password request is recognised by its lengths: 1, 2, "ab",
  // 3, "xyz" fills its eight bytes exactly and is masked, while with "EXTRA" behind it, or with a
  // user name length of 200 that the data cannot hold, the bytes pass unchanged.
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"CONNECT a:1 HTTP/1.0\r\nProxy-Authorization: Basic YWI6Y2Q=\r\n\r\n",
       "CONNECT a:1 HTTP/1.0\r\nProxy-Authorization: ***\r\n\r\n"},
      {"proxy-authorization:Digest a=\"b\"\nX: y\n",
       "proxy-authorization:***\nX: y\n"},
      {"GET / HTTP/1.1\r\nAuthorization: Bearer t0k3n",
       "GET / HTTP/1.1\r\nAuthorization: ***"},
      {"Proxy-Authorization: \r\n", "Proxy-Authorization: \r\n"},
      {"GET / HTTP/1.1\r\nCookie: sid=abc; a=b\r\nHost: h\r\n",
       "GET / HTTP/1.1\r\nCookie: ***\r\nHost: h\r\n"},
      {"HTTP/1.1 200 OK\r\nset-cookie: sid=abc; Secure\r\n\r\n",
       "HTTP/1.1 200 OK\r\nset-cookie: ***\r\n\r\n"},
      {"X-Proxy-Authorization: keep\r\n", "X-Proxy-Authorization: keep\r\n"},
      {Bytes({1, 2}) + "ab" + Bytes({3}) + "xyz",
       Bytes({1, 2}) + "ab" + Bytes({3}) + "***"},
      {Bytes({1, 2}) + "ab" + Bytes({3}) + "xyzEXTRA",
       Bytes({1, 2}) + "ab" + Bytes({3}) + "xyzEXTRA"},
      {Bytes({1, 200}) + "ab", Bytes({1, 200}) + "ab"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, MaskProxyCredentials(c.in.data(), c.in.size())) << c.in;
}

}  // namespace
}  // namespace rtc
