#include "webrtc/base/sslidentity.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <time.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/base64.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/opensslidentity.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_certificates.h"

namespace rtc {
namespace {

// A certificate made with the openssl tool: its fingerprints below are the
// tool's, not ours.
const char kKnownCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDCTCCAfGgAwIBAgIUVGxrsoZvUmjLBZsn1aCDRWgqcT4wDQYJKoZIhvcNAQEL\n"
    "BQAwEzERMA8GA1UEAwwIbnl4IHRlc3QwIBcNMjYxMjE3MTkwOTE4WhgPMjEyNjEx\n"
    "MjMxOTA5MThaMBMxETAPBgNVBAMMCG55eCB0ZXN0MIIBIjANBgkqhkiG9w0BAQEF\n"
    "AAOCAQ8AMIIBCgKCAQEAvpX8rKB9YmCcaoO4p4FdcuAcQyunm9Sa3X805M6Ro2x1\n"
    "/jA38UgwU/KPebCq5nyKuKavq0ovRxcecaomVm/FftwmZBUaZ8YeckO9pTnQ3BGc\n"
    "YTjy/x7l90edTsWMRaaYZ4ctvFRQBqYPobFSqQcDP6DfclkJDsB0C7F74kf73p3w\n"
    "B8Lqsezrr+cVEJoYK+yXCLgMmz3k3p9P4fyx9WHNe3rOT/g46o6xbBsTj+DYha+U\n"
    "Ei8opQ7qh35G5z6/0prbretp4fanJc8pAuR6gQDWMdipgkcvjvNw4BztYMT9piP0\n"
    "7UA7HFzFKUKvihNDQJ4RRfaiHsVjLYSQc8Chdylo3wIDAQABo1MwUTAdBgNVHQ4E\n"
    "FgQUHjcPfwwNtR1lQhbYcxYox27yhWcwHwYDVR0jBBgwFoAUHjcPfwwNtR1lQhbY\n"
    "cxYox27yhWcwDwYDVR0TAQH/BAUwAwEB/zANBgkqhkiG9w0BAQsFAAOCAQEASLfA\n"
    "sHkZwk9wyDliHnUlQErJW7x9gEiHFqKyCFuxiQsxxTMM3quavXUGfcgw0cK2jHvy\n"
    "jmS81t59ClN02dzWB5K14gzSEek7hJY7lHsYtOCfU7TCWi0GOTLQorLFAe8Tield\n"
    "6uWTjoqsm6dmw6NM5XrnGtJPUbR/aA0f3v4/EQdWsplzEQRIokn+w7aiDEJyBrWM\n"
    "1dn/xFkNHWICiVPNztmmniUs4LQfTuzeqlHOcQy9EVGottdQanigokGsiCZvzTbl\n"
    "yY/irPJBKjIadfPgTmP5mULnU8XOCq8cvD9z7Homt9tfEkOzTU0WMf8AYnT8NnEw\n"
    "jeJdvUkgxPG6TLdHow==\n"
    "-----END CERTIFICATE-----\n";

std::string CommonName(X509_NAME* name) {
  char buf[256] = {0};
  X509_NAME_get_text_by_NID(name, NID_commonName, buf, sizeof(buf));
  return buf;
}

// Seconds from now to |t| (negative in the past).
long SecondsFromNow(const ASN1_TIME* t) {
  int days = 0;
  int seconds = 0;
  EXPECT_EQ(1, ASN1_TIME_diff(&days, &seconds, nullptr, t));
  return days * 86400L + seconds;
}

std::string Utf8Param(EVP_PKEY* pkey, const char* name) {
  char value[80] = {0};
  size_t length = 0;
  if (EVP_PKEY_get_utf8_string_param(pkey, name, value, sizeof(value),
                                     &length) != 1) {
    return "";
  }
  return std::string(value, length);
}

// RSA key generation is the slow part; the tests share one identity of
// each type, |identity_| made by default.
class SSLIdentityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    identity_ = static_cast<OpenSSLIdentity*>(SSLIdentity::Generate("nyx"));
    ASSERT_TRUE(identity_ != nullptr);
    rsa_identity_ =
        static_cast<OpenSSLIdentity*>(SSLIdentity::Generate("nyx", KT_RSA));
    ASSERT_TRUE(rsa_identity_ != nullptr);
  }
  static void TearDownTestSuite() {
    delete identity_;
    delete rsa_identity_;
    identity_ = rsa_identity_ = nullptr;
  }

  static OpenSSLIdentity* identity_;
  static OpenSSLIdentity* rsa_identity_;
};

OpenSSLIdentity* SSLIdentityTest::identity_ = nullptr;
OpenSSLIdentity* SSLIdentityTest::rsa_identity_ = nullptr;

