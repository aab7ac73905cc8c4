/*
 * Stands in for the socket beneath an adapter without touching the network: calls are logged in
 * public fields and incoming bytes come from a string. Connect stays pending until CompleteConnect
 * fires the connect event, and Deliver queues bytes and fires the read event. The handlers run
 * inside those two calls, so the adapter has reacted by the time they return.
 */
#pragma once

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/socket.h"

namespace rtc {

// A wrapped socket the test scripts: it records what the adapter sends and
// where it connects, and hands out the bytes the test queues.
class ScriptedSocket : public AsyncSocket {
 public:
  SocketAddress GetLocalAddress() const override { return SocketAddress(); }
  SocketAddress GetRemoteAddress() const override { return remote; }
  int Bind(const SocketAddress&) override { return 0; }
  int Connect(const SocketAddress& addr) override {
    connects.push_back(addr);
    remote = addr;
    state = CS_CONNECTING;
    // Mimics a non-blocking connect: -1 with would-block means pending, not failed.
    error = kWsaEWouldBlock;
    return -1;
  }
  int Send(const void* pv, size_t cb) override {
    // One entry per call, so a test can also check how the output was split.
    sends.push_back(std::string(static_cast<const char*>(pv), cb));
    return static_cast<int>(cb);
  }
  int SendTo(const void* pv, size_t cb, const SocketAddress&) override {
    return Send(pv, cb);
  }
  int Recv(void* pv, size_t cb) override {
    ++recv_calls;
    // Empty input reads as would-block, because 0 would mean that the peer closed.
    if (input.empty()) {
      error = kWsaEWouldBlock;
      return -1;
    }
    const size_t n = std::min(cb, input.size());
    memcpy(pv, input.data(), n);
    // What did not fit stays queued: 10 bytes read with a cb of 4 come out as 4, 4 and 2.
    input.erase(0, n);
    return static_cast<int>(n);
  }
  int RecvFrom(void* pv, size_t cb, SocketAddress*) override {
    return Recv(pv, cb);
  }
  int Listen(int) override { return 0; }
  AsyncSocket* Accept(SocketAddress*) override { return nullptr; }
  int Close() override {
    ++closes;
    state = CS_CLOSED;
    input.clear();
    error = 0;
    return 0;
  }
  int GetError() const override { return error; }
  void SetError(int e) override { error = e; }
  ConnState GetState() const override { return state; }
  int EstimateMTU(uint16_t*) override { return -1; }
  int GetOption(Option, int*) override { return -1; }
  int SetOption(Option, int) override { return -1; }

  // The connection to the proxy completes.
  void CompleteConnect() {
    // State and error change before the signal, so a handler already sees a connected socket.
    state = CS_CONNECTED;
    error = 0;
    SignalConnectEvent(this);
  }
  // |bytes| arrive in one piece.
  void Deliver(const std::string& bytes) {
    input.append(bytes);
    SignalReadEvent(this);
  }

  std::vector<SocketAddress> connects;
  std::vector<std::string> sends;
  std::string input;
  SocketAddress remote;
  ConnState state = CS_CLOSED;
  int error = 0;
  int closes = 0;
  int recv_calls = 0;
};

}  // namespace rtc
