#include "webrtc/base/base64.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

const int kStrict = Base64::DO_STRICT;
const int kWhite =
    Base64::DO_PARSE_WHITE | Base64::DO_PAD_YES | Base64::DO_TERM_BUFFER;
const int kAny =
    Base64::DO_PARSE_ANY | Base64::DO_PAD_YES | Base64::DO_TERM_BUFFER;

TEST(Base64Test, FlagValues) {
  EXPECT_EQ(21, Base64::DO_STRICT);
  EXPECT_EQ(1, Base64::DO_PARSE_STRICT);
  EXPECT_EQ(2, Base64::DO_PARSE_WHITE);
  EXPECT_EQ(3, Base64::DO_PARSE_ANY);
  EXPECT_EQ(4, Base64::DO_PAD_YES);
  EXPECT_EQ(8, Base64::DO_PAD_ANY);
  EXPECT_EQ(12, Base64::DO_PAD_NO);
  EXPECT_EQ(16, Base64::DO_TERM_BUFFER);
  EXPECT_EQ(32, Base64::DO_TERM_CHAR);
  EXPECT_EQ(48, Base64::DO_TERM_ANY);
}

TEST(Base64Test, EncodesRfc4648Examples) {
  struct Case {
    const char* plain;
    const char* encoded;
  } const kCases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(c.encoded, Base64::Encode(c.plain));
    std::string out = "junk";
    Base64::Encode(c.plain, strlen(c.plain), &out);
    EXPECT_EQ(c.encoded, out);
    EXPECT_EQ(c.plain, Base64::Decode(c.encoded, kStrict));
  }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes.push_back(static_cast<char>(i));
  for (size_t len : {size_t{254}, size_t{255}, size_t{256}}) {
    SCOPED_TRACE(len);
    const std::string plain = bytes.substr(256 - len);
    const std::string encoded = Base64::Encode(plain);
    EXPECT_EQ((len + 2) / 3 * 4, encoded.size());
    EXPECT_EQ(std::string::npos, encoded.find_first_of("\r\n"));
    std::string out;
    size_t used = 0;
    EXPECT_TRUE(Base64::Decode(encoded, kStrict, &out, &used));
    EXPECT_EQ(plain, out);
    EXPECT_EQ(encoded.size(), used);
  }
}

struct DecodeCase {
  std::string input;
  int flags;
  bool ok;
  std::string bytes;  // What the output holds afterwards, also on failure.
  size_t used;
};

// Each row is one combination of parse mode, padding and termination with
// an input that tells it apart from its neighbours.
const DecodeCase kDecodeCases[] = {
    // Strict: alphabet and "=" only, padding required, all input used.
    {"", kStrict, true, "", 0},
    {"QUJD", kStrict, true, "ABC", 4},
    {"QUI=", kStrict, true, "AB", 4},
    {"QQ==", kStrict, true, "A", 4},
    {"QUJDRA==", kStrict, true, "ABCD", 8},
    {"QU JD", kStrict, false, "A", 2},     // White space ends the quantum.
    {"QQ", kStrict, false, "A", 2},        // Padding missing.
    {"QUI", kStrict, false, "AB", 3},      // Padding missing.
    {"QQ=", kStrict, false, "A", 2},       // Padding incomplete: "=" unused.
    {"QQ===", kStrict, false, "A", 4},     // One "=" too many stays unused.
    {"QQ==QUJD", kStrict, false, "A", 4},  // Nothing after padding.
    {"QR==", kStrict, false, "A", 4},      // Leftover bits not zero.
    {"Q===", kStrict, false, "", 1},       // "=" after one symbol.
    {"=QUJD", kStrict, false, "", 0},
    {"QUJD\n", kStrict, false, "ABC", 4},
    {"QUJD!", kStrict, false, "ABC", 4},
    {std::string("QU\0D", 4), kStrict, false, "A", 2},  // NUL is foreign.
    // White space skipped, nothing else.
    {"QU JD", kWhite, true, "ABC", 5},
    {"\tQ\nU\vJ\fD", kWhite, true, "ABC", 8},
    {"Q Q = =", kWhite, true, "A", 7},
    {"QU!JD", kWhite, false, "A", 2},
    {"QQ= =x", kWhite, false, "A", 5},
    // Any foreign character skipped.
    {"Q!U*J.D", kAny, true, "ABC", 7},
    {"QQ==!", kAny, true, "A", 5},
    {"QQ", kAny, false, "A", 2},  // Padding is still required.
    // Optional padding.
    {"QQ",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_BUFFER,
     true, "A", 2},
    {"QUI",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_BUFFER,
     true, "AB", 3},
    {"QQ==",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_BUFFER,
     true, "A", 4},
    {"QQ=",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_BUFFER,
     false, "A", 2},
    // Forbidden padding: "=" is a foreign character.
    {"QQ", Base64::DO_PARSE_STRICT | Base64::DO_PAD_NO | Base64::DO_TERM_BUFFER,
     true, "A", 2},
    {"QQ==",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_NO | Base64::DO_TERM_BUFFER,
     false, "A", 2},
    {"QQ==", Base64::DO_PARSE_ANY | Base64::DO_PAD_NO | Base64::DO_TERM_BUFFER,
     true, "A", 4},
    // Stop at a character: the rest of the input may be anything, the
    // leftover bits must still be zero.
    {"QUJD!xyz",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_CHAR, true,
     "ABC", 4},
    {"QQ==QUJD",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_YES | Base64::DO_TERM_CHAR, true,
     "A", 4},
    {"QR", Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_CHAR,
     false, "A", 2},
    // Stop at any bit: leftover bits are dropped.
    {"QR", Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_ANY,
     true, "A", 2},
    {"QUJDQ",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_ANY, true,
     "ABC", 5},
    {"QUJDQ",
     Base64::DO_PARSE_STRICT | Base64::DO_PAD_ANY | Base64::DO_TERM_BUFFER,
     false, "ABC", 5},
};

