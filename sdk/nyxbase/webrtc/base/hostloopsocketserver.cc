#include "webrtc/base/hostloopsocketserver.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// What fired in the epoll set: the tag of each kind of descriptor.
enum : uint64_t { kWakeTag = 1, kTimerTag = 2, kSocketTag = 3 };

bool AddToEpoll(int epoll_fd, int fd, uint64_t tag) {
  epoll_event e = {};
  e.events = EPOLLIN;
  e.data.u64 = tag;
  return epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &e) == 0;
}

}  // namespace

// One async socket of the adopted thread: the physical server's socket,
// whose current interest the host-loop server keeps in its epoll set. Every
// call that may change that interest updates the set at once, so readiness
// wakes the host loop even when the call was made outside a pump (from the
// application's own event handler).
class HostLoopSocket : public AsyncSocket, public sigslot::has_slots<> {
 public:
  HostLoopSocket(HostLoopSocketServer* server,
                 AsyncSocket* inner,
                 Dispatcher* dispatcher)
      : server_(server),
        inner_(inner),
        dispatcher_(dispatcher),
        registered_fd_(-1),
        registered_events_(0) {
    inner_->SignalReadEvent.connect(this, &HostLoopSocket::OnReadEvent);
    inner_->SignalWriteEvent.connect(this, &HostLoopSocket::OnWriteEvent);
    inner_->SignalConnectEvent.connect(this, &HostLoopSocket::OnConnectEvent);
    inner_->SignalCloseEvent.connect(this, &HostLoopSocket::OnCloseEvent);
    server_->UpdateSocket(this);
  }

  ~HostLoopSocket() override {
    // Out of the set before the descriptor closes and its number is reused.
    server_->RemoveSocket(this);
  }

  SocketAddress GetLocalAddress() const override {
    return inner_->GetLocalAddress();
  }
  SocketAddress GetRemoteAddress() const override {
    return inner_->GetRemoteAddress();
  }
  int Bind(const SocketAddress& addr) override {
    return Updated(inner_->Bind(addr));
  }
  int Connect(const SocketAddress& addr) override {
    return Updated(inner_->Connect(addr));
  }
  int Send(const void* pv, size_t cb) override {
    return Updated(inner_->Send(pv, cb));
  }
  int SendTo(const void* pv, size_t cb, const SocketAddress& addr) override {
    return Updated(inner_->SendTo(pv, cb, addr));
  }
  int Recv(void* pv, size_t cb) override { return Read(inner_->Recv(pv, cb)); }
  int RecvFrom(void* pv, size_t cb, SocketAddress* paddr) override {
    return Read(inner_->RecvFrom(pv, cb, paddr));
  }
  int Listen(int backlog) override { return Updated(inner_->Listen(backlog)); }
  AsyncSocket* Accept(SocketAddress* paddr) override {
    AsyncSocket* accepted = inner_->Accept(paddr);
    server_->UpdateSocket(this);
    return accepted ? server_->Adopt(accepted) : nullptr;
  }
  int Close() override {
    // Out of the set before the descriptor closes and its number is reused;
    // a later Connect may open the socket again.
    server_->Unregister(this);
    return inner_->Close();
  }
  int GetError() const override { return inner_->GetError(); }
  void SetError(int error) override { inner_->SetError(error); }
  ConnState GetState() const override { return inner_->GetState(); }
  int EstimateMTU(uint16_t* mtu) override { return inner_->EstimateMTU(mtu); }
  int GetOption(Option opt, int* value) override {
    return inner_->GetOption(opt, value);
  }
  int SetOption(Option opt, int value) override {
    return inner_->SetOption(opt, value);
  }

 private:
  friend class HostLoopSocketServer;

  int Updated(int result) {
    server_->UpdateSocket(this);
    return result;
  }
  // A close that arrived behind unread data is reported by the physical
  // server's next pass once the data is gone; a read makes sure there is
  // one.
  int Read(int result) {
    server_->UpdateSocket(this);
    server_->WakeUp();
    return result;
  }

  void OnReadEvent(AsyncSocket*) { SignalReadEvent(this); }
  void OnWriteEvent(AsyncSocket*) { SignalWriteEvent(this); }
  void OnConnectEvent(AsyncSocket*) { SignalConnectEvent(this); }
  void OnCloseEvent(AsyncSocket*, int error) { SignalCloseEvent(this, error); }

  HostLoopSocketServer* const server_;
  const std::unique_ptr<AsyncSocket> inner_;
  // The same object as |inner_|, seen as what the physical server polls.
  Dispatcher* const dispatcher_;
  // What the epoll set holds for this socket.
  int registered_fd_;
  uint32_t registered_events_;
};

// Server.

