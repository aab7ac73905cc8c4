#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "webrtc/base/stream.h"

namespace rtc {

// A UDP socket on 127.0.0.1 as a datagram stream, for DTLS against outside
// peers in tests and benchmarks: non-blocking, one datagram per Read or
// Write. Nothing watches the socket by itself: WaitAndSignal polls a set of
// such streams and raises SE_READ on those with a datagram waiting.
class UdpDatagramStream : public StreamInterface {
 public:
  UdpDatagramStream() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    if (fd_ >= 0 &&
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~UdpDatagramStream() override { Close(); }

  uint16_t local_port() const {
    sockaddr_in addr = {};
    socklen_t len = sizeof(addr);
    if (fd_ < 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return 0;
    }
    return ntohs(addr.sin_port);
  }

  // Sends to and receives from 127.0.0.1:|port| only. Datagrams that came
  // before are dropped: the port was open to anyone until now, and on a
  // busy machine a stray one (a late retransmission to a port that another
  // test's socket had a moment ago) would be read as the peer's first.
  bool Connect(uint16_t port) {
    sockaddr_in addr = Loopback(port);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr),
                                     sizeof(addr)) == 0;
    if (connected_) {
      char stray[2048];
      while (recv(fd_, stray, sizeof(stray), MSG_DONTWAIT) >= 0 ||
             errno == ECONNREFUSED) {
      }
    }
    return connected_;
  }

  int fd() const { return fd_; }

  StreamState GetState() const override {
    return (fd_ >= 0 && connected_) ? SS_OPEN : SS_CLOSED;
  }

  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override {
    if (fd_ < 0)
      return SR_EOS;
    const ssize_t n = recv(fd_, buffer, buffer_len, MSG_DONTWAIT);
    if (n >= 0) {
      if (read)
        *read = static_cast<size_t>(n);
      return SR_SUCCESS;
    }
    // A refused datagram (nobody listening yet) is a lost one.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED)
      return SR_BLOCK;
    if (error)
      *error = errno;
    return SR_ERROR;
  }

  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override {
    if (fd_ < 0)
      return SR_EOS;
    const ssize_t n = send(fd_, data, data_len, MSG_DONTWAIT);
    if (n >= 0 || errno == ECONNREFUSED) {
      if (written)
        *written = data_len;
      return SR_SUCCESS;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return SR_BLOCK;
    if (error)
      *error = errno;
    return SR_ERROR;
  }

  void Close() override {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
  }

  // Waits up to |timeout_ms| for datagrams on |streams| and raises SE_READ
  // on each stream that has one. False when nothing arrived.
  static bool WaitAndSignal(const std::vector<UdpDatagramStream*>& streams,
                            int timeout_ms) {
    std::vector<pollfd> fds;
    for (UdpDatagramStream* stream : streams)
      fds.push_back(pollfd{stream->fd(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), timeout_ms) <= 0)
      return false;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents & (POLLIN | POLLERR))
        streams[i]->SignalEvent(streams[i], SE_READ, 0);
    }
    return true;
  }

 private:
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
  }

  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace rtc
