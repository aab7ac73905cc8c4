#include "webrtc/base/hostloopsocketserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtc {
namespace {

// Long enough for any hand-over between threads on a loaded machine; tests
// wait this long only when something is broken.
const int kTimeoutMs = 10000;

const SocketAddress kLoopback("127.0.0.1", 0);
// A copy that gtest's comparisons may take by reference.
const int kForever = SocketServer::kForever;

class FunctionHandler : public MessageHandler {
 public:
  explicit FunctionHandler(std::function<void(Message*)> f)
      : f_(std::move(f)) {}
  void OnMessage(Message* msg) override { f_(msg); }

 private:
  std::function<void(Message*)> f_;
};

// Records the identifiers of the messages it handles, in order.
class Recorder : public FunctionHandler {
 public:
  Recorder()
      : FunctionHandler(
            [this](Message* msg) { ids.push_back(msg->message_id); }) {}
  std::vector<uint32_t> ids;
};

// Runs |body| on a new system thread that the thread manager adopts, as it
// adopts an application's main thread.
void OnAdoptedThread(const std::function<void(HostLoopThread*)>& body) {
  std::thread app([&body] {
    ThreadManager* manager = ThreadManager::Instance();
    HostLoopThread* adopted =
        dynamic_cast<HostLoopThread*>(manager->WrapCurrentThread());
    EXPECT_NE(nullptr, adopted);
    if (adopted)
      body(adopted);
    manager->UnwrapCurrentThread();
  });
  app.join();
}

bool Readable(int fd, int timeout_ms) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1;
}

// The host loop of these tests: pumps whenever the descriptor is readable,
// until |done| holds (true) or the time is up (false).
bool PumpUntil(HostLoopSocketServer* ss, const std::function<bool()>& done) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    if (Readable(ss->fd(), static_cast<int>(left.count())))
      ss->Pump();
  }
  return true;
}

// Pumps until the descriptor stays quiet; false if it never does.
bool PumpWhileReadable(HostLoopSocketServer* ss) {
  for (int i = 0; i < 100; ++i) {
    if (!Readable(ss->fd(), 0))
      return true;
    ss->Pump();
  }
  return false;
}

TEST(HostLoopSocketServerTest, WrapCurrentThreadAdoptsWithAHostLoopServer) {
  OnAdoptedThread([](HostLoopThread* main) {
    EXPECT_EQ(main, Thread::Current());
    EXPECT_FALSE(main->IsOwned());
    EXPECT_EQ(main->host_loop(), main->socketserver());
    EXPECT_GE(main->host_loop()->fd(), 0);
    // Nothing is posted yet: the host loop stays asleep.
    EXPECT_FALSE(Readable(main->host_loop()->fd(), 0));
  });
}

TEST(HostLoopSocketServerTest,
     TenPostsFromAnotherThreadGiveOneWakeUpAndOnePump) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    Recorder recorder;
    std::thread poster([&] {
      for (uint32_t id = 1; id <= 10; ++id)
        main->Post(&recorder, id);
    });
    poster.join();
    EXPECT_EQ(1u, ss->wake_ups());
    ASSERT_TRUE(Readable(ss->fd(), 0));

    ss->Pump();
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
              recorder.ids);
    EXPECT_FALSE(Readable(ss->fd(), 0));
    EXPECT_EQ(kForever, ss->timer_delay_ms());

    // The next post wakes the loop again.
    main->Post(&recorder, 11);
    EXPECT_EQ(2u, ss->wake_ups());
    EXPECT_TRUE(Readable(ss->fd(), 0));
  });
}

TEST(HostLoopSocketServerTest, WorkPostedDuringAPumpWaitsForTheNextPump) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    Recorder later;
    std::vector<uint32_t> ran;
    FunctionHandler first([&](Message* msg) {
      ran.push_back(msg->message_id);
      if (msg->message_id == 1) {
        main->Post(&later, 100);
        main->Post(&later, 101);
      }
    });
    for (uint32_t id = 1; id <= 3; ++id)
      main->Post(&first, id);

    ss->Pump();
    // As many as were queued when the pump began: the host loop gets control
    // back even when handlers keep posting.
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 3}), ran);
    EXPECT_TRUE(later.ids.empty());
    ASSERT_TRUE(Readable(ss->fd(), 0));

    ss->Pump();
    EXPECT_EQ(std::vector<uint32_t>({100, 101}), later.ids);
    EXPECT_FALSE(Readable(ss->fd(), 0));
  });
}

