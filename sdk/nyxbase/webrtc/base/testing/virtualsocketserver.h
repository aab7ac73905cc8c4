#pragma once

// An in-process network for tests: UDP and TCP sockets between virtual
// addresses, with delay, jitter, reordering, loss, an MTU, NATs and blocked
// addresses. Nothing touches the system's network.
//
//   ScopedFakeClock clock;
//   VirtualSocketServer ss(&clock);
//   ss.set_delay(50, 0);
//   ... create sockets through |ss| (or a Thread running on it) ...
//   ss.Wait(100, true);  // delivers what falls due within 100 ms of
//                        // simulated time and moves the clock on by 100 ms
//
// With a fake clock, Wait never sleeps: it moves the clock to the next
// delivery, and on by the time asked for when nothing is due sooner; only a
// wait without limit and without anything scheduled blocks until WakeUp.
// Without a clock the network runs on the real one.

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketserver.h"

namespace rtc {

class FakeClock;
class VirtualSocket;
class VirtualSocketServer;

// How a NAT maps inside addresses and which outside senders it lets in.
enum NATType {
  // One mapping per inside address; anyone may send to it.
  NAT_OPEN_CONE,
  // One mapping per inside address; only IPs it has sent to may answer.
  NAT_ADDR_RESTRICTED,
  // One mapping per inside address; only addresses (IP and port) it has sent
  // to may answer.
  NAT_PORT_RESTRICTED,
  // One mapping per inside address and destination; only that destination
  // may answer.
  NAT_SYMMETRIC,
};

// A NAT between some inside IPs and one outside IP. Datagrams and TCP
// connections from the inside to anywhere else leave with a mapped outside
// address; datagrams to a mapped address come in when the NAT type lets the
// sender in. Connections from the outside are never let in.
class VirtualNat {
 public:
  NATType type() const { return type_; }
  const IPAddress& external_ip() const { return external_ip_; }
  // Puts |ip| behind this NAT.
  void AddInternalIP(const IPAddress& ip);
  bool IsInternal(const IPAddress& ip) const;
  size_t mapping_count() const { return mappings_.size(); }

 private:
  friend class VirtualSocketServer;
  struct Mapping {
    SocketAddress internal;
    SocketAddress external;
    // The destination of a symmetric mapping.
    SocketAddress destination;
    // Who may send in (IP only, or IP and port, by the NAT type).
    std::set<SocketAddress> permitted;
  };

  VirtualNat(NATType type, const IPAddress& external_ip);
  // The outside address for a packet from |internal| to |destination|,
  // creating the mapping and recording the permission.
  SocketAddress Translate(const SocketAddress& internal,
                          const SocketAddress& destination);
  // The inside address for a packet from |source| to the outside address
  // |external|; nil when the NAT drops it.
  SocketAddress Untranslate(const SocketAddress& source,
                            const SocketAddress& external) const;
  SocketAddress PermissionKey(const SocketAddress& remote) const;

  NATType type_;
  IPAddress external_ip_;
  std::set<IPAddress> internal_ips_;
  std::vector<Mapping> mappings_;
  int next_port_;
};

class VirtualSocketServer : public SocketServer {
 public:
  // |clock|, when given, must be the installed clock (a ScopedFakeClock).
  explicit VirtualSocketServer(FakeClock* clock = nullptr);
  ~VirtualSocketServer() override;

  using SocketFactory::CreateAsyncSocket;
  using SocketFactory::CreateSocket;
  Socket* CreateSocket(int family, int type) override;
  AsyncSocket* CreateAsyncSocket(int family, int type) override;

  bool Wait(int cms, bool process_io) override;
  void WakeUp() override;

  // Delivers everything already due, without moving the clock.
  void ProcessDue();
  // Whether anything is scheduled.
  bool HasPendingEvents() const;

