#include "webrtc/base/opensslidentity.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/openssldigest.h"
#include "webrtc/base/opensslutility.h"

namespace rtc {

namespace {

// RSA keys, where one is asked for: 1024 bits no longer give the strength
// a DTLS-SRTP session key deserves.
const int RSA_KEY_LENGTH = 2048;
const int SERIAL_RAND_BITS = 64;

// Validity of generated certificates, relative to the moment of generation:
// a day back covers peers whose clocks run behind.
const int32_t CERTIFICATE_WINDOW = -60 * 60 * 24;
const int32_t CERTIFICATE_LIFETIME = 60 * 60 * 24 * 30;

const char kNoPassphrase[] = "";

// RSA keys take hundreds of milliseconds (seconds on a starved core); a
// P-256 key takes well under one.
EVP_PKEY* MakeRsaKey() {
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
  BIGNUM* exponent = BN_new();
  if (!ctx || !exponent || !BN_set_word(exponent, RSA_F4) ||
      EVP_PKEY_keygen_init(ctx) <= 0 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, RSA_KEY_LENGTH) <= 0 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, exponent) <= 0 ||
      EVP_PKEY_keygen(ctx, &pkey) <= 0) {
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  BN_free(exponent);
  EVP_PKEY_CTX_free(ctx);
  return pkey;
}

// The curve is written as its name, not its parameters: peers (browsers
// among them) refuse explicit curve parameters.
EVP_PKEY* MakeEcdsaKey() {
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  if (!ctx || EVP_PKEY_keygen_init(ctx) <= 0 ||
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_X9_62_prime256v1) <= 0 ||
      EVP_PKEY_CTX_set_ec_param_enc(ctx, OPENSSL_EC_NAMED_CURVE) <= 0 ||
      EVP_PKEY_keygen(ctx, &pkey) <= 0) {
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  return pkey;
}

EVP_PKEY* MakeKey(KeyType key_type) {
  LOG(LS_INFO) << "Making key pair";
  EVP_PKEY* pkey = key_type == KT_RSA ? MakeRsaKey() : MakeEcdsaKey();
  if (!pkey)
    return nullptr;
  LOG(LS_INFO) << "Returning key pair";
  return pkey;
}

X509* MakeCertificate(EVP_PKEY* pkey, const SSLIdentityParams& params) {
  LOG(LS_INFO) << "Making certificate for " << params.common_name;
  X509* x509 = nullptr;
  BIGNUM* serial_number = nullptr;
  ASN1_INTEGER* asn1_serial_number = nullptr;
  X509_NAME* name = nullptr;
  bool ok = false;

  do {
    if ((x509 = X509_new()) == nullptr)
      break;
    if (!X509_set_pubkey(x509, pkey))
      break;
    // A serial of 64 random bits keeps certificates of one common name
    // apart without a registry.
    if ((serial_number = BN_new()) == nullptr ||
        !BN_rand(serial_number, SERIAL_RAND_BITS, BN_RAND_TOP_ANY,
                 BN_RAND_BOTTOM_ANY) ||
        (asn1_serial_number = BN_to_ASN1_INTEGER(serial_number, nullptr)) ==
            nullptr ||
        !X509_set_serialNumber(x509, asn1_serial_number)) {
      break;
    }
    // Version field 0: a version 1 certificate, without extensions.
    if (!X509_set_version(x509, 0L))
      break;
    if ((name = X509_NAME_new()) == nullptr ||
        !X509_NAME_add_entry_by_NID(
            name, NID_commonName, MBSTRING_UTF8,
            reinterpret_cast<const unsigned char*>(params.common_name.c_str()),
            -1, -1, 0) ||
        !X509_set_subject_name(x509, name) ||
        !X509_set_issuer_name(x509, name)) {
      break;
    }
    if (!X509_gmtime_adj(X509_getm_notBefore(x509), params.not_before) ||
        !X509_gmtime_adj(X509_getm_notAfter(x509), params.not_after)) {
      break;
    }
    if (!X509_sign(x509, pkey, EVP_sha256()))
      break;
    ok = true;
  } while (false);

  X509_NAME_free(name);
  ASN1_INTEGER_free(asn1_serial_number);
  BN_free(serial_number);
  if (!ok) {
    X509_free(x509);
    return nullptr;
  }
  LOG(LS_INFO) << "Returning certificate";
  return x509;
}

// A read-only buffer over |text| that reports its end as the end of file.
BIO* NewReadOnlyBuffer(const std::string& text) {
  BIO* bio = BIO_new_mem_buf(text.c_str(), -1);
  if (bio)
    BIO_set_mem_eof_return(bio, 0);
  return bio;
}

}  // namespace

