/*
 * Declares a Port that reaches its peers through one server socket and keeps a list of per-peer
 * entries. PrepareAddress comes first; the server's answers then arrive at the allocate handlers,
 * and callers wait for connected() before they create a connection for a peer and send to it.
 * Outgoing payloads enter at SendTo with the peer's address, while Send writes to the server.
 * Bytes from the server enter at OnReadPacket, which takes ChannelData, data indications and
 * answers to pending requests alike.
 */
#pragma once

// The ICE port that holds a relayed address on a TURN server (RFC 5766)
// over UDP, TCP or TLS: long-term authentication, try-alternate, allocation
// mismatch retries, refreshes before the lifetime ends, release on
// destruction, and per-peer entries with permissions, channels and the data
// path (turnentry.h). Everything runs on the port's thread.

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <map>
#include <set>
#include <string>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/stunrequest.h"
#include "webrtc/ice/base/turnmessage.h"

namespace rtc {
class AsyncResolverInterface;
}

namespace cricket {

// Incomplete here, so code that dereferences what FindEntry returns has to include turnentry.h, as
// the benchmark does.
class TurnEntry;

// The constructors are protected, so outside code goes through Create and then owns the returned
// pointer: the benchmark keeps it in a unique_ptr and the fuzzer deletes it.
class TurnPort : public Port {
 public:
  // A port with its own socket.
  static TurnPort* Create(rtc::Thread* thread,
                          rtc::PacketSocketFactory* factory,
                          rtc::Network* network,
                          const rtc::IPAddress& ip,
                          uint16_t min_port,
                          uint16_t max_port,
                          const std::string& username,
                          const std::string& password,
                          const ProtocolAddress& server_address,
                          const RelayCredentials& credentials,
                          int server_priority,
                          const std::string& origin);
  // A port on the allocator's shared UDP socket (which stays the caller's).
  static TurnPort* Create(rtc::Thread* thread,
                          rtc::PacketSocketFactory* factory,
                          rtc::Network* network,
                          rtc::AsyncPacketSocket* socket,
                          const std::string& username,
                          const std::string& password,
                          const ProtocolAddress& server_address,
                          const RelayCredentials& credentials,
                          int server_priority,
                          const std::string& origin);
  ~TurnPort() override;

  const ProtocolAddress& server_address() const { return server_address_; }
  bool connected() const { return connected_; }
  const std::string& realm() const { return realm_; }
  const std::string& nonce() const { return nonce_; }
  const std::string& hash() const { return hash_; }
  rtc::AsyncPacketSocket* socket() const { return socket_; }
  int server_priority() const { return server_priority_; }

  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& c,
                               CandidateOrigin origin) override;
  // |addr| is the peer, not the server. A connection for that peer is created first, and the first
  // payload also starts the channel binding.
  int SendTo(const void* data,
             size_t size,
             const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options,
             bool payload) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  // Reports the value stored in error_; the socket itself is not asked.
  int GetError() override { return error_; }
  bool HandleIncomingPacket(rtc::AsyncPacketSocket* socket,
                            const char* data,
                            size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time) override;

  // The fuzzer calls this directly with a null |socket|, so the body has to cope with one.
  virtual void OnReadPacket(rtc::AsyncPacketSocket* socket,
                            const char* data,
                            size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time);
  virtual void OnReadyToSend(rtc::AsyncPacketSocket* socket);

  void OnMessage(rtc::Message* pmsg) override;

  // For the port's requests and entries.
  void AddRequestAuthInfo(StunMessage* msg);
  void SendRequest(StunRequest* request, int delay);
  // Realm and nonce from a 438 answer; false when one is missing.
  bool UpdateNonce(StunMessage* response);
  // Writes |data| to the server.
  int Send(const void* data, size_t size, const rtc::PacketOptions& options);
  // An allocate answer carries a relayed and a mapped address. The lifetime is not among the
  // parameters; ScheduleRefresh takes it.
  void OnAllocateSuccess(const rtc::SocketAddress& address,
                         const rtc::SocketAddress& stun_address);
  void OnAllocateError();
  void OnAllocateRequestTimeout();
  // A TURN server answers with a mismatch when the five-tuple already has an allocation, so asking
  // again from the same local port would meet the same answer.
  void OnAllocateMismatch();
  void OnTryAlternate(StunMessage* response);
  // A challenge brings the realm and nonce. The allocate request is then sent again under a new
  // transaction id, which is why the fuzzer reads the id afresh before its second answer.
  void OnAuthChallenge(StunMessage* response);
  // Schedules the refresh of an allocation of |lifetime| seconds.
  void ScheduleRefresh(uint32_t lifetime);
  // The delay of that refresh; -1 when none is due.
  static int64_t RefreshDelayMs(uint32_t lifetime);
  bool HasPermission(const rtc::IPAddress& ip) const;
  TurnEntry* FindEntry(const rtc::SocketAddress& address) const;
  TurnEntry* FindEntry(int channel_id) const;
  size_t entry_count() const { return entries_.size(); }
  // Tests reach the end of the channel range without 16k peers.
  void set_next_channel_number_for_testing(int n) { next_channel_number_ = n; }

