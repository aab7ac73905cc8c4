/*
 * Runs one table of UTF-8 inputs and expected UTF-16 through both the decoder and the UTF-8
 * cleaner, then checks Latin-1 on its own. A new decoding case added to the table is covered by
 * both loops.
 */
#include "text.h"

#include <string>

#include <gtest/gtest.h>

namespace nyx_os {
namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// One literal is split after \x9f because the following e would be read as another hex digit. The
// embedded zero needs explicit lengths, or the strings would end at it.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", u""},
    {"ascii", "Notes - draft", u"Notes - draft"},
    {"two and three bytes",
     "Gr\xc3\xbc\xc3\x9f"
     "e \xe2\x80\x94 \xe4\xbc\x9a",
     u"Gr\u00fc\u00dfe \u2014 \u4f1a"},
    {"four bytes become a surrogate pair", "\xf0\x9f\x98\x80!", u"\U0001F600!"},
    {"largest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
    {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
    {"overlong slash", "\xc0\xaf/", u"\uFFFD\uFFFD/"},
    {"overlong three bytes", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xed\xa0\x80x", u"\uFFFD\uFFFD\uFFFDx"},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"cut at the end", "ab\xe2\x80", u"ab\uFFFD\uFFFD"},
    {"lead byte before ascii", "\xc3(", u"\uFFFD("},
};

TEST(TextTest, Utf8ToUtf16) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf16, Utf8ToUtf16(c.utf8));
  }
}

TEST(TextTest, WellFormedUtf8KeepsGoodTextAndMarksEachBadByte) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    const std::string out = WellFormedUtf8(c.utf8);
    // Decoding the cleaned text has to give the same units as decoding the raw text.
    EXPECT_EQ(c.utf16, Utf8ToUtf16(out));
    // Text without replacements has to come back byte for byte.
    if (c.utf16.find(u'\uFFFD') == std::u16string::npos) {
      EXPECT_EQ(c.utf8, out);
    }
  }
  EXPECT_EQ("a\xef\xbf\xbdz", WellFormedUtf8("a\x80z"));
}

TEST(TextTest, Latin1ToUtf16) {
  EXPECT_EQ(u"Caf\u00e9 \u00ff", Latin1ToUtf16("Caf\xe9 \xff", 6));
}

}  // namespace
}  // namespace nyx_os
