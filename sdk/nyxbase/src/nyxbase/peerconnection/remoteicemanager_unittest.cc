/*
 * Drives a RemoteICEManager through its public calls against scripted name lookups, and checks
 * which candidates reach the listener, with what address and on which thread. Operations hop to
 * the SDK worker thread through a blocking call; a lookup runs on its own thread and reports back
 * through that worker. The recording listener is filled there and read from the test's thread
 * under its own lock. Tests of a lookup therefore wait for a report or a log line first, then
 * settle the worker where a surplus report should show before the comparison.
 */
#include "src/nyxbase/peerconnection/remoteicemanager.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/rtthread.h"
#include "talk/app/webrtc/jsep.h"
#include "webrtc/base/testing/fake_system_resolver.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/candidate.h"

namespace rtcimp {
namespace {

constexpr int kWaitMs = 5000;

// Only the host and the port vary, so a name and a numeric address give lines alike in all else.
// Line("media.test", 3478) carries media.test and 3478 right after the priority.
std::string Line(const std::string& host, int port) {
  return "candidate:1 1 udp 2130706431 " + host + " " + std::to_string(port) +
         " typ host generation 0";
}

// "address:port" of a reported candidate line.
std::string AddressOf(const std::string& line) {
  // Parsing the line again proves that what was reported is a readable candidate, and gives IPv6
  // addresses in brackets, as in [::1]:4000. A line that fails to parse yields a text no
  // expectation matches.
  std::unique_ptr<webrtc::IceCandidateInterface> c(
      webrtc::CreateIceCandidate("audio", 0, line));
  if (!c)
    return "unreadable";
  return c->candidate().address().ToString();
}

// Keeps every report with the thread it ran on.
class RecordingListener : public RemoteICEManager::Listener {
 public:
  struct Report {
    std::string mid;
    int32_t index;
    std::string address;
    rtcbase::RtThread* thread;
  };
  ~RecordingListener() override {}

  void onRemoteICEReady(const std::string& mid,
                        int32_t index,
                        const std::string& candidate) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(
        {mid, index, AddressOf(candidate), rtcbase::RtThread::current()});
    changed_.notify_all();
  }
  std::vector<Report> reports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }
  std::vector<std::string> addresses() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Report& r : reports_)
      out.push_back(r.address);
    return out;
  }
  // Counts the reports since the listener was made, not new ones: after WaitFor(1) a test waits
  // for the next report with WaitFor(2). False when the time runs out.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                             [&] { return reports_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Report> reports_;
};

typedef std::vector<std::string> Texts;

// A manager used on the SDK worker thread, whose lookups report there, with
// the process's name lookup replaced.
class RemoteICEManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names_.Set("media.test", {"10.0.0.7"});
    // A new manager has no listener and its callbacks are disabled, so both have to be set before
    // a test can see a report.
    manager_.reset(RemoteICEManager::create());
    manager_->setListener(&listener_);
    manager_->setCallbackEnable(true);
  }
  void TearDown() override {
    // Lookups report on the SDK worker thread, so destroying the manager there means none of their
    // reports is half way through it.
    OnSdk([this] { manager_.reset(); });
  }

  // Waits until f has run on the SDK worker thread and hands back its result, which is why the
  // lambdas can capture locals by reference.
  template <class F>
  auto OnSdk(const F& f) -> decltype(f()) {
    return GetSdkThread()->Invoke<decltype(f())>(f);
  }
  int Host(const std::string& host) {
    return OnSdk([&] { return manager_->setRemoteHost(host); });
  }
  int Candidate(const std::string& line, const std::string& mid = "audio") {
    return OnSdk([&] { return manager_->setRemoteICECandidate(mid, 0, line); });
  }
  // Runs what the SDK worker thread has queued (a finished lookup reports
  // through it).
  void Settle() {
    // Each round returns after what was queued ahead of it; the repeats let messages posted by
    // those handlers run too. It does not wait for a lookup still running on its own thread.
    for (int i = 0; i < 3; ++i)
      OnSdk([] { return 0; });
  }
  // Until |log| shows |text|: a lookup runs on a thread of its own and
  // reports through the SDK worker thread. False after five seconds.
  bool SettleUntil(const rtc::LogCapture& log, const std::string& text) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!log.Contains(text)) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      Settle();
    }
    return true;
  }

  rtc::testing::FakeSystemResolver names_;
  RecordingListener listener_;
  std::unique_ptr<RemoteICEManager> manager_;
};

