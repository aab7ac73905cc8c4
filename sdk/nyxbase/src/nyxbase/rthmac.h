#pragma once

#include <string>

#include "nyx_export.h"

namespace rtcbase {

// The digests of ComputeHmac.
// Fixed to int: a caller may pass any number, and an unknown one gives no HMAC.
enum DigestAlgorithm : int {
  kDigestMd5 = 0,
  kDigestSha1 = 1,
  kDigestSha224 = 2,
  kDigestSha256 = 3,
  kDigestSha384 = 4,
  kDigestSha512 = 5,
};

// The HMAC (RFC 2104) of |data| under |key| as lower-case hexadecimal text,
// two characters per byte, with the block size of the digest (64 bytes up
// to SHA-256, 128 bytes for SHA-384 and SHA-512). The empty text when
// |digest| is not one of DigestAlgorithm: a caller's mistake must not pass
// as an MD5 HMAC.
NYXBASE_API std::string ComputeHmac(DigestAlgorithm digest,
                                    const std::string& key,
                                    std::string& data);

}  // namespace rtcbase
