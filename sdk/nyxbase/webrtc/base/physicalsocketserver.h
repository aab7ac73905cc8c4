#pragma once

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketserver.h"

namespace rtc {

// The events a socket asks to have reported.
enum DispatcherEvent : uint32_t {
  DE_READ = 0x0001,
  DE_WRITE = 0x0002,
  DE_CONNECT = 0x0004,
  DE_CLOSE = 0x0008,
  DE_ACCEPT = 0x0010,
};

// A socket descriptor; kInvalidSocket when there is none.
typedef int SocketHandle;
const SocketHandle kInvalidSocket = -1;

// The network events of one socket since the last look, each with its error
// code (a socket error number): what the wait loop turns into dispatcher
// events.
struct NetworkEvents {
  enum Bit {
    kRead = 0,
    kWrite,
    kConnect,
    kAccept,
    kClose,
    kCount,
  };
  uint32_t fired;  // 1 << Bit for each event that occurred
  int error[kCount];
};

class AsyncResolver;
class AsyncResolverInterface;
class PhysicalSocketServer;

// Something the physical socket server waits on: a socket, or an event
// object (an eventfd here) for wake-ups.
class Dispatcher {
 public:
  virtual ~Dispatcher() {}
  virtual uint32_t GetRequestedEvents() = 0;
  virtual void OnPreEvent(uint32_t ff) = 0;
  virtual void OnEvent(uint32_t ff, int err) = 0;
  // The event object, or -1 for a socket.
  virtual int GetWSAEvent() = 0;
  virtual SocketHandle GetSocket() = 0;
  // Reports a deferred close once nothing is left to read; true when it did.
  virtual bool CheckSignalClose() = 0;

  // The system edge of the wait loop (sockets only): the poll events
  // (POLLIN, POLLOUT, POLLRDHUP; epoll uses the same bits) that stand for
  // the requested events, 0 leaving the socket out of this pass; and the
  // translation of what the system reported into network events.
  virtual short GetPollEvents() { return 0; }
  virtual bool EnumNetworkEvents(short /*revents*/, NetworkEvents* /*events*/) {
    return false;
  }
};

// A non-blocking system socket with Winsock-style results; errors are kept
// as Winsock numbers. Created by a PhysicalSocketServer, whose wait loop
// reports its readiness once it is registered (SocketDispatcher).
class PhysicalSocket : public AsyncSocket, public sigslot::has_slots<> {
 public:
  explicit PhysicalSocket(PhysicalSocketServer* ss,
                          SocketHandle s = kInvalidSocket);
  ~PhysicalSocket() override;

  // Opens a socket of |family| (kAfInet, kAfInet6) and |type| (kSockStream,
  // kSockDgram), closing any open one first.
  virtual bool Create(int family, int type);

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;

  int Bind(const SocketAddress& bind_addr) override;
  int Connect(const SocketAddress& addr) override;

  int GetError() const override;
  void SetError(int error) override;

  ConnState GetState() const override;

  int GetOption(Option opt, int* value) override;
  int SetOption(Option opt, int value) override;

  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* buffer,
             size_t length,
             const SocketAddress& addr) override;
  int Recv(void* buffer, size_t length) override;
  int RecvFrom(void* buffer, size_t length, SocketAddress* out_addr) override;

  int Listen(int backlog) override;
  AsyncSocket* Accept(SocketAddress* out_addr) override;

  int Close() override;

  int EstimateMTU(uint16_t* mtu) override;

 protected:
  int DoConnect(const SocketAddress& connect_addr);
  // Connecting to a host name that still needs resolving: the lookup runs
  // in the background and the connect follows in OnResolveResult.
  int ConnectByName(const SocketAddress& addr);
  void OnResolveResult(AsyncResolverInterface* resolver);

  // Stores the error of the system call that just returned |result|: 0
  // after success, the translated errno after a failure.
  void UpdateLastError(int result);

  // The (level, name) of an option; false when it has none here.
  static bool TranslateOption(Option opt, int* slevel, int* sopt);

  // The poll side of the wait loop (see Dispatcher).
  short PollEvents();
  bool TakeNetworkEvents(short revents, NetworkEvents* events);

  PhysicalSocketServer* ss_;
  SocketHandle s_;
  // Senders on any thread enable events that the server's thread reads
  // while it polls.
  std::atomic<uint8_t> enabled_events_;
  bool udp_;
  // Read and written from any thread; an atomic serves as its lock.
  std::atomic<int> error_;
  ConnState state_;
  // Whether the socket listens: its readability means a connection to
  // accept.
  bool listening_;
  // Whether the peer's end of the stream (or a failure) has been reported;
  // poll keeps signalling it, the system it stands in for does so once.
  bool close_seen_;
  // The lookup of a pending connect by name; owned (freed with Destroy).
  AsyncResolver* resolver_;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(PhysicalSocket);
};

