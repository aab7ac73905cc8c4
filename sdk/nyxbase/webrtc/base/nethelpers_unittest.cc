#include "webrtc/base/nethelpers.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

// Whether the machine has an IPv6 address beyond loopback and link-local:
// without one, lookups that ask only for configured families find no IPv6.
bool HostHasIPv6() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return false;
  bool found = false;
  for (struct ifaddrs* e = list; e; e = e->ifa_next) {
    if (e->ifa_addr && e->ifa_addr->sa_family == AF_INET6) {
      IPAddress ip(reinterpret_cast<sockaddr_in6*>(e->ifa_addr)->sin6_addr);
      if (!IPIsLoopback(ip) && !IPIsLinkLocal(ip))
        found = true;
    }
  }
  freeifaddrs(list);
  return found;
}

// Runs |thread|'s messages (and its server's I/O) until |done|; false after
// five seconds.
bool PumpUntil(Thread* thread, const std::function<bool()>& done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    thread->ProcessMessages(5);
  }
  return true;
}

IPAddress Ip(const std::string& text) {
  IPAddress ip;
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

// A system resolver that answers from a script, one answer per call, and
// records what it was asked. "bad" in an answer is a result without an
// address. A call may be held at a gate until the test opens it.
class ScriptedResolver {
 public:
  struct Answer {
    int code;
    std::vector<std::string> ips;
  };

  ScriptedResolver() : previous_instance_(instance_) {
    instance_ = this;
    previous_ = SetSystemResolverForTesting({&GetAddrInfo, &FreeAddrInfo});
  }
  // Waits for calls still under way (a worker of a dropped lookup), which
  // must not meet the system's functions with results made here.
  ~ScriptedResolver() {
    ReleaseCalls();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      EXPECT_TRUE(idle_.wait_for(lock, std::chrono::seconds(5),
                                 [this] { return active_ == 0; }));
    }
    SetSystemResolverForTesting(previous_);
    instance_ = previous_instance_;
  }

  // Every call is answered from |answers| in turn; the last one repeats.
  void Script(const std::vector<Answer>& answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_ = answers;
  }
  void HoldCalls() { gate_.Reset(); }
  void ReleaseCalls() { gate_.Set(); }

  std::vector<int> families() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return families_;
  }
  std::vector<addrinfo> hints() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hints_;
  }
  int outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outstanding_;
  }
  bool entered() { return entered_.Wait(5000); }

 private:
  static int GetAddrInfo(const char* /*node*/,
                         const char* /*service*/,
                         const struct addrinfo* hints,
                         struct addrinfo** res) {
    return instance_->Answer_(hints, res);
  }
  static void FreeAddrInfo(struct addrinfo* res) { instance_->Free(res); }

  int Answer_(const struct addrinfo* hints, struct addrinfo** res) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++active_;
    }
    entered_.Set();
    gate_.Wait(Event::kForever);
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t call = families_.size();
    families_.push_back(hints->ai_family);
    hints_.push_back(*hints);
    const Answer& answer = answers_.at(std::min(call, answers_.size() - 1));
    if (answer.code != 0) {
      --active_;
      idle_.notify_all();
      return answer.code;
    }
    struct addrinfo* head = nullptr;
    struct addrinfo** tail = &head;
    for (const std::string& text : answer.ips) {
      addrinfo* info = new addrinfo();
      if (text != "bad") {
        IPAddress ip;
        IPFromString(text, &ip);
        sockaddr_storage* storage = new sockaddr_storage();
        memset(storage, 0, sizeof(*storage));
        SocketAddress(ip, 0).ToSockAddrStorage(storage);
        info->ai_family = storage->ss_family;
        info->ai_addr = reinterpret_cast<sockaddr*>(storage);
      } else {
        info->ai_family = AF_INET;
      }
      ++outstanding_;
      *tail = info;
      tail = &info->ai_next;
    }
    *res = head;
    if (head == nullptr) {
      --active_;
      idle_.notify_all();
    }
    return 0;
  }

  void Free(struct addrinfo* res) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (res) {
      addrinfo* next = res->ai_next;
      delete reinterpret_cast<sockaddr_storage*>(res->ai_addr);
      delete res;
      --outstanding_;
      res = next;
    }
    --active_;
    idle_.notify_all();
  }

  static ScriptedResolver* instance_;
  ScriptedResolver* previous_instance_;
  SystemResolver previous_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;  // calls between entry and the freeing of their results
  std::vector<Answer> answers_{{EAI_NONAME, {}}};
  std::vector<int> families_;
  std::vector<addrinfo> hints_;
  int outstanding_ = 0;
  Event gate_{true, true};
  Event entered_{false, false};
};