TEST_F(RemoteICEManagerTest, RemoteHostServesOneNameAndRefusesOthers) {
  struct Case {
    const char* name;
    Texts hosts;
    std::vector<int> results;
    const char* log;
  } cases[] = {
      {"empty", {""}, {1008}, "setRemoteHost: invalid host="},
      {"same name twice", {"media.test", "media.test"}, {0, 0}, nullptr},
      {"another name",
       {"media.test", "localhost"},
       {0, 1008},
       "not equ! remote_hostmedia.test,host=localhost"},
      {"numeric, then a name",
       {"10.0.0.1", "media.test"},
       {1008, 1008},
       "not equ! remote_host10.0.0.1,host=media.test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_INFO);
    OnSdk([this] {
      manager_.reset(RemoteICEManager::create());
      return 0;
    });
    // names_ keeps counting across the cases, so only the difference tells how many lookups this
    // case made.
    const int before = names_.lookups("media.test");
    std::vector<int> results;
    for (const std::string& host : c.hosts)
      results.push_back(Host(host));
    EXPECT_EQ(c.results, results);
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log)) << log.Text();
    }
    if (c.results.front() == 0) {
      // Waiting for the end of the lookup keeps it from running into the next case. With
      // media.test and then localhost, the refused second host adds no lookup of media.test, so
      // the count still rises by one.
      ASSERT_TRUE(SettleUntil(log, "OnResolveAddress: host = media.test"));
      EXPECT_TRUE(manager_->hasHostResolver());
      EXPECT_EQ(before + 1, names_.lookups("media.test"));
    } else {
      // A refused first host, empty or numeric, creates no resolver, and neither does the name
      // that follows the numeric one.
      EXPECT_FALSE(manager_->hasHostResolver());
    }
  }
}

TEST_F(RemoteICEManagerTest, NumericCandidateIsReportedAtOnceUnchanged) {
  EXPECT_EQ(0, Candidate(Line("10.1.2.3", 5000), "video"));
  // No wait is needed: without a callback thread the report is made inside the call, on the SDK
  // worker thread.
  ASSERT_EQ(1u, listener_.reports().size());
  EXPECT_EQ("video", listener_.reports()[0].mid);
  EXPECT_EQ(Texts{"10.1.2.3:5000"}, listener_.addresses());
}

TEST_F(RemoteICEManagerTest, DisabledCallbacksKeepCandidatesForALaterWalk) {
  manager_->setCallbackEnable(false);
  rtc::LogCapture log(rtc::LS_WARNING);
  Candidate(Line("10.1.2.3", 5000));
  EXPECT_TRUE(listener_.reports().empty());
  EXPECT_TRUE(log.Contains(",callback_enable_=0")) << log.Text();
  EXPECT_FALSE(manager_->callbackEnable());

  manager_->setCallbackEnable(true);
  // Enabling alone reports nothing; the candidate was filed while callbacks were off and the walk
  // brings it out.
  OnSdk([this] {
    manager_->getResolvedCandidateByListener();
    return 0;
  });
  EXPECT_EQ(Texts{"10.1.2.3:5000"}, listener_.addresses());
}

TEST_F(RemoteICEManagerTest,
       NamedCandidateIsReportedOnceWithTheResolvedAddress) {
  // The lookup reports on this thread, so not before the call returns.
  bool reported_during_call = true;
  OnSdk([&] {
    EXPECT_EQ(0, manager_->setRemoteICECandidate("audio", 0,
                                                 Line("media.test", 3478)));
    reported_during_call = !listener_.reports().empty();
    return 0;
  });
  EXPECT_FALSE(reported_during_call);
  ASSERT_TRUE(listener_.WaitFor(1));
  // Lets a second report, if there were one, arrive before the list is compared.
  Settle();
  EXPECT_EQ(Texts{"10.0.0.7:3478"}, listener_.addresses());

  // The name is known now: a second candidate of it is rewritten at once,
  // with its own port, and takes the first one's key.
  Candidate(Line("media.test", 3479));
  EXPECT_EQ((Texts{"10.0.0.7:3478", "10.0.0.7:3479"}), listener_.addresses());
  EXPECT_EQ(1, names_.lookups("media.test"));
}

TEST_F(RemoteICEManagerTest, OnlyTheLastCandidateOfAKeyIsKeptAndReported) {
  names_.Set("slow.test", {"10.0.0.5"});
  OnSdk([this] {
    // Both arrive before the lookup can report (it reports on this thread).
    manager_->setRemoteICECandidate("audio", 0, Line("slow.test", 1000));
    manager_->setRemoteICECandidate("audio", 0, Line("slow.test", 2000));
    return 0;
  });
  ASSERT_TRUE(listener_.WaitFor(1));
  Settle();
  EXPECT_EQ(Texts{"10.0.0.5:2000"}, listener_.addresses());
}

