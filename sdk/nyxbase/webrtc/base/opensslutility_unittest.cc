/*
 * Checks the stored verification callback, the error logging and the host-name matching of the TLS
 * helpers. The matching rules are held in one table, and each row becomes a certificate made with
 * the single key pair that the fixture keeps for the whole suite. The logging test fills the
 * calling thread's error queue by hand. The connection check runs without a handshake, so it
 * covers only the refusals that come before any name is compared.
 */
#include "webrtc/base/opensslutility.h"

#include <openssl/err.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/opensslidentity.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_certificates.h"

namespace rtc {
namespace {

// Never called here: only its address matters, as a value to store and read back.
bool AcceptAll(X509*) {
  return true;
}

// The callback sits in one process-wide variable that a successful InitializeSSL overwrites. The
// second call therefore shows that null replaces an earlier callback, and it also keeps AcceptAll
// from staying in force for later tests.
TEST(OpenSSLUtilityTest, InitializeSSLKeepsTheCallback) {
  EXPECT_TRUE(InitializeSSL(&AcceptAll));
  EXPECT_EQ(&AcceptAll, openssl::CustomVerificationCallback());
  EXPECT_TRUE(InitializeSSL(nullptr));
  EXPECT_EQ(nullptr, openssl::CustomVerificationCallback());
}

TEST(OpenSSLUtilityTest, LogSSLErrorsLogsEachErrorAndEmptiesTheQueue) {
  ASSERT_TRUE(InitializeSSL());  // Loads the error texts.
  // Errors left on this thread by earlier work would be logged as well and upset the count of two.
  ERR_clear_error();
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
  ERR_raise(ERR_LIB_SSL, SSL_R_NO_CIPHER_MATCH);
  LogCapture capture(LS_ERROR);
  openssl::LogSSLErrors("Testing");
  // The prefix and ": " come from LogSSLErrors, while "error:" is how the library's own error text
  // begins.
  ASSERT_EQ(2u, capture.Count("Testing: error:")) << capture.Text();
  EXPECT_TRUE(capture.Contains("bad length")) << capture.Text();
  EXPECT_TRUE(capture.Contains("no cipher match")) << capture.Text();
  EXPECT_EQ(0ul, ERR_peek_error());
  capture.Clear();
  // The queue is now empty, so the loop ends at its first read and nothing is logged.
  openssl::LogSSLErrors("Testing");
  EXPECT_EQ(0u, capture.Count("Testing"));
}

// Host names against certificates: the alternative names first (with
// wildcards), the common name only when none matched, literally.
class HostNameTest : public ::testing::Test {
 protected:
  // One key pair does for every row, since the host check reads names and never the key.
  static void SetUpTestSuite() {
    key_ = OpenSSLKeyPair::Generate();
    ASSERT_TRUE(key_ != nullptr);
  }
  static void TearDownTestSuite() {
    delete key_;
    key_ = nullptr;
  }

  static OpenSSLKeyPair* key_;
};

OpenSSLKeyPair* HostNameTest::key_ = nullptr;

// Rows with DNS names are decided by those names alone, so a fitting common name beside
// "other.test" still fails. Rows with an empty list reach the literal comparison of the common
// name.
TEST_F(HostNameTest, CertificateMatchesHost) {
  using std::string;
  // The length is given because a plain literal would end at the zero byte: 13 characters, the
  // zero and 10 more make 24. Cut to 13, the name would equal "host.nyx.test" and the two
  // zero-byte rows would test nothing.
  const string nul_name("host.nyx.test\0.evil.test", 24);
  struct Case {
    const char* name;
    string common_name;
    std::vector<string> dns_names;
    const char* host;
    bool matches;
  } cases[] = {
      {"exact alternative name",
       "cn",
       {"media.nyx.test"},
       "media.nyx.test",
       true},
      {"alternative name ignores case",
       "cn",
       {"Media.NYX.test"},
       "mEdia.nyx.TEST",
       true},
      {"second alternative name", "cn", {"a.test", "b.test"}, "b.test", true},
      {"wildcard label", "cn", {"*.nyx.test"}, "media.nyx.test", true},
      {"wildcard label any case", "cn", {"*.nyx.test"}, "MEDIA.Nyx.Test", true},
      {"partial wildcard", "cn", {"m*a.nyx.test"}, "media.nyx.test", false},
      {"wildcard does not cross a dot",
       "cn",
       {"*.nyx.test"},
       "a.media.nyx.test",
       false},
      {"wildcard needs its label", "cn", {"*.nyx.test"}, "nyx.test", false},
      {"lone wildcard", "cn", {"*"}, "media.nyx.test", false},
      {"other domain", "cn", {"*.nyx.test"}, "media.nyx.example", false},
      {"embedded zero in alternative name",
       "cn",
       {nul_name},
       "host.nyx.test",
       false},
      {"common name ignored beside alternative names",
       "media.nyx.test",
       {"other.test"},
       "MEDIA.nyx.test",
       false},
      {"wildcard over a one-label suffix", "cn", {"*.com"}, "evil.com", false},
      {"wildcard in an inner label", "cn", {"www.*.test"}, "www.a.test", false},
      {"common name without alternative names",
       "media.nyx.test",
       {},
       "media.nyx.test",
       true},
      {"asterisk in common name is literal",
       "*.nyx.test",
       {},
       "media.nyx.test",
       false},
      {"asterisk in common name equals itself",
       "*.nyx.test",
       {},
       "*.nyx.test",
       true},
      {"common name mismatch", "media.nyx.test", {}, "media2.nyx.test", false},
      {"embedded zero in common name", nul_name, {}, "host.nyx.test", false},
      {"empty host", "cn", {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCertificateOptions options;
    options.common_name = c.common_name;
    options.dns_names = c.dns_names;
    X509* x509 = MakeTestCertificate(key_->pkey(), options, nullptr, key_->pkey());
    ASSERT_TRUE(x509 != nullptr);
    // An expectation rather than an assertion, so that a failing row still frees its certificate
    // and the remaining rows run.
    EXPECT_EQ(c.matches, openssl::CertificateMatchesHost(x509, c.host));
    X509_free(x509);
  }
}

TEST(VerifyServerNameTest, NeedsAHostAndAPeerCertificate) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  SSL* ssl = SSL_new(ctx);
  // No handshake: no peer certificate, and ignoring errors does not help.
  EXPECT_FALSE(openssl::VerifyServerName(ssl, "host", false));
  // The flag forgives only a name mismatch, and it is looked at after a certificate has been
  // obtained.
  EXPECT_FALSE(openssl::VerifyServerName(ssl, "host", true));
  // A null or empty host is turned down before the connection is asked for anything.
  EXPECT_FALSE(openssl::VerifyServerName(ssl, nullptr, true));
  EXPECT_FALSE(openssl::VerifyServerName(ssl, "", true));
  SSL_free(ssl);
  SSL_CTX_free(ctx);
}

}  // namespace
}  // namespace rtc