// Runs one case through every output form; they must agree.
TEST(Base64Test, DecodeFlagTable) {
  for (const auto& c : kDecodeCases) {
    const std::string& input = c.input;
    SCOPED_TRACE(testing::Message() << '"' << input << "\" flags " << c.flags);

    std::string text = "junk";
    size_t used = 99;
    EXPECT_EQ(c.ok, Base64::Decode(input, c.flags, &text, &used));
    EXPECT_EQ(c.bytes, text);
    EXPECT_EQ(c.used, used);

    std::vector<char> chars(3, 'x');
    used = 99;
    EXPECT_EQ(c.ok, Base64::DecodeFromArray(input.data(), input.size(), c.flags,
                                            &chars, &used));
    EXPECT_EQ(c.bytes, std::string(chars.begin(), chars.end()));
    EXPECT_EQ(c.used, used);

    std::vector<uint8_t> bytes(3, 7);
    EXPECT_EQ(c.ok, Base64::Decode(input.data(), input.size(), c.flags, &bytes,
                                   nullptr));
    EXPECT_EQ(c.bytes, std::string(bytes.begin(), bytes.end()));

    // The text form cannot report failure, so failure gives no bytes.
    EXPECT_EQ(c.ok ? c.bytes : std::string(), Base64::Decode(input, c.flags));
  }
}

// White space or skipped characters after the last full quantum form an
// empty quantum, which needs no padding.
TEST(Base64Test, TrailingSkippedCharactersNeedNoPadding) {
  std::string out;
  EXPECT_TRUE(Base64::Decode("QUJD\r\n", kWhite, &out, nullptr));
  EXPECT_EQ("ABC", out);
  EXPECT_TRUE(Base64::Decode("QUJD  ", kAny, &out, nullptr));
  EXPECT_EQ("ABC", out);
  EXPECT_TRUE(Base64::Decode("   ", kWhite, &out, nullptr));
  EXPECT_EQ("", out);
  // Strict decoding still refuses them: they are not used up.
  EXPECT_FALSE(Base64::Decode("QUJD\n", kStrict, &out, nullptr));
}

// Only the 64 alphabet characters are symbols; "=" and white space have
// their own rules, every other byte is foreign.
TEST(Base64Test, EveryForeignByteIsSkippedOrRefusedByParseMode) {
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 256; ++i) {
    const char ch = static_cast<char>(i);
    if (alphabet.find(ch) != std::string::npos || ch == '=')
      continue;
    SCOPED_TRACE(i);
    std::string input = "QU";
    input.push_back(ch);
    input += "JD";
    const bool space = std::string("\t\n\v\f\r ").find(ch) != std::string::npos;
    std::string out;
    EXPECT_TRUE(Base64::Decode(input, kAny, &out, nullptr));
    EXPECT_EQ("ABC", out);
    EXPECT_EQ(space, Base64::Decode(input, kWhite, &out, nullptr));
    EXPECT_FALSE(Base64::Decode(input, kStrict, &out, nullptr));
  }
}

TEST(Base64Test, IsBase64Encoded) {
  struct Case {
    std::string text;
    bool encoded;
  } const kCases[] = {
      {"", true},
      {"QUJD", true},
      {"+/09azAZ", true},
      {"QQ==", false},  // Padding is not part of the alphabet.
      {"QU JD", false},
      {"QU-_", false},  // The URL-safe alphabet is not this one.
      {std::string("QU\0D", 4), false},
      {"QU\xc3\x84", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.encoded, Base64::IsBase64Encoded(c.text));
  }
}

TEST(Base64Test, GetNextBase64Char) {
  struct Case {
    char ch;
    char next;
  } const kCases[] = {
      {'A', 'B'}, {'Z', 'a'}, {'z', '0'}, {'9', '+'}, {'+', '/'}, {'/', 'A'},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ch);
    char next = 0;
    EXPECT_TRUE(Base64::GetNextBase64Char(c.ch, &next));
    EXPECT_EQ(c.next, next);
  }
  for (char ch : {'=', ' ', '-', '_', '\0', '\xff'}) {
    SCOPED_TRACE(static_cast<int>(ch));
    char next = 'x';
    EXPECT_FALSE(Base64::GetNextBase64Char(ch, &next));
    EXPECT_EQ('x', next);
  }
}

}  // namespace
}  // namespace rtc