TEST_F(SSLIdentityTest, DefaultKeyIsEcdsaOnTheNamedCurveP256) {
  EVP_PKEY* pkey = identity_->key_pair().pkey();
  ASSERT_EQ(EVP_PKEY_EC, EVP_PKEY_get_base_id(pkey));
  EXPECT_EQ(256, EVP_PKEY_get_bits(pkey));
  EXPECT_EQ("prime256v1", Utf8Param(pkey, OSSL_PKEY_PARAM_GROUP_NAME));
  // The certificate carries that very key, its curve by name: explicit
  // curve parameters are refused by browsers.
  X509* x509 = identity_->certificate().x509();
  EXPECT_EQ(1, X509_check_private_key(x509, pkey));
  std::unique_ptr<OpenSSLCertificate> read(
      OpenSSLCertificate::FromPEMString(identity_->certificate().ToPEMString()));
  ASSERT_TRUE(read != nullptr);
  EXPECT_EQ(OSSL_PKEY_EC_ENCODING_GROUP,
            Utf8Param(X509_get0_pubkey(read->x509()),
                      OSSL_PKEY_PARAM_EC_ENCODING));
  EXPECT_EQ(NID_ecdsa_with_SHA256, X509_get_signature_nid(x509));
}

TEST_F(SSLIdentityTest, RsaKeyIs2048BitsWithExponentF4) {
  EVP_PKEY* pkey = rsa_identity_->key_pair().pkey();
  ASSERT_EQ(EVP_PKEY_RSA, EVP_PKEY_get_base_id(pkey));
  EXPECT_EQ(2048, EVP_PKEY_get_bits(pkey));
  BIGNUM* e = nullptr;
  ASSERT_EQ(1, EVP_PKEY_get_bn_param(pkey, "e", &e));
  EXPECT_TRUE(BN_is_word(e, RSA_F4));
  BN_free(e);
  X509* x509 = rsa_identity_->certificate().x509();
  EXPECT_EQ(1, X509_check_private_key(x509, pkey));
  EXPECT_EQ(NID_sha256WithRSAEncryption, X509_get_signature_nid(x509));
}

TEST_F(SSLIdentityTest, GeneratedCertificateFields) {
  X509* x509 = identity_->certificate().x509();
  EXPECT_EQ(0, X509_get_version(x509));  // Version 1, no extensions.
  EXPECT_EQ(0, X509_get_ext_count(x509));
  EXPECT_EQ("nyx", CommonName(X509_get_subject_name(x509)));
  EXPECT_EQ("nyx", CommonName(X509_get_issuer_name(x509)));
  // Self-signed: the certificate verifies with its own key.
  EXPECT_EQ(1, X509_verify(x509, identity_->key_pair().pkey()));

  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x509), nullptr);
  ASSERT_TRUE(serial != nullptr);
  EXPECT_LE(BN_num_bits(serial), 64);
  BN_free(serial);

  // One day back, 30 days ahead (a few seconds of slack for the test run).
  EXPECT_NEAR(-86400, SecondsFromNow(X509_get0_notBefore(x509)), 60);
  EXPECT_NEAR(30 * 86400, SecondsFromNow(X509_get0_notAfter(x509)), 60);

  std::string algorithm;
  EXPECT_TRUE(identity_->certificate().GetSignatureDigestAlgorithm(&algorithm));
  EXPECT_EQ(DIGEST_SHA_256, algorithm);

  SSLCertChain* chain = nullptr;
  EXPECT_FALSE(identity_->certificate().GetChain(&chain));
  EXPECT_TRUE(chain == nullptr);
}

TEST_F(SSLIdentityTest, EmptyNameBecomesEightRandomBase64Characters) {
  std::unique_ptr<SSLIdentity> a(SSLIdentity::Generate(""));
  std::unique_ptr<SSLIdentity> b(SSLIdentity::Generate(""));
  ASSERT_TRUE(a && b);
  X509* xa = static_cast<const OpenSSLCertificate&>(a->certificate()).x509();
  X509* xb = static_cast<const OpenSSLCertificate&>(b->certificate()).x509();
  const std::string name = CommonName(X509_get_subject_name(xa));
  EXPECT_EQ(8u, name.size());
  EXPECT_TRUE(Base64::IsBase64Encoded(name)) << name;
  EXPECT_EQ(name, CommonName(X509_get_issuer_name(xa)));
  EXPECT_NE(name, CommonName(X509_get_subject_name(xb)));
}