  // Conditions of packets sent from now on. Every packet and segment takes
  // |mean_ms| plus a uniform jitter of up to +-|jitter_ms| (TCP segments
  // keep their order).
  void set_delay(int mean_ms, int jitter_ms);
  // The share of datagrams lost (TCP is reliable).
  void set_drop_probability(double probability);
  // The share of datagrams held back by |extra_delay_ms|, so that later ones
  // overtake them.
  void set_reorder(double probability, int extra_delay_ms);
  // Datagrams larger than |mtu| (with IP and UDP headers) are lost when
  // their socket does not allow fragments, and otherwise delivered whole
  // unless one of their fragments is lost. Also what EstimateMTU reports.
  void set_mtu(int mtu);
  int mtu() const { return mtu_; }
  // Per direction of a TCP connection: the bytes in flight plus the bytes
  // its reader has not read yet. A send beyond it would block.
  void set_tcp_window(size_t bytes);
  // How long a connect to a blocked address waits before it times out.
  void set_tcp_connect_timeout(int ms);
  // Seeds the generator behind loss, jitter and reordering.
  void set_seed(uint32_t seed);

  // The source address of sockets bound to the any address of |ip|'s
  // family (loopback when none is set).
  void SetDefaultRoute(const IPAddress& ip);
  IPAddress GetDefaultRoute(int family) const;

  // Traffic to or from |addr| is lost (port 0: every port of the IP); TCP
  // connects to it time out.
  void BlockAddress(const SocketAddress& addr);
  void UnblockAddress(const SocketAddress& addr);

  // A NAT with the outside address |external_ip| (owned by the server).
  VirtualNat* AddNat(NATType type, const IPAddress& external_ip);

  // Datagrams sent, and those lost on the way (loss, MTU, blocking, NAT
  // filtering, no receiver).
  size_t sent_datagrams() const;
  size_t dropped_datagrams() const;

 private:
  friend class VirtualSocket;

  struct Scheduled {
    uint32_t time;
    uint64_t seq;
    std::function<void()> action;
  };
  struct Later {
    bool operator()(const Scheduled* a, const Scheduled* b) const;
  };
  struct Datagram {
    std::string data;
    SocketAddress from;
  };
  // A socket event decided under |crit_| and raised once it is let go, so
  // that a handler may wait for another thread that uses the network.
  struct Raised {
    enum Kind { kRead, kWrite, kConnect, kClose };
    int socket_id;
    Kind kind;
    // Write and connect events: only to a socket still connected then.
    bool when_connected;
    int error;
  };

  // Raises |event| on its socket when it still applies; without |crit_|.
  void RaiseEvent(const Raised& event);

  // Everything below runs under |crit_|.
  void Schedule(int delay_ms, std::function<void()> action);
  // Queues an event, raised after the running action.
  void QueueEvent(int socket_id,
                  Raised::Kind kind,
                  bool when_connected = false,
                  int error = 0);
  int PacketDelay();
  bool Chance(double probability);
  int Register(VirtualSocket* socket);
  void Unregister(int id);
  VirtualSocket* Lookup(int id) const;
  // Binds |socket| to |addr| (port 0: the next free one); an error number.
  int Bind(VirtualSocket* socket, const SocketAddress& addr);
  void Unbind(VirtualSocket* socket);
  VirtualSocket* FindBound(const SocketAddress& addr, int type) const;
  bool IsBlocked(const SocketAddress& addr) const;
  VirtualNat* NatOfInternal(const IPAddress& ip) const;
  VirtualNat* NatOfExternal(const IPAddress& ip) const;
  // The address |from| appears as to |to| after any NAT on the way;
  // nil when the path is closed.
  SocketAddress RouteSource(const SocketAddress& from, const SocketAddress& to);
  // The socket address a packet to |to| from |source| reaches after any
  // NAT; nil when it is dropped.
  SocketAddress RouteDestination(const SocketAddress& source,
                                 const SocketAddress& to) const;
  SocketAddress SourceAddress(const SocketAddress& local) const;

