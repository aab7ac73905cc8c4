// UDP echo over loopback: one packet bounces between two sockets, through
// the physical socket server's wait loop and, for reference, through a bare
// poll loop over the same system calls. Items are round trips.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <benchmark/benchmark.h>

#include "webrtc/base/physicalsocketserver.h"

namespace rtc {
namespace {

// Both benchmarks use the same batch, so starting and ending a batch is spread over 1000 round
// trips in each and their item rates compare directly.
const int kRoundTripsPerWait = 1000;
const size_t kPacketSize = 200;

// Bounces a packet between |a| and |b|; after |count| round trips it wakes
// the server so that Wait returns.
class Echo : public sigslot::has_slots<> {
 public:
  Echo(PhysicalSocketServer* ss, AsyncSocket* a, AsyncSocket* b)
      : ss_(ss), a_(a), b_(b), packet_(kPacketSize, 'e') {
    a_->SignalReadEvent.connect(this, &Echo::OnARead);
    b_->SignalReadEvent.connect(this, &Echo::OnBRead);
    // The sockets must already be bound: they were bound to port 0, so the real port is known only
    // by asking the socket afterwards.
    a_address_ = a_->GetLocalAddress();
    b_address_ = b_->GetLocalAddress();
  }

  // Only queues the first packet. The handlers run, and the bouncing starts, once the caller
  // enters Wait.
  void Start(int count) {
    left_ = count;
    a_->SendTo(packet_.data(), packet_.size(), b_address_);
  }

 private:
  void OnBRead(AsyncSocket* s) {
    SocketAddress from;
    int n = s->RecvFrom(buf_, sizeof(buf_), &from);
    if (n > 0)
      s->SendTo(buf_, n, from);
  }
  void OnARead(AsyncSocket* s) {
    int n = s->RecvFrom(buf_, sizeof(buf_), nullptr);
    if (n <= 0)
      return;
    // Start sent the first packet, so a count of 1000 means 999 resends here. The 1000th reply is
    // not sent on, which leaves no packet in flight when the next Start begins.
    if (--left_ > 0) {
      s->SendTo(buf_, n, b_address_);
    } else {
      ss_->WakeUp();
    }
  }

  PhysicalSocketServer* ss_;
  AsyncSocket* a_;
  AsyncSocket* b_;
  SocketAddress a_address_;
  SocketAddress b_address_;
  std::string packet_;
  // Shared by both handlers, which run one after the other on the thread inside Wait. It is larger
  // than the 200-byte packet, so nothing is cut off.
  char buf_[2048];
  int left_ = 0;
};

void BM_PhysicalSocketServerUdpEcho(benchmark::State& state) {
  // Declared first so that it is destroyed last, after the echo and the sockets that use it.
  PhysicalSocketServer ss;
  std::unique_ptr<AsyncSocket> a(ss.CreateAsyncSocket(kSockDgram));
  std::unique_ptr<AsyncSocket> b(ss.CreateAsyncSocket(kSockDgram));
  a->Bind(SocketAddress("127.0.0.1", 0));
  b->Bind(SocketAddress("127.0.0.1", 0));
  Echo echo(&ss, a.get(), b.get());
  // The first write events.
  ss.Wait(0, true);
  for (auto _ : state) {
    echo.Start(kRoundTripsPerWait);
    ss.Wait(SocketServer::kForever, true);
  }
  state.SetItemsProcessed(state.iterations() * kRoundTripsPerWait);
}
// Rates use wall-clock time, so time spent blocked in the wait counts as well as CPU time.
BENCHMARK(BM_PhysicalSocketServerUdpEcho)->UseRealTime();

// The zeroed port lets the kernel pick a free one, and getsockname reports it through |addr|. The
// caller closes the descriptor.
int BoundUdpSocket(sockaddr_in* addr) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in any = {};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any));
  socklen_t len = sizeof(*addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(addr), &len);
  return fd;
}

void BM_BarePollUdpEcho(benchmark::State& state) {
  sockaddr_in a_addr, b_addr;
  int a = BoundUdpSocket(&a_addr);
  int b = BoundUdpSocket(&b_addr);
  char packet[kPacketSize] = {};
  char buf[2048];
  for (auto _ : state) {
    int left = kRoundTripsPerWait;
    sendto(a, packet, sizeof(packet), MSG_NOSIGNAL,
           reinterpret_cast<sockaddr*>(&b_addr), sizeof(b_addr));
    while (left > 0) {
      pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      // No time limit. An interrupted poll returns -1 and is simply tried again.
      if (poll(fds, 2, -1) <= 0)
        continue;
      if (fds[1].revents & POLLIN) {
        sockaddr_storage from;
        socklen_t from_len = sizeof(from);
        ssize_t n = recvfrom(b, buf, sizeof(buf), 0,
                             reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n > 0)
          sendto(b, buf, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from),
                 from_len);
      }
      if (fds[0].revents & POLLIN) {
        ssize_t n = recvfrom(a, buf, sizeof(buf), 0, nullptr, nullptr);
        // The order of the tests matters: a failed read stops before the decrement, so only
        // replies that arrived count as round trips.
        if (n > 0 && --left > 0)
          sendto(a, buf, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&b_addr),
                 sizeof(b_addr));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRoundTripsPerWait);
  close(a);
  close(b);
}
BENCHMARK(BM_BarePollUdpEcho)->UseRealTime();

}  // namespace
}  // namespace rtc

BENCHMARK_MAIN();
