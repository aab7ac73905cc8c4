// The TCP channel's name resolution against the system resolver: it
// connects to "localhost" on 127.0.0.1 or ::1, resolves again on ReConnect,
// and a DisConnect while the resolver works keeps the channel down.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/tcpsignalchannelimp.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"

namespace rtcbase {
namespace {

using testing::RecordingListener;

// Listens on one port of 127.0.0.1 and, where the system has it, ::1, so
// that "localhost" reaches it whichever family the resolver gives first.
class LocalhostServer : public sigslot::has_slots<> {
 public:
  explicit LocalhostServer(rtc::SocketServer* ss) {
    v4_.reset(ss->CreateAsyncSocket(rtc::kAfInet, rtc::kSockStream));
    v4_->Bind(rtc::SocketAddress("127.0.0.1", 0));
    v4_->Listen(4);
    v4_->SignalReadEvent.connect(this, &LocalhostServer::OnAccept);
    port_ = v4_->GetLocalAddress().port();
    v6_.reset(ss->CreateAsyncSocket(rtc::kAfInet6, rtc::kSockStream));
    if (v6_ && v6_->Bind(rtc::SocketAddress("::1", port_)) == 0 &&
        v6_->Listen(4) == 0) {
      v6_->SignalReadEvent.connect(this, &LocalhostServer::OnAccept);
    } else {
      v6_.reset();
    }
  }
  int port() const { return port_; }
  size_t accepted() const { return accepted_.size(); }

 private:
  void OnAccept(rtc::AsyncSocket* l) {
    rtc::AsyncSocket* s = static_cast<rtc::AsyncSocket*>(l->Accept(nullptr));
    if (s)
      accepted_.emplace_back(s);
  }
  std::unique_ptr<rtc::AsyncSocket> v4_, v6_;
  std::vector<std::unique_ptr<rtc::AsyncSocket>> accepted_;
  int port_ = 0;
};

class ResolvingChannelTest : public ::testing::Test {
 protected:
  ResolvingChannelTest() : thread_(&ss_), current_(&thread_), server_(&ss_) {
    channel_ = TCPSignalChannel::Create("room-r", false);
    channel_->AddListener(&listener_);
  }
  ~ResolvingChannelTest() override {
    channel_->RemoveListener(&listener_);
    channel_->DisConnect();
  }
  bool PumpUntil(const std::function<bool()>& done, int limit_ms = 5000) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(limit_ms);
    while (!done() && std::chrono::steady_clock::now() < end)
      thread_.ProcessMessages(5);
    return done();
  }

  rtc::PhysicalSocketServer ss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  LocalhostServer server_;
  RecordingListener listener_;
  scoped_refptr<TCPSignalChannel> channel_;
};

TEST_F(ResolvingChannelTest, ConnectsByNameAndResolvesAgainOnReconnect) {
  rtc::LogCapture log(rtc::LS_INFO);
  ASSERT_EQ(0, channel_->Connect("localhost", server_.port()));
  // Nothing changes before the resolver answers.
  EXPECT_EQ(SignalChannel::SS_IDLE, channel_->GetState());
  ASSERT_TRUE(PumpUntil([&] { return !listener_.states.empty(); }));
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  const std::string ip = channel_->GetServerIp();
  EXPECT_TRUE(ip == "127.0.0.1" || ip == "::1") << ip;
  EXPECT_EQ(1u, log.Count("Resolve OK. not error: host = localhost"));
  EXPECT_TRUE(log.Contains("familychanged,delete old socket, create new one."));

  ASSERT_EQ(0, channel_->ReConnect());
  ASSERT_TRUE(PumpUntil([&] { return listener_.states.size() >= 2; }));
  EXPECT_EQ(SignalChannel::SS_CONNECTED, listener_.states[1].state);
  EXPECT_EQ(2u, log.Count("Resolve OK. not error: host = localhost"));
  EXPECT_TRUE(PumpUntil([&] { return server_.accepted() == 2; }));
}

TEST_F(ResolvingChannelTest, DisConnectDuringResolutionKeepsTheChannelDown) {
  ASSERT_EQ(0, channel_->Connect("localhost", server_.port()));
  EXPECT_EQ(0, channel_->DisConnect());
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(0u, server_.accepted());
  EXPECT_TRUE(listener_.states.empty());
  EXPECT_NE(SignalChannel::SS_CONNECTED, channel_->GetState());
}


// The connected socket sends each record at once (no Nagle delay): a
// record written while the last is unacknowledged would otherwise wait for
// the server's delayed acknowledgement, tens of milliseconds of a join.
TEST_F(ResolvingChannelTest, TheConnectedSocketSendsWithoutDelay) {
  ASSERT_EQ(0, channel_->Connect("127.0.0.1", server_.port()));
  ASSERT_TRUE(PumpUntil([&] { return !listener_.states.empty(); }));
  ASSERT_EQ(SignalChannel::SS_CONNECTED, listener_.states[0].state);
  // The process's socket connected to the server's port is the channel's.
  int found = 0, nodelay = -1;
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in a = {};
    socklen_t len = sizeof(a);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        a.sin_family != AF_INET || ntohs(a.sin_port) != server_.port()) {
      continue;
    }
    int v = 0;
    socklen_t vlen = sizeof(v);
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, &vlen) == 0) {
      ++found;
      nodelay = v;
    }
  }
  ASSERT_EQ(1, found);
  EXPECT_NE(0, nodelay);
}

}  // namespace
}  // namespace rtcbase