TEST(HostLoopSocketServerTest, PumpServesASendToTheAdoptedThread) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    const PlatformThreadId main_id = CurrentThreadId();
    std::atomic<PlatformThreadId> ran_on(0);
    Event done(true, false);
    std::thread sender([&] {
      ran_on = main->Invoke<PlatformThreadId>([] { return CurrentThreadId(); });
      done.Set();
    });
    // The queue holds nothing, yet one pump runs the waiting send.
    ASSERT_TRUE(Readable(ss->fd(), kTimeoutMs));
    EXPECT_EQ(0u, main->size());
    ss->Pump();
    if (!done.Wait(kTimeoutMs)) {
      ADD_FAILURE() << "The pump left the send waiting";
      main->Stop();  // Releases the sender, so that the test ends.
    }
    sender.join();
    EXPECT_EQ(main_id, ran_on.load());
  });
}

TEST(HostLoopSocketServerTest, DelayedMessageArmsTheTimerAndThePumpDisarmsIt) {
  ScopedFakeClock clock;
  OnAdoptedThread([&clock](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    Recorder recorder;
    main->PostDelayed(500, &recorder, 7);
    ASSERT_TRUE(Readable(ss->fd(), 0));

    ss->Pump();
    EXPECT_TRUE(recorder.ids.empty());
    EXPECT_EQ(500, ss->timer_delay_ms());
    // Armed, not yet due: the loop sleeps.
    EXPECT_FALSE(Readable(ss->fd(), 0));

    // An early pump (the timer runs on the system's clock) re-arms for what
    // is left.
    clock.AdvanceMs(499);
    ss->Pump();
    EXPECT_TRUE(recorder.ids.empty());
    EXPECT_EQ(1, ss->timer_delay_ms());

    clock.AdvanceMs(1);
    ss->Pump();
    EXPECT_EQ(std::vector<uint32_t>({7}), recorder.ids);
    EXPECT_EQ(kForever, ss->timer_delay_ms());
  });
}

TEST(HostLoopSocketServerTest, TimerMakesTheDescriptorReadableWhenDue) {
  ScopedFakeClock clock;
  OnAdoptedThread([&clock](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    Recorder recorder;
    main->PostDelayed(5, &recorder, 1);
    ss->Pump();
    ASSERT_EQ(5, ss->timer_delay_ms());

    // Nothing but the timer can wake the loop now.
    ASSERT_TRUE(Readable(ss->fd(), kTimeoutMs));
    clock.AdvanceMs(5);
    ss->Pump();
    EXPECT_EQ(std::vector<uint32_t>({1}), recorder.ids);
    // Disarmed, and the expiry is no longer pending.
    EXPECT_EQ(kForever, ss->timer_delay_ms());
    EXPECT_FALSE(Readable(ss->fd(), 20));
  });
}

// Counts the events of a socket and remembers which socket reported them.
class SocketEvents : public sigslot::has_slots<> {
 public:
  explicit SocketEvents(AsyncSocket* socket) {
    socket->SignalReadEvent.connect(this, &SocketEvents::OnRead);
    socket->SignalWriteEvent.connect(this, &SocketEvents::OnWrite);
    socket->SignalConnectEvent.connect(this, &SocketEvents::OnConnect);
    socket->SignalCloseEvent.connect(this, &SocketEvents::OnClose);
  }
  int reads = 0;
  int writes = 0;
  int connects = 0;
  int closes = 0;
  AsyncSocket* last = nullptr;

 private:
  void OnRead(AsyncSocket* s) {
    ++reads;
    last = s;
  }
  void OnWrite(AsyncSocket* s) {
    ++writes;
    last = s;
  }
  void OnConnect(AsyncSocket* s) {
    ++connects;
    last = s;
  }
  void OnClose(AsyncSocket* s, int) {
    ++closes;
    last = s;
  }
};

TEST(HostLoopSocketServerTest, SendFromTheAdoptedThreadWaitsForTheWakeUpOnly) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    Thread worker;
    ASSERT_TRUE(worker.Start());

    std::unique_ptr<AsyncSocket> rx(ss->CreateAsyncSocket(kAfInet, kSockDgram));
    ASSERT_TRUE(rx);
    ASSERT_EQ(0, rx->Bind(kLoopback));
    SocketEvents rx_events(rx.get());
    std::unique_ptr<AsyncSocket> tx(ss->CreateAsyncSocket(kAfInet, kSockDgram));
    ASSERT_TRUE(tx);

    Recorder recorder;
    main->Post(&recorder, 1);
    main->PostDelayed(0, &recorder, 2);
    const bool ran = worker.Invoke<bool>([&] {
      main->Post(&recorder, 3);
      return tx->SendTo("x", 1, rx->GetLocalAddress()) == 1;
    });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(Readable(ss->fd(), kTimeoutMs));  // The datagram is there.
    // While the send waited, no message ran and no socket was served.
    EXPECT_TRUE(recorder.ids.empty());
    EXPECT_EQ(0, rx_events.reads);

    // The host loop catches up afterwards.
    EXPECT_TRUE(PumpUntil(
        ss, [&] { return recorder.ids.size() == 3u && rx_events.reads == 1; }));
    EXPECT_EQ(std::vector<uint32_t>({1, 3, 2}), recorder.ids);
    worker.Stop();
  });
}

