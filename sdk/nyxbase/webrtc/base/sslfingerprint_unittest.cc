#include "webrtc/base/sslfingerprint.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/opensslidentity.h"

namespace rtc {
namespace {

class SSLFingerprintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    identity_ = SSLIdentity::Generate("fingerprint");
    ASSERT_TRUE(identity_ != nullptr);
  }
  static void TearDownTestSuite() {
    delete identity_;
    identity_ = nullptr;
  }

  static SSLIdentity* identity_;
};

SSLIdentity* SSLFingerprintTest::identity_ = nullptr;

// Upper-case pairs joined by ':' — "AB:CD:…" with |bytes| pairs.
bool IsRfc4572Text(const std::string& text, size_t bytes) {
  if (text.size() != bytes * 3 - 1)
    return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2) {
      if (c != ':')
        return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

TEST_F(SSLFingerprintTest, CreateDigestsTheDerCertificate) {
  Buffer der;
  identity_->certificate().ToDER(&der);
  struct Case {
    const char* algorithm;
    size_t size;
  } cases[] = {{DIGEST_MD5, 16}, {DIGEST_SHA_1, 20}, {DIGEST_SHA_256, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    std::unique_ptr<SSLFingerprint> fp(
        SSLFingerprint::Create(c.algorithm, identity_));
    ASSERT_TRUE(fp != nullptr);
    EXPECT_EQ(c.algorithm, fp->algorithm);
    ASSERT_EQ(c.size, fp->digest.size());

    // The same bytes as hashing the DER encoding directly.
    unsigned char expected[MessageDigest::kMaxSize];
    ASSERT_EQ(c.size, ComputeDigest(c.algorithm, der.data(), der.size(),
                                    expected, sizeof(expected)));
    EXPECT_EQ(Buffer(expected, c.size), fp->digest);

    const std::string text = fp->GetRfc4572Fingerprint();
    EXPECT_TRUE(IsRfc4572Text(text, c.size)) << text;
    EXPECT_EQ(std::string(c.algorithm) + " " + text, fp->ToString());

    // The certificate form agrees with the identity form.
    std::unique_ptr<SSLFingerprint> from_cert(
        SSLFingerprint::Create(c.algorithm, &identity_->certificate()));
    ASSERT_TRUE(from_cert != nullptr);
    EXPECT_TRUE(*fp == *from_cert);
  }
  EXPECT_TRUE(SSLFingerprint::Create("sha-2", identity_) == nullptr);
  EXPECT_TRUE(SSLFingerprint::Create(DIGEST_SHA_256, static_cast<SSLIdentity*>(
                                                         nullptr)) == nullptr);
}

TEST_F(SSLFingerprintTest, Rfc4572TextRoundTrips) {
  for (const char* algorithm : {DIGEST_SHA_1, DIGEST_SHA_256, DIGEST_SHA_512}) {
    SCOPED_TRACE(algorithm);
    std::unique_ptr<SSLFingerprint> fp(
        SSLFingerprint::Create(algorithm, identity_));
    ASSERT_TRUE(fp != nullptr);
    std::unique_ptr<SSLFingerprint> parsed(SSLFingerprint::CreateFromRfc4572(
        algorithm, fp->GetRfc4572Fingerprint()));
    ASSERT_TRUE(parsed != nullptr);
    EXPECT_TRUE(*fp == *parsed);
  }
}

TEST(SSLFingerprintParseTest, CreateFromRfc4572) {
  const std::string sha1_text =
      "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:a0:b1:c2:d3";
  std::string long_text = "00";
  for (int i = 1; i < 65; ++i)
    long_text += ":00";  // 65 bytes: more than any digest.
  struct Case {
    const char* name;
    std::string algorithm;
    std::string text;
    size_t bytes;  // 0: refused.
  } cases[] = {
      {"sha-1, twenty pairs", DIGEST_SHA_1, sha1_text, 20},
      {"lower-case digits", DIGEST_SHA_1, "ab:cd", 2},
      {"sha-256 text of another length is taken as it is", DIGEST_SHA_256,
       sha1_text, 20},
      {"md5 is refused here", DIGEST_MD5, "00:11:22:33", 0},
      {"unknown algorithm", "sha-2", sha1_text, 0},
      {"empty algorithm", "", sha1_text, 0},
      {"empty text", DIGEST_SHA_1, "", 0},
      {"no delimiter", DIGEST_SHA_1, "0011", 0},
      {"other delimiter", DIGEST_SHA_1, "00-11", 0},
      {"odd digit", DIGEST_SHA_1, "00:1", 0},
      {"trailing delimiter", DIGEST_SHA_1, "00:11:", 0},
      {"not hexadecimal", DIGEST_SHA_1, "00:1G", 0},
      {"more than 64 bytes", DIGEST_SHA_512, long_text, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SSLFingerprint> fp(
        SSLFingerprint::CreateFromRfc4572(c.algorithm, c.text));
    if (c.bytes == 0) {
      EXPECT_TRUE(fp == nullptr);
      continue;
    }
    ASSERT_TRUE(fp != nullptr);
    EXPECT_EQ(c.algorithm, fp->algorithm);
    EXPECT_EQ(c.bytes, fp->digest.size());
  }

  std::unique_ptr<SSLFingerprint> fp(
      SSLFingerprint::CreateFromRfc4572(DIGEST_SHA_1, sha1_text));
  ASSERT_TRUE(fp != nullptr);
  EXPECT_EQ(0xA0, fp->digest.data()[16]);
  EXPECT_EQ("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:A0:B1:C2:D3",
            fp->GetRfc4572Fingerprint());
}

TEST(SSLFingerprintEqualityTest, AlgorithmAndBytesBothCount) {
  const uint8_t a[] = {1, 2, 3};
  const uint8_t b[] = {1, 2, 4};
  SSLFingerprint fp(DIGEST_SHA_1, a, sizeof(a));
  SSLFingerprint copy(fp);
  EXPECT_TRUE(fp == copy);
  EXPECT_FALSE(fp == SSLFingerprint(DIGEST_SHA_256, a, sizeof(a)));
  EXPECT_FALSE(fp == SSLFingerprint(DIGEST_SHA_1, b, sizeof(b)));
  EXPECT_FALSE(fp == SSLFingerprint(DIGEST_SHA_1, a, 2));
  copy = SSLFingerprint(DIGEST_SHA_256, b, sizeof(b));
  EXPECT_EQ(DIGEST_SHA_256, copy.algorithm);
  EXPECT_EQ("01:02:04", copy.GetRfc4572Fingerprint());
}

}  // namespace
}  // namespace rtc
