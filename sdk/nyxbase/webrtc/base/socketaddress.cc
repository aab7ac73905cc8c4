#include "webrtc/base/socketaddress.h"

#include <netinet/in.h>
#include <string.h>

#include <functional>

#include "webrtc/base/socket.h"

namespace rtc {

SocketAddress::SocketAddress() {
  Clear();
}

SocketAddress::SocketAddress(const std::string& hostname, int port) {
  SetIP(hostname);
  SetPort(port);
}

SocketAddress::SocketAddress(uint32_t ip_as_host_order_integer, int port) {
  SetIP(IPAddress(ip_as_host_order_integer));
  SetPort(port);
}

SocketAddress::SocketAddress(const IPAddress& ip, int port) {
  SetIP(ip);
  SetPort(port);
}

SocketAddress::SocketAddress(const SocketAddress& addr) {
  this->operator=(addr);
}

SocketAddress& SocketAddress::operator=(const SocketAddress& addr) {
  hostname_ = addr.hostname_;
  ip_ = addr.ip_;
  port_ = addr.port_;
  scope_id_ = addr.scope_id_;
  literal_ = addr.literal_;
  return *this;
}

void SocketAddress::Clear() {
  hostname_.clear();
  literal_ = false;
  ip_ = IPAddress();
  port_ = 0;
  scope_id_ = 0;
}

void SocketAddress::SetIP(const std::string& hostname) {
  hostname_ = hostname;
  literal_ = IPFromString(hostname, &ip_);
  if (!literal_) {
    ip_ = IPAddress();
  }
  scope_id_ = 0;
}

void SocketAddress::SetIP(uint32_t ip_as_host_order_integer) {
  SetIP(IPAddress(ip_as_host_order_integer));
}

void SocketAddress::SetIP(const IPAddress& ip) {
  hostname_.clear();
  literal_ = false;
  ip_ = ip;
  scope_id_ = 0;
}

void SocketAddress::SetResolvedIP(uint32_t ip_as_host_order_integer) {
  SetResolvedIP(IPAddress(ip_as_host_order_integer));
}

void SocketAddress::SetResolvedIP(const IPAddress& ip) {
  ip_ = ip;
  scope_id_ = 0;
}

void SocketAddress::SetPort(int port) {
  port_ = static_cast<uint16_t>(port);
}

uint32_t SocketAddress::ip() const {
  return ip_.v4AddressAsHostOrderInteger();
}

std::string SocketAddress::HostAsURIString() const {
  if (!literal_ && !hostname_.empty()) {
    return hostname_;
  }
  if (ip_.family() == kAfInet6) {
    return "[" + ip_.ToString() + "]";
  }
  return ip_.ToString();
}

std::string SocketAddress::HostAsSensitiveURIString() const {
  if (!literal_ && !hostname_.empty()) {
    return hostname_;
  }
  if (ip_.family() == kAfInet6) {
    return "[" + ip_.ToSensitiveString() + "]";
  }
  return ip_.ToSensitiveString();
}

std::string SocketAddress::PortAsString() const {
  return std::to_string(port_);
}

std::string SocketAddress::ToString() const {
  return HostAsURIString() + ":" + PortAsString();
}

std::string SocketAddress::ToSensitiveString() const {
  return HostAsSensitiveURIString() + ":" + PortAsString();
}

bool SocketAddress::IsNil() const {
  return hostname_.empty() && IPIsUnspec(ip_) && port_ == 0;
}

bool SocketAddress::IsAnyIP() const {
  return IPIsAny(ip_);
}

bool SocketAddress::IsLoopbackIP() const {
  return IPIsLoopback(ip_) || (IPIsAny(ip_) && hostname_ == "localhost");
}

bool SocketAddress::IsPrivateIP() const {
  return IPIsPrivate(ip_);
}

bool SocketAddress::IsUnresolvedIP() const {
  return IPIsUnspec(ip_) && !literal_ && !hostname_.empty();
}

bool SocketAddress::EqualIPs(const SocketAddress& addr) const {
  return ip_ == addr.ip_ &&
         ((!IPIsAny(ip_) && !IPIsUnspec(ip_)) || hostname_ == addr.hostname_);
}

bool SocketAddress::EqualPorts(const SocketAddress& addr) const {
  return port_ == addr.port_;
}

bool SocketAddress::operator==(const SocketAddress& addr) const {
  return EqualIPs(addr) && EqualPorts(addr);
}

bool SocketAddress::operator<(const SocketAddress& addr) const {
  if (ip_ != addr.ip_) {
    return ip_ < addr.ip_;
  }
  if ((IPIsAny(ip_) || IPIsUnspec(ip_)) && hostname_ != addr.hostname_) {
    return hostname_ < addr.hostname_;
  }
  return port_ < addr.port_;
}

size_t SocketAddress::Hash() const {
  size_t h = HashIP(ip_) ^ (size_t{port_} << 16);
  // Equality looks at the host name only for these IPs.
  if (IPIsAny(ip_) || IPIsUnspec(ip_)) {
    h ^= std::hash<std::string>()(hostname_);
  }
  return h;
}

size_t SocketAddress::ToSockAddrStorage(sockaddr_storage* saddr) const {
  memset(saddr, 0, sizeof(*saddr));
  if (ip_.family() == kAfInet) {
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(saddr);
    a->sin_family = AF_INET;
    a->sin_port = htons(port_);
    a->sin_addr = ip_.ipv4_address();
    return sizeof(sockaddr_in);
  }
  if (ip_.family() == kAfInet6) {
    sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(saddr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port_);
    a->sin6_addr = ip_.ipv6_address();
    a->sin6_scope_id = scope_id_;
    return sizeof(sockaddr_in6);
  }
  return 0;
}

std::ostream& operator<<(std::ostream& os, const SocketAddress& addr) {
  os << addr.ToString();
  return os;
}

bool SocketAddressFromSockAddrStorage(const sockaddr_storage& saddr,
                                      SocketAddress* out) {
  if (out == nullptr) {
    return false;
  }
  if (saddr.ss_family == AF_INET) {
    const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&saddr);
    *out = SocketAddress(IPAddress(a->sin_addr), ntohs(a->sin_port));
    return true;
  }
  if (saddr.ss_family == AF_INET6) {
    const sockaddr_in6* a = reinterpret_cast<const sockaddr_in6*>(&saddr);
    *out = SocketAddress(IPAddress(a->sin6_addr), ntohs(a->sin6_port));
    out->SetScopeID(a->sin6_scope_id);
    return true;
  }
  return false;
}

SocketAddress EmptySocketAddressWithFamily(int family) {
  if (family == kAfInet) {
    return SocketAddress(IPAddress(0u), 0);
  }
  if (family == kAfInet6) {
    return SocketAddress(IPAddress(in6addr_any), 0);
  }
  return SocketAddress();
}

}  // namespace rtc