struct QuitCase {
  const char* name;
  bool process_io;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
  *os << c.name;
}

class HostLoopQuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(HostLoopQuitTest, QuitEndsTheWait) {
  const bool process_io = GetParam().process_io;
  OnAdoptedThread([process_io](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    std::thread quitter([ss] { ss->PostQuit(); });
    EXPECT_FALSE(ss->Wait(kForever, process_io));
    quitter.join();

    // The quit was used up: the next wait ends on a wake-up, with true.
    Recorder recorder;
    main->Post(&recorder, 1);
    EXPECT_TRUE(ss->Wait(kForever, process_io));
    PumpWhileReadable(ss);
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         HostLoopQuitTest,
                         ::testing::Values(QuitCase{"SendWait", false},
                                           QuitCase{"OwnLoop", true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(HostLoopSocketServerTest, ThreadQuitEndsRunAndIsIgnoredOutsideIt) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    // Outside Run there is no loop of the SDK's to end.
    main->Quit();
    Recorder recorder;
    main->Post(&recorder, 1);
    EXPECT_TRUE(ss->Wait(kForever, false));

    std::thread quitter;
    Event returned(true, false);
    FunctionHandler start_quitter([&](Message*) {
      quitter = std::thread([main, &returned] {
        main->Quit();
        if (!returned.Wait(kTimeoutMs)) {
          ADD_FAILURE() << "The quit did not end Run";
          main->Stop();  // Ends it another way, so that the test ends.
        }
      });
    });
    main->Post(&start_quitter);
    main->Run();  // Returns once the quit arrives.
    returned.Set();
    quitter.join();
    EXPECT_EQ(std::vector<uint32_t>({1}), recorder.ids);
    EXPECT_FALSE(main->IsQuitting());
  });
}

TEST(HostLoopSocketServerTest, DatagramWakesTheHostLoop) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    std::unique_ptr<AsyncSocket> rx(ss->CreateAsyncSocket(kAfInet, kSockDgram));
    std::unique_ptr<AsyncSocket> tx(ss->CreateAsyncSocket(kAfInet, kSockDgram));
    ASSERT_TRUE(rx && tx);
    ASSERT_EQ(0, rx->Bind(kLoopback));
    SocketEvents events(rx.get());
    ASSERT_TRUE(PumpWhileReadable(ss));

    ASSERT_EQ(5, tx->SendTo("hello", 5, rx->GetLocalAddress()));
    ASSERT_TRUE(PumpUntil(ss, [&] { return events.reads == 1; }));
    EXPECT_EQ(rx.get(), events.last);
    // The slot did not read: the loop goes quiet rather than spinning.
    EXPECT_TRUE(PumpWhileReadable(ss));
    EXPECT_EQ(1, events.reads);

    // Reading outside a pump (from the application's own handler) asks for
    // the next datagram again, and that one wakes the loop too.
    char buf[16];
    SocketAddress from;
    ASSERT_EQ(5, rx->RecvFrom(buf, sizeof(buf), &from));
    EXPECT_EQ("hello", std::string(buf, 5));
    EXPECT_EQ(tx->GetLocalAddress().port(), from.port());
    ASSERT_TRUE(PumpWhileReadable(ss));
    ASSERT_EQ(3, tx->SendTo("bye", 3, rx->GetLocalAddress()));
    ASSERT_TRUE(PumpUntil(ss, [&] { return events.reads == 2; }));
  });
}

