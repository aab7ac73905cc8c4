/*
 * Checks the Atomic32 operators and the string helpers, mostly through tables of cases with an
 * input, a buffer length and the expected output. The buffer tests fill memory with a marker
 * character first, so that a write where none is allowed shows up. They also compare the returned
 * count with the text, since callers rely on both. Encoding and decoding are tested apart and then
 * together over all byte values.
 */
#include "src/nyxbase/stringhelpers.h"

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/atomic32.h"

namespace rtcbase {
namespace {

// The increment and decrement operators return the new value, += and -= the one before: from 6, a
// -= 2 returns 6 and leaves 4.
TEST(RtAtomic32Test, IncrementReturnsNewValueAddReturnsOldValue) {
  Atomic32 a(1);
  EXPECT_EQ(0, --a);
  EXPECT_EQ(0, a += 5);
  EXPECT_EQ(5, a.Value());
  EXPECT_EQ(6, ++a);
  EXPECT_EQ(6, a -= 2);
  EXPECT_EQ(4, a.Value());
  // The new value comes first and the expected one second: with 4 stored, (7, 5) changes nothing
  // and (7, 4) stores 7.
  EXPECT_FALSE(a.CompareExchange(7, 5));
  EXPECT_EQ(4, a.Value());
  EXPECT_TRUE(a.CompareExchange(7, 4));
  EXPECT_EQ(7, a.Value());
  EXPECT_EQ(0, Atomic32().Value());
}

// Each round adds 1 + 2 - 1 - 1 = 1, so four threads of 20000 rounds must end at 80000. A lost
// update in one of the operators would shift the total.
TEST(RtAtomic32Test, CountsWithoutLossFromManyThreads) {
  Atomic32 count;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        ++count;
        count += 2;
        count -= 1;
        --count;
      }
    });
  }
  // The threads use |count| by reference, so they have to finish before it is read and destroyed.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(4 * 20000, count.Value());
}

struct EncodeCase {
  std::string source;
  size_t buffer_length;
  std::string expected;
};

class RtUrlEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(RtUrlEncodeTest, WritesWholeEscapesOnly) {
  const EncodeCase& c = GetParam();
  // The extra element keeps buffer[0] valid for a length of 0, and keeps the pointer non-null, so
  // that the call is not taken for a size query.
  std::vector<char> buffer(c.buffer_length + 1, 'X');
  const size_t n = url_encode(buffer.data(), c.buffer_length, c.source.data(),
                              c.source.size());
  EXPECT_EQ(c.expected.size(), n);
  if (c.buffer_length > 0) {
    EXPECT_EQ(c.expected, std::string(buffer.data(), n));
    EXPECT_EQ('\0', buffer[n]);
  } else {
    // With a length of 0 not even the NUL may be written.
    EXPECT_EQ('X', buffer[0]);
  }
}

// The case with a zero byte passes its length to std::string, as a plain literal would end at the
// first NUL.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtUrlEncodeTest,
    ::testing::Values(
        EncodeCase{"a b&c", 100, "a%20b%26c"},
        EncodeCase{"a b", 4, "a"},  // the escape needs 3 places besides NUL
        EncodeCase{"a b", 5, "a%20"},
        EncodeCase{"a b", 6, "a%20b"},
        EncodeCase{"abc", 3, "ab"},  // room for the NUL
        EncodeCase{"abc", 1, ""},
        EncodeCase{"abc", 0, ""},
        EncodeCase{"", 10, ""},
        EncodeCase{"\xe4\xb8\xad", 10, "\xe4\xb8\xad"},  // UTF-8 stays
        EncodeCase{std::string("a\0b", 3), 10, "a%00b"},
        EncodeCase{"\"#$%&+,/:;<=>?@[\\]^`{|}\x7f\t\x1f", 200,
                   "%22%23%24%25%26%2b%2c%2f%3a%3b%3c%3d%3e%3f%40%5b%5c%5d%5e"
                   "%60%7b%7c%7d%7f%09%1f"},
        EncodeCase{"AZaz09!'()*-._~", 100, "AZaz09!'()*-._~"}));

// The 5 bytes of "a b&c" give 5 * 3 + 1 = 16. Decoding never grows the text, so 5 + 1 = 6 is
// enough there.
TEST(RtUrlEncodeSizingTest, NullBufferAsksForThreeTimesPlusOne) {
  EXPECT_EQ(16u, url_encode(nullptr, 0, "a b&c", 5));
  EXPECT_EQ(1u, url_encode(nullptr, 0, "", 0));
  EXPECT_EQ(6u, url_decode(nullptr, 0, "a%20b", 5));
}

