#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "src/nyxbase/signalchannal/signalchannelimpbase.h"
#include "src/nyxbase/signalchannal/udpsignalchannel.h"

namespace rtc {
class AsyncResolverInterface;
class AsyncSocket;
class CriticalSection;
}  // namespace rtc

namespace rtcbase {

struct KcpControlBlock;

// The UDP channel: records become KCP messages on a connected datagram
// socket; a 10 ms timer on the owner thread drives KCP's clock; the
// messages KCP releases are cut back into records. It reports SS_CONNECTED
// once its socket is connected, and SS_DISCONNECTED after a 20 s connect
// time-out, a close of its socket, or when KCP finds the link dead. Each
// Connect after a DisConnect starts a fresh KCP conversation.
class UDPSignalChannelImp : public SignalChannelImpBase,
                            public UDPSignalChannel {
 public:
  static constexpr int kBufferSize = 0x200000;
  static constexpr int kConnectTimeoutMs = 20000;
  static constexpr int kKcpIntervalMs = 10;
  static constexpr uint32_t kConversation = 0x123456;
  // The server's KCP acknowledges a segment within its 10 ms flush plus a
  // round trip, and a lost one is sent again after 100 ms, 200 ms, ...: a
  // link that gave no answer at all this long after the first datagram
  // drops UDP.
  static constexpr uint32_t kNoReplyBlockedMs = 3000;

  UDPSignalChannelImp(const std::string& id, bool autodetectProxy);
  ~UDPSignalChannelImp() override;

  // 0, or 1016 when no socket could be made.
  int init(const std::string& addr, int port);

  int Connect(const std::string& addr, int port) override;
  int DisConnect() override;
  int Send(const std::string& record) override;
  int Send(const char* data, int len) override;
  // True once datagrams have gone out for kNoReplyBlockedMs and none ever
  // came back (over every connect of this channel); false for good once
  // one has.
  bool IsUdpBlocked() override;

  // KCP's output: one datagram to the server.
  static int SendOut(const char* data, int len, KcpControlBlock* kcp,
                     void* user);

 private:
  void OnConnect(rtc::AsyncSocket* socket) override;
  void OnRead(rtc::AsyncSocket* socket) override;
  void OnClose(rtc::AsyncSocket* socket, int error) override;
  rtc::AsyncSocket* NewSocket(int family) override;
  void RunTimeoutCheck() override;
  int SendDatagram(const char* data, int len);
  void OnResolveCandidateAddress(
      rtc::AsyncResolverInterface* resolver) override;
  void OnConnectTimeOut();
  void OnKcpTimer();
  void StartKcpTimer();
  // The datagram socket is connected at once: report it as the connect
  // event a stream socket would raise.
  void CheckConnected();

  // Socket events arrive with the socket server's lock held, and the
  // channel lock is held while sockets are made and deleted: the handlers
  // and the KCP clock therefore take only the KCP lock and the socket
  // lock, in this order.
  rtc::CriticalSection* kcp_lock_;  // every call into the control block
  char* scratch_;
  KcpControlBlock* kcp_;
  // False once DisConnect dropped the timer; the next Connect starts a
  // fresh control block and the timer again.
  std::atomic<bool> kcp_timer_running_;
  // When the first datagram went out (CRtTimeValue::Time), 0 before; and
  // whether any came back from the server.
  std::atomic<uint32_t> first_sent_ms_;
  std::atomic<bool> replied_;
};

}  // namespace rtcbase
