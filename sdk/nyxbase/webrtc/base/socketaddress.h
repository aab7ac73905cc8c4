#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>

#include <ostream>
#include <string>

#include "webrtc/base/ipaddress.h"

namespace rtc {

// A host name or IP address with a port. A resolved address has an IP; an
// unresolved one has only a host name. When the host name is the text of an
// IP it is "literal" and the IP holds its value.
class SocketAddress {
 public:
  SocketAddress();
  // |hostname| may be the text of an IP address, which is then parsed.
  SocketAddress(const std::string& hostname, int port);
  // |ip_as_host_order_integer| is an IPv4 address.
  SocketAddress(uint32_t ip_as_host_order_integer, int port);
  SocketAddress(const IPAddress& ip, int port);
  SocketAddress(const SocketAddress& addr);

  SocketAddress& operator=(const SocketAddress& addr);

  // Back to the empty address.
  void Clear();

  // Host name = |hostname|; a literal IP also sets the IP, anything else
  // clears it.
  void SetIP(const std::string& hostname);
  // Clears the host name.
  void SetIP(uint32_t ip_as_host_order_integer);
  void SetIP(const IPAddress& ip);
  // Sets the IP found for the host name, which is kept.
  void SetResolvedIP(uint32_t ip_as_host_order_integer);
  void SetResolvedIP(const IPAddress& ip);
  // Keeps the low 16 bits.
  void SetPort(int port);

  const std::string& hostname() const { return hostname_; }
  // The IPv4 address in host order (0 for other families).
  uint32_t ip() const;
  int family() const { return ip_.family(); }
  const IPAddress& ipaddr() const { return ip_; }
  uint16_t port() const { return port_; }
  int scope_id() const { return scope_id_; }
  void SetScopeID(int id) { scope_id_ = id; }
  bool literal() const { return literal_; }

  // The host name when it is not literal; otherwise the IP, IPv6 in
  // brackets.
  std::string HostAsURIString() const;
  // The same with the IP in its log form.
  std::string HostAsSensitiveURIString() const;
  std::string PortAsString() const;
  // "host:port" ("[::1]:3478", "myhost:80").
  std::string ToString() const;
  // The log form: the IP is hidden.
  std::string ToSensitiveString() const;

  // No host name, no IP and port 0.
  bool IsNil() const;
  bool IsAnyIP() const;
  // A loopback IP, or the any address named "localhost".
  bool IsLoopbackIP() const;
  bool IsPrivateIP() const;
  // A host name still waiting for its IP.
  bool IsUnresolvedIP() const;
  bool IsUnresolved() const { return IsUnresolvedIP(); }

  // Same IP (and, for the any and unspecified IPs, the same host name) and
  // the same port.
  bool operator==(const SocketAddress& addr) const;
  bool operator!=(const SocketAddress& addr) const { return !(*this == addr); }
  bool operator<(const SocketAddress& addr) const;
  bool EqualIPs(const SocketAddress& addr) const;
  bool EqualPorts(const SocketAddress& addr) const;

  // Consistent with operator==.
  size_t Hash() const;

  // Writes the system form of the address into |saddr| (cleared first):
  // 16 bytes for IPv4, 28 for IPv6 (with the scope), 0 when there is no IP.
  size_t ToSockAddrStorage(sockaddr_storage* saddr) const;

 private:
  std::string hostname_;
  IPAddress ip_;
  uint16_t port_;
  int32_t scope_id_;
  bool literal_;
};

std::ostream& operator<<(std::ostream& os, const SocketAddress& addr);

// Reads an AF_INET or AF_INET6 system address; false (|out| untouched) for
// any other family or a null |out|.
bool SocketAddressFromSockAddrStorage(const sockaddr_storage& saddr,
                                      SocketAddress* out);
// 0.0.0.0:0 for kAfInet, [::]:0 for kAfInet6, the empty address otherwise.
SocketAddress EmptySocketAddressWithFamily(int family);

}  // namespace rtc
