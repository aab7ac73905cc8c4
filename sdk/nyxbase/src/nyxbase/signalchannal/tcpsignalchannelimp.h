#pragma once

#include <stdint.h>

#include <string>

#include "src/nyxbase/signalchannal/signalchannelimpbase.h"
#include "src/nyxbase/signalchannal/tcpsignalchannel.h"

namespace rtc {
class AsyncResolverInterface;
class AsyncSocket;
}  // namespace rtc

namespace rtcbase {

// The TCP channel: resolves the server's name, connects with a 5 s
// time-out, writes one record per Send and cuts the incoming stream into
// records. It works on its owner thread (the creating thread): socket
// events, record delivery and state reports run there. Send may be called
// from any thread. It never reconnects by itself; a session above it does.
class TCPSignalChannelImp : public SignalChannelImpBase,
                            public TCPSignalChannel {
 public:
  static constexpr int kReadBufferSize = 1048576;
  static constexpr int kConnectTimeoutMs = 5000;

  TCPSignalChannelImp(const std::string& id, bool autodetectProxy);
  ~TCPSignalChannelImp() override;

  // 0, or 1016 when no socket could be made.
  int init(const std::string& addr, int port);

  int Connect(const std::string& addr, int port) override;
  int DisConnect() override;
  int Send(const std::string& record) override;
  int Send(const char* data, int len) override;

  // The local endpoint recorded at connect and close: |ip| only when one
  // was recorded, |port| always.
  void GetLocalEndpoint(std::string& ip, int& port);

 private:
  void OnConnect(rtc::AsyncSocket* socket) override;
  void OnRead(rtc::AsyncSocket* socket) override;
  void OnClose(rtc::AsyncSocket* socket, int error) override;
  rtc::AsyncSocket* NewSocket(int family) override;
  void RunTimeoutCheck() override;
  void OnResolveCandidateAddress(
      rtc::AsyncResolverInterface* resolver) override;
  void ConnectTimeOutChecking();
  void RecordLocalAddress();

  std::string local_ip_;  // under the socket lock, as the port
  int local_port_;
};

}  // namespace rtcbase