// A physical socket registered with its server, which reports its events.
class SocketDispatcher : public Dispatcher, public PhysicalSocket {
 public:
  explicit SocketDispatcher(PhysicalSocketServer* ss);
  SocketDispatcher(SocketHandle s, PhysicalSocketServer* ss);
  ~SocketDispatcher() override;

  // Switches the socket to non-blocking mode and registers it.
  bool Initialize();

  virtual bool Create(int type);
  bool Create(int family, int type) override;

  uint32_t GetRequestedEvents() override;
  void OnPreEvent(uint32_t ff) override;
  void OnEvent(uint32_t ff, int err) override;
  int GetWSAEvent() override;
  SocketHandle GetSocket() override;
  bool CheckSignalClose() override;
  short GetPollEvents() override;
  bool EnumNetworkEvents(short revents, NetworkEvents* events) override;

  int Close() override;

 private:
  friend class PhysicalSocketServer;
  static int NextId();

  // Changes when the socket closes, so that events of a pass that already
  // closed the socket in an earlier slot do not reach its next user.
  int id_;
  bool signal_close_;
  int signal_err_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SocketDispatcher);
};

// A dispatcher over an event object, for wake-ups.
class EventDispatcher : public Dispatcher {
 public:
  explicit EventDispatcher(PhysicalSocketServer* ss);
  ~EventDispatcher() override;

  virtual void Signal();

  uint32_t GetRequestedEvents() override;
  void OnPreEvent(uint32_t ff) override;
  void OnEvent(uint32_t ff, int err) override;
  int GetWSAEvent() override;
  SocketHandle GetSocket() override;
  bool CheckSignalClose() override;

 private:
  PhysicalSocketServer* ss_;
  int hev_;

  RTC_DISALLOW_COPY_AND_ASSIGN(EventDispatcher);
};

// Ends the server's wait when signalled.
class Signaler : public EventDispatcher {
 public:
  Signaler(PhysicalSocketServer* ss, bool* pf);
  ~Signaler() override;

  void OnEvent(uint32_t ff, int err) override;

 private:
  bool* pf_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Signaler);
};

// The socket server of every thread without a host loop: it creates
// physical sockets and waits, with epoll, for their events or a wake-up.
class PhysicalSocketServer : public SocketServer {
 public:
  PhysicalSocketServer();
  ~PhysicalSocketServer() override;

  using SocketFactory::CreateAsyncSocket;
  using SocketFactory::CreateSocket;
  Socket* CreateSocket(int family, int type) override;
  AsyncSocket* CreateAsyncSocket(int family, int type) override;

  // A registered socket around an accepted descriptor; null on failure.
  AsyncSocket* WrapSocket(SocketHandle s);

  bool Wait(int cms, bool process_io) override;
  void WakeUp() override;

  void Add(Dispatcher* dispatcher);
  void Remove(Dispatcher* dispatcher);

 private:
  // What a dispatcher is registered for in the epoll set.
  struct Registration {
    int fd;  // -1: not registered
    uint32_t events;
  };
  struct Fired {
    Dispatcher* dispatcher;  // only compared until found in the list
    bool is_event;
    uint32_t events;
  };

  bool WaitForWakeUpOnly(int cms);
  bool WaitAndProcess(int cms, std::vector<Fired>* fired);
  // Brings the registration of |dispatcher|, at |index| in the list, in line
  // with what it wants now (no events: not registered).
  void Register(size_t index,
                Dispatcher* dispatcher,
                int fd,
                uint32_t events,
                bool is_event);
  // The dispatch half of one pass, under the lock.
  void Dispatch(std::vector<Fired>* fired);
  // Around one event of |dispatcher|, called under the lock held once: the
  // event runs without it, since a listener may take a lock of its own
  // there under which another thread makes or closes a socket of this
  // server. Remove from another thread waits until the event is over, so
  // a dispatcher is not deleted under its own event.
  void BeginEvent(Dispatcher* dispatcher);
  void EndEvent();

  std::vector<Dispatcher*> dispatchers_;
  std::vector<Registration> registrations_;  // parallel to |dispatchers_|
  // The positions of the walks over |dispatchers_| in progress (next index
  // to visit, or the end of a walk), kept valid by Remove.
  std::vector<size_t*> iterators_;
  Signaler* signal_wakeup_;
  CriticalSection crit_;
  // The dispatchers whose events run now (nested waits add to it), on
  // |event_thread_|, and the signal that one of them ended.
  std::vector<Dispatcher*> in_event_;
  std::thread::id event_thread_;
  std::condition_variable_any event_ended_;
  int removers_waiting_;
  bool fWait_;
  // Sockets stay registered between passes, so a pass costs a system call
  // only where a socket's interest changed.
  int epoll_fd_;
  // The buffer of the outermost Wait, kept between calls; a nested Wait (a
  // slot waiting for a synchronous call) uses its own.
  int wait_depth_;
  std::vector<Fired> fired_;

  RTC_DISALLOW_COPY_AND_ASSIGN(PhysicalSocketServer);
};

}  // namespace rtc
