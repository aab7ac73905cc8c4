#pragma once

// The server's end of a UDP signalling link for tests: a datagram socket
// with a KCP control block of conversation 0x123456. The test drives it:
// Tick() advances KCP's clock and collects the records it released.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketserver.h"
#include "src/nyxbase/signalchannal/kcp.h"
#include "src/nyxbase/signalchannal/testing/virtual_signal_server.h"

namespace rtcbase {
namespace testing {

class KcpServerPeer : public sigslot::has_slots<> {
 public:
  KcpServerPeer(rtc::SocketServer* ss,
                const rtc::SocketAddress& addr,
                uint32_t conv = 0x123456)
      : socket_(ss->CreateAsyncSocket(rtc::kAfInet, rtc::kSockDgram)) {
    socket_->Bind(addr);
    socket_->SignalReadEvent.connect(this, &KcpServerPeer::OnRead);
    NewConversation(conv);
  }
  ~KcpServerPeer() { kcp_release(kcp_); }

  rtc::SocketAddress address() const { return socket_->GetLocalAddress(); }
  // Starts over (a client that reconnects starts from sequence number 0).
  void NewConversation(uint32_t conv = 0x123456) {
    kcp_release(kcp_);
    kcp_ = kcp_create(conv, this);
    kcp_set_output(kcp_, &KcpServerPeer::Out);
    kcp_set_window(kcp_, 128, 128);
    kcp_set_nodelay(kcp_, 0, 10, 0, 0);
    stream_.clear();
  }
  // Mute: receive nothing and send nothing (a server that fell silent).
  bool silent = false;

  // One KCP message holding |bytes| (normally one or more records).
  int SendMessage(const std::string& bytes) {
    return kcp_send(kcp_, bytes.data(), static_cast<int>(bytes.size()));
  }
  int SendRecord(const std::string& payload) {
    return SendMessage(MakeRecord(payload));
  }
  // A raw datagram to the client.
  void SendDatagram(const std::string& d) {
    socket_->SendTo(d.data(), d.size(), client_);
  }

  void Tick(uint32_t now) {
    kcp_update(kcp_, now);
    std::vector<char> buf(1 << 20);
    int n;
    while ((n = kcp_recv(kcp_, buf.data(), static_cast<int>(buf.size()))) >= 0)
      stream_.append(buf.data(), n);
    std::string rest;
    for (std::string& r : SplitRecords(stream_, &rest))
      records.push_back(std::move(r));
    stream_ = rest;
  }

  std::vector<std::string> records;
  size_t datagrams_in = 0;
  uint32_t first_sn_seen = 0xffffffff;
  const rtc::SocketAddress& client() const { return client_; }

 private:
  static int Out(const char* data, int len, KcpControlBlock*, void* user) {
    KcpServerPeer* p = static_cast<KcpServerPeer*>(user);
    if (!p->silent && !p->client_.IsNil())
      p->socket_->SendTo(data, len, p->client_);
    return 0;
  }
  void OnRead(rtc::AsyncSocket* s) {
    char buf[65536];
    rtc::SocketAddress from;
    int n;
    while ((n = s->RecvFrom(buf, sizeof(buf), &from)) > 0) {
      if (silent)
        continue;
      ++datagrams_in;
      client_ = from;
      if (n >= 24 && static_cast<uint8_t>(buf[4]) == 81 &&
          first_sn_seen == 0xffffffff) {
        first_sn_seen = static_cast<uint8_t>(buf[12]);
      }
      kcp_input(kcp_, buf, n);
    }
  }

  std::unique_ptr<rtc::AsyncSocket> socket_;
  KcpControlBlock* kcp_ = nullptr;
  rtc::SocketAddress client_;
  std::string stream_;
};

}  // namespace testing
}  // namespace rtcbase
