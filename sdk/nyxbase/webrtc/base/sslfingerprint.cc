#include "webrtc/base/sslfingerprint.h"

#include <ctype.h>

#include <algorithm>

#include "webrtc/base/messagedigest.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/stringencode.h"

namespace rtc {

SSLFingerprint* SSLFingerprint::Create(const std::string& algorithm,
                                       const SSLIdentity* identity) {
  if (!identity)
    return nullptr;
  return Create(algorithm, &identity->certificate());
}

SSLFingerprint* SSLFingerprint::Create(const std::string& algorithm,
                                       const SSLCertificate* cert) {
  if (!cert)
    return nullptr;
  uint8_t digest_val[MessageDigest::kMaxSize];
  size_t digest_len = 0;
  if (!cert->ComputeDigest(algorithm, digest_val, sizeof(digest_val),
                           &digest_len)) {
    return nullptr;
  }
  return new SSLFingerprint(algorithm, digest_val, digest_len);
}

SSLFingerprint* SSLFingerprint::CreateFromRfc4572(
    const std::string& algorithm,
    const std::string& fingerprint) {
  if (algorithm.empty() || !IsFips180DigestAlgorithm(algorithm))
    return nullptr;
  if (fingerprint.empty())
    return nullptr;

  char value[MessageDigest::kMaxSize];
  const size_t value_len = hex_decode_with_delimiter(
      value, sizeof(value), fingerprint.c_str(), fingerprint.length(), ':');
  if (!value_len)
    return nullptr;
  return new SSLFingerprint(algorithm, reinterpret_cast<uint8_t*>(value),
                            value_len);
}

SSLFingerprint::SSLFingerprint(const std::string& algorithm,
                               const uint8_t* digest_in,
                               size_t digest_len)
    : algorithm(algorithm), digest(digest_in, digest_len) {}

SSLFingerprint::SSLFingerprint(const SSLFingerprint& from)
    : algorithm(from.algorithm), digest(from.digest) {}

SSLFingerprint& SSLFingerprint::operator=(const SSLFingerprint& from) {
  algorithm = from.algorithm;
  digest = from.digest;
  return *this;
}

bool SSLFingerprint::operator==(const SSLFingerprint& other) const {
  return algorithm == other.algorithm && digest == other.digest;
}

std::string SSLFingerprint::GetRfc4572Fingerprint() const {
  std::string fingerprint = hex_encode_with_delimiter(
      reinterpret_cast<const char*>(digest.data()), digest.size(), ':');
  std::transform(fingerprint.begin(), fingerprint.end(), fingerprint.begin(),
                 [](unsigned char c) { return static_cast<char>(toupper(c)); });
  return fingerprint;
}

std::string SSLFingerprint::ToString() const {
  return algorithm + " " + GetRfc4572Fingerprint();
}

}  // namespace rtc
