#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/platform_thread.h"
#include "webrtc/base/socketserver.h"
#include "webrtc/base/thread.h"

namespace rtc {

class HostLoopSocket;
class MessageQueue;
class PhysicalSocketServer;

// The socket server of an application thread that the SDK adopts as its main
// thread: the application keeps running its own event loop, and the SDK's
// posted work runs inside it. It stands in for the hidden message window of
// the Windows build (a registered wake-up message and a timer for the next
// delayed message on that window): here the window is one pollable
// descriptor, an epoll set over an eventfd for wake-ups, a timerfd for the
// next delayed message and the thread's sockets. Whoever owns the thread's
// event loop (a QSocketNotifier, a poll loop, a C program) watches fd() for
// reading and calls Pump() on that thread whenever it is readable.
//
// Sockets are created by a PhysicalSocketServer of its own: its wait pass
// dispatches their events inside Pump(), and each socket's descriptor sits
// in the epoll set with the interest the socket has at the moment (updated
// after every call on the socket and every pass), so that socket readiness
// makes fd() readable too.
class HostLoopSocketServer : public SocketServer {
 public:
  HostLoopSocketServer();
  ~HostLoopSocketServer() override;

  // The descriptor to watch for reading; -1 when it could not be set up (the
  // server then answers Wait, but WakeUp wakes nothing).
  int fd() const { return epoll_fd_; }

  // Serves the queue on the adopted thread: runs as many messages as the
  // queue holds when it starts (at least one pass, which also serves waiting
  // synchronous sends), so that work posted meanwhile waits for the next
  // pump and the host loop is never starved; then the socket events; then
  // arms the timer for the next delayed message, or disarms it.
  void Pump();

  // Stands for a quit message posted to the thread: the current or next
  // Wait on the thread returns false. Callable from any thread.
  void PostQuit();

  // The delay in ms the timer was last armed with, kForever while it is
  // disarmed.
  int timer_delay_ms() const { return timer_delay_ms_.load(); }
  // The wake-ups signalled so far; at most one is outstanding at a time.
  uint64_t wake_ups() const { return wake_ups_.load(); }

  using SocketFactory::CreateAsyncSocket;
  using SocketFactory::CreateSocket;
  Socket* CreateSocket(int family, int type) override;
  AsyncSocket* CreateAsyncSocket(int family, int type) override;

  void SetMessageQueue(MessageQueue* queue) override;
  // Without |process_io| (a thread blocked in a synchronous send) only a
  // wake-up ends the wait: no message, timer or socket is served. With it
  // (the thread's own loop) whatever makes fd() readable is pumped; a wait
  // without limit ends after one such event. False when a quit ended it.
  bool Wait(int cms, bool process_io) override;
  // At most one wake-up is outstanding; callable from any thread.
  void WakeUp() override;

 private:
  friend class HostLoopSocket;

  // The epoll set's view of one socket (see HostLoopSocket).
  void UpdateSocket(HostLoopSocket* socket);
  void Unregister(HostLoopSocket* socket);
  void RemoveSocket(HostLoopSocket* socket);
  AsyncSocket* Adopt(AsyncSocket* inner);

  bool WaitForWakeUp(int cms);
  void DrainWakeUps();
  void PumpSockets();
  bool SocketsReady();
  void ArmTimer(int delay_ms);

  std::unique_ptr<PhysicalSocketServer> physical_;
  MessageQueue* queue_;
  int wake_fd_;
  int timer_fd_;
  int epoll_fd_;

  // Guards posted_ and the wake-up descriptor's count.
  CriticalSection crit_;
  bool posted_;
  std::atomic<bool> quit_;
  std::atomic<uint64_t> wake_ups_;
  std::atomic<int> timer_delay_ms_;

  // The sockets in the epoll set; used on the adopted thread.
  CriticalSection sockets_crit_;
  std::vector<HostLoopSocket*> sockets_;

  RTC_DISALLOW_COPY_AND_ASSIGN(HostLoopSocketServer);
};

namespace internal {
// Lets the thread's server be built before the thread and go after it.
struct HostLoopServerHolder {
  HostLoopSocketServer host_loop_server;
};
}  // namespace internal

// The Thread of an application thread adopted by the SDK (what
// ThreadManager::WrapCurrentThread creates), waiting in a host-loop server of
// its own. Its messages run while the application's event loop pumps that
// server; Run is for when the SDK itself runs a loop on the thread.
class HostLoopThread : private internal::HostLoopServerHolder, public Thread {
 public:
  HostLoopThread();
  ~HostLoopThread() override;

  HostLoopSocketServer* host_loop() { return &host_loop_server; }

  // Ends a Run in progress, as a quit message to the thread does; outside
  // Run it does nothing. Stop does not use it.
  void Quit() override;
  // Processes messages until a quit ends the wait.
  void Run() override;

 private:
  // The system thread's id while Run executes, else 0.
  std::atomic<PlatformThreadId> tid_;

  RTC_DISALLOW_COPY_AND_ASSIGN(HostLoopThread);
};

}  // namespace rtc
