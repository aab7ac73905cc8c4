#include "webrtc/base/openssldigest.h"

namespace rtc {

OpenSSLDigest::OpenSSLDigest(const std::string& algorithm) {
  const EVP_MD* md = nullptr;
  if (!GetDigestEVP(algorithm, &md))
    return;
  ctx_ = EVP_MD_CTX_new();
  // A provider may refuse a hash (MD5 under a FIPS-only configuration); the
  // object then behaves as one without a hash rather than half-working.
  if (ctx_ && EVP_DigestInit_ex(ctx_, md, nullptr) == 1)
    md_ = md;
}

OpenSSLDigest::~OpenSSLDigest() {
  EVP_MD_CTX_free(ctx_);
}

size_t OpenSSLDigest::Size() const {
  if (!md_)
    return 0;
  return static_cast<size_t>(EVP_MD_get_size(md_));
}

void OpenSSLDigest::Update(const void* buf, size_t len) {
  if (!md_)
    return;
  EVP_DigestUpdate(ctx_, buf, len);
}

size_t OpenSSLDigest::Finish(void* buf, size_t len) {
  if (!md_ || len < Size())
    return 0;
  unsigned int written = 0;
  EVP_DigestFinal_ex(ctx_, static_cast<unsigned char*>(buf), &written);
  // Ready for the next message at once.
  EVP_DigestInit_ex(ctx_, md_, nullptr);
  return written;
}

bool OpenSSLDigest::GetDigestEVP(const std::string& algorithm,
                                 const EVP_MD** mdp) {
  const EVP_MD* md;
  if (algorithm == DIGEST_MD5) {
    md = EVP_md5();
  } else if (algorithm == DIGEST_SHA_1) {
    md = EVP_sha1();
  } else if (algorithm == DIGEST_SHA_224) {
    md = EVP_sha224();
  } else if (algorithm == DIGEST_SHA_256) {
    md = EVP_sha256();
  } else if (algorithm == DIGEST_SHA_384) {
    md = EVP_sha384();
  } else if (algorithm == DIGEST_SHA_512) {
    md = EVP_sha512();
  } else {
    return false;
  }
  *mdp = md;
  return true;
}

bool OpenSSLDigest::GetDigestSize(const std::string& algorithm, size_t* len) {
  const EVP_MD* md;
  if (!GetDigestEVP(algorithm, &md))
    return false;
  *len = static_cast<size_t>(EVP_MD_get_size(md));
  return true;
}

}  // namespace rtc
