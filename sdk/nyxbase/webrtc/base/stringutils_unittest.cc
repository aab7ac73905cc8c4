#include "webrtc/base/stringutils.h"

#include <stdint.h>

#include "gtest/gtest.h"

namespace rtc {
namespace {

struct MatchCase {
  const char* target;
  const char* pattern;
  bool matches;
};

class StringMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(StringMatchTest, Matches) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(c.matches, string_match(c.target, c.pattern))
      << c.target << " against " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    StringMatchTest,
    ::testing::Values(MatchCase{"Hello.TXT", "*.txt", true},
                      MatchCase{"abc", "a*d", false},
                      MatchCase{"abc", "ABC", true},
                      MatchCase{"abc", "ab", false},
                      MatchCase{"ab", "abc", false},
                      MatchCase{"abc", "abc*", true},
                      MatchCase{"", "*", true},
                      MatchCase{"", "", true},
                      MatchCase{"a", "", false},
                      MatchCase{"www.example.com", "*.example.*", true},
                      MatchCase{"example.com", "*.example.com", false},
                      // A '*' has to retry after a partial match.
                      MatchCase{"aaab", "*ab", true},
                      MatchCase{"mississippi", "m*iss*ppi", true},
                      MatchCase{"mississippi", "m*iss*ppx", false},
                      // '?' stands for exactly one character (proxy
                      // bypass lists rely on it).
                      MatchCase{"a.b", "a?b", true},
                      MatchCase{"ab", "a?b", false},
                      MatchCase{"10.0.0.7", "10.0.0.?", true},
                      MatchCase{"", "?", false},
                      MatchCase{"xaby", "*a?y", true}));

TEST(StringMatchTest, ManyStarsStayFast) {
  const std::string target(2000, 'a');
  const std::string pattern = std::string(30, '*') + "a*a*a*a*a*a*a*a*b";
  EXPECT_FALSE(string_match(target.c_str(), pattern.c_str()));
}

TEST(StartsWithTest, ComparesOverThePrefixLength) {
  EXPECT_TRUE(starts_with("stun:host", "stun:"));
  EXPECT_TRUE(starts_with("abc", ""));
  EXPECT_TRUE(starts_with("abc", "abc"));
  EXPECT_FALSE(starts_with("ab", "abc"));
  EXPECT_FALSE(starts_with("Stun:", "stun:"));
}

struct TrimCase {
  const char* input;
  const char* expected;
};

class StringTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(StringTrimTest, Trims) {
  EXPECT_EQ(GetParam().expected, string_trim(GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         StringTrimTest,
                         ::testing::Values(TrimCase{" \t\r\n a b \n\r\t ",
                                                    "a b"},
                                           TrimCase{"ab", "ab"},
                                           TrimCase{" \t\r\n", ""},
                                           TrimCase{"", ""},
                                           TrimCase{"\va\f", "\va\f"}));

TEST(ParityTest, BitZeroDecidesForNegativesToo) {
  struct {
    int32_t n;
    bool even;
  } cases[] = {{0, true},         {1, false},         {2, true},
               {-1, false},       {-2, true},         {-3, false},
               {INT32_MIN, true}, {INT32_MAX, false}, {65534, true},
               {65535, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.even, is_even(c.n)) << c.n;
    EXPECT_EQ(!c.even, is_odd(c.n)) << c.n;
  }
}

TEST(EqualsIgnoreCaseTest, ComparesAsciiLettersIgnoringCase) {
  EXPECT_TRUE(EqualsIgnoreCase("Basic", "bASIC"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("basic", "basics"));
  EXPECT_FALSE(EqualsIgnoreCase("a.b", "a-b"));
  // Bytes above ASCII compare as they are.
  EXPECT_FALSE(EqualsIgnoreCase("\xC3\xA4", "\xC3\x84"));
}

}  // namespace
}  // namespace rtc
