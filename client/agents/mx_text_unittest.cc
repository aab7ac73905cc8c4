// Texts between Qt and the library's C fields: bounded reads, writes cut at
// a character boundary, null texts.

#include <cstring>

#include <QString>

#include "agents/mx_text.h"
#include "gtest/gtest.h"

namespace {

TEST(MxText, FieldsAreReadNoFurtherThanTheirEnd) {
  char field[4];
  std::memcpy(field, "abcd", 4);  // no terminator inside the field
  EXPECT_EQ(fromMxField(field), "abcd");
  char chinese[8] = "\xE4\xB8\xAD\xE6\x96\x87";
  EXPECT_EQ(fromMxField(chinese), QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"));
  EXPECT_TRUE(fromMxText(nullptr).isEmpty());
  EXPECT_EQ(fromMxText("x"), "x");
}

TEST(MxText, WritesEndInsideTheFieldAtACharacterBoundary) {
  struct Case {
    QString text;
    QString stored;
    bool fits;
  };
  const Case cases[] = {
      {"abc", "abc", true},
      {"abcdef", "abcde", false},
      // Two three-byte characters need 7 bytes with the terminator.
      {QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"), QString::fromUtf8("\xE4\xB8\xAD"), false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    char field[6];
    EXPECT_EQ(toMxField(field, c.text), c.fits) << c.text.toStdString();
    EXPECT_EQ(QString::fromUtf8(field), c.stored) << c.text.toStdString();
  }
}

}  // namespace
