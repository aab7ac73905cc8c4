#pragma once

// One candidate pair: a local candidate of a port and a remote candidate.
// It runs the pair's connectivity checks, keeps its read, write and check
// states and its round-trip time, learns peer-reflexive candidates, and
// deletes itself (through a posted message) once it is dead. The channel
// drives it with Ping and UpdateState and sends media through Send.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/ratetracker.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/ice_types.h"
#include "webrtc/ice/base/stunrequest.h"

namespace cricket {

class ConnectionCheckRequest;
class Port;

// One check sent since the last response.
struct PingRecord {
  PingRecord(const std::string& id, uint32_t sent_time)
      : id(id), sent_time(sent_time) {}
  std::string id;
  uint32_t sent_time;
};

class Connection : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  enum ReadState {
    STATE_READ_INIT = 0,
    STATE_READABLE = 1,
    STATE_READ_TIMEOUT = 2,
  };
  enum WriteState {
    STATE_WRITABLE = 0,
    STATE_WRITE_UNRELIABLE = 1,
    STATE_WRITE_INIT = 2,
    STATE_WRITE_TIMEOUT = 3,
  };
  enum State {
    STATE_WAITING = 0,
    STATE_INPROGRESS = 1,
    STATE_SUCCEEDED = 2,
    STATE_FAILED = 3,
  };

  ~Connection() override;

  virtual const Candidate& LocalCandidate() const;
  const Candidate& remote_candidate() const { return remote_candidate_; }
  Port* port() const { return port_; }

  // RFC 5245 5.7.2; 0 while the role is unknown.
  uint64_t PairPriority() const;

  ReadState read_state() const { return read_state_; }
  WriteState write_state() const { return write_state_; }
  State state() const { return state_; }
  bool readable() const { return read_state_ == STATE_READABLE; }
  bool writable() const { return write_state_ == STATE_WRITABLE; }
  bool connected() const { return connected_; }
  void set_connected(bool value);
  bool pruned() const { return pruned_; }
  uint32_t rtt() const { return rtt_; }

  size_t sent_total_bytes() const { return sent_total_bytes_; }
  size_t sent_bytes_second() { return send_rate_tracker_.units_second(); }
  size_t recv_total_bytes() const { return recv_total_bytes_; }
  size_t recv_bytes_second() { return recv_rate_tracker_.units_second(); }
  size_t sent_discarded_packets() const { return sent_packets_discarded_; }
  size_t sent_total_packets() const { return sent_packets_total_; }

  virtual int Send(const void* data,
                   size_t size,
                   const rtc::PacketOptions& options) = 0;
  virtual int GetError() = 0;

  // A packet from the remote address, handed over by the port.
  void OnReadPacket(const char* data,
                    size_t size,
                    const rtc::PacketTime& packet_time);
  void OnReadyToSend();

  // Stops checking and declares the pair dead.
  void Prune();
  // Posts the deletion.
  void Destroy();
  // Sends a check (three while not writable).
  void Ping(uint32_t now);
  // Readability, unreliability and time-out by the pending checks.
  void UpdateState(uint32_t now);
  // A valid check was answered.
  void ReceivedPing();

  uint32_t last_ping_sent() const { return last_ping_sent_; }
  uint32_t last_ping_received() const { return last_ping_received_; }
  uint32_t last_data_received() const { return last_data_received_; }
  uint32_t LastReceived() const;
  const std::vector<PingRecord>& pings_since_last_response() const {
    return pings_since_last_response_;
  }
  bool OldestPingOlderThan(uint32_t maximum, uint32_t now) const;

  bool use_candidate_attr() const { return use_candidate_attr_; }
  void SetUseCandidateAttr(bool enable) { use_candidate_attr_ = enable; }
  IceMode remote_ice_mode() const { return remote_ice_mode_; }
  void SetRemoteIceMode(IceMode mode) { remote_ice_mode_ = mode; }

  // Stores the password once the peer's credentials arrive.
  void UpdateRemotePassword(const std::string& ice_ufrag,
                            const std::string& ice_pwd);
  // A peer-reflexive remote candidate learns its signalled form.
  void ReplacePeerReflexiveRemote(const Candidate& new_candidate);

  std::string ToString() const;

  sigslot::signal1<Connection*> SignalStateChange;
  sigslot::signal1<Connection*> SignalDestroyed;
  sigslot::signal4<Connection*, const char*, size_t, const rtc::PacketTime&>
      SignalReadPacket;
  sigslot::signal1<Connection*> SignalReadyToSend;
  sigslot::signal1<Connection*> SignalUseCandidate;

  void OnMessage(rtc::Message* pmsg) override;

 protected:
  enum { MSG_DELETE = 0, MSG_FIRST_AVAILABLE };

  Connection(Port* port, size_t index, const Candidate& candidate);

  void OnCheckPacketReady(const void* data, size_t size, StunRequest* req);
  virtual void OnConnectionRequestResponse(ConnectionCheckRequest* req,
                                           StunMessage* response);
  void OnConnectionRequestErrorResponse(ConnectionCheckRequest* req,
                                        StunMessage* response);
  void OnConnectionRequestTimeout(ConnectionCheckRequest* req);
  void OnConnectionRequestSent(ConnectionCheckRequest* req);

  void set_read_state(ReadState value);
  void set_write_state(WriteState value);
  void set_state(State state);

  // Counts a packet handed to the socket.
  void CountSent(int result, size_t size);

  size_t sent_packets_discarded_;
  size_t sent_packets_total_;

 private:
  friend class ConnectionCheckRequest;
  void LearnPeerReflexiveCandidate(StunRequest* request,
                                   StunMessage* response);
  void CheckForDeletion();
  // The ids of the pending checks, at most |max|.
  std::string PendingPingsText(size_t max) const;
  std::string LogPrefix() const;

  Port* port_;
  size_t local_candidate_index_;
  Candidate remote_candidate_;
  ReadState read_state_;
  WriteState write_state_;
  bool connected_;
  bool pruned_;
  bool use_candidate_attr_;
  IceMode remote_ice_mode_;
  StunRequestManager requests_;
  uint32_t rtt_;
  uint32_t last_ping_sent_;
  uint32_t last_ping_received_;
  uint32_t last_data_received_;
  uint32_t last_ping_response_received_;
  std::vector<PingRecord> pings_since_last_response_;
  rtc::RateTracker recv_rate_tracker_;
  rtc::RateTracker send_rate_tracker_;
  size_t recv_total_bytes_;
  size_t sent_total_bytes_;
  State state_;

  friend class Port;
};

// The connection of ports that send through their own socket.
class PortConnection : public Connection {
 public:
  PortConnection(Port* port, size_t index, const Candidate& remote_candidate);

  // Refused with 10035 while the pair is not writable yet or timed out.
  int Send(const void* data,
           size_t size,
           const rtc::PacketOptions& options) override;
  int GetError() override { return error_; }

 private:
  int error_;
};

}  // namespace cricket