ScriptedResolver* ScriptedResolver::instance_ = nullptr;

std::vector<std::string> Texts(const std::vector<IPAddress>& ips) {
  std::vector<std::string> texts;
  for (const IPAddress& ip : ips)
    texts.push_back(ip.ToString());
  return texts;
}

// The machine's own resolver: names from the hosts file and numeric
// literals, which need no network.
TEST(ResolveHostnameTest, ResolvesLocalNamesAndLiterals) {
  const struct {
    const char* name;
    bool needs_ipv6;
    std::vector<std::string> expected;  // empty: contains 127.0.0.1
  } kCases[] = {
      {"localhost", false, {}},
      {"127.0.0.1", false, {"127.0.0.1"}},
      {"::1", true, {"::1"}},
      {"2001:db8::5", true, {"2001:db8::5"}},
  };
  const bool has_ipv6 = HostHasIPv6();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.needs_ipv6 && !has_ipv6)
      continue;
    std::vector<IPAddress> addresses;
    ASSERT_EQ(0, ResolveHostname(c.name, kAfUnspec, &addresses));
    if (c.expected.empty()) {
      EXPECT_NE(std::find(addresses.begin(), addresses.end(), Ip("127.0.0.1")),
                addresses.end());
    } else {
      EXPECT_EQ(c.expected, Texts(addresses));
    }
  }
  EXPECT_EQ(-1, ResolveHostname("localhost", kAfUnspec, nullptr));
}

class ScriptedResolveTest : public ::testing::Test {
 protected:
  ScriptedResolver resolver_;
};