HostLoopSocketServer::HostLoopSocketServer()
    : physical_(new PhysicalSocketServer()),
      queue_(nullptr),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      timer_fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      epoll_fd_(epoll_create1(EPOLL_CLOEXEC)),
      posted_(false),
      quit_(false),
      wake_ups_(0),
      timer_delay_ms_(kForever) {
  if (wake_fd_ >= 0 && timer_fd_ >= 0 && epoll_fd_ >= 0 &&
      AddToEpoll(epoll_fd_, wake_fd_, kWakeTag) &&
      AddToEpoll(epoll_fd_, timer_fd_, kTimerTag)) {
    LOG_T_F(LS_INFO) << "wnd_ created.";
    return;
  }
  LOG_T_F(LS_ERROR) << "Failed to create message window.";
  for (int* fd : {&wake_fd_, &timer_fd_, &epoll_fd_}) {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
}

HostLoopSocketServer::~HostLoopSocketServer() {
  LOG_T_F(LS_INFO);
  for (int fd : {epoll_fd_, timer_fd_, wake_fd_}) {
    if (fd >= 0)
      close(fd);
  }
}

Socket* HostLoopSocketServer::CreateSocket(int family, int type) {
  // A blocking socket is never waited on.
  return physical_->CreateSocket(family, type);
}

AsyncSocket* HostLoopSocketServer::CreateAsyncSocket(int family, int type) {
  AsyncSocket* inner = physical_->CreateAsyncSocket(family, type);
  return inner ? Adopt(inner) : nullptr;
}

AsyncSocket* HostLoopSocketServer::Adopt(AsyncSocket* inner) {
  // The physical server's async sockets are its dispatchers.
  Dispatcher* dispatcher = dynamic_cast<Dispatcher*>(inner);
  if (!dispatcher) {
    delete inner;
    return nullptr;
  }
  HostLoopSocket* socket = new HostLoopSocket(this, inner, dispatcher);
  CritScope cs(&sockets_crit_);
  sockets_.push_back(socket);
  return socket;
}

void HostLoopSocketServer::UpdateSocket(HostLoopSocket* socket) {
  if (epoll_fd_ < 0)
    return;
  const int fd = socket->dispatcher_->GetSocket();
  const uint32_t events =
      fd == kInvalidSocket
          ? 0u
          : static_cast<uint16_t>(socket->dispatcher_->GetPollEvents());
  if (fd == socket->registered_fd_ && events == socket->registered_events_)
    return;
  if (socket->registered_fd_ >= 0 &&
      (fd != socket->registered_fd_ || events == 0)) {
    // The socket reopened (or has nothing to wait for): the old entry goes.
    // An entry whose descriptor was closed is already gone, so a failure
    // here means nothing.
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, socket->registered_fd_, nullptr);
    socket->registered_fd_ = -1;
    socket->registered_events_ = 0;
  }
  if (events == 0)
    return;
  epoll_event e = {};
  e.events = events;
  e.data.u64 = kSocketTag;
  const int op = socket->registered_fd_ == fd ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
  if (epoll_ctl(epoll_fd_, op, fd, &e) != 0) {
    LOG_ERRNO(LS_ERROR) << "epoll_ctl failed";
    return;
  }
  socket->registered_fd_ = fd;
  socket->registered_events_ = events;
}

void HostLoopSocketServer::Unregister(HostLoopSocket* socket) {
  if (socket->registered_fd_ >= 0) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, socket->registered_fd_, nullptr);
    socket->registered_fd_ = -1;
    socket->registered_events_ = 0;
  }
}

void HostLoopSocketServer::RemoveSocket(HostLoopSocket* socket) {
  Unregister(socket);
  CritScope cs(&sockets_crit_);
  sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), socket),
                 sockets_.end());
}

void HostLoopSocketServer::SetMessageQueue(MessageQueue* queue) {
  queue_ = queue;
}

void HostLoopSocketServer::WakeUp() {
  // The write happens under the lock, so that a set flag always means a
  // readable descriptor and no wake-up is ever lost.
  CritScope cs(&crit_);
  if (wake_fd_ < 0 || posted_)
    return;
  posted_ = true;
  uint64_t one = 1;
  ssize_t ignored = write(wake_fd_, &one, sizeof(one));
  (void)ignored;
  wake_ups_.fetch_add(1);
}

void HostLoopSocketServer::PostQuit() {
  quit_.store(true);
  CritScope cs(&crit_);
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    ssize_t ignored = write(wake_fd_, &one, sizeof(one));
    (void)ignored;
  }
}

void HostLoopSocketServer::DrainWakeUps() {
  if (wake_fd_ >= 0) {
    uint64_t count;
    ssize_t ignored = read(wake_fd_, &count, sizeof(count));
    (void)ignored;
  }
}

