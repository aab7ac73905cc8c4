// Sends from four threads while the session keeps the link alive and
// reconnects: every thread, the session's owner thread and a server
// thread run for real on 127.0.0.1. Built to be run under ThreadSanitizer.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/testing/virtual_signal_server.h"
#include "src/nyxbase/signalsession/signalsession.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using rtcbase::testing::MakeRecord;
using rtcbase::testing::SplitRecords;

// Returns a framed record ready to send. The partial serialisation does not insist on required
// fields, and a packet such as PONG goes out without a body.
std::string Reply(room_pdu::RoomPduType type, const std::string& body = "") {
  room_pdu::Packet p;
  p.set_type(type);
  p.set_priority(0);
  p.set_src(0);
  p.set_dst(0);
  if (!body.empty())
    p.set_body(body);
  return MakeRecord(p.SerializePartialAsString());
}

// Answers the open with a 20 ms ping interval and every PING with a PONG;
// counts the room records. Runs on its own thread.
class ThreadedServer : public sigslot::has_slots<> {
 public:
  // The sockets belong to the server thread, so they are made there. Invoke waits for the result,
  // so port_ is set before the constructor returns; port 0 lets the system pick a free one. The
  // thread must already be running.
  explicit ThreadedServer(rtc::Thread* thread) : thread_(thread) {
    thread_->Invoke<void>([this] {
      listener_.reset(thread_->socketserver()->CreateAsyncSocket(
          rtc::kAfInet, rtc::kSockStream));
      listener_->Bind(rtc::SocketAddress("127.0.0.1", 0));
      listener_->Listen(4);
      listener_->SignalReadEvent.connect(this, &ThreadedServer::OnAccept);
      port_ = listener_->GetLocalAddress().port();
    });
  }
  ~ThreadedServer() {
    // Deleting the sockets on their own thread means no handler can be running on this object at
    // the time, nor start later.
    thread_->Invoke<void>([this] {
      conn_.reset();
      listener_.reset();
    });
  }
  int port() const { return port_; }
  int records() const { return records_.load(); }
  int opens() const { return opens_.load(); }
  void Drop() {
    thread_->Invoke<void>([this] {
      if (conn_)
        conn_->Close();
      conn_.reset();
    });
  }

 private:
  void OnAccept(rtc::AsyncSocket* l) {
    rtc::AsyncSocket* s = static_cast<rtc::AsyncSocket*>(l->Accept(nullptr));
    if (!s)
      return;
    // Only one connection is kept: a new one replaces the old. Clearing the buffer keeps half a
    // record of the old link from being joined to the first bytes of the new.
    conn_.reset(s);
    buffer_.clear();
    opened_ = false;
    s->SignalReadEvent.connect(this, &ThreadedServer::OnRead);
  }
  void OnRead(rtc::AsyncSocket* s) {
    char buf[65536];
    int n;
    // Reads until the socket has nothing more, then handles the complete records together.
    while ((n = s->Recv(buf, sizeof(buf))) > 0)
      buffer_.append(buf, n);
    std::string rest;
    for (const std::string& r : SplitRecords(buffer_, &rest)) {
      // The first record of a connection is taken as the open without being parsed; what follows
      // is either a PING or counted as a room record.
      if (!opened_) {
        opened_ = true;
        ++opens_;
        room_pdu::OpenRep rep;
        rep.set_id(7002);
        rep.set_result(0);
        rep.set_ping_interval(20);
        const std::string out =
            Reply(room_pdu::OPEN_REP, rep.SerializePartialAsString());
        s->Send(out.data(), out.size());
        continue;
      }
      room_pdu::Packet p;
      p.ParsePartialFromString(r);
      if (p.type() == room_pdu::PING) {
        ++pings_;
        const std::string out = Reply(room_pdu::PONG);
        s->Send(out.data(), out.size());
      } else {
        ++records_;
      }
    }
    // The incomplete tail waits here for the next read.
    buffer_ = rest;
  }

  rtc::Thread* thread_;
  std::unique_ptr<rtc::AsyncSocket> listener_;
  std::unique_ptr<rtc::AsyncSocket> conn_;
  std::string buffer_;
  bool opened_ = false;
  int port_ = 0;
  // The counters are written on the server thread and read by the test, hence atomic; the buffer
  // and opened_ are touched only on the server thread.
  std::atomic<int> records_{0};
  std::atomic<int> opens_{0};

