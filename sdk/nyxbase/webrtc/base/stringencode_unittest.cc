#include "webrtc/base/stringencode.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

using Fields = std::vector<std::string>;

// Hex encoding -------------------------------------------------------------

struct HexEncodeCase {
  std::string data;
  char delimiter;
  size_t buflen;
  size_t expected_len;  // 0: refused
  const char* expected;
};

class HexEncodeTest : public ::testing::TestWithParam<HexEncodeCase> {};

TEST_P(HexEncodeTest, EncodesIntoTheCallersBuffer) {
  const HexEncodeCase& c = GetParam();
  std::vector<char> buffer(c.buflen + 1, '#');  // one guard byte past the end
  const size_t len = hex_encode_with_delimiter(
      buffer.data(), c.buflen, c.data.data(), c.data.size(), c.delimiter);
  EXPECT_EQ(c.expected_len, len);
  if (c.expected_len) {
    EXPECT_STREQ(c.expected, buffer.data());
  }
  EXPECT_EQ('#', buffer[c.buflen]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    HexEncodeTest,
    ::testing::Values(
        HexEncodeCase{std::string("\x0a\x1b\xff", 3), 0, 7, 6, "0a1bff"},
        HexEncodeCase{std::string("\x0a\x1b\xff", 3), ':', 9, 8, "0a:1b:ff"},
        // One byte short of the digits and the terminating zero.
        HexEncodeCase{std::string("\x0a\x1b\xff", 3), 0, 6, 0, ""},
        HexEncodeCase{std::string("\x0a\x1b\xff", 3), ':', 8, 0, ""},
        HexEncodeCase{std::string("\x0a", 1), 0, 0, 0, ""},
        HexEncodeCase{std::string(), 0, 1, 0, ""}));

TEST(HexEncodeTest, TextFormsUseLowercaseDigits) {
  EXPECT_EQ("00017f80feff",
            hex_encode(std::string("\x00\x01\x7f\x80\xfe\xff", 6)));
  EXPECT_EQ("", hex_encode(std::string()));
  EXPECT_EQ("de:ad:be:ef",
            hex_encode_with_delimiter("\xde\xad\xbe\xef", 4, ':'));
  // Input far larger than any stack frame would like.
  const std::string big(1 << 20, '\xab');
  const std::string encoded = hex_encode(big);
  ASSERT_EQ(2u << 20, encoded.size());
  EXPECT_EQ("abab", encoded.substr(encoded.size() - 4));
}

struct HexDecodeCase {
  const char* text;
  char delimiter;
  size_t buflen;
  size_t expected_len;  // 0: refused
  std::string expected;
};

class HexDecodeTest : public ::testing::TestWithParam<HexDecodeCase> {};

TEST_P(HexDecodeTest, DecodesOrRefuses) {
  const HexDecodeCase& c = GetParam();
  std::vector<char> buffer(c.buflen + 1, '#');
  const size_t len = hex_decode_with_delimiter(buffer.data(), c.buflen, c.text,
                                               strlen(c.text), c.delimiter);
  EXPECT_EQ(c.expected_len, len);
  if (c.expected_len) {
    EXPECT_EQ(c.expected, std::string(buffer.data(), len));
  }
  EXPECT_EQ('#', buffer[c.buflen]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    HexDecodeTest,
    ::testing::Values(
        HexDecodeCase{"0a:1B:ff", ':', 3, 3, std::string("\x0a\x1b\xff", 3)},
        HexDecodeCase{"0a1Bff", 0, 3, 3, std::string("\x0a\x1b\xff", 3)},
        HexDecodeCase{"0g", 0, 1, 0, ""},
        HexDecodeCase{"0a1", 0, 2, 0, ""},      // odd digit count
        HexDecodeCase{"0a:1", ':', 2, 0, ""},   // odd digit count
        HexDecodeCase{"0a:", ':', 2, 0, ""},    // trailing delimiter
        HexDecodeCase{"0a-1b", ':', 2, 0, ""},  // wrong delimiter
        HexDecodeCase{"0a1b", ':', 2, 0, ""},   // missing delimiter
        HexDecodeCase{"0a1Bff", 0, 2, 0, ""},   // buffer too small
        HexDecodeCase{"0a:1B:ff", ':', 2, 0, ""},
        HexDecodeCase{"0a", 0, 0, 0, ""}));  // empty buffer

TEST(HexDecodeTest, StringFormsRoundTripTheEncoding) {
  const std::string bytes("\x00\x10\x7f\x80\xff", 5);
  char buffer[5];
  EXPECT_EQ(5u, hex_decode(buffer, sizeof(buffer), hex_encode(bytes)));
  EXPECT_EQ(bytes, std::string(buffer, 5));
  EXPECT_EQ(5u, hex_decode_with_delimiter(
                    buffer, sizeof(buffer),
                    hex_encode_with_delimiter(bytes.data(), 5, ':'), ':'));
  EXPECT_EQ(bytes, std::string(buffer, 5));
}

// Escaping and URL decoding ------------------------------------------------

struct EscapeCase {
  const char* source;
  size_t buflen;
  const char* expected;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, EscapesIllegalCharactersAndTheEscapeItself) {
  const EscapeCase& c = GetParam();
  std::vector<char> buffer(c.buflen + 1, '#');
  const size_t len = escape(buffer.data(), c.buflen, c.source, strlen(c.source),
                            kIllegalFilenameChars, '%');
  EXPECT_EQ(strlen(c.expected), len);
  if (c.buflen) {
    EXPECT_STREQ(c.expected, buffer.data());
  }
  EXPECT_EQ('#', buffer[c.buflen]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    EscapeTest,
    ::testing::Values(EscapeCase{"a/b:c", 32, "a%2fb%3ac"},
                      EscapeCase{"100%", 32, "100%25"},
                      EscapeCase{"\\*?\"<>|", 32, "%5c%2a%3f%22%3c%3e%7c"},
                      // Stops before an escape that would not fit.
                      EscapeCase{"ab/c", 5, "ab"},
                      EscapeCase{"ab/c", 6, "ab%2f"},
                      EscapeCase{"abc", 3, "ab"},
                      EscapeCase{"abc", 0, ""}));

struct UrlDecodeCase {
  std::string source;
  size_t buflen;
  std::string expected;
};

class UrlDecodeTest : public ::testing::TestWithParam<UrlDecodeCase> {};

TEST_P(UrlDecodeTest, DecodesIntoTheCallersBuffer) {
  const UrlDecodeCase& c = GetParam();
  std::vector<char> buffer(c.buflen + 1, '#');
  const size_t len =
      url_decode(buffer.data(), c.buflen, c.source.data(), c.source.size());
  EXPECT_EQ(c.expected.size(), len);
  EXPECT_EQ(c.expected, std::string(buffer.data(), len));
  if (c.buflen) {
    EXPECT_EQ('\0', buffer[len]);
  }
  EXPECT_EQ('#', buffer[c.buflen]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    UrlDecodeTest,
    ::testing::Values(UrlDecodeCase{"a+b%41%4", 32, "a bA%4"},
                      UrlDecodeCase{"%7e%7E%zz%", 32, "~~%zz%"},
                      UrlDecodeCase{"%00x", 32, std::string("\0x", 2)},
                      UrlDecodeCase{"a+b%41", 3, "a "},  // cut to buflen - 1
                      UrlDecodeCase{"abc", 0, ""}));

TEST(UrlDecodeTest, NullBufferAsksForTheSize) {
  EXPECT_EQ(9u, url_decode(nullptr, 0, "a+b%41%4", 8));
}

TEST(UrlDecodeTest, WholeTextForm) {
  EXPECT_EQ("a bA%4", url_decode("a+b%41%4"));
  EXPECT_EQ("", url_decode(""));
  const std::string big(1 << 20, '+');
  EXPECT_EQ(std::string(1 << 20, ' '), url_decode(big));
}

// Splitting and tokenizing -------------------------------------------------

struct SplitCase {
  const char* source;
  Fields split;
  Fields tokens;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitKeepsEmptyFieldsTokenizeDropsThem) {
  const SplitCase& c = GetParam();
  Fields fields = {"stale"};
  EXPECT_EQ(c.split.size(), split(c.source, ',', &fields));
  EXPECT_EQ(c.split, fields);
  fields = {"stale"};
  EXPECT_EQ(c.tokens.size(), tokenize(c.source, ',', &fields));
  EXPECT_EQ(c.tokens, fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    SplitTest,
    ::testing::Values(SplitCase{"a,,b", {"a", "", "b"}, {"a", "b"}},
                      SplitCase{"", {""}, {}},
                      SplitCase{",a,", {"", "a", ""}, {"a"}},
                      SplitCase{",,,", {"", "", "", ""}, {}},
                      SplitCase{"abc", {"abc"}, {"abc"}}));

TEST(TokenizeTest, AppendKeepsWhatIsThere) {
  Fields fields = {"x"};
  EXPECT_EQ(3u, tokenize_append(" a  b ", ' ', &fields));
  EXPECT_EQ((Fields{"x", "a", "b"}), fields);
}

struct MarkCase {
  const char* source;
  Fields expected;
};

class TokenizeWithMarksTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(TokenizeWithMarksTest, KeepsMarkedTextAsOneField) {
  const MarkCase& c = GetParam();
  Fields fields = {"stale"};
  EXPECT_EQ(c.expected.size(), tokenize(c.source, ' ', '"', '"', &fields));
  EXPECT_EQ(c.expected, fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    TokenizeWithMarksTest,
    ::testing::Values(
        MarkCase{"a \"b c\" d", {"a", "b c", "d"}},
        MarkCase{"\"x y\"  \"\" z", {"x y", "", "z"}},
        MarkCase{"a \"open ended", {"a", "\"open", "ended"}},
        // The character before a start mark is taken as the delimiter.
        MarkCase{"key=\"v w\"", {"key", "v w"}},
        MarkCase{"", {}}));

TEST(TokenizeWithMarksTest, NullFieldsGiveZero) {
  EXPECT_EQ(0u, tokenize("a b", ' ', '"', '"', nullptr));
}

TEST(TokenizeFirstTest, SplitsAtTheFirstRunOfDelimiters) {
  std::string token = "t", rest = "r";
  ASSERT_TRUE(tokenize_first("key  value  more", ' ', &token, &rest));
  EXPECT_EQ("key", token);
  EXPECT_EQ("value  more", rest);

  ASSERT_TRUE(tokenize_first(" lead", ' ', &token, &rest));
  EXPECT_EQ("", token);
  EXPECT_EQ("lead", rest);

  ASSERT_TRUE(tokenize_first("end ", ' ', &token, &rest));
  EXPECT_EQ("end", token);
  EXPECT_EQ("", rest);

  token = "t";
  rest = "r";
  EXPECT_FALSE(tokenize_first("nodelimiter", ' ', &token, &rest));
  EXPECT_EQ("t", token);
  EXPECT_EQ("r", rest);
}

// UTF-16 to UTF-8 ----------------------------------------------------------

struct Utf8Case {
  std::u16string input;
  std::string expected;
};

class ToUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ToUtf8Test, Converts) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(c.expected, ToUtf8(c.input));
  EXPECT_EQ(c.expected, ToUtf8(c.input.data(), c.input.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ToUtf8Test,
    ::testing::Values(
        Utf8Case{u"", ""},
        Utf8Case{u"abc", "abc"},
        Utf8Case{u"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},
        Utf8Case{u"\u0800\u4e2d\uffff", "\xe0\xa0\x80\xe4\xb8\xad\xef\xbf\xbf"},
        // Surrogate pairs: U+1F600 and the last code point U+10FFFF.
        Utf8Case{u"\xd83d\xde00", "\xf0\x9f\x98\x80"},
        Utf8Case{u"\xdbff\xdfff", "\xf4\x8f\xbf\xbf"},
        // Unpaired surrogates become U+FFFD; their neighbours survive.
        Utf8Case{u"a\xd83d"
                 u"b",
                 "a\xef\xbf\xbd"
                 "b"},
        Utf8Case{u"\xde00\xd83d", "\xef\xbf\xbd\xef\xbf\xbd"},
        Utf8Case{u"\xd83d", "\xef\xbf\xbd"},
        Utf8Case{std::u16string(u"a\0b", 3), std::string("a\0b", 3)}));

TEST(ToUtf8Test, ZeroTerminatedFormStopsAtTheZero) {
  EXPECT_EQ("ab", ToUtf8(u"ab\0cd"));
  EXPECT_EQ("", ToUtf8(u""));
  EXPECT_EQ("", ToUtf8(static_cast<const char16_t*>(nullptr)));
  // A pair split by the given length is two unpaired halves.
  EXPECT_EQ("\xef\xbf\xbd", ToUtf8(u"\xd83d\xde00", 1));
}

// Value texts --------------------------------------------------------------

TEST(ToStringTest, WritesDecimalText) {
  std::string s = "old";
  EXPECT_TRUE(ToString(static_cast<uint32_t>(4294967295u), &s));
  EXPECT_EQ("4294967295", s);
  EXPECT_TRUE(ToString(static_cast<uint32_t>(0), &s));
  EXPECT_EQ("0", s);
  EXPECT_EQ("-17", ToString(-17));
  EXPECT_EQ("true", ToString(true));
}

TEST(FromStringTest, ReadsValuesAndReportsFailure) {
  uint32_t u = 0;
  EXPECT_TRUE(FromString("4294967295", &u));
  EXPECT_EQ(4294967295u, u);
  int i = 0;
  EXPECT_TRUE(FromString(" -42", &i));
  EXPECT_EQ(-42, i);
  EXPECT_FALSE(FromString("x1", &i));
  EXPECT_FALSE(FromString("", &i));
  bool b = false;
  EXPECT_TRUE(FromString("true", &b));
  EXPECT_TRUE(b);
  EXPECT_EQ(7, FromString<int>("7"));
  EXPECT_EQ(0, FromString<int>("seven"));
}

}  // namespace
}  // namespace rtc
