// The TCP signal session against the Python fake signalling server on
// 127.0.0.1, directly and through tinyproxy (HTTPS CONNECT) and microsocks
// (SOCKS5) found by the session's proxy detection.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "room_pdu_test_paths.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"
#include "src/nyxbase/signalsession/signalsession.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using rtcbase::testing::FixtureProcess;
using rtcbase::testing::RecordingListener;

// Distinctive texts, so that finding one in the captured log can only mean that the token leaked.
const char kAccessToken[] = "SECRET-ACCESS-TOKEN-31";
const char kSignalToken[] = "SECRET-SIGNAL-TOKEN-77";
const int kLimitMs = 8000;

// Returns the value as it stands in the line, with its escapes left in: a quote inside it comes
// back as a backslash and a quote, which is why the searches below contain both. A missing key and
// an empty value both give an empty string.
std::string Str(const std::string& line, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": \"((?:[^\"\\\\]|\\\\.)*)\"");
  return std::regex_search(line, m, re) ? m[1].str() : std::string();
}
// Numbers are returned as they are and true or false as 1 or 0. A missing key gives -9999, so a
// comparison with an expected value fails instead of passing by accident.
long Int(const std::string& line, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": (-?[0-9]+|true|false)");
  if (!std::regex_search(line, m, re))
    return -9999;
  if (m[1] == "true")
    return 1;
  if (m[1] == "false")
    return 0;
  return std::stol(m[1]);
}

// Runs the session on the test's own thread and the fake server in a child process that reports
// one event per line. The session makes progress only while Event or Until pumps the thread; both
// also collect the server's lines, for printing on failure.
class SignalServerTest : public ::testing::Test {
 protected:
  SignalServerTest() : thread_(&ss_), current_(&thread_) {}

  void SetUp() override {
    const char* dir = getenv("NYX_FIXTURES_DIR");
    ASSERT_NE(nullptr, dir);
    ASSERT_TRUE(server_.Start({"/usr/bin/python3",
                               std::string(dir) + "/signal_server.py",
                               ROOM_PDU_PROTO_DIR}));
    std::string line;
    ASSERT_TRUE(server_.ReadLine(&line, kLimitMs)) << "server did not start";
    // The server's first line names the port it listens on; a line without one gives -9999 and
    // fails the next check.
    port_ = static_cast<int>(Int(line, "port"));
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& e : events_)
        printf("event: %.300s\n", e.c_str());
    }
    if (session_) {
      // The listener goes first, so the DisConnect is not reported to it, and the session is
      // released while its thread and socket server still exist.
      session_->RemoveListener(&listener_);
      session_->DisConnect();
      session_ = nullptr;
    }
    server_.Stop();
  }

  void Make(bool autodetect = false) {
    session_ = SignalSession::Create("room-9", kAccessToken, true,
                                     "linux_v3.0.2.9", autodetect, true);
    ASSERT_TRUE(session_);
    session_->AddListener(&listener_);
    // A short delay lets a reconnect finish well inside the 8 s limit.
    session_->SetReconnectDelay(100);
  }
  void Command(const std::string& json) {
    ASSERT_TRUE(server_.Write(json));
    // Waiting for the server's confirmation puts a script in place before the next step of the
    // test. The wait also serves the session and reads past the events reported meanwhile.
    ASSERT_NE("", Event("\"ev\": \"done\""));
  }
  // Serves the session until the server reports an event containing
  // |needle| (returned), or until the limit (empty).
  std::string Event(const std::string& needle, int limit_ms = kLimitMs) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
      thread_.ProcessMessages(2);
      std::string line;
      while (server_.ReadLine(&line, 0)) {
        events_.push_back(line);
        // Reading stops at the match, so later lines stay for the next call. A line is read only
        // once: two calls with the same needle find two different events.
        if (line.find(needle) != std::string::npos)
          return line;
      }
    }
    return std::string();
  }
  // Lines read here go to the event list and are not offered to a later Event call. Wait with
  // Event for a line that matters, and use Until for the state of the listener.
  bool Until(const std::function<bool()>& done, int limit_ms = kLimitMs) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(limit_ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
      thread_.ProcessMessages(2);
      std::string line;
      while (server_.ReadLine(&line, 0))
        events_.push_back(line);
    }
    return done();
  }

  // The thread uses the socket server and so follows it; the session comes last and is destroyed
  // first.
  rtc::PhysicalSocketServer ss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  FixtureProcess server_;
  int port_ = 0;
  std::vector<std::string> events_;
  RecordingListener listener_;
  rtcbase::scoped_refptr<SignalSession> session_;
};

