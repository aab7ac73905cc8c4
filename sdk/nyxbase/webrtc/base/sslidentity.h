#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/buffer.h"
#include "webrtc/base/constructormagic.h"

namespace rtc {

class SSLCertChain;

// An X.509 certificate. Copies made with GetReference share the underlying
// certificate; each object releases its own reference.
class SSLCertificate {
 public:
  virtual ~SSLCertificate() {}

  // A new object over the same certificate; the caller deletes it.
  virtual SSLCertificate* GetReference() const = 0;
  // The issuers above this certificate. None are kept: false.
  virtual bool GetChain(SSLCertChain** chain) const = 0;
  // The certificate as PEM text (type "CERTIFICATE").
  virtual std::string ToPEMString() const = 0;
  // The DER encoding; |der_buffer| is emptied first.
  virtual void ToDER(Buffer* der_buffer) const = 0;
  // The digest name of the signature algorithm ("sha-256" ...); false and
  // an empty name for an algorithm without one of our digest names.
  virtual bool GetSignatureDigestAlgorithm(std::string* algorithm) const = 0;
  // The |algorithm| digest of the DER encoding into |digest| (|size| bytes of
  // room); false for an unknown name or too little room.
  virtual bool ComputeDigest(const std::string& algorithm,
                             unsigned char* digest,
                             size_t size,
                             size_t* length) const = 0;
};

// Certificates in order from the leaf up; owns them.
class SSLCertChain {
 public:
  explicit SSLCertChain(std::vector<SSLCertificate*> certs);
  ~SSLCertChain();

  size_t GetSize() const { return certs_.size(); }
  const SSLCertificate& Get(size_t pos) const { return *certs_[pos]; }

 private:
  std::vector<std::unique_ptr<SSLCertificate>> certs_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SSLCertChain);
};

// The key of a generated identity. ECDSA (P-256) is what browsers make for
// DTLS and takes well under a millisecond; RSA (2048 bits) takes hundreds.
enum KeyType { KT_RSA, KT_ECDSA, KT_DEFAULT = KT_ECDSA };

// What a self-signed certificate is made with. Validity is in seconds
// relative to the moment of generation.
struct SSLIdentityParams {
  std::string common_name;
  int32_t not_before;
  int32_t not_after;
};

// A private key and its certificate: what a TLS or DTLS endpoint presents.
class SSLIdentity {
 public:
  // A new key of |key_type| with a self-signed certificate for
  // |common_name| (8 random characters when empty), signed with SHA-256 and
  // valid from one day back to 30 days ahead. Null on failure.
  static SSLIdentity* Generate(const std::string& common_name,
                               KeyType key_type = KT_DEFAULT);

  // An identity from a PEM private key and a PEM certificate; null when
  // either does not parse.
  static SSLIdentity* FromPEMStrings(const std::string& private_key,
                                     const std::string& certificate);

  // |data| as PEM text of |pem_type|: Base64 in lines of 64 characters.
  static std::string DerToPem(const std::string& pem_type,
                              const unsigned char* data,
                              size_t length);

  virtual ~SSLIdentity() {}

  // A new identity over the same key and certificate.
  virtual SSLIdentity* GetReference() const = 0;
  // Still owned by the identity.
  virtual const SSLCertificate& certificate() const = 0;
};

}  // namespace rtc