TEST_F(RemoteICEManagerTest, LookupPrefersIPv6) {
  struct Case {
    Texts ips;
    const char* reported;
  } cases[] = {
      {{"10.0.0.1", "2001:db8::1"}, "[2001:db8::1]:9"},
      {{"10.0.0.1", "10.0.0.2"}, "10.0.0.1:9"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "dual" + std::to_string(n++) + ".test";
    names_.Set(name, c.ips);
    RecordingListener listener;
    OnSdk([&] {
      manager_.reset(RemoteICEManager::create());
      manager_->setListener(&listener);
      manager_->setCallbackEnable(true);
      manager_->setRemoteICECandidate("audio", 0, Line(name, 9));
      return 0;
    });
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(Texts{c.reported}, listener.addresses());
    // The manager holds a bare pointer to this case's listener and must go before the listener
    // leaves scope.
    OnSdk([this] {
      manager_.reset();
      return 0;
    });
  }
}

TEST_F(RemoteICEManagerTest, LocalhostResolvesToItsIPv6Loopback) {
  Candidate(Line("localhost", 4000));
  ASSERT_TRUE(listener_.WaitFor(1));
  EXPECT_EQ(Texts{"[::1]:4000"}, listener_.addresses());
}

TEST_F(RemoteICEManagerTest, InvalidNameIsNeverReported) {
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_EQ(0, Candidate(Line("mcu.invalid", 3478)));
  // Accepted with 0 although the name has no address: the candidate made it the served host and
  // its resolver already exists, so no second lookup is created.
  EXPECT_EQ(0, Host("mcu.invalid"));
  EXPECT_TRUE(SettleUntil(log, "resolve failed. host=mcu.invalid, error=11001"))
      << log.Text();
  // Nor by a walk over what is filed: the candidate is still unusable.
  OnSdk([this] {
    manager_->getResolvedCandidateByListener();
    manager_->changeNetwork();
    return 0;
  });
  Settle();
  EXPECT_TRUE(listener_.reports().empty());
}

TEST_F(RemoteICEManagerTest,
       NumericCandidatesKeepTheirAddressWhenANameResolves) {
  Candidate(Line("10.9.9.9", 7000));
  Candidate(Line("media.test", 3478));
  Candidate(Line("other.test", 3478));  // a name without address
  ASSERT_TRUE(listener_.WaitFor(2));
  Settle();
  OnSdk([this] {
    manager_->getResolvedCandidateByListener();
    return 0;
  });
  // Key order: the numeric key, then the resolved name; the unresolved
  // name is neither rewritten nor reported.
  EXPECT_EQ((Texts{"10.9.9.9:7000", "10.0.0.7:3478", "10.9.9.9:7000",
                   "10.0.0.7:3478"}),
            listener_.addresses());
}

// Holds its thread until released: what is posted there after it waits.
class ThreadGate : public rtcbase::RtMessageHandler {
 public:
  // Waits on the flag and not on the signal alone, so a Release that comes before the message is
  // handled does not leave the thread stuck.
  void OnMessage(rtcbase::RtMessage*) override {
    std::unique_lock<std::mutex> lock(mutex_);
    open_.wait(lock, [this] { return released_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    open_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool released_ = false;
};

TEST_F(RemoteICEManagerTest, CallbackThreadRunsTheListenerAfterTheCall) {
  rtcbase::RtThread callbacks;
  ASSERT_TRUE(callbacks.Start());
  manager_->setCallbackThread(&callbacks);
  // The callback thread is held, so a report can only be one the call made
  // itself, on its own thread.
  ThreadGate gate;
  callbacks.Post(&gate);
  bool reported_during_call = true;
  OnSdk([&] {
    manager_->setRemoteICECandidate("audio", 0, Line("10.1.2.3", 5000));
    reported_during_call = !listener_.reports().empty();
    return 0;
  });
  EXPECT_FALSE(reported_during_call);
  gate.Release();
  ASSERT_TRUE(listener_.WaitFor(1));
  EXPECT_EQ(&callbacks, listener_.reports()[0].thread);
  // Ends the thread while the gate it was handed still exists.
  callbacks.Stop();
}

TEST_F(RemoteICEManagerTest,
       ChangeNetworkResolvesAgainAndReportsTheNewAddress) {
  {
    rtc::LogCapture log(rtc::LS_INFO);
    OnSdk([this] {
      manager_->changeNetwork();
      return 0;
    });
    EXPECT_TRUE(
        log.Contains("RemoteICEManagerImpl::changeNetwork: resolver_map "
                     "size=0,hosts= this="))
        << log.Text();
  }
  Candidate(Line("media.test", 3478));
  ASSERT_TRUE(listener_.WaitFor(1));
  Settle();
  names_.Set("media.test", {"10.0.0.8"});
  rtc::LogCapture log(rtc::LS_INFO);
  OnSdk([this] {
    manager_->changeNetwork();
    return 0;
  });
  ASSERT_TRUE(listener_.WaitFor(2));
  EXPECT_EQ((Texts{"10.0.0.7:3478", "10.0.0.8:3478"}), listener_.addresses());
  EXPECT_TRUE(log.Contains("resolver_map size=1,hosts=media.test,"))
      << log.Text();
  EXPECT_EQ(2, names_.lookups("media.test"));
}

TEST_F(RemoteICEManagerTest, UnreadableCandidateIsNeitherFiledNorReported) {
  // A line that cannot be parsed is answered with 0 as well, so the walk is what shows that
  // nothing was filed.
  EXPECT_EQ(0, Candidate("candidate:garbage"));
  OnSdk([this] {
    manager_->getResolvedCandidateByListener();
    return 0;
  });
  EXPECT_TRUE(listener_.reports().empty());
}

}  // namespace
}  // namespace rtcimp
