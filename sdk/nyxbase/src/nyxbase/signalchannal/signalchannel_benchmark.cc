// Records per second through the TCP channel on 127.0.0.1, against a bare
// socket loop that frames and writes the same bytes; and KCP messages
// between two control blocks in memory, against memcpy of the same bytes.
// Run with --benchmark_repetitions=5; compare the medians.

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/kcp.h"
#include "src/nyxbase/signalchannal/tcpsignalchannelimp.h"

namespace rtcbase {
namespace {

const int kRecordsPerBatch = 64;

// Reads everything waiting on |fd| (non-blocking); the byte count.
size_t Drain(int fd) {
  static char buf[1 << 16];
  size_t total = 0;
  while (true) {
    const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n <= 0)
      break;
    total += n;
  }
  return total;
}

// A listening socket on 127.0.0.1 and the one connection it accepts.
struct Loopback {
  int listen_fd = -1;
  int port = 0;
  Loopback() {
    listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    listen(listen_fd, 1);
  }
  ~Loopback() { close(listen_fd); }
  int Accept() { return accept(listen_fd, nullptr, nullptr); }
};

void BM_TcpChannelRecords(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  rtc::PhysicalSocketServer ss;
  rtc::Thread thread(&ss);
  rtc::ThreadManager::Instance()->SetCurrentThread(&thread);
  Loopback server;
  {
    scoped_refptr<TCPSignalChannel> channel =
        TCPSignalChannel::Create("bench", false);
    channel->Connect("127.0.0.1", server.port);
    const int peer = server.Accept();
    for (int i = 0; i < 100 && channel->GetState() != SignalChannel::SS_CONNECTED;
         ++i) {
      thread.ProcessMessages(10);
    }
    if (channel->GetState() != SignalChannel::SS_CONNECTED) {
      state.SkipWithError("channel did not connect");
      return;
    }
    const std::string payload(size, 'p');
    size_t received = 0;
    int64_t failed = 0;
    for (auto _ : state) {
      for (int i = 0; i < kRecordsPerBatch; ++i)
        failed += channel->Send(payload.data(), size) != 0;
      received += Drain(peer);
    }
    state.SetItemsProcessed(state.iterations() * kRecordsPerBatch);
    state.SetBytesProcessed(state.iterations() * kRecordsPerBatch * (size + 2));
    state.counters["failed"] = static_cast<double>(failed);
    benchmark::DoNotOptimize(received);
    channel->DisConnect();
    close(peer);
  }
  rtc::ThreadManager::Instance()->SetCurrentThread(nullptr);
}

void BM_BareSocketRecords(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Loopback server;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(server.port);
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  // Non-blocking with Nagle on, as the channel's socket is.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  const int peer = server.Accept();
  const std::string payload(size, 'p');
  std::vector<char> record(size + 2);
  size_t received = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRecordsPerBatch; ++i) {
      record[0] = static_cast<char>(size >> 8);
      record[1] = static_cast<char>(size & 0xff);
      memcpy(record.data() + 2, payload.data(), size);
      failed += send(fd, record.data(), size + 2, MSG_NOSIGNAL) != size + 2;
    }
    received += Drain(peer);
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerBatch);
  state.SetBytesProcessed(state.iterations() * kRecordsPerBatch * (size + 2));
  state.counters["failed"] = static_cast<double>(failed);
  benchmark::DoNotOptimize(received);
  close(fd);
  close(peer);
}

// Two control blocks joined in memory: A's datagrams go straight into B and
// back.
struct KcpPair {
  KcpControlBlock* a;
  KcpControlBlock* b;
  static int ToB(const char* d, int n, KcpControlBlock*, void* user) {
    return kcp_input(static_cast<KcpPair*>(user)->b, d, n);
  }
  static int ToA(const char* d, int n, KcpControlBlock*, void* user) {
    return kcp_input(static_cast<KcpPair*>(user)->a, d, n);
  }
  KcpPair() {
    a = kcp_create(0x123456, this);
    b = kcp_create(0x123456, this);
    kcp_set_output(a, &ToB);
    kcp_set_output(b, &ToA);
    for (KcpControlBlock* k : {a, b}) {
      kcp_set_window(k, 128, 128);
      kcp_set_nodelay(k, 0, 10, 0, 0);
    }
  }
  ~KcpPair() {
    kcp_release(a);
    kcp_release(b);
  }
};

void BM_KcpMessages(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  KcpPair pair;
  const std::string msg(size, 'k');
  std::vector<char> out(size);
  uint32_t now = 0;
  int64_t lost = 0;
  for (auto _ : state) {
    kcp_send(pair.a, msg.data(), size);
    now += 10;
    kcp_update(pair.a, now);
    kcp_update(pair.b, now);
    int n;
    int got = 0;
    while ((n = kcp_recv(pair.b, out.data(), size)) >= 0)
      ++got;
    lost += 1 - got;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["backlog"] = static_cast<double>(lost);
}

void BM_MemcpyMessages(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  // Source and destination in one block, the destination half a page past a
  // page multiple: two separate allocations of 32 KiB land a multiple of
  // 4 KiB apart, and every load then waits on the store before it (4K
  // aliasing), which no real copy of a message suffers.
  const size_t gap = (static_cast<size_t>(size) + 4095) / 4096 * 4096 + 2048 + 64;
  std::vector<char> block(gap + size + 64, 'k');
  const char* msg = block.data() + 64;
  char* out = block.data() + gap;
  for (auto _ : state) {
    memcpy(out, msg, size);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(BM_TcpChannelRecords)->Arg(200)->Arg(4000);
BENCHMARK(BM_BareSocketRecords)->Arg(200)->Arg(4000);
BENCHMARK(BM_KcpMessages)->Arg(200)->Arg(4000)->Arg(32767);
BENCHMARK(BM_MemcpyMessages)->Arg(200)->Arg(4000)->Arg(32767);

}  // namespace
}  // namespace rtcbase

BENCHMARK_MAIN();
