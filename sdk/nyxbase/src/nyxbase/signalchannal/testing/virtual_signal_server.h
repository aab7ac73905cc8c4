#pragma once

// A TCP signalling server on the virtual network, for unit tests of the
// channels and sessions: it accepts connections, keeps what each sends,
// cuts it into records on request and sends bytes back. Written apart from
// the channel's own cutting so that the two check each other.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "src/nyxbase/signalchannal/testing/signal_records.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketserver.h"

namespace rtcbase {
namespace testing {

class VirtualSignalServer : public sigslot::has_slots<> {
 public:
  VirtualSignalServer(rtc::SocketServer* ss, const rtc::SocketAddress& addr)
      : listener_(ss->CreateAsyncSocket(rtc::kAfInet, rtc::kSockStream)) {
    listener_->Bind(addr);
    listener_->Listen(8);
    listener_->SignalReadEvent.connect(this, &VirtualSignalServer::OnAccept);
  }

  rtc::SocketAddress address() const { return listener_->GetLocalAddress(); }
  size_t connections() const { return conns_.size(); }
  // What connection |i| (default: the last) has sent so far.
  // Empty while that connection does not exist.
  const std::string& received(int i = -1) const {
    static const std::string kNothing;
    if (conns_.empty() || Index(i) >= conns_.size())
      return kNothing;
    return conns_[Index(i)]->received;
  }
  std::vector<std::string> records(int i = -1) const {
    return SplitRecords(received(i));
  }
  int Send(const std::string& bytes, int i = -1) {
    return conns_[Index(i)]->socket->Send(bytes.data(), bytes.size());
  }
  void CloseConnection(int i = -1) { conns_[Index(i)]->socket->Close(); }
  bool closed_by_peer(int i = -1) const { return conns_[Index(i)]->closed; }

 private:
  struct Conn : public sigslot::has_slots<> {
    std::unique_ptr<rtc::AsyncSocket> socket;
    std::string received;
    bool closed = false;
    void OnRead(rtc::AsyncSocket* s) {
      char buf[65536];
      int n;
      while ((n = s->Recv(buf, sizeof(buf))) > 0)
        received.append(buf, n);
    }
    void OnClose(rtc::AsyncSocket*, int) { closed = true; }
  };

  size_t Index(int i) const { return i < 0 ? conns_.size() - 1 : i; }

  void OnAccept(rtc::AsyncSocket* listener) {
    rtc::AsyncSocket* s =
        static_cast<rtc::AsyncSocket*>(listener->Accept(nullptr));
    if (!s)
      return;
    std::unique_ptr<Conn> conn(new Conn);
    conn->socket.reset(s);
    s->SignalReadEvent.connect(conn.get(), &Conn::OnRead);
    s->SignalCloseEvent.connect(conn.get(), &Conn::OnClose);
    conns_.push_back(std::move(conn));
  }

  std::unique_ptr<rtc::AsyncSocket> listener_;
  std::vector<std::unique_ptr<Conn>> conns_;
};

}  // namespace testing
}  // namespace rtcbase