OpenSSLKeyPair* OpenSSLKeyPair::Generate() {
  return Generate(KT_RSA);
}

OpenSSLKeyPair* OpenSSLKeyPair::Generate(KeyType key_type) {
  EVP_PKEY* pkey = MakeKey(key_type);
  if (!pkey) {
    openssl::LogSSLErrors("Generating key pair");
    return nullptr;
  }
  return new OpenSSLKeyPair(pkey);
}

OpenSSLKeyPair::~OpenSSLKeyPair() {
  EVP_PKEY_free(pkey_);
}

OpenSSLKeyPair* OpenSSLKeyPair::GetReference() {
  EVP_PKEY_up_ref(pkey_);
  return new OpenSSLKeyPair(pkey_);
}

std::string OpenSSLKeyPair::PrivateKeyToPEMString() const {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio)
    return std::string();
  std::string result;
  if (PEM_write_bio_PrivateKey(bio, pkey_, nullptr, nullptr, 0, nullptr,
                               nullptr)) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    if (data && length > 0)
      result.assign(data, static_cast<size_t>(length));
  }
  BIO_free(bio);
  return result;
}

OpenSSLCertificate::OpenSSLCertificate(X509* x509) : x509_(x509) {
  RTC_DCHECK(x509_ != nullptr);
  X509_up_ref(x509_);
}

OpenSSLCertificate::~OpenSSLCertificate() {
  X509_free(x509_);
}

OpenSSLCertificate* OpenSSLCertificate::Generate(
    OpenSSLKeyPair* key_pair,
    const SSLIdentityParams& params) {
  SSLIdentityParams actual_params(params);
  if (actual_params.common_name.empty()) {
    // Use a random string, arbitrarily 8 chars long.
    actual_params.common_name = CreateRandomString(8);
  }
  X509* x509 = MakeCertificate(key_pair->pkey(), actual_params);
  if (!x509) {
    openssl::LogSSLErrors("Generating certificate");
    return nullptr;
  }
  OpenSSLCertificate* result = new OpenSSLCertificate(x509);
  X509_free(x509);
  return result;
}

OpenSSLCertificate* OpenSSLCertificate::FromPEMString(
    const std::string& pem_string) {
  BIO* bio = NewReadOnlyBuffer(pem_string);
  if (!bio)
    return nullptr;
  X509* x509 = PEM_read_bio_X509(bio, nullptr, nullptr,
                                 const_cast<char*>(kNoPassphrase));
  BIO_free(bio);
  if (!x509) {
    ERR_clear_error();
    return nullptr;
  }
  OpenSSLCertificate* result = new OpenSSLCertificate(x509);
  X509_free(x509);
  return result;
}

OpenSSLCertificate* OpenSSLCertificate::GetReference() const {
  return new OpenSSLCertificate(x509_);
}

bool OpenSSLCertificate::GetChain(SSLCertChain** /*chain*/) const {
  return false;
}

std::string OpenSSLCertificate::ToPEMString() const {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio)
    FATAL() << "unreachable code";
  if (!PEM_write_bio_X509(bio, x509_)) {
    BIO_free(bio);
    FATAL() << "unreachable code";
  }
  BIO_write(bio, "\0", 1);
  char* buffer = nullptr;
  BIO_get_mem_data(bio, &buffer);
  std::string result(buffer);
  BIO_free(bio);
  return result;
}

void OpenSSLCertificate::ToDER(Buffer* der_buffer) const {
  der_buffer->SetSize(0);
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio)
    FATAL() << "unreachable code";
  if (!i2d_X509_bio(bio, x509_)) {
    BIO_free(bio);
    FATAL() << "unreachable code";
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  der_buffer->SetData(data, static_cast<size_t>(length));
  BIO_free(bio);
}

bool OpenSSLCertificate::GetSignatureDigestAlgorithm(
    std::string* algorithm) const {
  const int nid = X509_get_signature_nid(x509_);
  switch (nid) {
    case NID_md5WithRSA:
    case NID_md5WithRSAEncryption:
      *algorithm = DIGEST_MD5;
      break;
    case NID_ecdsa_with_SHA1:
    case NID_dsaWithSHA1:
    case NID_dsaWithSHA1_2:
    case NID_sha1WithRSA:
    case NID_sha1WithRSAEncryption:
      *algorithm = DIGEST_SHA_1;
      break;
    case NID_ecdsa_with_SHA224:
    case NID_sha224WithRSAEncryption:
    case NID_dsa_with_SHA224:
      *algorithm = DIGEST_SHA_224;
      break;
    case NID_ecdsa_with_SHA256:
    case NID_sha256WithRSAEncryption:
    case NID_dsa_with_SHA256:
      *algorithm = DIGEST_SHA_256;
      break;
    case NID_ecdsa_with_SHA384:
    case NID_sha384WithRSAEncryption:
      *algorithm = DIGEST_SHA_384;
      break;
    case NID_ecdsa_with_SHA512:
    case NID_sha512WithRSAEncryption:
      *algorithm = DIGEST_SHA_512;
      break;
    default:
      LOG(LS_ERROR) << "Unknown signature algorithm NID: " << nid;
      algorithm->clear();
      return false;
  }
  return true;
}