TEST_F(SignalServerTest, OpensKeepsAliveAndReconnectsWithTheToken) {
  rtc::LogCapture log(rtc::LS_SENSITIVE);
  // The script has one reply for the first open and one for the open after the reconnect, and must
  // be loaded before the session connects.
  Command(std::string("{\"cmd\": \"script\", \"replies\": [{\"result\": 0, "
                      "\"interval\": 200, \"timeout\": 12000, \"token\": \"") +
          kSignalToken + "\", \"version\": \"srv-2\"}, {\"result\": 0}]}");
  Make();
  ASSERT_EQ(0, session_->Connect("127.0.0.1", port_));
  const std::string open = Event("\"ev\": \"open_req\"");
  ASSERT_NE("", open);
  EXPECT_EQ(1, Int(open, "prologue_ok"));
  EXPECT_EQ(7001, Int(open, "type"));
  EXPECT_EQ(0, Int(open, "has_thread_id"));
  const std::string decoded = Str(open, "decoded");
  EXPECT_NE(std::string::npos, decoded.find("type: OPEN_REQ")) << decoded;
  EXPECT_NE(std::string::npos, decoded.find("src: 0")) << decoded;
  const std::string req = Str(open, "req_decoded");
  EXPECT_NE(std::string::npos, req.find("id: 7001")) << req;
  EXPECT_NE(std::string::npos,
            req.find(std::string("access_tocken: \\\"") + kAccessToken))
      << req;
  EXPECT_NE(std::string::npos, req.find("version: \\\"linux_v3.0.2.9\\\""));
  EXPECT_NE(std::string::npos, req.find("is_cluster: 1")) << req;
  // The first open has no signal token to show yet; the server hands one out only in its reply.
  EXPECT_NE(std::string::npos, req.find("signal_tocken: \\\"\\\"")) << req;

  ASSERT_TRUE(Until([&] { return !listener_.states.empty(); }));
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  // Taken from the timeout field of the scripted reply.
  EXPECT_EQ(12000, session_->GetServerTimeout());
  // Adopted interval: PINGs every 200 ms, each answered.
  ASSERT_NE("", Event("\"ev\": \"ping\""));
  // Timed from one ping to the second one after it, about 400 ms at the adopted interval; the
  // bound of 1500 ms leaves room for a slow machine.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_NE("", Event("\"ev\": \"ping\""));
  ASSERT_NE("", Event("\"ev\": \"ping\""));
  EXPECT_LT(std::chrono::steady_clock::now() - t0,
            std::chrono::milliseconds(1500));

  // Sequenced packets, junk and a record written in pieces reach the
  // listener; PONG and OPEN_REP never do.
  Command("{\"cmd\": \"send\", \"type\": 3001, \"priority\": 41}");
  // Three bytes that the session must pass to the listener unchanged, as the second record below
  // shows.
  Command("{\"cmd\": \"junk\", \"hex\": \"ffff01\"}");
  Command("{\"cmd\": \"split\", \"type\": 3003, \"priority\": 42, "
          "\"pieces\": [1, 1, 2]}");
  ASSERT_TRUE(Until([&] { return listener_.records.size() >= 3; }));
  // Pings were answered all this while, so a count of exactly three also shows that no PONG was
  // handed on.
  EXPECT_EQ(3u, listener_.records.size());
  EXPECT_EQ(std::string("\xff\xff\x01"), listener_.records[1]);
  std::string ping;
  do {
    // A ping carries the priority of the last packet received. Pings sent before packet 42 arrived
    // may still be waiting to be read and are skipped; if no ping comes within the limit, the
    // empty string ends the loop.
    ping = Event("\"ev\": \"ping\"");
  } while (!ping.empty() && Int(ping, "priority") != 42);
  EXPECT_EQ(42, Int(ping, "priority"));

  // Abrupt close: reconnect, and the new open carries the signal token.
  Command("{\"cmd\": \"close\"}");
  // The open_req line is looked for next, so it must still be unread when this wait returns; the
  // reconnect delay leaves time for that.
  ASSERT_TRUE(Until([&] {
    return listener_.Count(SignalChannel::SS_RECONNECTING) > 0;
  }));
  const std::string again = Event("\"ev\": \"open_req\"");
  ASSERT_NE("", again);
  EXPECT_EQ(1, Int(again, "n"));
  EXPECT_EQ(kSignalToken, Str(again, "signal_tocken"));
  // The second SS_CONNECTED comes with the second scripted reply, which accepts the open without a
  // new token.
  ASSERT_TRUE(
      Until([&] { return listener_.Count(SignalChannel::SS_CONNECTED) == 2; }));

  // The capture includes the sensitive level, and even there neither token may appear.
  const std::string text = log.Text();
  EXPECT_EQ(std::string::npos, text.find(kAccessToken));
  EXPECT_EQ(std::string::npos, text.find(kSignalToken));
}