TEST(RtUrlEncodeSizingTest, EveryByteSurvivesEncodeAndDecode) {
  std::string all;
  for (int i = 0; i < 256; ++i)
    all += static_cast<char>(i);
  const std::string encoded = s_transform(all, url_encode);
  // The percent sign is missing from this list because each escape starts with one.
  EXPECT_EQ(std::string::npos, encoded.find_first_of(" +&=/?#\r\n"));
  // This also covers the zero byte, which survives because lengths are passed along instead of
  // being searched for.
  EXPECT_EQ(all, s_transform(encoded, url_decode));
}

struct DecodeCase {
  std::string source;
  size_t buffer_length;
  std::string expected;
};

class RtUrlDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RtUrlDecodeTest, DecodesEscapesAndCopiesStrayPercents) {
  const DecodeCase& c = GetParam();
  std::vector<char> buffer(c.buffer_length + 1, 'X');
  const size_t n = url_decode(buffer.data(), c.buffer_length, c.source.data(),
                              c.source.size());
  // Built from the returned count, so the comparison checks the length as well as the bytes, zero
  // bytes included.
  EXPECT_EQ(c.expected, std::string(buffer.data(), n));
  if (c.buffer_length > 0)
    EXPECT_EQ('\0', buffer[n]);
  else
    EXPECT_EQ('X', buffer[0]);
}

// Two hexadecimal digits are needed for an escape: in "%4z1" the second is missing, so all four
// characters are copied. With a length of 3, "a%41b" yields two characters and the NUL, and the
// "b" is dropped.
INSTANTIATE_TEST_SUITE_P(Table,
                         RtUrlDecodeTest,
                         ::testing::Values(DecodeCase{"a%2Bb+c", 100, "a+b c"},
                                           DecodeCase{"%41%6a%6A", 100, "Ajj"},
                                           DecodeCase{"100%", 100, "100%"},
                                           DecodeCase{"a%4", 100, "a%4"},
                                           DecodeCase{"%zz", 100, "%zz"},
                                           DecodeCase{"%4z1", 100, "%4z1"},
                                           DecodeCase{"%00x", 100,
                                                      std::string("\0x", 2)},
                                           DecodeCase{"abc", 1, ""},
                                           DecodeCase{"abc", 0, ""},
                                           DecodeCase{"a%41b", 3, "aA"}));

TEST(RtTransformTest, CutsAtMaxLengthAndSizesItself) {
  std::string result = "old";
  // The limit of 4 leaves no room for the "y" behind the escape, and the old content of |result|
  // is replaced.
  EXPECT_EQ(4u, transform(result, 4, "x y", url_encode));
  EXPECT_EQ("x%20", result);
  EXPECT_EQ("x%20y", s_transform("x y", url_encode));
  // An empty source still asks for one byte, for the NUL, so the second call has a buffer to
  // terminate.
  EXPECT_EQ("", s_transform("", url_encode));
  EXPECT_EQ("x y", s_transform("x%20y", url_decode));
}

struct WidenCase {
  std::string source;
  size_t source_length;  // -1: NUL-terminated
  size_t buffer_length;
  std::wstring expected;
};

class RtAsccpynTest : public ::testing::TestWithParam<WidenCase> {};

TEST_P(RtAsccpynTest, CopiesAndTerminates) {
  const WidenCase& c = GetParam();
  std::vector<wchar_t> buffer(c.buffer_length + 1, L'X');
  // c_str() guarantees the NUL that a |source_length| of -1 depends on.
  const size_t n = asccpyn(buffer.data(), c.buffer_length, c.source.c_str(),
                           c.source_length);
  EXPECT_EQ(c.expected.size(), n);
  EXPECT_EQ(c.expected, std::wstring(buffer.data(), n));
  if (c.buffer_length > 0)
    EXPECT_EQ(0, buffer[n]);
  else
    EXPECT_EQ(L'X', buffer[0]);
}

// A given length equal to the buffer's is cut as well: 6 characters into 6 places leave 5 and the
// NUL. A given length of 3 ends the copy before the source's own NUL.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtAsccpynTest,
    ::testing::Values(
        WidenCase{"abcdef", static_cast<size_t>(-1), 3, L"ab"},
        WidenCase{"abcdef", static_cast<size_t>(-1), 10, L"abcdef"},
        WidenCase{"abcdef", 3, 10, L"abc"},
        WidenCase{"abcdef", 6, 6, L"abcde"},
        WidenCase{"abc", 3, 0, L""},
        // Widened as a signed char.
        WidenCase{"\x80", 1, 4, std::wstring(1, static_cast<wchar_t>(-128))}));

