/*
 * Runs a table of mixed-width texts through the count and the cut, then tries a broken surrogate.
 * Each cut is counted again to show that it fits its limit.
 */
#include "shell/gb_bytes.h"

#include "gtest/gtest.h"

namespace {

TEST(GbBytesTest, CountsAndCutsAtWholeCharacters) {
  // "a会b议" counts 1 + 2 + 1 + 2 = 6. With limit 2 the cut ends after "a", because 1 + 2 is already
  // too much.
  const struct {
    const char* text;
    int bytes;
    int limit;
    const char* head;  // the cut at |limit|
  } cases[] = {
      {"abcdefghijklmnop", 16, 16, "abcdefghijklmnop"},
      {"abcdefghijklmnopq", 17, 16, "abcdefghijklmnop"},
      {"会议室名称八个字", 16, 16, "会议室名称八个字"},
      {"会议室名称八个字多", 18, 16, "会议室名称八个字"},
      {"a会b议", 6, 4, "a会b"},
      {"a会b议", 6, 2, "a"},
      {"a😀", 5, 4, "a"},  // the 4-byte emoji is never halved
      {"a😀", 5, 5, "a😀"},
      {"😀😀", 8, 7, "😀"},
      {"€", 2, 2, "€"},
      {"\u00e9t\u00e9", 5, 3, "\u00e9t"},  // é is 2 bytes
      {"\u0080", 4, 3, ""},                // outside GBK: 4 bytes
      {"", 0, 0, ""},
      {"abc", 3, 0, ""},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(c.bytes, gbByteCount(text)) << c.text;
    EXPECT_EQ(QString::fromUtf8(c.head), gbTruncate(text, c.limit)) << c.text;
    EXPECT_LE(gbByteCount(gbTruncate(text, c.limit)), c.limit) << c.text;
  }
}

TEST(GbBytesTest, ALoneSurrogateCountsWithoutCrashing) {
  QString broken;
  broken.append(QChar(0xd83d));  // a high surrogate without its pair
  broken.append('a');
  // The "a" alone accounts for 1, so more than 1 means that the surrogate was counted too.
  EXPECT_GT(gbByteCount(broken), 1);
  EXPECT_EQ(QString(), gbTruncate(broken, 0));
}

}  // namespace
