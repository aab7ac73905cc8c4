/*
 * Stores IPv4 and IPv6 addresses as a family number plus network-order bytes, converts them to and
 * from text, and classifies, ranks, truncates and hashes them. Each constructor sets all sixteen
 * bytes, so the comparisons and raw accessors can work on the array directly. The free functions
 * take copies through the accessors. HostWord and PutHostWord turn groups of four bytes into a
 * number and back where IPv4 values, truncation or hashing need one. Parsing and printing go
 * through the rtc conversions, which use the same family numbers as this class.
 */
#include "webrtc/base/ipaddress.h"

#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include "webrtc/base/inet.h"
#include "webrtc/base/socket.h"

namespace rtc {

namespace {

// IPAddressPrecedence compares only the first 12 bytes of this, while IPIsAny compares all 16, so
// there the zero tail stands for ::ffff:0.0.0.0.
const uint8_t kV4MappedPrefix[16] = {0, 0, 0,    0,    0, 0, 0, 0,
                                     0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
const uint8_t k6To4Prefix[16] = {0x20, 0x02, 0};
// The two written zeros matter: with a length of 32 they are compared too, so 2001::1 matches and
// 2001:db8::1 does not.
const uint8_t kTeredoPrefix[16] = {0x20, 0x01, 0x00, 0x00};
const uint8_t kV4CompatibilityPrefix[16] = {0};
const uint8_t k6BonePrefix[16] = {0x3f, 0xfe, 0};

// Each byte is widened to unsigned 32 bits before its shift; as a plain int, a first byte of 128
// or more would be shifted into the sign bit.
uint32_t HostWord(const uint8_t* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
         (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

void PutHostWord(uint32_t v, uint8_t* b) {
  b[0] = static_cast<uint8_t>(v >> 24);
  b[1] = static_cast<uint8_t>(v >> 16);
  b[2] = static_cast<uint8_t>(v >> 8);
  b[3] = static_cast<uint8_t>(v);
}

bool IsIPv6Loopback(const IPAddress& ip) {
  static const uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 1};
  in6_addr a = ip.ipv6_address();
  return ip.family() == kAfInet6 && memcmp(&a, kLoopback, 16) == 0;
}

}  // namespace

IPAddress::IPAddress() : family_(kAfUnspec) {
  memset(bytes_, 0, sizeof(bytes_));
}

// The twelve bytes after the address are cleared because ipv6_address() and IPIsPrefix read the
// whole array whatever the family.
IPAddress::IPAddress(const in_addr& ip4) : family_(kAfInet) {
  memset(bytes_, 0, sizeof(bytes_));
  memcpy(bytes_, &ip4, 4);
}

IPAddress::IPAddress(const in6_addr& ip6) : family_(kAfInet6) {
  memcpy(bytes_, &ip6, 16);
}

// The value is split from its top byte down, so 0x7F000001 is stored as 127, 0, 0, 1 on any host.
IPAddress::IPAddress(uint32_t ip_in_host_byte_order) : family_(kAfInet) {
  memset(bytes_, 0, sizeof(bytes_));
  PutHostWord(ip_in_host_byte_order, bytes_);
}

IPAddress::IPAddress(const IPAddress& other) : family_(other.family_) {
  memcpy(bytes_, other.bytes_, sizeof(bytes_));
}

IPAddress::~IPAddress() {}

IPAddress& IPAddress::operator=(const IPAddress& other) {
  family_ = other.family_;
  memcpy(bytes_, other.bytes_, sizeof(bytes_));
  return *this;
}

bool IPAddress::operator==(const IPAddress& other) const {
  if (family_ != other.family_) {
    return false;
  }
  switch (family_) {
    case kAfUnspec:
      return true;
    case kAfInet:
      return memcmp(bytes_, other.bytes_, 4) == 0;
    case kAfInet6:
      return memcmp(bytes_, other.bytes_, 16) == 0;
  }
  return false;
}

bool IPAddress::operator!=(const IPAddress& other) const {
  return !(*this == other);
}

// Across families the result depends on the family alone. Two unspecified addresses reach the
// final false, which keeps the order strict.
bool IPAddress::operator<(const IPAddress& other) const {
  if (family_ != other.family_) {
    if (family_ == kAfUnspec) {
      return true;
    }
    return family_ == kAfInet && other.family_ == kAfInet6;
  }
  switch (family_) {
    case kAfInet:
      return v4AddressAsHostOrderInteger() <
             other.v4AddressAsHostOrderInteger();
    case kAfInet6:
      // The bytes are in network order and memcmp compares them as unsigned, so this is also the
      // numeric order.
      return memcmp(bytes_, other.bytes_, 16) < 0;
  }
  return false;
}

bool IPAddress::operator>(const IPAddress& other) const {
  return other < *this;
}

in_addr IPAddress::ipv4_address() const {
  in_addr a;
  memcpy(&a, bytes_, 4);
  return a;
}

// Copies the raw bytes without checking the family; an IPv4 address comes out as its four bytes
// followed by twelve zeros.
in6_addr IPAddress::ipv6_address() const {
  in6_addr a;
  memcpy(&a, bytes_, 16);
  return a;
}

uint32_t IPAddress::v4AddressAsHostOrderInteger() const {
  return family_ == kAfInet ? HostWord(bytes_) : 0;
}

size_t IPAddress::Size() const {
  switch (family_) {
    case kAfInet:
      return 4;
    case kAfInet6:
      return 16;
  }
  return 0;
}

std::string IPAddress::ToString() const {
  if (family_ != kAfInet && family_ != kAfInet6) {
    return std::string();
  }
  // inet_ntop refuses an IPv6 buffer of fewer than 65 characters, so a smaller array would make
  // each IPv6 address print as empty.
  char buf[65];
  if (rtc::inet_ntop(family_, bytes_, buf, sizeof(buf)) == nullptr) {
    return std::string();
  }
  return buf;
}

std::string IPAddress::ToSensitiveString() const {
  switch (family_) {
    case kAfInet: {
      char buf[32];
      snprintf(buf, sizeof(buf), "%d.%d.%d.x", bytes_[0], bytes_[1], bytes_[2]);
      return buf;
    }
    case kAfInet6: {
      // The routing prefix stays readable; the rest is hidden.
      char buf[64];
      // Prints the first three words, 48 bits, without "::" compression: fe80::1 becomes
      // "fe80:0:0:x:x:x:x:x".
      snprintf(buf, sizeof(buf), "%x:%x:%x:x:x:x:x:x",
               (bytes_[0] << 8) | bytes_[1], (bytes_[2] << 8) | bytes_[3],
               (bytes_[4] << 8) | bytes_[5]);
      return buf;
    }
  }
  return std::string();
}

// The cast picks the base class comparison; without it this operator would call itself.
bool InterfaceAddress::operator==(const InterfaceAddress& other) const {
  return ipv6_flags_ == other.ipv6_flags_ &&
         static_cast<const IPAddress&>(*this) == other;
}

bool InterfaceAddress::operator!=(const InterfaceAddress& other) const {
  return !(*this == other);
}

std::ostream& operator<<(std::ostream& os, const IPAddress& ip) {
  os << ip.ToString();
  return os;
}

// The order of the two attempts cannot change the result, as IPv4 text has no colon and IPv6 text
// needs one.
bool IPFromString(const std::string& str, IPAddress* out) {
  if (out == nullptr) {
    return false;
  }
  in_addr a4;
  if (rtc::inet_pton(kAfInet, str.c_str(), &a4) == 1) {
    *out = IPAddress(a4);
    return true;
  }
  in6_addr a6;
  if (rtc::inet_pton(kAfInet6, str.c_str(), &a6) == 1) {
    *out = IPAddress(a6);
    return true;
  }
  *out = IPAddress();
  return false;
}

// A socket address carries the system's AF_ numbers, so those are tested here; the IPAddress
// constructors then set the runtime's own family. |out| is left as it was when false is returned.
bool IPFromAddrInfo(const struct addrinfo* info, IPAddress* out) {
  if (info == nullptr || info->ai_addr == nullptr || out == nullptr) {
    return false;
  }
  if (info->ai_addr->sa_family == AF_INET) {
    const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(info->ai_addr);
    *out = IPAddress(a->sin_addr);
    return true;
  }
  if (info->ai_addr->sa_family == AF_INET6) {
    const sockaddr_in6* a =
        reinterpret_cast<const sockaddr_in6*>(info->ai_addr);
    *out = IPAddress(a->sin6_addr);
    return true;
  }
  return false;
}

bool IPIsUnspec(const IPAddress& ip) {
  return ip.family() == kAfUnspec;
}

bool IPIsAny(const IPAddress& ip) {
  switch (ip.family()) {
    case kAfInet:
      return ip.v4AddressAsHostOrderInteger() == 0;
    case kAfInet6: {
      in6_addr a = ip.ipv6_address();
      static const uint8_t kZero[16] = {0};
      return memcmp(&a, kZero, 16) == 0 || memcmp(&a, kV4MappedPrefix, 16) == 0;
    }
  }
  return false;
}

bool IPIsLoopback(const IPAddress& ip) {
  switch (ip.family()) {
    case kAfInet:
      return ip.v4AddressAsHostOrderInteger() == 0x7F000001u;
    case kAfInet6:
      return IsIPv6Loopback(ip);
  }
  return false;
}

bool IPIsPrivate(const IPAddress& ip) {
  switch (ip.family()) {
    case kAfInet: {
      uint32_t v = ip.v4AddressAsHostOrderInteger();
      return (v >> 24) == 127 || (v >> 24) == 10 ||
             (v & 0xFFF00000u) == 0xAC100000u ||  // 172.16.0.0/12
             (v & 0xFFFF0000u) == 0xC0A80000u ||  // 192.168.0.0/16
             (v & 0xFFFF0000u) == 0xA9FE0000u;    // 169.254.0.0/16
    }
    case kAfInet6:
      return IPIsLinkLocal(ip) || IsIPv6Loopback(ip);
  }
  return false;
}

bool IPIsLinkLocal(const IPAddress& ip) {
  if (ip.family() != kAfInet6) {
    return false;
  }
  in6_addr a = ip.ipv6_address();
  return a.s6_addr[0] == 0xFE && a.s6_addr[1] == 0x80;
}

bool IPIsSiteLocal(const IPAddress& ip) {
  if (ip.family() != kAfInet6) {
    return false;
  }
  in6_addr a = ip.ipv6_address();
  // Only the top two bits of the second byte are tested, so fec0 through feff match and fe80 does
  // not.
  return a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0xC0;
}

bool IPIsULA(const IPAddress& ip) {
  if (ip.family() != kAfInet6) {
    return false;
  }
  in6_addr a = ip.ipv6_address();
  // Masking off the lowest bit accepts both fc and fd as the first byte.
  return (a.s6_addr[0] & 0xFE) == 0xFC;
}

bool IPIsMacBased(const IPAddress& ip) {
  if (ip.family() != kAfInet6) {
    return false;
  }
  in6_addr a = ip.ipv6_address();
  return (a.s6_addr[8] & 0x02) != 0 && a.s6_addr[11] == 0xFF &&
         a.s6_addr[12] == 0xFE;
}

bool IPIsPrefix(const IPAddress& ip, const uint8_t* prefix, int length) {
  if (ip.family() != kAfInet && ip.family() != kAfInet6) {
    return false;
  }
  // The upper bound keeps the comparison within the 16 bytes of the address and of |prefix|.
  if (length < 0 || length > 128) {
    return false;
  }
  in6_addr a = ip.ipv6_address();
  return memcmp(&a, prefix, length / 8) == 0;
}

int IPAddressPrecedence(const IPAddress& ip) {
  if (ip.family() == kAfInet) {
    return 30;
  }
  if (ip.family() != kAfInet6) {
    return 0;
  }
  // Must come before the kV4CompatibilityPrefix test: ::1 also starts with twelve zero bytes and
  // would get 1 instead of 60.
  if (IsIPv6Loopback(ip)) {
    return 60;
  }
  if (IPIsULA(ip)) {
    return 50;
  }
  if (IPIsPrefix(ip, kV4MappedPrefix, 96)) {
    return 30;
  }
  if (IPIsPrefix(ip, k6To4Prefix, 16)) {
    return 20;
  }
  if (IPIsPrefix(ip, kTeredoPrefix, 32)) {
    return 10;
  }
  if (IPIsPrefix(ip, kV4CompatibilityPrefix, 96)) {
    return 1;
  }
  if (IPIsSiteLocal(ip)) {
    return 1;
  }
  if (IPIsPrefix(ip, k6BonePrefix, 16)) {
    return 1;
  }
  return 40;
}

// A negative length or an unspecified address gives the unspecified address, and a length beyond
// the family's width returns |ip| unchanged.
IPAddress TruncateIP(const IPAddress& ip, int length) {
  if (length < 0) {
    return IPAddress();
  }
  if (ip.family() == kAfInet) {
    if (length >= 32) {
      return ip;
    }
    // Handled apart because the shift below would be by 32, which is undefined for a 32-bit value.
    if (length == 0) {
      return IPAddress(0u);
    }
    uint32_t mask = 0xFFFFFFFFu << (32 - length);
    return IPAddress(ip.v4AddressAsHostOrderInteger() & mask);
  }
  if (ip.family() == kAfInet6) {
    if (length >= 128) {
      return ip;
    }
    in6_addr a = ip.ipv6_address();
    if (length == 0) {
      memset(&a, 0, sizeof(a));
      return IPAddress(a);
    }
    // The word holding the first dropped bit; words before it stay and words after it are cleared.
    // For length 36 it is word 1 with mask 0xF0000000, so aaaa:bbbb becomes a000:0. Lengths of 128
    // and more have returned already, so the index is at most 3.
    const int cut_word = length / 32;
    // A 64-bit mask, so that a cut on a word boundary clears the whole word.
    const uint32_t mask =
        static_cast<uint32_t>(0xFFFFFFFFull << (32 - (length - cut_word * 32)));
    uint8_t* bytes = a.s6_addr;
    PutHostWord(HostWord(bytes + 4 * cut_word) & mask, bytes + 4 * cut_word);
    for (int w = cut_word + 1; w < 4; ++w) {
      PutHostWord(0, bytes + 4 * w);
    }
    return IPAddress(a);
  }
  return IPAddress();
}

// IPv6 folds its four words with XOR: fe80::1 gives 0xFE800000 ^ 1 = 0xFE800001. Different
// addresses may share a value, so containers still need operator==.
size_t HashIP(const IPAddress& ip) {
  switch (ip.family()) {
    case kAfInet:
      return ip.v4AddressAsHostOrderInteger();
    case kAfInet6: {
      in6_addr a = ip.ipv6_address();
      const uint8_t* b = a.s6_addr;
      return HostWord(b) ^ HostWord(b + 4) ^ HostWord(b + 8) ^ HostWord(b + 12);
    }
  }
  return 0;
}

}  // namespace rtc