TEST_F(SSLIdentityTest, PemRoundTripKeepsKeyAndCertificate) {
  for (OpenSSLIdentity* identity : {identity_, rsa_identity_}) {
    SCOPED_TRACE(EVP_PKEY_get_base_id(identity->key_pair().pkey()) ==
                         EVP_PKEY_EC
                     ? "ecdsa"
                     : "rsa");
    const std::string key_pem = identity->key_pair().PrivateKeyToPEMString();
    const std::string cert_pem = identity->certificate().ToPEMString();
    ASSERT_EQ(0u, key_pem.find("-----BEGIN PRIVATE KEY-----\n"));
    ASSERT_EQ(0u, cert_pem.find("-----BEGIN CERTIFICATE-----\n"));

    std::unique_ptr<OpenSSLIdentity> copy(static_cast<OpenSSLIdentity*>(
        SSLIdentity::FromPEMStrings(key_pem, cert_pem)));
    ASSERT_TRUE(copy != nullptr);
    EXPECT_EQ(cert_pem, copy->certificate().ToPEMString());
    EXPECT_EQ(key_pem, copy->key_pair().PrivateKeyToPEMString());
    EXPECT_EQ(1, EVP_PKEY_eq(identity->key_pair().pkey(),
                             copy->key_pair().pkey()));
    std::string algorithm;
    EXPECT_TRUE(copy->certificate().GetSignatureDigestAlgorithm(&algorithm));
    EXPECT_EQ(DIGEST_SHA_256, algorithm);

    // The identity installs into a TLS context, which checks that key and
    // certificate belong together.
    SSL_CTX* ctx = SSL_CTX_new(TLS_method());
    EXPECT_TRUE(copy->ConfigureIdentity(ctx));
    SSL_CTX_free(ctx);
  }
}

// The context files keys by type: an RSA key beside an ECDSA certificate
// goes in unchecked unless asked.
TEST_F(SSLIdentityTest, KeyOfAnotherCertificateIsRefused) {
  std::unique_ptr<SSLIdentity> mixed(SSLIdentity::FromPEMStrings(
      rsa_identity_->key_pair().PrivateKeyToPEMString(),
      identity_->certificate().ToPEMString()));
  ASSERT_TRUE(mixed != nullptr);
  SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  LogCapture capture(LS_ERROR);
  EXPECT_FALSE(static_cast<OpenSSLIdentity*>(mixed.get())
                   ->ConfigureIdentity(ctx));
  EXPECT_TRUE(capture.Contains("Configuring key and certificate"))
      << capture.Text();
  SSL_CTX_free(ctx);
}

TEST_F(SSLIdentityTest, DerAndPemAgree) {
  Buffer der;
  der.SetData("stale", 5);
  identity_->certificate().ToDER(&der);
  ASSERT_GT(der.size(), 100u);
  EXPECT_EQ(0x30, der.data()[0]);  // An ASN.1 SEQUENCE.
  EXPECT_EQ(identity_->certificate().ToPEMString(),
            SSLIdentity::DerToPem("CERTIFICATE", der.data(), der.size()));
}

TEST_F(SSLIdentityTest, SignatureDigestAlgorithmNames) {
  EVP_PKEY* rsa = rsa_identity_->key_pair().pkey();
  EVP_PKEY* ecdsa = identity_->key_pair().pkey();
  struct Case {
    EVP_PKEY* key;
    const EVP_MD* (*md)();
    const char* name;
  } cases[] = {
      {rsa, EVP_md5, DIGEST_MD5},          {rsa, EVP_sha1, DIGEST_SHA_1},
      {rsa, EVP_sha224, DIGEST_SHA_224},   {rsa, EVP_sha256, DIGEST_SHA_256},
      {rsa, EVP_sha384, DIGEST_SHA_384},   {rsa, EVP_sha512, DIGEST_SHA_512},
      {ecdsa, EVP_sha1, DIGEST_SHA_1},     {ecdsa, EVP_sha224, DIGEST_SHA_224},
      {ecdsa, EVP_sha256, DIGEST_SHA_256}, {ecdsa, EVP_sha384, DIGEST_SHA_384},
      {ecdsa, EVP_sha512, DIGEST_SHA_512},
  };
  EVP_PKEY* key = rsa;
  TestCertificateOptions options;
  options.common_name = "signed";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key == rsa ? "rsa " : "ecdsa ") + c.name);
    X509* x509 = MakeTestCertificate(c.key, options, nullptr, c.key);
    ASSERT_TRUE(x509 != nullptr);
    ASSERT_GT(X509_sign(x509, c.key, c.md()), 0);
    std::string name;
    EXPECT_TRUE(OpenSSLCertificate(x509).GetSignatureDigestAlgorithm(&name));
    EXPECT_EQ(c.name, name);
    X509_free(x509);
  }

  // An Ed25519 signature has no digest of ours.
  EVP_PKEY* ed25519 = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ASSERT_TRUE(ed25519 != nullptr);
  X509* x509 = MakeTestCertificate(ed25519, options, nullptr, key);
  ASSERT_TRUE(x509 != nullptr);
  ASSERT_GT(X509_sign(x509, ed25519, nullptr), 0);
  LogCapture capture(LS_ERROR);
  std::string name = "stale";
  EXPECT_FALSE(OpenSSLCertificate(x509).GetSignatureDigestAlgorithm(&name));
  EXPECT_EQ("", name);
  EXPECT_TRUE(capture.Contains("Unknown signature algorithm NID: " +
                               std::to_string(NID_ED25519)))
      << capture.Text();
  X509_free(x509);
  EVP_PKEY_free(ed25519);
}

