#pragma once

// One peer of a TURN port: its permission on the server, its channel
// (bound on the first payload, renewed every 4 minutes), and how packets to
// it are wrapped (send indication until the channel is bound, ChannelData
// after).

#include <stddef.h>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"

namespace cricket {

class TurnPort;

class TurnEntry : public sigslot::has_slots<> {
 public:
  enum BindState { STATE_UNBOUND, STATE_BINDING, STATE_BOUND };

  // Asks for the permission at once.
  TurnEntry(TurnPort* port, int channel_id, const rtc::SocketAddress& ext_addr);
  ~TurnEntry() override;

  TurnPort* port() { return port_; }
  int channel_id() const { return channel_id_; }
  const rtc::SocketAddress& address() const { return ext_addr_; }
  BindState state() const { return state_; }

  // The socket's result.
  int Send(const void* data,
           size_t size,
           bool payload,
           const rtc::PacketOptions& options);

  void OnCreatePermissionSuccess();
  void OnCreatePermissionError(int code);
  void OnChannelBindSuccess();
  // A new permission or binding request after a 438.
  void SendCreatePermissionRequest();
  void SendChannelBindRequest(int delay);

  sigslot::signal1<TurnEntry*> SignalDestroyed;

 private:
  TurnPort* port_;
  int channel_id_;
  rtc::SocketAddress ext_addr_;
  BindState state_;
};

}  // namespace cricket