 public:
  std::atomic<int> pings_{0};
};

class StateWatch : public SignalChannel::Listener {
 public:
  void OnStateChange(SignalChannel*, SignalChannel::SignalState s,
                     int) override {
    if (s == SignalChannel::SS_CONNECTED)
      ++connected;
    if (s == SignalChannel::SS_RECONNECTING)
      ++reconnecting;
  }
  void OnReceive(SignalChannel*, const char*, int) override {}
  // Atomic because the test thread polls them while the session reports from another thread.
  std::atomic<int> connected{0};
  std::atomic<int> reconnecting{0};
};

// Polls every 2 ms for up to 10 s of real time. The caller runs no message loop; the owner and
// server threads do the work.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling only
  return done();
}

TEST(SignalSessionThreadsTest, SendsFromFourThreadsDuringKeepAliveAndReconnect) {
  // A thread does not own the socket server it is given.
  rtc::PhysicalSocketServer server_ss;
  rtc::PhysicalSocketServer owner_ss;
  rtc::Thread server_thread(&server_ss);
  ASSERT_TRUE(server_thread.Start());
  rtc::Thread owner(&owner_ss);
  ASSERT_TRUE(owner.Start());
  {
    // The inner block ends before the threads are stopped, because the server's destructor still
    // needs its thread to run the Invoke.
    ThreadedServer server(&server_thread);
    StateWatch watch;
    // The session is created and connected on its owner thread, with the listener added before
    // Connect so that the first SS_CONNECTED is counted.
    rtcbase::scoped_refptr<SignalSession> session =
        owner.Invoke<rtcbase::scoped_refptr<SignalSession>>([&] {
          rtcbase::scoped_refptr<SignalSession> s =
              SignalSession::Create("r", "a", false, "v", false, true);
          s->AddListener(&watch);
          s->SetReconnectDelay(10);
          s->Connect("127.0.0.1", server.port());
          return s;
        });
    ASSERT_TRUE(WaitFor([&] { return watch.connected.load() >= 1; }));

    std::atomic<bool> stop(false);
    std::atomic<int> sent(0);
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
      senders.emplace_back([&, t] {
        room_pdu::Packet p;
        p.set_type(room_pdu::RoomPduType(3001));
        p.set_priority(0);
        p.set_src(t);
        p.set_dst(0);
        const std::string bytes = p.SerializePartialAsString();
        while (!stop.load()) {
          // Only accepted sends are counted. While the link is down a send may fail, and the
          // sender just tries again.
          if (session->Send(bytes) == 0)
            ++sent;
          std::this_thread::yield();
        }
      });
    }
    // Let keep-alive runs interleave with the sends, then cut the link.
    ASSERT_TRUE(WaitFor(
        [&] { return server.records() > 2000 && server.pings_.load() > 5; }));
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return watch.connected.load() >= 2; }));
    // Fresh baselines taken after the reconnect: 2000 more records and 5 more pings must arrive
    // over the new link.
    const int after = server.records();
    const int pings = server.pings_.load();
    ASSERT_TRUE(WaitFor([&] {
      return server.records() > after + 2000 && server.pings_.load() > pings + 5;
    }));
    stop.store(true);
    // The senders use the session by reference, so they must have ended before it is released
    // below.
    for (std::thread& t : senders)
      t.join();
    EXPECT_GE(watch.reconnecting.load(), 1);
    EXPECT_EQ(2, server.opens());
    // The server saw over 2000 records before the cut and over 2000 more afterwards, so more than
    // 4000 sends must have succeeded.
    EXPECT_GT(sent.load(), 4000);

    // Torn down on the owner thread. The listener is removed first, as it lives in this block, and
    // clearing the reference there lets the session end on its own thread.
    owner.Invoke<void>([&] {
      session->RemoveListener(&watch);
      session->DisConnect();
      session = nullptr;
    });
  }
  owner.Stop();
  server_thread.Stop();
}

}  // namespace
}  // namespace rtcimp
