#pragma once

// A connected stream socket whose peer is the test: Deliver hands bytes to
// the reader (each call is one read at most), sent bytes collect in
// |outbound| up to |send_room| (then sends would block). Header-only, for
// tests and fuzz targets of stream framings.

#include <string.h>

#include <algorithm>
#include <deque>
#include <string>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/socketaddress.h"

namespace cricket {
namespace testing {

class FakeStreamSocket : public rtc::AsyncSocket {
 public:
  FakeStreamSocket()
      : remote_("10.0.0.2", 3478), local_("10.0.0.1", 50000) {}

  void Deliver(const std::string& bytes) {
    inbound_.push_back(bytes);
    SignalReadEvent(this);
  }
  // Room opened again: the writer may go on.
  void OpenRoom(size_t room) {
    send_room = room;
    SignalWriteEvent(this);
  }

  rtc::SocketAddress GetLocalAddress() const override { return local_; }
  rtc::SocketAddress GetRemoteAddress() const override { return remote_; }
  int Bind(const rtc::SocketAddress&) override { return 0; }
  int Connect(const rtc::SocketAddress&) override { return 0; }
  int Send(const void* pv, size_t cb) override {
    size_t n = std::min(cb, send_room);
    if (n == 0) {
      error_ = rtc::kWsaEWouldBlock;
      return -1;
    }
    outbound.append(static_cast<const char*>(pv), n);
    send_room -= n;
    return static_cast<int>(n);
  }
  int SendTo(const void* pv, size_t cb, const rtc::SocketAddress&) override {
    return Send(pv, cb);
  }
  int Recv(void* pv, size_t cb) override {
    if (inbound_.empty()) {
      error_ = rtc::kWsaEWouldBlock;
      return -1;
    }
    std::string& front = inbound_.front();
    size_t n = std::min(cb, front.size());
    memcpy(pv, front.data(), n);
    front.erase(0, n);
    if (front.empty())
      inbound_.pop_front();
    return static_cast<int>(n);
  }
  int RecvFrom(void* pv, size_t cb, rtc::SocketAddress*) override {
    return Recv(pv, cb);
  }
  int Listen(int) override { return 0; }
  rtc::AsyncSocket* Accept(rtc::SocketAddress*) override { return nullptr; }
  int Close() override { return 0; }
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }
  ConnState GetState() const override { return CS_CONNECTED; }
  int EstimateMTU(uint16_t*) override { return -1; }
  int GetOption(Option, int*) override { return -1; }
  int SetOption(Option, int) override { return 0; }

  size_t send_room = static_cast<size_t>(-1);
  std::string outbound;

 private:
  rtc::SocketAddress remote_;
  rtc::SocketAddress local_;
  int error_ = 0;
  std::deque<std::string> inbound_;
};

}  // namespace testing
}  // namespace cricket
