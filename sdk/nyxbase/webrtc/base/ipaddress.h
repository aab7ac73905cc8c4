#pragma once

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>

#include <ostream>
#include <string>

struct addrinfo;

namespace rtc {

// Flags of an IPv6 interface address.
enum IPv6AddressFlag {
  IPV6_ADDRESS_FLAG_NONE = 0x00,
  // A temporary (privacy) address.
  IPV6_ADDRESS_FLAG_TEMPORARY = 0x01,
  // A deprecated address.
  IPV6_ADDRESS_FLAG_DEPRECATED = 0x02,
};

// An IPv4 or IPv6 address, or none. The family is the runtime's number
// (0, kAfInet 2, kAfInet6 23); the bytes are kept in network order, IPv4 in
// the first four with the rest zero.
class IPAddress {
 public:
  IPAddress();
  explicit IPAddress(const in_addr& ip4);
  explicit IPAddress(const in6_addr& ip6);
  // |ip_in_host_byte_order| is an IPv4 address.
  explicit IPAddress(uint32_t ip_in_host_byte_order);
  IPAddress(const IPAddress& other);
  virtual ~IPAddress();

  IPAddress& operator=(const IPAddress& other);

  bool operator==(const IPAddress& other) const;
  bool operator!=(const IPAddress& other) const;
  // A strict weak order for sorted containers: unspecified < IPv4 < IPv6,
  // then by value.
  bool operator<(const IPAddress& other) const;
  bool operator>(const IPAddress& other) const;

  int family() const { return family_; }
  in_addr ipv4_address() const;
  in6_addr ipv6_address() const;
  // The IPv4 address in host order; 0 for any other family.
  uint32_t v4AddressAsHostOrderInteger() const;
  // 4, 16, or 0 for the unspecified family.
  size_t Size() const;

  // Empty for the unspecified family.
  std::string ToString() const;
  // The log form: the address with its host part hidden, so that logs do not
  // identify users ("192.168.1.x", "2001:db8:85a3:x:x:x:x:x").
  std::string ToSensitiveString() const;

 private:
  int family_;
  uint8_t bytes_[16];
};

// An address of a network adapter with its IPv6 flags.
class InterfaceAddress : public IPAddress {
 public:
  InterfaceAddress() : ipv6_flags_(IPV6_ADDRESS_FLAG_NONE) {}
  explicit InterfaceAddress(const IPAddress& ip)
      : IPAddress(ip), ipv6_flags_(IPV6_ADDRESS_FLAG_NONE) {}
  InterfaceAddress(const IPAddress& ip, int ipv6_flags)
      : IPAddress(ip), ipv6_flags_(ipv6_flags) {}
  InterfaceAddress(const InterfaceAddress& other) = default;
  InterfaceAddress& operator=(const InterfaceAddress& other) = default;

  bool operator==(const InterfaceAddress& other) const;
  bool operator!=(const InterfaceAddress& other) const;

  int ipv6_flags() const { return ipv6_flags_; }

 private:
  int32_t ipv6_flags_;
};

std::ostream& operator<<(std::ostream& os, const IPAddress& ip);

// Parses IPv4 first, then IPv6; on failure |out| becomes the unspecified
// address.
bool IPFromString(const std::string& str, IPAddress* out);
// The address of one resolver result (AF_INET or AF_INET6); the IPv6 scope
// is dropped.
bool IPFromAddrInfo(const struct addrinfo* info, IPAddress* out);

bool IPIsUnspec(const IPAddress& ip);
// 0.0.0.0, :: or ::ffff:0.0.0.0.
bool IPIsAny(const IPAddress& ip);
// Exactly 127.0.0.1 or ::1.
bool IPIsLoopback(const IPAddress& ip);
bool IPIsPrivate(const IPAddress& ip);
bool IPIsLinkLocal(const IPAddress& ip);
bool IPIsSiteLocal(const IPAddress& ip);
bool IPIsULA(const IPAddress& ip);
// An IPv6 interface identifier built from a MAC address (EUI-64).
bool IPIsMacBased(const IPAddress& ip);
// Whether the first |length| / 8 bytes of |ip| equal those of the 16-byte
// |prefix|.
bool IPIsPrefix(const IPAddress& ip, const uint8_t* prefix, int length);
// The preference of an address when networks are sorted; higher is better.
int IPAddressPrecedence(const IPAddress& ip);
// |ip| with only its first |length| bits kept.
IPAddress TruncateIP(const IPAddress& ip, int length);

// Equal addresses hash equally, so the value can key hashed containers.
size_t HashIP(const IPAddress& ip);

}  // namespace rtc
