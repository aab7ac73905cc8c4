#pragma once

#include <openssl/evp.h>

#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/messagedigest.h"

namespace rtc {

// A digest object over OpenSSL's EVP hashes.
class OpenSSLDigest : public MessageDigest {
 public:
  // An unknown |algorithm| gives an object without a hash (Size() 0).
  explicit OpenSSLDigest(const std::string& algorithm);
  ~OpenSSLDigest() override;

  size_t Size() const override;
  void Update(const void* buf, size_t len) override;
  size_t Finish(void* buf, size_t len) override;

  // The EVP hash of a digest name; false for an unknown name.
  static bool GetDigestEVP(const std::string& algorithm, const EVP_MD** md);
  // The digest size of a name; false for an unknown name.
  static bool GetDigestSize(const std::string& algorithm, size_t* len);

 private:
  EVP_MD_CTX* ctx_ = nullptr;
  const EVP_MD* md_ = nullptr;  // Null without a hash.

  RTC_DISALLOW_COPY_AND_ASSIGN(OpenSSLDigest);
};

}  // namespace rtc
