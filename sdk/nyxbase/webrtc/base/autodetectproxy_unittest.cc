#include "webrtc/base/autodetectproxy.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/asyncresolverinterface.h"
#include "webrtc/base/event.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

const int kTimeoutMs = 10000;
const char kAgent[] = "TestAgent";
const char kServerUrl[] = "https://meet.example.com/";
const char kProbeHost[] = "probe.example.net";
const SocketAddress kProxyAddress("10.0.0.5", 8080);

// A proxy on the virtual network. Its events run on the detector's worker
// thread; the test reads what it saw after the detection has ended.
class FakeProxy : public sigslot::has_slots<> {
 public:
  enum Behavior {
    // Answers anything with an HTTP authentication demand.
    kHttp,
    // Closes on anything but a SOCKS5 greeting, which it accepts.
    kSocks,
    // Answers anything with a SOCKS5 "no acceptable method".
    kSocksToAnything,
    // Answers anything with bytes no proxy sends.
    kGarbage,
    // Accepts connections and never says a word.
    kSilent,
  };

  FakeProxy(SocketServer* ss, Behavior behavior) : behavior_(behavior) {
    listener_.reset(ss->CreateAsyncSocket(kAfInet, kSockStream));
    EXPECT_EQ(0, listener_->Bind(kProxyAddress));
    EXPECT_EQ(0, listener_->Listen(5));
    listener_->SignalReadEvent.connect(this, &FakeProxy::OnAccept);
  }

  std::vector<std::string> probes;
  int connections = 0;

 private:
  void OnAccept(AsyncSocket* listener) {
    AsyncSocket* s = listener->Accept(nullptr);
    if (!s)
      return;
    ++connections;
    s->SignalReadEvent.connect(this, &FakeProxy::OnRead);
    accepted_.emplace_back(s);
  }

  void OnRead(AsyncSocket* s) {
    char buf[512];
    const int n = s->Recv(buf, sizeof(buf));
    if (n <= 0)
      return;
    const std::string got(buf, n);
    probes.push_back(got);
    switch (behavior_) {
      case kHttp:
        Send(s, "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
        break;
      case kSocks:
        if (got[0] == 5)
          Send(s, std::string("\x05\x00", 2));
        else
          s->Close();
        break;
      case kSocksToAnything:
        Send(s, std::string("\x05\xff", 2));
        break;
      case kGarbage:
        Send(s, "??????");
        break;
      case kSilent:
        break;
    }
  }

  static void Send(AsyncSocket* s, const std::string& data) {
    s->Send(data.data(), data.size());
  }

  Behavior behavior_;
  std::unique_ptr<AsyncSocket> listener_;
  std::vector<std::unique_ptr<AsyncSocket>> accepted_;
};

// What the detector asked of its seams.
struct Record {
  std::string agent;
  std::string url;
  int settings_calls = 0;
  int resolvers = 0;
  std::vector<SocketAddress> resolves;
};

struct ResolveScript {
  // Milliseconds until the answer; -1: never.
  int delay_ms;
  // The address found; nil: the lookup fails.
  IPAddress found;
};

class ScriptedResolver : public AsyncResolverInterface, public MessageHandler {
 public:
  ScriptedResolver(const ResolveScript& script, Record* record)
      : script_(script), record_(record) {}
  ~ScriptedResolver() override {}

  void Start(const SocketAddress& addr) override {
    record_->resolves.push_back(addr);
    addr_ = addr;
    if (script_.delay_ms >= 0)
      Thread::Current()->PostDelayed(script_.delay_ms, this);
  }
  bool GetResolvedAddress(int /*family*/, SocketAddress* addr) const override {
    if (GetError() != 0)
      return false;
    *addr = addr_;
    addr->SetResolvedIP(script_.found);
    return true;
  }
  int GetError() const override {
    return IPIsUnspec(script_.found) ? 11001 : 0;
  }
  void Destroy(bool /*wait*/) override {
    // Possibly from inside our own SignalDone.
    Thread::Current()->Dispose(this);
  }
  void OnMessage(Message*) override { SignalDone(this); }

