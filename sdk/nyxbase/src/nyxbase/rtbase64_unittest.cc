// Base64, HMAC, MD5 and GUIDs. Base64, HMAC and MD5 are checked against the
// openssl tool's output for the same bytes.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/rtbase64.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/rthmac.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/messagedigest.h"

namespace rtcbase {
namespace {

// The loop variable is unsigned so that a byte above 0x7F still indexes the table with 0 to 15:
// 0xff gives 15 and 15, hence "ff".
std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  return text;
}

// Bytes 0, 1, 2 ... wrapping at 256, from |start|.
std::string Bytes(size_t n, int start = 0) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i)
    bytes += static_cast<char>((start + i) & 0xFF);
  return bytes;
}

// Runs "openssl <args> <file>" over |input| written to a scratch file and
// returns its standard output.
std::string Openssl(const std::string& args, const std::string& input) {
  // mkstemp replaces the X characters in place, so the path has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/nyx-rtbase64-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0)
    return "mkstemp failed";
  // A short or failed write skips the tool and returns an empty text. An empty input counts as
  // written, because 0 == 0.
  const bool written = write(fd, input.data(), input.size()) ==
                       static_cast<ssize_t>(input.size());
  close(fd);
  std::string output;
  if (written) {
    // The path goes last, so args must end where a file name may follow, as "base64 -A -in" does.
    // popen runs a shell, which turns the '' of an empty key into an empty argument.
    const std::string command = "openssl " + args + " " + path + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe) {
      char buffer[512];
      size_t n;
      while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
      pclose(pipe);
    }
  }
  unlink(path);
  return output;
}

// The digest of "NAME(file)= hex" lines.
std::string DigestOf(const std::string& output) {
  // Takes what follows the last "= ", so "MD5(/tmp/x)= ab\n" gives "ab". Without that mark the
  // result is a message that can equal no digest and shows what the tool printed.
  const size_t at = output.rfind("= ");
  if (at == std::string::npos)
    return "no digest in: " + output;
  std::string hex = output.substr(at + 2);
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
    hex.pop_back();
  return hex;
}

TEST(RtBase64Test, EncodesAsTheOpensslTool) {
  // The short inputs cover each padding: "a" needs two "=", "ab" one and "abc" none. Bytes(256)
  // holds every byte value, zero included.
  const std::vector<std::string> inputs = {
      "", "a", "ab", "abc", "abcd", "\xff", Bytes(256), Bytes(1000, 7)};
  for (const std::string& input : inputs) {
    // -A asks for the text on one line; a final newline, if there is one, is removed because
    // encode adds none.
    std::string want = Openssl("base64 -A -in", input);
    while (!want.empty() && want.back() == '\n')
      want.pop_back();
    const std::string encoded = RtBase64::encode(input);
    EXPECT_EQ(want, encoded) << Hex(input);
    std::string decoded;
    EXPECT_TRUE(RtBase64::decode(encoded, &decoded));
    EXPECT_EQ(input, decoded);
    EXPECT_EQ(input, RtBase64::decode(encoded));
  }
  // The 24 bits of 0x616263 split into 24, 22, 9 and 35, which are Y, W, J and j.
  EXPECT_EQ("YWJj", RtBase64::encode("abc"));
  // 0xff fills one group of six bits (63, "/") and leaves two bits, padded with zeros to 48 ("w");
  // two "=" complete the four characters.
  EXPECT_EQ("/w==", RtBase64::encode("\xff"));
}

TEST(RtBase64Test, DecodingReportsBadInput) {
  const char* const bad[] = {
      "YWJ",       // padding missing
      "YW=j",      // padding inside
      "YWJj\n",    // white space
      "YWJjZA=",   // short padding
      "YW*j",      // foreign character
      "YWJj====",  // padding of nothing
      "Y",
  };
  for (const char* text : bad) {
    // Starts non-empty so that the check below proves a failed decode clears what the caller had
    // in out.
    std::string out = "stale";
    EXPECT_FALSE(RtBase64::decode(text, &out)) << text;
    EXPECT_EQ("", out) << text;
    EXPECT_EQ("", RtBase64::decode(text)) << text;
  }
  std::string out = "stale";
  // The empty text is valid, not an error: nothing is consumed, 0 equals its size, and the old
  // content of out is still replaced.
  EXPECT_TRUE(RtBase64::decode("", &out));
  EXPECT_EQ("", out);
}

TEST(RtBase64Test, IsBase64AcceptsTheAlphabetOnly) {
  EXPECT_TRUE(RtBase64::isBase64("YWJj"));
  EXPECT_TRUE(RtBase64::isBase64(""));
  EXPECT_TRUE(RtBase64::isBase64("AZaz09+/"));
  EXPECT_FALSE(RtBase64::isBase64("YQ=="));
  EXPECT_FALSE(RtBase64::isBase64("YW Jj"));
  EXPECT_FALSE(RtBase64::isBase64("YW-j"));
}