  // (port, unresolved, resolved)
  sigslot::signal3<TurnPort*, const rtc::SocketAddress&,
                   const rtc::SocketAddress&>
      SignalResolvedServerAddress;
  // (port, peer, 0 or the error code)
  sigslot::signal3<TurnPort*, const rtc::SocketAddress&, int>
      SignalCreatePermissionResult;

 protected:
  TurnPort(rtc::Thread* thread,
           rtc::PacketSocketFactory* factory,
           rtc::Network* network,
           const rtc::IPAddress& ip,
           uint16_t min_port,
           uint16_t max_port,
           const std::string& username,
           const std::string& password,
           const ProtocolAddress& server_address,
           const RelayCredentials& credentials,
           int server_priority,
           const std::string& origin);
  TurnPort(rtc::Thread* thread,
           rtc::PacketSocketFactory* factory,
           rtc::Network* network,
           rtc::AsyncPacketSocket* socket,
           const std::string& username,
           const std::string& password,
           const ProtocolAddress& server_address,
           const RelayCredentials& credentials,
           int server_priority,
           const std::string& origin);

 private:
  // The ids start at MSG_FIRST_AVAILABLE to stay clear of the base class's own. They arrive
  // through OnMessage, so the work runs only when the thread next processes messages.
  enum {
    MSG_ALLOCATE_ERROR = MSG_FIRST_AVAILABLE,
    MSG_ALLOCATE_MISMATCH,
    MSG_TRY_ALTERNATE_SERVER,
  };
  // Holds raw pointers, so erasing an element does not free the entry.
  typedef std::list<TurnEntry*> EntryList;
  // Keyed by the option's number: a map over the enum would be exported.
  typedef std::map<int, int> SocketOptionsMap;

  void Construct();
  void ResolveTurnAddress(const rtc::SocketAddress& address);
  void OnResolveResult(rtc::AsyncResolverInterface* resolver);
  bool CreateTurnClientSocket();
  void OnSocketConnect(rtc::AsyncPacketSocket* socket);
  void OnSocketClose(rtc::AsyncPacketSocket* socket, int error);
  void OnSendStunPacket(const void* data, size_t size, StunRequest* request);
  bool SetAlternateServer(const rtc::SocketAddress& address);
  void ResetSocket();
  // A long-term key is computed over username, realm and password, so one derived under an earlier
  // realm does not fit a new one.
  void set_realm(const std::string& realm);

  // ChannelData carries a channel number but no peer address, so the address has to come from the
  // entry bound to that number. A data indication names its peer itself.
  void HandleChannelData(int channel_id,
                         const char* data,
                         size_t size,
                         const rtc::PacketTime& packet_time);
  void HandleDataIndication(const char* data,
                            size_t size,
                            const rtc::PacketTime& packet_time);
  void DispatchPacket(const char* data,
                      size_t size,
                      const rtc::SocketAddress& remote_addr,
                      const rtc::PacketTime& packet_time);

  TurnEntry* CreateEntry(const rtc::SocketAddress& address);
  void DestroyEntry(const rtc::SocketAddress& address);
  void OnConnectionDestroyed(Connection* conn);

  ProtocolAddress server_address_;
  RelayCredentials credentials_;
  // Redirects can form a cycle, with server A naming B and B naming A. Remembering the addresses
  // lets a second visit to A be recognised.
  std::set<rtc::SocketAddress> attempted_server_addresses_;
  rtc::AsyncPacketSocket* socket_;
  bool owns_socket_;
  // Kept apart from the socket because a replacement socket starts with default options.
  SocketOptionsMap socket_options_;
  rtc::AsyncResolverInterface* resolver_;
  int error_;
  StunRequestManager request_manager_;
  std::string realm_;
  std::string nonce_;
  std::string hash_;
  // RFC 5766 channel numbers run from 0x4000 to 0x7FFF, which gives 16384 of them. The first peer
  // gets 0x4000.
  int next_channel_number_;
  EntryList entries_;
  bool connected_;
  int server_priority_;
  unsigned allocate_mismatch_retries_;

  // Entries can reach the private members, so a change to those can affect turnentry.h's code too.
  friend class TurnEntry;
};

}  // namespace cricket
