/*
 * Picks an HMAC implementation by digest: the runtime base's for MD5 up to SHA-256, OpenSSL's for
 * SHA-384 and SHA-512, whose raw bytes are turned into hex text here. A failed OpenSSL call gives
 * the empty text.
 */
#include "src/nyxbase/rthmac.h"

#include <limits.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "webrtc/base/messagedigest.h"

namespace rtcbase {

namespace {

std::string ToHex(const unsigned char* bytes, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    // High half first, so the byte 0x3f becomes "3f"; unsigned bytes keep both indexes within 0 to
    // 15.
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

// SHA-384 and SHA-512 work on 128-byte blocks, which the runtime base's
// HMAC (built for 64-byte blocks) does not make: they go to OpenSSL.
std::string WideBlockHmac(const EVP_MD* md,
                          const std::string& key,
                          const std::string& data) {
  // OpenSSL takes the key length as an int, so a larger size would not survive the cast below.
  if (key.size() > INT_MAX)
    return std::string();
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(md, key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(),
            mac, &length)) {
    return std::string();
  }
  // Only the first length bytes of mac are written: 48 for SHA-384, giving 96 characters, and 64
  // for SHA-512, giving 128.
  return ToHex(mac, length);
}

}  // namespace

std::string ComputeHmac(DigestAlgorithm digest,
                        const std::string& key,
                        std::string& data) {
  switch (digest) {
    case kDigestMd5:
      return rtc::ComputeHmac(rtc::DIGEST_MD5, key, data);
    case kDigestSha1:
      return rtc::ComputeHmac(rtc::DIGEST_SHA_1, key, data);
    case kDigestSha224:
      return rtc::ComputeHmac(rtc::DIGEST_SHA_224, key, data);
    case kDigestSha256:
      return rtc::ComputeHmac(rtc::DIGEST_SHA_256, key, data);
    case kDigestSha384:
      return WideBlockHmac(EVP_sha384(), key, data);
    case kDigestSha512:
      return WideBlockHmac(EVP_sha512(), key, data);
  }
  // Reached only by a number outside the enumerators, since every case returns.
  return std::string();
}

}  // namespace rtcbase