struct ReplaceCase {
  std::string text;
  std::string search;
  std::string replacement;
  std::string expected;
};

class RtReplaceSubstrsTest : public ::testing::TestWithParam<ReplaceCase> {};

// The pointers go to the case's own strings and not into |text|, which changes while the search
// text and the replacement are still in use.
TEST_P(RtReplaceSubstrsTest, ReplacesEveryOccurrenceOnce) {
  const ReplaceCase& c = GetParam();
  std::string text = c.text;
  replace_substrs(c.search.data(), c.search.size(), c.replacement.data(),
                  c.replacement.size(), &text);
  EXPECT_EQ(c.expected, text);
}

// In "aaa" each of the three letters is doubled once, giving six; an empty replacement deletes the
// match.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtReplaceSubstrsTest,
    ::testing::Values(ReplaceCase{"a.mp4.mp4", ".mp4", ".kvf", "a.kvf.kvf"},
                      ReplaceCase{"aaa", "a", "aa", "aaaaaa"},
                      ReplaceCase{"abcabc", "bc", "", "aa"},
                      ReplaceCase{"abc", "x", "y", "abc"},
                      ReplaceCase{"", "a", "b", ""},
                      // Would match at every position and never end.
                      ReplaceCase{"abc", "", "x", "abc"}));

// Each pair is tried as prefix and as suffix, so a text equal to the part, or an empty part, must
// match both ways.
TEST(RtPrefixSuffixTest, Table) {
  struct {
    const char* text;
    const char* part;
    bool starts;
    bool ends;
  } cases[] = {
      {"video.mp4", "video", true, false},
      {"video.mp4", ".mp4", false, true},
      {"abc", "", true, true},
      {"", "", true, true},
      {"ab", "abc", false, false},
      {"abc", "abc", true, true},
  };
  for (const auto& c : cases) {
    // The text and part are printed on failure, since the loop would not tell which case it was.
    EXPECT_EQ(c.starts, starts_with(c.text, c.part)) << c.text << "|" << c.part;
    EXPECT_EQ(c.ends, ends_with(c.text, c.part)) << c.text << "|" << c.part;
  }
}

// The two functions part ways on tabs and line ends: from " \t\n \r" string_trim leaves nothing,
// while TrimString drops only the first blank, since the later one stands before a CR.
TEST(RtTrimTest, Table) {
  struct {
    std::string text;
    std::string string_trim;  // blanks, tabs, CR and LF
    std::string trim_string;  // spaces only, in place
  } cases[] = {
      {" x y ", "x y", "x y"},
      {" \t\n \r", "", "\t\n \r"},
      {"  abc\t", "abc", "abc\t"},
      {"   ", "", "   "},  // spaces only: TrimString leaves them
      {"", "", ""},
      {"a", "a", "a"},
      {"\ta b\n", "a b", "\ta b\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.string_trim, string_trim(c.text)) << "[" << c.text << "]";
    // TrimString changes its argument, so it works on a copy of the constant case.
    std::string text = c.text;
    std::string& same = TrimString(text);
    // Comparing addresses proves that the reference returned is the argument itself.
    EXPECT_EQ(&text, &same);
    EXPECT_EQ(c.trim_string, text) << "[" << c.text << "]";
  }
}

TEST(RtFormatToBufferTest, CutsAndTerminates) {
  char buffer[8];
  memset(buffer, 'X', sizeof(buffer));
  EXPECT_EQ(3u, formatToBuffer(buffer, 4, "%d", 12345));
  EXPECT_STREQ("123", buffer);
  // With a size of 4 the NUL goes to index 3, so index 4 must still hold the marker.
  EXPECT_EQ('X', buffer[4]);
  EXPECT_EQ(5u, formatToBuffer(buffer, 8, "%d", 12345));
  EXPECT_STREQ("12345", buffer);
  // Seven characters and the NUL fill the 8 bytes exactly, so nothing is cut.
  EXPECT_EQ(7u, formatToBuffer(buffer, 8, "%s", "1234567"));
  EXPECT_STREQ("1234567", buffer);
  // A size of 1 has room for the NUL alone.
  EXPECT_EQ(0u, formatToBuffer(buffer, 1, "%s", "abc"));
  EXPECT_STREQ("", buffer);
}

}  // namespace
}  // namespace rtcbase
