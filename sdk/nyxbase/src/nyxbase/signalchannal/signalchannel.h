#pragma once

#include <string>

#include "nyx_export.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcbase {

// Results of the signalling classes, numbers of the engine's error table.
constexpr int kSignalOk = 0;
constexpr int kSignalIllegalArgument = 1008;
constexpr int kSignalNetworkFailure = 1016;
constexpr int kSignalOperationDone = 1021;

// A reference-counted pipe to the room's signalling server that carries
// whole records and reports its connection state. Channels and signal
// sessions are held through this interface.
class NYXBASE_API SignalChannel : public RefCountInterface {
 public:
  enum SignalState {
    SS_IDLE = 0,
    SS_CONNECTING = 1,
    SS_CONNECTED = 2,
    SS_RECONNECTING = 3,
    SS_DISCONNECTED = 4,
  };

  // Hears a channel. Listeners are held as raw pointers and never owned or
  // deleted through this interface.
  class NYXBASE_API Listener {
   public:
    // |code| is an error code where the reporter has one, else 0.
    virtual void OnStateChange(SignalChannel* channel,
                               SignalState state,
                               int code) = 0;
    // One complete record; |data| is valid only during the call, |len| may
    // be 0.
    virtual void OnReceive(SignalChannel* channel,
                           const char* data,
                           int len) = 0;
  };

  SignalChannel();
  SignalChannel(const SignalChannel&);
  SignalChannel& operator=(const SignalChannel&);
  ~SignalChannel() override;

  virtual std::string GetId() = 0;
  virtual int GetState() = 0;
  virtual int Connect(const std::string& addr, int port) = 0;
  virtual int DisConnect() = 0;
  // Disconnects, then connects again to the stored server host and port.
  virtual int ReConnect() = 0;
  // The string's bytes as one record.
  virtual int Send(const std::string& record) = 0;
  virtual int Send(const char* data, int len) = 0;
  virtual int AddListener(Listener* listener) = 0;
  virtual int RemoveListener(Listener* listener) = 0;
  // The server address as numeric IP text.
  virtual std::string GetServerIp() = 0;
  virtual bool IsHttpsProxy() = 0;
  // Leaves both outputs as they were unless a class knows better.
  virtual void GetLocalAddress(std::string& ip, int& port);
  // Whether UDP toward the server is blocked: true for a UDP channel whose
  // datagrams have gone out for a while without a single one coming back.
  // A channel without a UDP transport has seen nothing blocked: false.
  virtual bool IsUdpBlocked();
};

}  // namespace rtcbase