TEST_F(SSLIdentityTest, ReferencesShareTheCertificate) {
  std::unique_ptr<OpenSSLIdentity> ref(identity_->GetReference());
  EXPECT_EQ(identity_->certificate().x509(), ref->certificate().x509());
  EXPECT_EQ(identity_->key_pair().pkey(), ref->key_pair().pkey());
  std::unique_ptr<SSLCertificate> cert(identity_->certificate().GetReference());
  ref.reset();
  // Still usable after the other reference went away.
  EXPECT_EQ(identity_->certificate().ToPEMString(), cert->ToPEMString());
}

TEST_F(SSLIdentityTest, BrokenPemInputsGiveNull) {
  const std::string key_pem = identity_->key_pair().PrivateKeyToPEMString();
  const std::string cert_pem = identity_->certificate().ToPEMString();
  struct Case {
    const char* name;
    std::string key;
    std::string cert;
    const char* logged;
  } cases[] = {
      {"broken key", "-----BEGIN PRIVATE KEY-----\nAAAA\n", cert_pem,
       "Failed to create the private key from PEM string."},
      {"empty key", "", cert_pem,
       "Failed to create the private key from PEM string."},
      {"broken certificate", key_pem, cert_pem.substr(0, 100),
       "Failed to create OpenSSLCertificate from PEM string."},
      {"key in place of certificate", key_pem, key_pem,
       "Failed to create OpenSSLCertificate from PEM string."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture(LS_ERROR);
    EXPECT_TRUE(SSLIdentity::FromPEMStrings(c.key, c.cert) == nullptr);
    EXPECT_TRUE(capture.Contains(c.logged)) << capture.Text();
  }
  EXPECT_TRUE(OpenSSLCertificate::FromPEMString("") == nullptr);
  EXPECT_TRUE(OpenSSLCertificate::FromPEMString("junk") == nullptr);
}

TEST(SSLCertificateTest, DigestsOfAKnownCertificate) {
  std::unique_ptr<OpenSSLCertificate> cert(
      OpenSSLCertificate::FromPEMString(kKnownCertificate));
  ASSERT_TRUE(cert != nullptr);
  EXPECT_EQ(kKnownCertificate, cert->ToPEMString());

  struct Case {
    const char* algorithm;
    size_t length;
    const char* hex;  // From the openssl tool.
  } cases[] = {
      {DIGEST_MD5, 16, "358b475c3cdd554ff0470120cef43454"},
      {DIGEST_SHA_1, 20, "36f60e3281b674b88d9ee9dfc769e0b38cb0eb74"},
      {DIGEST_SHA_256, 32,
       "c929cac2da13306a5542489438a2ac1a854da0d1960b36fa26efdcb88425e61f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    unsigned char digest[MessageDigest::kMaxSize];
    size_t length = 0;
    ASSERT_TRUE(
        cert->ComputeDigest(c.algorithm, digest, sizeof(digest), &length));
    EXPECT_EQ(c.length, length);
    EXPECT_EQ(c.hex, hex_encode(reinterpret_cast<char*>(digest), length));
    // A buffer one byte short of the digest is refused.
    EXPECT_FALSE(
        cert->ComputeDigest(c.algorithm, digest, c.length - 1, &length));
  }
  unsigned char digest[MessageDigest::kMaxSize];
  size_t length = 0;
  EXPECT_FALSE(cert->ComputeDigest("sha-2", digest, sizeof(digest), &length));
  EXPECT_FALSE(cert->ComputeDigest("SHA-256", digest, sizeof(digest), &length));
}

TEST(SSLIdentityDerToPemTest, CutsBase64IntoLinesOf64) {
  unsigned char data[100];
  for (size_t i = 0; i < sizeof(data); ++i)
    data[i] = static_cast<unsigned char>(i);
  const std::string b64 =
      Base64::Encode(std::string(reinterpret_cast<char*>(data), sizeof(data)));
  ASSERT_EQ(136u, b64.size());
  EXPECT_EQ("-----BEGIN TEST-----\n" + b64.substr(0, 64) + "\n" +
                b64.substr(64, 64) + "\n" + b64.substr(128) +
                "\n-----END TEST-----\n",
            SSLIdentity::DerToPem("TEST", data, sizeof(data)));
  EXPECT_EQ("-----BEGIN X-----\n-----END X-----\n",
            SSLIdentity::DerToPem("X", data, 0));
}

}  // namespace
}  // namespace rtc