 private:
  ResolveScript script_;
  Record* record_;
  SocketAddress addr_;
};

class TestDetector : public AutoDetectProxy {
 public:
  TestDetector(SocketServer* worker_ss,
               const ProxyInfo& settings,
               const ResolveScript& resolve,
               Record* record)
      : AutoDetectProxy(kAgent),
        settings_(settings),
        resolve_(resolve),
        record_(record) {
    // Probes run on the virtual network, in simulated time.
    worker()->set_socketserver(worker_ss);
  }

 protected:
  bool GetProxySettingsForUrl(const char* agent,
                              const char* url,
                              ProxyInfo* proxy) override {
    ++record_->settings_calls;
    record_->agent = agent;
    record_->url = url;
    *proxy = settings_;
    return true;
  }
  AsyncResolverInterface* CreateResolver() override {
    ++record_->resolvers;
    return new ScriptedResolver(resolve_, record_);
  }

 private:
  ProxyInfo settings_;
  ResolveScript resolve_;
  Record* record_;
};

struct ServerHolder {
  NullSocketServer ss;
};

class OwnerThread : private ServerHolder, public Thread {
 public:
  OwnerThread() : Thread(&ss) {}
  ~OwnerThread() override { Stop(); }
};

// Takes the result on the owner thread and lets the detector go.
class Waiter : public sigslot::has_slots<> {
 public:
  void OnDone(SignalThread* thread) {
    proxy = static_cast<AutoDetectProxy*>(thread)->proxy();
    when = Time();
    thread->Release();
    done.Set();
  }
  ProxyInfo proxy;
  uint32_t when = 0;
  Event done{false, false};
};

class AutoDetectProxyTest : public ::testing::Test {
 protected:
  AutoDetectProxyTest() : vss_(&clock_) {
    previous_probe_host_ = AutoDetectProxy::GetProbeHost();
    AutoDetectProxy::SetProbeHost(kProbeHost);
  }
  ~AutoDetectProxyTest() override {
    AutoDetectProxy::SetProbeHost(previous_probe_host_);
  }
  void SetUp() override { ASSERT_TRUE(owner_.Start()); }

  // Runs one detection to its end; false when it did not end in time.
  bool Detect(const ProxyInfo& settings, const ResolveScript& resolve) {
    TestDetector* detector = owner_.Invoke<TestDetector*>([&] {
      TestDetector* d = new TestDetector(&vss_, settings, resolve, &record_);
      d->set_server_url(kServerUrl);
      d->SignalWorkDone.connect(&waiter_, &Waiter::OnDone);
      return d;
    });
    start_ = Time();
    owner_.Invoke<void>([detector] { detector->Start(); });
    if (!waiter_.done.Wait(kTimeoutMs))
      return false;
    // The owner thread finishes the completion (and deletes the detector)
    // before the test looks at what it left.
    owner_.Invoke<void>([] {});
    return true;
  }
  int Elapsed() const { return TimeDiff(waiter_.when, start_); }