bool OpenSSLCertificate::ComputeDigest(const std::string& algorithm,
                                       unsigned char* digest,
                                       size_t size,
                                       size_t* length) const {
  return ComputeDigest(x509_, algorithm, digest, size, length);
}

bool OpenSSLCertificate::ComputeDigest(const X509* x509,
                                       const std::string& algorithm,
                                       unsigned char* digest,
                                       size_t size,
                                       size_t* length) {
  const EVP_MD* md = nullptr;
  if (!x509 || !OpenSSLDigest::GetDigestEVP(algorithm, &md))
    return false;
  if (size < static_cast<size_t>(EVP_MD_get_size(md)))
    return false;
  unsigned int n = 0;
  if (!X509_digest(x509, md, digest, &n))
    return false;
  *length = n;
  return true;
}

OpenSSLIdentity::OpenSSLIdentity(OpenSSLKeyPair* key_pair,
                                 OpenSSLCertificate* certificate)
    : key_pair_(key_pair), certificate_(certificate) {
  RTC_DCHECK(key_pair_ != nullptr);
  RTC_DCHECK(certificate_ != nullptr);
}

OpenSSLIdentity::~OpenSSLIdentity() {}

OpenSSLIdentity* OpenSSLIdentity::GenerateInternal(
    const SSLIdentityParams& params,
    KeyType key_type) {
  OpenSSLKeyPair* key_pair = OpenSSLKeyPair::Generate(key_type);
  if (key_pair) {
    OpenSSLCertificate* certificate =
        OpenSSLCertificate::Generate(key_pair, params);
    if (certificate)
      return new OpenSSLIdentity(key_pair, certificate);
    delete key_pair;
  }
  LOG(LS_INFO) << "Identity generation failed";
  return nullptr;
}

OpenSSLIdentity* OpenSSLIdentity::Generate(const std::string& common_name,
                                           KeyType key_type) {
  SSLIdentityParams params;
  params.common_name = common_name;
  params.not_before = CERTIFICATE_WINDOW;
  params.not_after = CERTIFICATE_LIFETIME;
  return GenerateInternal(params, key_type);
}

OpenSSLIdentity* OpenSSLIdentity::GenerateForTest(
    const SSLIdentityParams& params,
    KeyType key_type) {
  return GenerateInternal(params, key_type);
}

SSLIdentity* OpenSSLIdentity::FromPEMStrings(const std::string& private_key,
                                             const std::string& certificate) {
  std::unique_ptr<OpenSSLCertificate> cert(
      OpenSSLCertificate::FromPEMString(certificate));
  if (!cert) {
    LOG(LS_ERROR) << "Failed to create OpenSSLCertificate from PEM string.";
    return nullptr;
  }

  BIO* bio = NewReadOnlyBuffer(private_key);
  if (!bio) {
    LOG(LS_ERROR) << "Failed to create a new BIO buffer.";
    return nullptr;
  }
  EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr,
                                           const_cast<char*>(kNoPassphrase));
  BIO_free(bio);
  if (!pkey) {
    ERR_clear_error();
    LOG(LS_ERROR) << "Failed to create the private key from PEM string.";
    return nullptr;
  }
  return new OpenSSLIdentity(new OpenSSLKeyPair(pkey), cert.release());
}

OpenSSLIdentity* OpenSSLIdentity::GetReference() const {
  return new OpenSSLIdentity(key_pair_->GetReference(),
                             certificate_->GetReference());
}

const OpenSSLCertificate& OpenSSLIdentity::certificate() const {
  return *certificate_;
}

bool OpenSSLIdentity::ConfigureIdentity(SSL_CTX* ctx) {
  // The context keeps a certificate and key per key type: a key of another
  // type than the certificate's is taken without complaint and would only
  // show as a failed handshake, hence the explicit check.
  if (SSL_CTX_use_certificate(ctx, certificate_->x509()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key_pair_->pkey()) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1) {
    openssl::LogSSLErrors("Configuring key and certificate");
    return false;
  }
  return true;
}

}  // namespace rtc
