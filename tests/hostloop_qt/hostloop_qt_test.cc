/*
 * Shows that a Qt event loop, woken through a single descriptor, can run the work of an SDK
 * thread. The Qt thread is wrapped as a HostLoopThread, and a notifier on its descriptor calls
 * Pump. Posted messages, a blocking Invoke from a worker, a delayed message and a UDP datagram
 * each note their arrival, and whichever comes last quits the loop. A 10-second timer ends a run
 * in which something is missing.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/hostloopsocketserver.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

class FunctionHandler : public MessageHandler {
 public:
  explicit FunctionHandler(std::function<void(Message*)> f)
      : f_(std::move(f)) {}
  void OnMessage(Message* msg) override { f_(msg); }

 private:
  std::function<void(Message*)> f_;
};

// sigslot connects to member functions of a has_slots object, so a lambda needs this carrier.
class ReadCounter : public sigslot::has_slots<> {
 public:
  explicit ReadCounter(std::function<void()> on_read)
      : on_read_(std::move(on_read)) {}
  void OnRead(AsyncSocket*) { on_read_(); }

 private:
  std::function<void()> on_read_;
};

// The application's event loop, as the client runs it: a socket notifier on
// the adopted thread's descriptor pumps the SDK's work.
TEST(HostLoopQtTest, QtEventLoopRunsPostedSentDelayedAndSocketWork) {
  // QCoreApplication keeps references to argc and argv, so they are locals that outlive it.
  int argc = 1;
  char name[] = "hostloop_qt_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  // The cast also checks that wrapping this thread gives the host-loop kind.
  HostLoopThread* main = dynamic_cast<HostLoopThread*>(
      ThreadManager::Instance()->WrapCurrentThread());
  ASSERT_NE(nullptr, main);
  HostLoopSocketServer* ss = main->host_loop();
  QSocketNotifier notifier(ss->fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated,
                   [ss] { ss->Pump(); });

  // Touched only on the Qt thread.
  std::vector<uint32_t> posted;
  bool sent = false;
  bool datagram = false;
  // -1 means not run yet; quit_when_done waits for a value of 0 or more.
  qint64 delayed_after_ms = -1;
  auto quit_when_done = [&] {
    if (posted.size() == 10u && sent && datagram && delayed_after_ms >= 0)
      app.quit();
  };

  FunctionHandler on_posted([&](Message* msg) {
    posted.push_back(msg->message_id);
    quit_when_done();
  });
  // Started before the message is posted, so the measured time covers the whole delay.
  QElapsedTimer clock;
  clock.start();
  FunctionHandler on_delayed([&](Message*) {
    delayed_after_ms = clock.elapsed();
    quit_when_done();
  });
  main->PostDelayed(20, &on_delayed);

  std::unique_ptr<AsyncSocket> rx(ss->CreateAsyncSocket(kAfInet, kSockDgram));
  std::unique_ptr<AsyncSocket> tx(ss->CreateAsyncSocket(kAfInet, kSockDgram));
  ASSERT_TRUE(rx && tx);
  // Port 0 lets the system choose a free port, which GetLocalAddress reports for the send below.
  ASSERT_EQ(0, rx->Bind(SocketAddress("127.0.0.1", 0)));
  ReadCounter reads([&] {
    char buf[8];
    datagram = rx->Recv(buf, sizeof(buf)) == 2;
    quit_when_done();
  });
  rx->SignalReadEvent.connect(&reads, &ReadCounter::OnRead);
  // Sent before the loop starts; the datagram waits in the socket until the loop pumps.
  ASSERT_EQ(2, tx->SendTo("hi", 2, rx->GetLocalAddress()));

  const PlatformThreadId qt_thread = CurrentThreadId();
  std::atomic<PlatformThreadId> sent_on(0);
  std::thread worker([&] {
    for (uint32_t id = 1; id <= 10; ++id)
      main->Post(&on_posted, id);
    // Invoke blocks the worker until the lambda has run on the Qt thread, so sent is set there.
    // sent_on is stored by the worker afterwards, perhaps once the loop has already quit, so it is
    // read only after the join.
    sent_on = main->Invoke<PlatformThreadId>([&] {
      sent = true;
      quit_when_done();
      return CurrentThreadId();
    });
  });

  bool timed_out = false;
  QTimer::singleShot(10000, &app, [&] {
    timed_out = true;
    app.quit();
  });
  app.exec();
  // Must follow exec: the worker's Invoke needs the running loop, and joining earlier would
  // deadlock.
  worker.join();

  EXPECT_FALSE(timed_out);
  EXPECT_EQ(std::vector<uint32_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), posted);
  EXPECT_EQ(qt_thread, sent_on.load());
  EXPECT_TRUE(datagram);
  // Never early (the runtime clock counts whole milliseconds).
  EXPECT_GE(delayed_after_ms, 19);
}

}  // namespace
}  // namespace rtc