TEST_F(SignalServerTest, RefusedOpenIsReportedAndThenSilence) {
  Command("{\"cmd\": \"script\", \"replies\": [{\"result\": 1205, "
          "\"description\": \"no such room\"}]}");
  Make();
  ASSERT_EQ(0, session_->Connect("127.0.0.1", port_));
  ASSERT_TRUE(Until([&] { return !listener_.states.empty(); }));
  EXPECT_EQ(SignalChannel::SS_DISCONNECTED, listener_.states[0].state);
  EXPECT_EQ(1205, listener_.states[0].code);
  Command("{\"cmd\": \"close\"}");
  // Here the empty result is the success: no new connection within 1000 ms, ten times the
  // reconnect delay, although the server closed the link.
  EXPECT_EQ("", Event("\"ev\": \"conn\"", 1000));
  EXPECT_EQ(1u, listener_.states.size());
}

// Through a proxy named by the environment, found by the session's own
// proxy detection.
class ProxiedSessionTest : public SignalServerTest,
                           public ::testing::WithParamInterface<bool> {
 protected:
  // The session and the server are shut down while the proxy still runs. The variable is then
  // removed, so that a later test in this process does not pick up a dead proxy.
  void TearDown() override {
    SignalServerTest::TearDown();
    proxy_.Stop();
    unsetenv("https_proxy");
    if (!dir_.empty()) {
      // rmdir takes only an empty directory, so both files go first. With microsocks there is no
      // proxy.conf, and that unlink simply fails.
      unlink((dir_ + "/proxy.conf").c_str());
      unlink((dir_ + "/proxy.log").c_str());
      rmdir(dir_.c_str());
    }
  }
  bool StartProxy(bool https, int* proxy_port) {
    // mkdtemp replaces the X characters in place, so the name must be a writable array. dir_ is
    // set only on success, and TearDown relies on that.
    char dir[] = "/tmp/nyx-sigproxy-XXXXXX";
    if (!mkdtemp(dir))
      return false;
    dir_ = dir;
    // Held until the proxy listens, so that no parallel test gets it.
    rtc::PortReservation reservation;
    *proxy_port = reservation.port();
    if (*proxy_port <= 0)
      return false;
    if (https) {
      std::ofstream conf(dir_ + "/proxy.conf");
      // tinyproxy allows CONNECT only to the ports listed, so the fake server's port must be known
      // by now; SetUp has read it.
      conf << "Port " << *proxy_port << "\nListen 127.0.0.1\nAllow 127.0.0.1\n"
           << "ConnectPort " << port_ << "\nTimeout 30\nMaxClients 8\n";
      // Closing writes the buffered text out before the proxy starts and reads the file.
      conf.close();
      if (!proxy_.Start({"tinyproxy", "-d", "-c", dir_ + "/proxy.conf"},
                        dir_ + "/proxy.log"))
        return false;
    } else if (!proxy_.Start({"microsocks", "-i", "127.0.0.1", "-p",
                              std::to_string(*proxy_port)},
                             dir_ + "/proxy.log")) {
      return false;
    }
    // Wait until it accepts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Tries a fresh socket about every 10 ms until a connection is accepted. Without this wait the
    // session could try the proxy before it listens.
    while (std::chrono::steady_clock::now() < end) {
      rtc::PhysicalSocketServer ss;
      std::unique_ptr<rtc::Socket> s(
          ss.CreateSocket(rtc::kAfInet, rtc::kSockStream));
      if (s->Connect(rtc::SocketAddress("127.0.0.1", *proxy_port)) == 0)
        return true;
      usleep(10000);  // the proxy is still starting
    }
    return false;
  }
  FixtureProcess proxy_;
  std::string dir_;
};

TEST_P(ProxiedSessionTest, OpensThroughTheProxy) {
  const bool https = GetParam();
  const char* program = https ? "/usr/bin/tinyproxy" : "/usr/bin/microsocks";
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(program), program);
  int proxy_port = 0;
  ASSERT_TRUE(StartProxy(https, &proxy_port));
  // The scheme names how to talk to the proxy itself: http for tinyproxy's CONNECT, socks5 for
  // microsocks. Both go into https_proxy.
  const std::string url = std::string(https ? "http" : "socks5") +
                          "://127.0.0.1:" + std::to_string(proxy_port);
  setenv("https_proxy", url.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  Make(true);
  ASSERT_EQ(0, session_->Connect("127.0.0.1", port_));
  const std::string open = Event("\"ev\": \"open_req\"");
  ASSERT_NE("", open);
  EXPECT_EQ(1, Int(open, "prologue_ok"));
  ASSERT_TRUE(Until([&] { return !listener_.states.empty(); }));
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  // True for tinyproxy and false for microsocks, as a SOCKS5 proxy is not an HTTPS one.
  EXPECT_EQ(https, session_->IsHttpsProxy());
  ASSERT_NE("", Event("\"ev\": \"ping\""));
}

INSTANTIATE_TEST_SUITE_P(Proxies, ProxiedSessionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           // Names the two cases after the proxy program, so a failure shows which
                           // one broke.
                           return i.param ? "Tinyproxy" : "Microsocks";
                         });

}  // namespace
}  // namespace rtcimp