void HostLoopSocketServer::Pump() {
  {
    CritScope cs(&crit_);
    posted_ = false;
    DrainWakeUps();
  }

  MessageQueue* queue = queue_;
  if (queue) {
    // Pending synchronous sends are not counted, hence at least one pass.
    const size_t count = std::max<size_t>(1u, queue->size());
    for (size_t i = 0; i < count; ++i) {
      Message msg;
      if (!queue->Get(&msg, 0, false))
        break;
      queue->Dispatch(&msg);
    }
  }

  PumpSockets();
  ArmTimer(queue ? queue->GetDelay() : kForever);
}

void HostLoopSocketServer::PumpSockets() {
  {
    CritScope cs(&sockets_crit_);
    if (sockets_.empty())
      return;
  }
  const bool ready = SocketsReady();
  physical_->Wait(0, true);
  {
    // The pass's slots changed what the sockets wait for.
    CritScope cs(&sockets_crit_);
    for (HostLoopSocket* socket : sockets_)
      UpdateSocket(socket);
  }
  // A close signalled in this pass is reported by the next one, which a
  // wake-up makes sure of.
  if (ready)
    WakeUp();
}

bool HostLoopSocketServer::SocketsReady() {
  epoll_event events[8];
  const int n = epoll_wait(epoll_fd_, events, 8, 0);
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u64 == kSocketTag)
      return true;
  }
  // A batch holds at most two entries that are not sockets, so a ready
  // socket is never crowded out.
  return false;
}

void HostLoopSocketServer::ArmTimer(int delay_ms) {
  if (timer_fd_ < 0)
    return;
  // Disarming cleared any expiry, and a disarmed timer has none since:
  // once disarmed, a pump without delayed messages leaves it alone.
  if (delay_ms == kForever && timer_delay_ms_.load() == kForever)
    return;
  itimerspec timer = {};
  if (delay_ms != kForever) {
    timer.it_value.tv_sec = delay_ms / 1000;
    timer.it_value.tv_nsec = (delay_ms % 1000) * 1000000L;
    // A zero value would disarm the timer; a due message fires it at once.
    if (delay_ms == 0)
      timer.it_value.tv_nsec = 1;
  }
  // Setting the timer also clears an expiry that has not been read.
  timerfd_settime(timer_fd_, 0, &timer, nullptr);
  timer_delay_ms_.store(delay_ms);
}

bool HostLoopSocketServer::Wait(int cms, bool process_io) {
  if (!process_io)
    return WaitForWakeUp(cms);

  const uint32_t start = Time();
  while (true) {
    const int timeout =
        cms == kForever ? -1 : std::max(0, cms - TimeSince(start));
    int n;
    if (epoll_fd_ >= 0) {
      epoll_event events[4];
      n = epoll_wait(epoll_fd_, events, 4, timeout);
    } else {
      n = poll(nullptr, 0, timeout);
    }
    if (n < 0) {
      if (errno == EINTR)
        continue;
      LOG_ERRNO(LS_ERROR) << "GetMessage failed.";
      return false;
    }
    if (quit_.exchange(false))
      return false;
    // The wait's time is up.
    if (n == 0)
      return true;
    Pump();
    // A wait without limit ends after one event (the elapsed time, compared
    // as a signed number, always exceeds -1).
    if (TimeSince(start) >= cms)
      return true;
  }
}

bool HostLoopSocketServer::WaitForWakeUp(int cms) {
  if (cms == 0)
    return true;
  {
    // A wake-up from now on is signalled again even if one is outstanding.
    CritScope cs(&crit_);
    posted_ = false;
  }
  if (wake_fd_ >= 0) {
    const uint32_t start = Time();
    while (true) {
      const int timeout =
          cms == kForever ? -1 : std::max(0, cms - TimeSince(start));
      pollfd wake = {wake_fd_, POLLIN, 0};
      const int n = poll(&wake, 1, timeout);
      if (n >= 0)
        break;
      if (errno != EINTR) {
        LOG_ERRNO(LS_ERROR) << "GetMessage failed.";
        return false;
      }
    }
  } else {
    poll(nullptr, 0, cms);
  }
  {
    CritScope cs(&crit_);
    DrainWakeUps();
    posted_ = false;
  }
  return !quit_.exchange(false);
}

// Thread.

HostLoopThread::HostLoopThread() : Thread(&host_loop_server), tid_(0) {}

HostLoopThread::~HostLoopThread() {
  // An adopted thread belongs to the application and goes on running. The
  // server outlives the queue (it was built first), so the queue needs no
  // other server for the rest of its destruction.
  if (IsOwned())
    Stop();
}

void HostLoopThread::Quit() {
  if (tid_.load() != 0)
    host_loop_server.PostQuit();
}

void HostLoopThread::Run() {
  tid_.store(CurrentThreadId());
  ProcessMessages(kForever);
  tid_.store(0);
}

}  // namespace rtc