TEST(HostLoopSocketServerTest, StreamConnectsAcceptsReadsAndClosesAfterData) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    std::unique_ptr<AsyncSocket> listener(
        ss->CreateAsyncSocket(kAfInet, kSockStream));
    std::unique_ptr<AsyncSocket> client(
        ss->CreateAsyncSocket(kAfInet, kSockStream));
    ASSERT_TRUE(listener && client);
    ASSERT_EQ(0, listener->Bind(kLoopback));
    ASSERT_EQ(0, listener->Listen(5));
    SocketEvents listener_events(listener.get());
    SocketEvents client_events(client.get());

    ASSERT_EQ(0, client->Connect(listener->GetLocalAddress()));
    ASSERT_TRUE(PumpUntil(ss, [&] {
      return listener_events.reads == 1 && client_events.connects == 1;
    }));
    EXPECT_EQ(client.get(), client_events.last);

    std::unique_ptr<AsyncSocket> accepted(listener->Accept(nullptr));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(Socket::CS_CONNECTED, accepted->GetState());
    SocketEvents accepted_events(accepted.get());

    // Data followed by the close: the close waits until the data is read.
    ASSERT_EQ(4, client->Send("ping", 4));
    ASSERT_TRUE(PumpUntil(ss, [&] { return accepted_events.reads == 1; }));
    client->Close();
    ASSERT_TRUE(PumpWhileReadable(ss));
    EXPECT_EQ(0, accepted_events.closes);

    char buf[16];
    ASSERT_EQ(4, accepted->Recv(buf, sizeof(buf)));
    EXPECT_EQ("ping", std::string(buf, 4));
    ASSERT_TRUE(PumpUntil(ss, [&] { return accepted_events.closes == 1; }));
    EXPECT_EQ(accepted.get(), accepted_events.last);
    EXPECT_EQ(Socket::CS_CLOSED, accepted->GetState());
  });
}

TEST(HostLoopSocketServerTest, PeerCloseWithoutDataIsReported) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    std::unique_ptr<AsyncSocket> listener(
        ss->CreateAsyncSocket(kAfInet, kSockStream));
    std::unique_ptr<AsyncSocket> client(
        ss->CreateAsyncSocket(kAfInet, kSockStream));
    ASSERT_TRUE(listener && client);
    ASSERT_EQ(0, listener->Bind(kLoopback));
    ASSERT_EQ(0, listener->Listen(5));
    SocketEvents listener_events(listener.get());
    ASSERT_EQ(0, client->Connect(listener->GetLocalAddress()));
    ASSERT_TRUE(PumpUntil(ss, [&] { return listener_events.reads == 1; }));
    std::unique_ptr<AsyncSocket> accepted(listener->Accept(nullptr));
    ASSERT_TRUE(accepted);
    SocketEvents accepted_events(accepted.get());

    // The close is noticed in one pass and reported in the next, which
    // nothing else would ask for.
    client->Close();
    EXPECT_TRUE(PumpUntil(ss, [&] { return accepted_events.closes == 1; }));
  });
}

TEST(HostLoopSocketServerTest, BlockedSendOutsideAPumpWakesWhenWritable) {
  OnAdoptedThread([](HostLoopThread* main) {
    HostLoopSocketServer* ss = main->host_loop();
    // The peer is a plain system socket, so that only the client's own
    // interest can wake the loop.
    const int peer_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer_listener, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(0, bind(peer_listener, reinterpret_cast<sockaddr*>(&addr), len));
    ASSERT_EQ(0, listen(peer_listener, 1));
    ASSERT_EQ(0, getsockname(peer_listener, reinterpret_cast<sockaddr*>(&addr),
                             &len));

    std::unique_ptr<AsyncSocket> client(
        ss->CreateAsyncSocket(kAfInet, kSockStream));
    ASSERT_TRUE(client);
    SocketEvents client_events(client.get());
    ASSERT_EQ(0, client->Connect(SocketAddress(ntohl(addr.sin_addr.s_addr),
                                               ntohs(addr.sin_port))));
    ASSERT_TRUE(PumpUntil(ss, [&] { return client_events.connects == 1; }));
    const int peer = accept4(peer_listener, nullptr, nullptr, SOCK_NONBLOCK);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(PumpWhileReadable(ss));
    const int writes_before = client_events.writes;

    // Fill the connection until the send would block; nothing pumps here.
    std::vector<char> chunk(16384, 'x');
    int sent = 0;
    while (sent < 64 * 1024 * 1024) {
      const int n = client->Send(chunk.data(), chunk.size());
      if (n < 0)
        break;
      sent += n;
    }
    ASSERT_TRUE(client->IsBlocking());

    // Draining the other end makes room: the writable client wakes the loop.
    std::vector<char> sink(1 << 20);
    while (recv(peer, sink.data(), sink.size(), 0) > 0) {
    }
    EXPECT_TRUE(Readable(ss->fd(), kTimeoutMs));
    EXPECT_TRUE(
        PumpUntil(ss, [&] { return client_events.writes > writes_before; }));
    close(peer);
    close(peer_listener);
  });
}

}  // namespace
}  // namespace rtc