  int SendDatagram(VirtualSocket* socket,
                   const void* data,
                   size_t size,
                   const SocketAddress& to);
  int Connect(VirtualSocket* socket, const SocketAddress& to);

  FakeClock* clock_;
  mutable CriticalSection crit_;
  Event wake_event_{false, false};
  std::atomic<bool> woken_;
  std::priority_queue<Scheduled*, std::vector<Scheduled*>, Later> events_;
  std::vector<Raised> raised_;
  uint64_t next_seq_;
  std::map<int, VirtualSocket*> sockets_;
  int next_id_;
  std::map<SocketAddress, VirtualSocket*> udp_bindings_;
  std::map<SocketAddress, VirtualSocket*> tcp_bindings_;
  int next_port_;
  std::map<int, IPAddress> default_routes_;
  std::set<SocketAddress> blocked_;
  std::vector<std::unique_ptr<VirtualNat>> nats_;

  int delay_mean_;
  int delay_jitter_;
  double drop_probability_;
  double reorder_probability_;
  int reorder_delay_;
  int mtu_;
  size_t tcp_window_;
  int tcp_connect_timeout_;
  uint64_t random_state_;
  size_t sent_datagrams_;
  size_t dropped_datagrams_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VirtualSocketServer);
};

// A socket of the virtual network. Events follow the physical socket's
// rules: one read event per readiness (again after each receive that leaves
// data), a write event once connected and after a send that would block,
// and the close of a stream only once its data has been read.
class VirtualSocket : public AsyncSocket, public sigslot::has_slots<> {
 public:
  VirtualSocket(VirtualSocketServer* server, int family, int type);
  ~VirtualSocket() override;

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Bind(const SocketAddress& addr) override;
  int Connect(const SocketAddress& addr) override;
  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* pv, size_t cb, const SocketAddress& addr) override;
  int Recv(void* pv, size_t cb) override;
  int RecvFrom(void* pv, size_t cb, SocketAddress* paddr) override;
  int Listen(int backlog) override;
  VirtualSocket* Accept(SocketAddress* paddr) override;
  int Close() override;
  int GetError() const override;
  void SetError(int error) override;
  ConnState GetState() const override;
  int EstimateMTU(uint16_t* mtu) override;
  // Options are kept and read back; don't-fragment decides over datagrams
  // larger than the MTU.
  int GetOption(Option opt, int* value) override;
  int SetOption(Option opt, int value) override;

 private:
  friend class VirtualSocketServer;

  bool udp() const { return type_ == kSockDgram; }
  bool HasReadable() const;
  // Queues the read event; it is raised when the socket is armed and
  // something can be read by then.
  void NotifyReadable();
  // Arms the read event again; reports what is still there.
  void RearmRead();
  // The peer read from its buffer: a blocked writer may go on.
  void OnWindowOpened();
  void ReportClose(int error);
  // A closed stream with the close reported once its data is read.
  void MaybeReportFin();
  int AutoBind();

  VirtualSocketServer* server_;
  int id_;
  int family_;
  int type_;
  ConnState state_;
  int error_;
  bool bound_;
  bool listening_;
  SocketAddress local_addr_;
  SocketAddress remote_addr_;
  std::map<int, int> options_;
  bool read_armed_;
  bool write_blocked_;
  // Datagram sockets.
  std::deque<VirtualSocketServer::Datagram> datagrams_;
  // Stream sockets: the other end, the bytes received, the bytes sent and
  // not yet delivered, the time the last segment arrives, and whether the
  // other end has closed (and that close has been reported).
  int peer_id_;
  std::string stream_in_;
  size_t in_flight_;
  uint32_t last_arrival_;
  bool fin_received_;
  int fin_error_;
  bool close_reported_;
  // Listening sockets: accepted connections waiting for Accept (owned).
  std::deque<VirtualSocket*> accept_queue_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VirtualSocket);
};

}  // namespace rtc
