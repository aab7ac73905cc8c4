#pragma once

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/sslidentity.h"

namespace rtc {

// An OpenSSL private key, shared by reference.
class OpenSSLKeyPair {
 public:
  // Takes over the caller's reference to |pkey|.
  explicit OpenSSLKeyPair(EVP_PKEY* pkey) : pkey_(pkey) {}
  // A new RSA-2048 key with public exponent 65537, what TLS certificates
  // of tests are made with; null on failure.
  static OpenSSLKeyPair* Generate();
  // A new key of |key_type| (RSA-2048, or ECDSA on the named curve P-256);
  // null on failure.
  static OpenSSLKeyPair* Generate(KeyType key_type);

  virtual ~OpenSSLKeyPair();
  // A new object over the same key.
  virtual OpenSSLKeyPair* GetReference();

  EVP_PKEY* pkey() const { return pkey_; }
  // The private key as unencrypted PKCS#8 PEM text, empty on failure.
  std::string PrivateKeyToPEMString() const;

 private:
  EVP_PKEY* pkey_;

  RTC_DISALLOW_COPY_AND_ASSIGN(OpenSSLKeyPair);
};

// An OpenSSL X.509 certificate, shared by reference.
class OpenSSLCertificate : public SSLCertificate {
 public:
  // Takes a reference of its own to |x509|.
  explicit OpenSSLCertificate(X509* x509);
  ~OpenSSLCertificate() override;

  // A self-signed certificate for |key_pair|; null on failure.
  static OpenSSLCertificate* Generate(OpenSSLKeyPair* key_pair,
                                      const SSLIdentityParams& params);
  // The first PEM certificate of |pem_string|; null when there is none.
  static OpenSSLCertificate* FromPEMString(const std::string& pem_string);

  OpenSSLCertificate* GetReference() const override;
  bool GetChain(SSLCertChain** chain) const override;
  std::string ToPEMString() const override;
  void ToDER(Buffer* der_buffer) const override;
  bool GetSignatureDigestAlgorithm(std::string* algorithm) const override;
  bool ComputeDigest(const std::string& algorithm,
                     unsigned char* digest,
                     size_t size,
                     size_t* length) const override;

  // The digest of |x509|'s DER encoding, as the member form.
  static bool ComputeDigest(const X509* x509,
                            const std::string& algorithm,
                            unsigned char* digest,
                            size_t size,
                            size_t* length);

  X509* x509() const { return x509_; }

 private:
  X509* x509_;

  RTC_DISALLOW_COPY_AND_ASSIGN(OpenSSLCertificate);
};

// A key pair with its certificate.
class OpenSSLIdentity : public SSLIdentity {
 public:
  static OpenSSLIdentity* Generate(const std::string& common_name,
                                   KeyType key_type = KT_DEFAULT);
  // Generation with explicit validity, for certificates that tests need
  // already expired or not yet valid.
  static OpenSSLIdentity* GenerateForTest(const SSLIdentityParams& params,
                                          KeyType key_type = KT_DEFAULT);
  static SSLIdentity* FromPEMStrings(const std::string& private_key,
                                     const std::string& certificate);

  ~OpenSSLIdentity() override;

  OpenSSLIdentity* GetReference() const override;
  const OpenSSLCertificate& certificate() const override;
  const OpenSSLKeyPair& key_pair() const { return *key_pair_; }

  // Installs the certificate and then the key into |ctx|; false (with the
  // library's errors logged) unless both succeed and belong together.
  bool ConfigureIdentity(SSL_CTX* ctx);

 private:
  // Takes ownership of both.
  OpenSSLIdentity(OpenSSLKeyPair* key_pair, OpenSSLCertificate* certificate);

  static OpenSSLIdentity* GenerateInternal(const SSLIdentityParams& params,
                                           KeyType key_type);

  std::unique_ptr<OpenSSLKeyPair> key_pair_;
  std::unique_ptr<OpenSSLCertificate> certificate_;

  RTC_DISALLOW_COPY_AND_ASSIGN(OpenSSLIdentity);
};

}  // namespace rtc
