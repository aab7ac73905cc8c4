#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/base/buffer.h"

namespace rtc {

class SSLCertificate;
class SSLIdentity;

// The digest of a certificate under a named algorithm: what a session
// description carries as "a=fingerprint" (RFC 4572).
struct SSLFingerprint {
  // The |algorithm| digest of the identity's certificate; null for a null
  // identity or an unknown algorithm.
  static SSLFingerprint* Create(const std::string& algorithm,
                                const SSLIdentity* identity);
  static SSLFingerprint* Create(const std::string& algorithm,
                                const SSLCertificate* cert);

  // Parses the "AB:CD:..." form. Null when |algorithm| is not one of the SHA
  // names ("md5" is refused), the text is empty or does not decode.
  static SSLFingerprint* CreateFromRfc4572(const std::string& algorithm,
                                           const std::string& fingerprint);

  SSLFingerprint(const std::string& algorithm,
                 const uint8_t* digest_in,
                 size_t digest_len);
  SSLFingerprint(const SSLFingerprint& from);
  SSLFingerprint& operator=(const SSLFingerprint& from);

  bool operator==(const SSLFingerprint& other) const;
  bool operator!=(const SSLFingerprint& other) const {
    return !(*this == other);
  }

  // Upper-case hexadecimal byte pairs joined by ':'.
  std::string GetRfc4572Fingerprint() const;
  // The algorithm, a space, then GetRfc4572Fingerprint.
  std::string ToString() const;

  std::string algorithm;
  Buffer digest;
};

}  // namespace rtc
