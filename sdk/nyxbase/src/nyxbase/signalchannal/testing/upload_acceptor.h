#pragma once

// A statistics and log server for tests in other libraries: the server end
// of a UDP signalling link (a datagram socket on 127.0.0.1 with a KCP block
// of conversation 0x123456, as KcpServerPeer), served by a thread of its
// own on the real clock, that keeps every record the client sent.
//
//   UploadAcceptor acceptor;
//   ASSERT_TRUE(acceptor.Start());
//   ... connect a UDP signal session to 127.0.0.1:acceptor.port() ...
//   std::vector<std::string> records = acceptor.Records();

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/nyxbase/signalchannal/kcp.h"
#include "src/nyxbase/signalchannal/testing/signal_records.h"

namespace rtcbase {
namespace testing {

class UploadAcceptor {
 public:
  UploadAcceptor() = default;
  ~UploadAcceptor() { Stop(); }

  bool Start(uint32_t conv = 0x123456) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
      return false;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return false;
    port_ = ntohs(addr.sin_port);
    kcp_ = kcp_create(conv, this);
    kcp_set_output(kcp_, &UploadAcceptor::Out);
    kcp_set_window(kcp_, 128, 128);
    kcp_set_nodelay(kcp_, 0, 10, 0, 0);
    start_ = std::chrono::steady_clock::now();
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  void Stop() {
    if (running_.exchange(false))
      thread_.join();
    if (kcp_)
      kcp_release(kcp_);
    kcp_ = nullptr;
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
  }

  int port() const { return port_; }
  // The records received so far, in order.
  std::vector<std::string> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  size_t Datagrams() {
    std::lock_guard<std::mutex> lock(mutex_);
    return datagrams_;
  }

 private:
  static int Out(const char* data, int len, KcpControlBlock*, void* user) {
    UploadAcceptor* self = static_cast<UploadAcceptor*>(user);
    if (self->has_client_)
      sendto(self->fd_, data, static_cast<size_t>(len), 0,
             reinterpret_cast<const sockaddr*>(&self->client_),
             sizeof(self->client_));
    return 0;
  }
  uint32_t Now() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start_)
            .count());
  }
  void Serve() {
    std::vector<char> buf(1 << 16);
    std::vector<char> message(1 << 20);
    while (running_) {
      struct pollfd in = {fd_, POLLIN, 0};
      poll(&in, 1, 5);
      sockaddr_in from = {};
      socklen_t len = sizeof(from);
      ssize_t n;
      while ((n = recvfrom(fd_, buf.data(), buf.size(), 0,
                           reinterpret_cast<sockaddr*>(&from), &len)) > 0) {
        client_ = from;
        has_client_ = true;
        kcp_input(kcp_, buf.data(), static_cast<int>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        ++datagrams_;
      }
      kcp_update(kcp_, Now());
      int got;
      while ((got = kcp_recv(kcp_, message.data(),
                             static_cast<int>(message.size()))) >= 0)
        stream_.append(message.data(), static_cast<size_t>(got));
      std::string rest;
      std::vector<std::string> records = SplitRecords(stream_, &rest);
      stream_ = rest;
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string& r : records)
        records_.push_back(std::move(r));
    }
  }

  int fd_ = -1;
  int port_ = 0;
  KcpControlBlock* kcp_ = nullptr;
  sockaddr_in client_ = {};
  bool has_client_ = false;  // the serving thread's
  std::string stream_;       // the serving thread's
  std::chrono::steady_clock::time_point start_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> records_;  // mutex_
  size_t datagrams_ = 0;              // mutex_
};

}  // namespace testing
}  // namespace rtcbase