// hex_length is twice the digest's size in bytes: SHA-224 has 28 bytes, hence 56.
struct HmacDigest {
  DigestAlgorithm digest;
  const char* openssl_name;
  size_t hex_length;
};

class RtHmacTest : public ::testing::TestWithParam<HmacDigest> {};

// The 100-byte key tells the two block sizes apart: it is longer than 64 bytes, so those digests
// hash it first, but shorter than 128, where it is only padded with zeros.
TEST_P(RtHmacTest, MatchesTheOpensslTool) {
  const HmacDigest& d = GetParam();
  // Keys around both block sizes (64 and 128 bytes): shorter, exactly, and
  // longer (hashed first).
  const std::vector<std::string> keys = {
      "", "key", Bytes(64, 1), Bytes(100, 2), Bytes(128, 3), Bytes(200, 4)};
  const std::vector<std::string> inputs = {
      "", "The quick brown fox jumps over the lazy dog", Bytes(1000, 5)};
  for (const std::string& key : keys) {
    for (std::string input : inputs) {
      // The tool takes no empty hexadecimal key.
      const std::string key_args =
          key.empty() ? " -hmac ''" : " -mac HMAC -macopt hexkey:" + Hex(key);
      const std::string want = DigestOf(
          Openssl(std::string("dgst -") + d.openssl_name + key_args, input));
      const std::string mac = ComputeHmac(d.digest, key, input);
      EXPECT_EQ(d.hex_length, mac.size());
      EXPECT_EQ(want, mac) << d.openssl_name << " key " << key.size()
                           << " bytes, input " << input.size() << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Digests,
    RtHmacTest,
    ::testing::Values(HmacDigest{kDigestMd5, "md5", 32},
                      HmacDigest{kDigestSha1, "sha1", 40},
                      HmacDigest{kDigestSha224, "sha224", 56},
                      HmacDigest{kDigestSha256, "sha256", 64},
                      HmacDigest{kDigestSha384, "sha384", 96},
                      HmacDigest{kDigestSha512, "sha512", 128}));

// The values 6 and -1 must give an empty text, while 0 gives 32 digits, the length listed above
// for MD5.
TEST(RtHmacErrorTest, AnUnknownDigestIsNoHmac) {
  std::string data = "data";
  EXPECT_EQ("", ComputeHmac(static_cast<DigestAlgorithm>(6), "key", data));
  EXPECT_EQ("", ComputeHmac(static_cast<DigestAlgorithm>(-1), "key", data));
  EXPECT_EQ(32u,
            ComputeHmac(static_cast<DigestAlgorithm>(0), "key", data).size());
}

TEST(RtMd5Test, MatchesTheOpensslTool) {
  for (const std::string& input :
       {std::string(), std::string("abc"), Bytes(1000, 9)}) {
    const std::string want = DigestOf(Openssl("dgst -md5", input));
    // Both entry points are held to the tool's digest, so they must agree with each other too.
    EXPECT_EQ(want, rtc::MD5(input));
    EXPECT_EQ(want, rtc::ComputeDigest(rtc::DIGEST_MD5, input));
  }
}

// Answers every request for random bytes with one byte value.
class FixedGenerator : public rtc::RandomGenerator {
 public:
  explicit FixedGenerator(unsigned char value) : value_(value) {}
  // Accepts any seed and ignores it, so that the output depends on value_ alone.
  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    memset(buf, value_, len);
    return true;
  }

 private:
  unsigned char value_;
};

TEST(RtGuidTest, ThirtyTwoLowerCaseHexDigitsOfARandomGuid) {
  const std::string a = GenerateGUID();
  const std::string b = GenerateGUID();
  for (const std::string& guid : {a, b}) {
    ASSERT_EQ(32u, guid.size());
    EXPECT_EQ(std::string::npos, guid.find_first_not_of("0123456789abcdef"))
        << guid;
    EXPECT_EQ('4', guid[12]) << guid;  // version: random
    // The two top bits of this digit are the fixed variant bits 10, which leaves 8, 9, a and b.
    EXPECT_NE(std::string::npos, std::string("89ab").find(guid[16])) << guid;
  }
  EXPECT_NE(a, b);
}

TEST(RtGuidTest, FieldsAreZeroFilled) {
  FixedGenerator zeros(0x00);
  // The generators are locals of this test, so the previous one must be back before it returns;
  // later GUIDs would otherwise ask a destroyed object.
  rtc::RandomGenerator* previous = rtc::SetRandomGeneratorForTesting(&zeros);
  // With all random bits zero only the fixed ones remain: the 4 at index 12 and the 8 at index 16.
  // Dropped leading zeros would shorten the text.
  EXPECT_EQ("00000000000040008000000000000000", GenerateGUID());
  FixedGenerator ones(0xFF);
  rtc::SetRandomGeneratorForTesting(&ones);
  // With all random bits set, index 12 is still 4, and index 16 is b, binary 1011.
  EXPECT_EQ("ffffffffffff4fffbfffffffffffffff", GenerateGUID());
  rtc::SetRandomGeneratorForTesting(previous);
}

}  // namespace
}  // namespace rtcbase