  ScopedFakeClock clock_;
  VirtualSocketServer vss_;
  OwnerThread owner_;
  Record record_;
  Waiter waiter_;
  uint32_t start_ = 0;
  std::string previous_probe_host_;
};

ProxyInfo Settings(ProxyType type, const SocketAddress& address) {
  ProxyInfo info;
  info.type = type;
  info.address = address;
  return info;
}

const std::string kHttpsProbe =
    "CONNECT probe.example.net:443 HTTP/1.0\r\nUser-Agent: TestAgent\r\n"
    "Host: probe.example.net\r\nContent-Length: 0\r\n"
    "Proxy-Connection: Keep-Alive\r\n\r\n";
const std::string kSocksProbe("\x05\x01\x00", 3);
const ResolveScript kNoResolve = {-1, IPAddress()};

TEST_F(AutoDetectProxyTest, NoProxyInTheSettingsMeansNoProbe) {
  FakeProxy proxy(&vss_, FakeProxy::kHttp);
  ASSERT_TRUE(Detect(ProxyInfo(), kNoResolve));
  EXPECT_EQ(PROXY_NONE, waiter_.proxy.type);
  EXPECT_EQ(0, proxy.connections);
  EXPECT_EQ(1, record_.settings_calls);
  EXPECT_EQ(kAgent, record_.agent);
  EXPECT_EQ(kServerUrl, record_.url);
}

TEST_F(AutoDetectProxyTest, KnownKindFromTheSettingsMeansNoProbe) {
  FakeProxy proxy(&vss_, FakeProxy::kHttp);
  ASSERT_TRUE(Detect(Settings(PROXY_SOCKS5, kProxyAddress), kNoResolve));
  EXPECT_EQ(PROXY_SOCKS5, waiter_.proxy.type);
  EXPECT_EQ(kProxyAddress, waiter_.proxy.address);
  EXPECT_EQ(0, proxy.connections);
}

struct ProbeCase {
  const char* name;
  FakeProxy::Behavior behavior;
  ProxyType expected;
  std::vector<std::string> probes;
  // Simulated milliseconds until the result.
  int min_ms;
  int max_ms;
};

const ProbeCase kProbeCases[] = {
    {"AuthenticationDemandIsHttps",
     FakeProxy::kHttp,
     PROXY_HTTPS,
     {kHttpsProbe},
     0,
     100},
    {"VersionFiveAnswerToConnectIsSocks5",
     FakeProxy::kSocksToAnything,
     PROXY_SOCKS5,
     {kHttpsProbe},
     0,
     100},
    {"ClosedOnConnectThenSocksGreetingAnswered",
     FakeProxy::kSocks,
     PROXY_SOCKS5,
     {kHttpsProbe, kSocksProbe},
     0,
     100},
    {"UnrecognisedAnswersAreUnknown",
     FakeProxy::kGarbage,
     PROXY_UNKNOWN,
     {kHttpsProbe, kSocksProbe},
     0,
     100},
    {"SilentProxyTimesOutTwice",
     FakeProxy::kSilent,
     PROXY_UNKNOWN,
     {kHttpsProbe, kSocksProbe},
     4000,
     4100},
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.name;
}

class AutoDetectProxyProbeTest
    : public AutoDetectProxyTest,
      public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(AutoDetectProxyProbeTest, Classifies) {
  const ProbeCase& c = GetParam();
  LogCapture log(LS_VERBOSE);
  FakeProxy proxy(&vss_, c.behavior);
  ASSERT_TRUE(Detect(Settings(PROXY_UNKNOWN, kProxyAddress), kNoResolve));
  EXPECT_EQ(c.expected, waiter_.proxy.type);
  EXPECT_EQ(kProxyAddress, waiter_.proxy.address);
  EXPECT_EQ(c.probes, proxy.probes);
  EXPECT_EQ(static_cast<int>(c.probes.size()), proxy.connections);
  EXPECT_GE(Elapsed(), c.min_ms);
  EXPECT_LT(Elapsed(), c.max_ms);
  EXPECT_EQ(0, record_.resolvers);
  EXPECT_TRUE(log.Contains("AutoDetectProxy detected 10.0.0.5:8080 as type " +
                           std::to_string(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Probes,
                         AutoDetectProxyProbeTest,
                         ::testing::ValuesIn(kProbeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(AutoDetectProxyTest, NobodyListeningIsUnknownWithoutWaiting) {
  ASSERT_TRUE(Detect(Settings(PROXY_UNKNOWN, kProxyAddress), kNoResolve));
  EXPECT_EQ(PROXY_UNKNOWN, waiter_.proxy.type);
  EXPECT_LT(Elapsed(), 100);
}

TEST_F(AutoDetectProxyTest, ProxyByNameIsResolvedAndProbed) {
  FakeProxy proxy(&vss_, FakeProxy::kHttp);
  ASSERT_TRUE(Detect(Settings(PROXY_UNKNOWN, SocketAddress("proxy.corp", 8080)),
                     {300, kProxyAddress.ipaddr()}));
  EXPECT_EQ(PROXY_HTTPS, waiter_.proxy.type);
  EXPECT_EQ(kProxyAddress.ipaddr(), waiter_.proxy.address.ipaddr());
  EXPECT_EQ(8080, waiter_.proxy.address.port());
  ASSERT_EQ(1u, record_.resolves.size());
  EXPECT_EQ("proxy.corp", record_.resolves[0].hostname());
  EXPECT_EQ(std::vector<std::string>{kHttpsProbe}, proxy.probes);
  EXPECT_GE(Elapsed(), 300);
  EXPECT_LT(Elapsed(), 400);
}

TEST_F(AutoDetectProxyTest, SchemePrefixOnTheProxyHostIsRemoved) {
  LogCapture log(LS_WARNING);
  FakeProxy proxy(&vss_, FakeProxy::kHttp);
  ASSERT_TRUE(
      Detect(Settings(PROXY_UNKNOWN, SocketAddress("http://proxy.corp", 3128)),
             {10, kProxyAddress.ipaddr()}));
  EXPECT_TRUE(
      log.Contains("AutoDetectProxy removing http prefix on proxy host"));
  ASSERT_EQ(1u, record_.resolves.size());
  EXPECT_EQ("proxy.corp", record_.resolves[0].hostname());
  EXPECT_EQ(3128, record_.resolves[0].port());
}

// An unresolvable proxy is no proxy: the connection goes direct instead of
// through an address that leads nowhere.
TEST_F(AutoDetectProxyTest, UnresolvableProxyCountsAsNoProxy) {
  FakeProxy proxy(&vss_, FakeProxy::kHttp);
  ASSERT_TRUE(Detect(Settings(PROXY_UNKNOWN, SocketAddress("gone.corp", 8080)),
                     {50, IPAddress()}));
  EXPECT_EQ(PROXY_NONE, waiter_.proxy.type);
  EXPECT_TRUE(waiter_.proxy.address.IsNil());
  EXPECT_EQ(0, proxy.connections);
  EXPECT_LT(Elapsed(), 100);
}

// The first probe's time-out covers the lookup and the probe together.
TEST_F(AutoDetectProxyTest, SlowLookupSharesTheLongerTimeOut) {
  FakeProxy proxy(&vss_, FakeProxy::kSilent);
  ASSERT_TRUE(Detect(Settings(PROXY_UNKNOWN, SocketAddress("slow.corp", 8080)),
                     {3000, kProxyAddress.ipaddr()}));
  EXPECT_EQ(PROXY_UNKNOWN, waiter_.proxy.type);
  // 4000 ms for lookup and CONNECT probe, then 2000 ms for the SOCKS5 probe
  // to the address now known.
  EXPECT_GE(Elapsed(), 6000);
  EXPECT_LT(Elapsed(), 6100);
  EXPECT_EQ(1u, record_.resolves.size());
  EXPECT_EQ((std::vector<std::string>{kHttpsProbe, kSocksProbe}), proxy.probes);
}

TEST_F(AutoDetectProxyTest, LookupThatNeverEndsTimesOutEachProbe) {
  ASSERT_TRUE(Detect(Settings(PROXY_UNKNOWN, SocketAddress("hang.corp", 8080)),
                     kNoResolve));
  EXPECT_EQ(PROXY_UNKNOWN, waiter_.proxy.type);
  EXPECT_EQ(8000, Elapsed());
  EXPECT_EQ(1, record_.resolvers);
  EXPECT_EQ(2u, record_.resolves.size());
}

}  // namespace
}  // namespace rtc