// Unspecified family first, then IPv6, then IPv4; the hints are the same
// apart from the family, and the last failure is reported as a Winsock
// number with a warning.
TEST_F(ScriptedResolveTest, FallsBackThroughTheFamilies) {
  const std::vector<std::string> kAnswer = {"192.0.2.1"};
  const struct {
    const char* name;
    std::vector<ScriptedResolver::Answer> answers;
    int expected_result;
    std::vector<int> expected_families;
  } kCases[] = {
      {"first attempt", {{0, kAnswer}}, 0, {AF_UNSPEC}},
      {"IPv6 attempt",
       {{EAI_NONAME, {}}, {0, kAnswer}},
       0,
       {AF_UNSPEC, AF_INET6}},
      {"IPv4 attempt",
       {{EAI_NONAME, {}}, {EAI_NONAME, {}}, {0, kAnswer}},
       0,
       {AF_UNSPEC, AF_INET6, AF_INET}},
      {"all fail",
       {{EAI_NONAME, {}}},
       kWsaHostNotFound,
       {AF_UNSPEC, AF_INET6, AF_INET}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedResolver resolver;
    resolver.Script(c.answers);
    LogCapture log(LS_WARNING);
    std::vector<IPAddress> addresses = {Ip("10.0.0.1")};  // cleared first
    EXPECT_EQ(c.expected_result,
              ResolveHostname("host.example", kAfUnspec, &addresses));
    EXPECT_EQ(c.expected_families, resolver.families());
    for (const addrinfo& hints : resolver.hints()) {
      EXPECT_EQ(AI_ADDRCONFIG, hints.ai_flags);
      EXPECT_EQ(SOCK_STREAM, hints.ai_socktype);
    }
    if (c.expected_result == 0) {
      EXPECT_EQ(std::vector<std::string>{"192.0.2.1"}, Texts(addresses));
      EXPECT_FALSE(log.Contains("getaddrinfo failed"));
    } else {
      EXPECT_TRUE(addresses.empty());
      EXPECT_TRUE(
          log.Contains("rtc::ResolveHostname: getaddrinfo failed. ret=11001,"
                       "hostname=host.example"));
    }
    EXPECT_EQ(0, resolver.outstanding());
  }
}

TEST_F(ScriptedResolveTest, ReportsResolverErrorsAsWinsockNumbers) {
  const struct {
    int code;
    int expected;
  } kCases[] = {
      {EAI_NONAME, 11001}, {EAI_AGAIN, 11002},  {EAI_FAIL, 11003},
      {EAI_NODATA, 11004}, {EAI_FAMILY, 10047}, {EAI_MEMORY, 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    resolver_.Script({{c.code, {}}});
    std::vector<IPAddress> addresses;
    EXPECT_EQ(c.expected, ResolveHostname("h", kAfInet, &addresses));
  }
}

// A requested family filters the results, with a warning for each dropped
// one, unless nothing would be left.
TEST_F(ScriptedResolveTest, FiltersByFamilyUnlessNothingRemains) {
  const struct {
    const char* name;
    int family;
    std::vector<std::string> answer;
    std::vector<std::string> expected;
    size_t dropped;
  } kCases[] = {
      {"IPv4 wanted, IPv6 first",
       kAfInet,
       {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"},
       {"192.0.2.1", "192.0.2.2"},
       2},
      {"IPv4 wanted, IPv6 only",
       kAfInet,
       {"2001:db8::1", "2001:db8::2"},
       {"2001:db8::1", "2001:db8::2"},
       2},
      {"any family",
       kAfUnspec,
       {"2001:db8::1", "192.0.2.1"},
       {"2001:db8::1", "192.0.2.1"},
       0},
      {"unusable results", kAfUnspec, {"bad", "bad"}, {}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    resolver_.Script({{0, c.answer}});
    LogCapture log(LS_WARNING);
    std::vector<IPAddress> addresses;
    EXPECT_EQ(0, ResolveHostname("dual.example", c.family, &addresses));
    EXPECT_EQ(c.expected, Texts(addresses));
    EXPECT_EQ(c.dropped, log.Count("rtc::ResolveHostname: drop addr:"
                                   "dual.example"));
    EXPECT_EQ(0, resolver_.outstanding());
  }
}

// Host names in log lines that are IP literals appear in their log form.
TEST_F(ScriptedResolveTest, LogsLiteralsInTheirLogForm) {
  resolver_.Script({{EAI_NONAME, {}}});
  LogCapture log(LS_WARNING);
  std::vector<IPAddress> addresses;
  ResolveHostname("192.0.2.77", kAfInet, &addresses);
  EXPECT_TRUE(log.Contains("hostname=192.0.2.x"));
  EXPECT_FALSE(log.Contains("192.0.2.77"));
}

// A resolver that tells when it is deleted.
class TracedResolver : public AsyncResolver {
 public:
  explicit TracedResolver(Event* deleted) : deleted_(deleted) {}

 protected:
  ~TracedResolver() override { deleted_->Set(); }

 private:
  Event* deleted_;
};

class AsyncResolverTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  AsyncResolverTest() : thread_(&ss_), current_(&thread_) {}

 public:
  void OnDone(AsyncResolverInterface* resolver) {
    ++done_;
    done_on_thread_ = Thread::Current() == &thread_;
    last_ = resolver;
  }

 protected:
  // Starts a lookup of |host| and runs messages until it reports.
  AsyncResolver* Resolve(const std::string& host, Event* deleted) {
    AsyncResolver* resolver = new TracedResolver(deleted);
    resolver->SignalDone.connect(this, &AsyncResolverTest::OnDone);
    resolver->Start(SocketAddress(host, 5000));
    EXPECT_TRUE(PumpUntil(&thread_, [this] { return done_ > 0; }));
    return resolver;
  }

  PhysicalSocketServer ss_;
  Thread thread_;
  ScopedCurrentThread current_;
  int done_ = 0;
  bool done_on_thread_ = false;
  AsyncResolverInterface* last_ = nullptr;
};

TEST_F(AsyncResolverTest, ReportsOnTheCreatingThread) {
  Event deleted(true, false);
  AsyncResolver* resolver = Resolve("localhost", &deleted);
  EXPECT_EQ(1, done_);
  EXPECT_TRUE(done_on_thread_);
  EXPECT_EQ(resolver, last_);
  EXPECT_EQ(0, resolver->GetError());
  SocketAddress out;
  ASSERT_TRUE(resolver->GetResolvedAddress(kAfInet, &out));
  EXPECT_EQ("127.0.0.1", out.ipaddr().ToString());
  EXPECT_EQ("localhost", out.hostname());  // the name is kept
  EXPECT_EQ(5000, out.port());
  resolver->Destroy(false);
  EXPECT_TRUE(deleted.Wait(0));
}

// Which result a family asks for, and what a failed or empty lookup gives.
TEST_F(AsyncResolverTest, PicksTheResultOfTheRequestedFamily) {
  const struct {
    const char* name;
    ScriptedResolver::Answer answer;
    int error;
    int family;
    const char* expected;  // null: GetResolvedAddress fails
  } kCases[] = {
      {"IPv4 only, IPv6 asked",
       {0, {"192.0.2.1", "192.0.2.2"}},
       0,
       kAfInet6,
       "192.0.2.1"},
      {"both, IPv6 asked",
       {0, {"192.0.2.1", "2001:db8::7"}},
       0,
       kAfInet6,
       "2001:db8::7"},
      {"both, IPv4 asked",
       {0, {"2001:db8::7", "192.0.2.1"}},
       0,
       kAfInet,
       "192.0.2.1"},
      {"failure", {EAI_NONAME, {}}, kWsaHostNotFound, kAfInet, nullptr},
      {"nothing usable", {0, {"bad"}}, 0, kAfInet, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedResolver script;
    script.Script({c.answer});
    done_ = 0;
    Event deleted(true, false);
    AsyncResolver* resolver = Resolve("named.example", &deleted);
    EXPECT_EQ(c.error, resolver->GetError());
    SocketAddress out;
    if (c.expected) {
      ASSERT_TRUE(resolver->GetResolvedAddress(c.family, &out));
      EXPECT_EQ(c.expected, out.ipaddr().ToString());
      EXPECT_EQ("named.example", out.hostname());
    } else {
      EXPECT_FALSE(resolver->GetResolvedAddress(c.family, &out));
    }
    resolver->Destroy(true);
    EXPECT_TRUE(deleted.Wait(0));
  }
}

// A lookup dropped while it runs frees the resolver when it ends and never
// reports.
TEST_F(AsyncResolverTest, DestroyedWhileRunningNeverReports) {
  ScriptedResolver script;
  script.Script({{0, {"192.0.2.1"}}});
  script.HoldCalls();
  Event deleted(true, false);
  AsyncResolver* resolver = new TracedResolver(&deleted);
  resolver->SignalDone.connect(this, &AsyncResolverTest::OnDone);
  EXPECT_EQ(-1, resolver->GetError());
  resolver->Start(SocketAddress("slow.example", 80));
  ASSERT_TRUE(script.entered());
  resolver->Destroy(false);
  script.ReleaseCalls();
  EXPECT_TRUE(PumpUntil(&thread_, [&] { return deleted.Wait(0); }));
  EXPECT_EQ(0, done_);
}

// Connecting a physical socket to a host name.
class ConnectByNameTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  ConnectByNameTest() : thread_(&ss_), current_(&thread_) {}

  // A listener on the loopback address of |family|, its address in |addr|.
  std::unique_ptr<AsyncSocket> Listen(int family, SocketAddress* addr) {
    std::unique_ptr<AsyncSocket> listener(
        ss_.CreateAsyncSocket(family, kSockStream));
    EXPECT_EQ(0, listener->Bind(SocketAddress(
                     family == kAfInet6 ? "::1" : "127.0.0.1", 0)));
    EXPECT_EQ(0, listener->Listen(5));
    *addr = listener->GetLocalAddress();
    return listener;
  }

  void Watch(AsyncSocket* socket) {
    socket->SignalConnectEvent.connect(this, &ConnectByNameTest::OnConnect);
    socket->SignalCloseEvent.connect(this, &ConnectByNameTest::OnClose);
  }
  void OnConnect(AsyncSocket*) { ++connects_; }
  void OnClose(AsyncSocket*, int error) {
    ++closes_;
    close_error_ = error;
  }

  PhysicalSocketServer ss_;
  Thread thread_;
  ScopedCurrentThread current_;
  int connects_ = 0;
  int closes_ = 0;
  int close_error_ = -1;
};

TEST_F(ConnectByNameTest, ConnectsToLocalhost) {
  SocketAddress listening;
  std::unique_ptr<AsyncSocket> listener = Listen(kAfInet, &listening);
  std::unique_ptr<AsyncSocket> client(
      ss_.CreateAsyncSocket(kAfInet, kSockStream));
  Watch(client.get());
  LogCapture log(LS_VERBOSE);
  ASSERT_EQ(0, client->Connect(SocketAddress("localhost", listening.port())));
  EXPECT_EQ(Socket::CS_CONNECTING, client->GetState());
  EXPECT_TRUE(log.Contains("Resolving addr in PhysicalSocket::Connect"));
  // Still connecting: a second connect is refused.
  EXPECT_EQ(-1, client->Connect(SocketAddress("localhost", 1)));
  EXPECT_EQ(kWsaEAlready, client->GetError());

  ASSERT_TRUE(PumpUntil(&thread_, [this] { return connects_ > 0; }));
  EXPECT_EQ(Socket::CS_CONNECTED, client->GetState());
  EXPECT_EQ(listening, client->GetRemoteAddress());
  EXPECT_EQ(0, closes_);
}

// An open socket connects to the result of its own family; one without a
// handle yet takes the IPv6 result first.
TEST_F(ConnectByNameTest, ChoosesTheResultBySocketFamily) {
  {
    std::unique_ptr<AsyncSocket> probe(
        ss_.CreateAsyncSocket(kAfInet6, kSockStream));
    if (!probe || probe->Bind(SocketAddress("::1", 0)) != 0)
      GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  const struct {
    const char* name;
    bool open_ipv4_socket;
    int expected_family;
  } kCases[] = {
      {"open IPv4 socket", true, kAfInet},
      {"socket still to be made", false, kAfInet6},
  };
  SocketAddress listening4, listening6;
  std::unique_ptr<AsyncSocket> listener4 = Listen(kAfInet, &listening4);
  std::unique_ptr<AsyncSocket> listener6 = Listen(kAfInet6, &listening6);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedResolver script;
    connects_ = 0;
    SocketDispatcher* dispatcher = new SocketDispatcher(&ss_);
    std::unique_ptr<AsyncSocket> client(dispatcher);
    if (c.open_ipv4_socket) {
      ASSERT_TRUE(dispatcher->Create(kAfInet, kSockStream));
    }
    Watch(client.get());
    // The same port on both listeners cannot be had; the port tells which
    // listener the client reached.
    const int port =
        c.expected_family == kAfInet6 ? listening6.port() : listening4.port();
    script.Script({{0, {"::1", "127.0.0.1"}}});
    ASSERT_EQ(0, client->Connect(SocketAddress("dual.example", port)));
    ASSERT_TRUE(PumpUntil(&thread_, [this] { return connects_ > 0; }));
    EXPECT_EQ(c.expected_family, client->GetRemoteAddress().family());
  }
}

TEST_F(ConnectByNameTest, FailedLookupClosesWithTheResolverError) {
  ScriptedResolver script;
  script.Script({{EAI_NONAME, {}}});
  std::unique_ptr<AsyncSocket> client(
      ss_.CreateAsyncSocket(kAfInet, kSockStream));
  Watch(client.get());
  ASSERT_EQ(0, client->Connect(SocketAddress("nohost.example", 80)));
  EXPECT_EQ(Socket::CS_CONNECTING, client->GetState());
  ASSERT_TRUE(PumpUntil(&thread_, [this] { return closes_ > 0; }));
  EXPECT_EQ(kWsaHostNotFound, close_error_);
  EXPECT_EQ(kWsaHostNotFound, client->GetError());
  EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
  EXPECT_EQ(0, connects_);
  EXPECT_EQ(1, closes_);
}

// Closing while the name is looked up drops the lookup: no event follows,
// and the socket may connect again.
TEST_F(ConnectByNameTest, CloseDropsAPendingLookup) {
  SocketAddress listening;
  std::unique_ptr<AsyncSocket> listener = Listen(kAfInet, &listening);
  ScriptedResolver script;
  script.Script({{0, {"127.0.0.1"}}});
  script.HoldCalls();
  std::unique_ptr<AsyncSocket> client(
      ss_.CreateAsyncSocket(kAfInet, kSockStream));
  Watch(client.get());
  ASSERT_EQ(0, client->Connect(SocketAddress("slow.example", 9)));
  ASSERT_TRUE(script.entered());
  client->Close();
  EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
  script.ReleaseCalls();
  // The dropped lookup's end passes unnoticed; a new connect works.
  ASSERT_EQ(0, client->Connect(listening));
  ASSERT_TRUE(PumpUntil(&thread_, [this] { return connects_ > 0; }));
  thread_.ProcessMessages(20);
  EXPECT_EQ(1, connects_);
  EXPECT_EQ(0, closes_);
  EXPECT_EQ(listening, client->GetRemoteAddress());
}

}  // namespace
}  // namespace rtc
