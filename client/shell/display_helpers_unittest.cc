/*
 * Checks the display helpers against tables of worked values and against painted pixels. Pixmaps
 * are turned into images of one format, so that single pixels, their alpha and whole pictures can
 * be compared. The time and scale tests pass in their own clock and DPI, which keeps their results
 * independent of the machine; the font test instead asks the running screen for its scale and
 * expects the same answer.
 */
#include "shell/display_helpers.h"

#include <QImage>

#include "gtest/gtest.h"

namespace {

// One fixed format with alpha lets two pictures compare by their pixels and lets the transparent
// parts be read, whatever format the platform gives a pixmap.
QImage imageOf(const QPixmap& p) {
  return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Lightness is the mean of the largest and smallest channel: white has 255, while the #6072a5 fill
// has (96 + 165) / 2, about 130, and stays below the bound.
int whitePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += QColor(image.pixel(x, y)).lightness() > 200;
  return n;
}

TEST(AvatarColourTest, IndexIsTheSignedLatin1SumWithinThePalette) {
  // The indexes below are worked out mod 10, so a palette of another size ends the test here.
  ASSERT_EQ(10, avatarColorList().size());
  EXPECT_EQ(QString("#f6b565"), avatarColorList().first());
  EXPECT_EQ(QString("#51bfe4"), avatarColorList().last());
  // A character outside Latin-1 adds 0, so "张a" lands on the index of "a". The sum -128 leaves -8,
  // which wraps to 2.
  const struct {
    QString key;
    int index;
  } cases[] = {
      {"ab", 5},  // 97 + 98 = 195
      {"", 0},
      {"a", 7},                                // 97
      {QString::fromUtf8("张三"), 0},          // outside Latin-1
      {QString::fromUtf8("\u00ff\u00fe"), 7},  // -1 + -2 = -3
      {QString::fromUtf8("\u0080"), 2},        // -128
      {QString::fromUtf8("张a"), 7},
  };
  for (const auto& c : cases) {
    const int index = avatarColorIndex(c.key);
    EXPECT_EQ(c.index, index) << c.key.toStdString();
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 10);
  }
  EXPECT_EQ(QString("#6072a5"), avatarColorList().at(avatarColorIndex("ab")));
}

TEST(AvatarTest, FontGrowsBySixthsOfTheWidth) {
  // The widths stand on both sides of the jumps: 31 / 16 is 1 and gives 6, 47 / 16 is 2 and gives
  // 12, 48 / 16 is 3 and gives 18.
  const struct {
    int width, size;
  } cases[] = {{8, 6},   {16, 6},  {17, 6},  {31, 6},
               {32, 12}, {40, 12}, {47, 12}, {48, 18}};
  for (const auto& c : cases)
    EXPECT_EQ(c.size, avatarFontPixelSize(c.width)) << c.width;
}

TEST(AvatarTest, PaintsTheLastTwoCharactersOnTheKeysColour) {
  // The bare fill is the baseline: with no white pixel here, those counted in the next picture
  // must come from its letter.
  const QImage empty = imageOf(makeAvatarPixmap("ab", "", 40, 40, false));
  ASSERT_EQ(QSize(40, 40), empty.size());
  EXPECT_EQ(QColor("#6072a5").rgb(), empty.pixel(0, 0));
  EXPECT_EQ(0, whitePixels(empty));  // nothing drawn on the colour

  const QImage one = imageOf(makeAvatarPixmap("ab", "W", 40, 40, false));
  // A loose lower bound, since the letter's exact shape depends on the fonts installed.
  EXPECT_GT(whitePixels(one), 5);
  EXPECT_EQ(QColor("#6072a5").rgb(), one.pixel(0, 0));

  // Five characters show as their last two.
  EXPECT_EQ(imageOf(makeAvatarPixmap("k", "HIJWM", 48, 48, false)),
            imageOf(makeAvatarPixmap("k", "WM", 48, 48, false)));
  // Without this check the equality above would also hold if no label were drawn at all.
  EXPECT_NE(imageOf(makeAvatarPixmap("k", "HIJWM", 48, 48, false)),
            imageOf(makeAvatarPixmap("k", "HI", 48, 48, false)));
}

TEST(AvatarTest, RoundedAvatarKeepsATransparentMargin) {
  const QImage round = imageOf(makeAvatarPixmap("ab", "", 32, 32, true));
  ASSERT_EQ(QSize(32, 32), round.size());
  // The rectangle spans 1 to 31 of 32 pixels, so row 0 and column 0 are empty along their whole
  // length, not just at the corners.
  for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31),
                              QPoint(31, 31), QPoint(16, 0), QPoint(0, 16)})
    EXPECT_EQ(0, qAlpha(round.pixel(corner)))
        << corner.x() << "," << corner.y();
  EXPECT_EQ(QColor("#6072a5").rgb(), round.pixel(16, 16));
}

TEST(RoundPixmapTest, ScalesTheSourceIgnoringItsShape) {
  // A tall source for a wide target: keeping its shape would give 5 by 20, not the full 30 by 20.
  QPixmap source(10, 40);
  source.fill(Qt::red);
  const QImage round = imageOf(makeRoundPixmap(source, 30, 20));
  ASSERT_EQ(QSize(30, 20), round.size());
  EXPECT_EQ(QColor(Qt::red).rgb(), round.pixel(15, 10));
  EXPECT_EQ(QColor(Qt::red).rgb(), round.pixel(5, 10));
  EXPECT_EQ(0, qAlpha(round.pixel(0, 10)));
}

TEST(DpiScaleTest, StepsOfTheLogicalDpi) {
  // Neighbouring values straddle each threshold: 134 / 96 is 1.396 and stays at 1.25, while 135 /
  // 96 is 1.406 and moves to 1.5. Below 96 the scale stays 1.0, and far above it stops at 2.0.
  const struct {
    qreal dpi, scale;
  } cases[] = {{72, 1.0},   {96, 1.0},   {105, 1.0}, {106, 1.25}, {120, 1.25},
               {134, 1.25}, {135, 1.5},  {144, 1.5}, {153, 1.5},  {154, 1.75},
               {168, 1.75}, {172, 1.75}, {173, 2.0}, {192, 2.0},  {288, 2.0}};
  for (const auto& c : cases)
    EXPECT_EQ(c.scale, dpiScaleForDpi(c.dpi)) << c.dpi;
}

TEST(ScaledFontTest, GrowsThreeQuartersOfTheScale) {
  // The last two rows show the fraction being dropped: 12 * 1.1875 is 14.25 and gives 14, 13 *
  // 1.375 is 17.875 and gives 17.
  const struct {
    int size;
    qreal scale;
    int expected;
  } cases[] = {{16, 1.0, 16}, {16, 1.25, 19}, {16, 1.5, 22}, {16, 1.75, 25},
               {16, 2.0, 28}, {12, 1.25, 14}, {13, 1.5, 17}};
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, scaledPixelSize(c.size, c.scale)) << c.size;

  const QFont font = makeScaledFont(14, true);
  // QFont reports the family asked for, not the one matched, so this holds where the font is not
  // installed.
  EXPECT_EQ(QString("Microsoft Yahei"), font.family());
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(QFont::PreferFullHinting, font.hintingPreference());
  EXPECT_EQ(scaledPixelSize(14, dpiScale()), font.pixelSize());
  EXPECT_FALSE(makeScaledFont(14, false).bold());
}

TEST(MessageTimeTest, NamesNearDaysAndGivesTheYearOutsideThisOne) {
  // One clock stands on the first day of a year and the other just after midnight, so that year
  // and day borders lie close by.
  const QDateTime newYear(QDate(2026, 1, 1), QTime(10, 0));
  const QDateTime march(QDate(2026, 3, 15), QTime(0, 30));
  const struct {
    QDateTime now;
    QDateTime time;
    const char* expected;
  } cases[] = {
      {newYear, QDateTime(QDate(2025, 12, 31), QTime(23, 30)),
       "2025-12-31 23:30"},
      {newYear, QDateTime(QDate(2026, 1, 1), QTime(8, 5)), "今天 08:05"},
      {newYear, QDateTime(QDate(2026, 1, 2), QTime(0, 0)), "明天 00:00"},
      {newYear, QDateTime(QDate(2027, 1, 1), QTime(9, 0)), "2027-01-01 09:00"},
      {march, QDateTime(QDate(2026, 3, 14), QTime(23, 59)), "昨天 23:59"},
      {march, QDateTime(QDate(2026, 3, 16), QTime(12, 0)), "明天 12:00"},
      {march, QDateTime(QDate(2026, 3, 13), QTime(12, 0)), "03-13 12:00"},
      {march, QDateTime(QDate(2026, 12, 31), QTime(1, 2)), "12-31 01:02"},
  };
  for (const auto& c : cases) {
    const qint64 ms = c.time.toMSecsSinceEpoch();
    EXPECT_EQ(QString::fromUtf8(c.expected),
              formatMessageTime(ms, false, c.now))
        << c.expected;
    // The times are whole minutes, so the division by 1000 loses nothing and both units must give
    // the same text.
    EXPECT_EQ(QString::fromUtf8(c.expected),
              formatMessageTime(ms / 1000, true, c.now))
        << c.expected;
  }
}

TEST(SmallTablesTest, ProtocolsByTypeAndLabelColoursInTurn) {
  const char* names[] = {"", "rtsp", "sip", "pstn", "h323", "rtmp"};
  for (int type = 0; type < 6; ++type)
    EXPECT_EQ(QString(names[type]), outsideDeviceProtocol(type));
  // The first values beyond either end. A null QString equals an empty one, so type 0 compares the
  // same way.
  EXPECT_EQ(QString(), outsideDeviceProtocol(6));
  EXPECT_EQ(QString(), outsideDeviceProtocol(-1));

  LabelColours colours;
  // The fifth entry repeats the first: after index 3 the position returns to 0.
  const QStringList expected = {"rgb(255,214,200)", "rgb(15,214,200)",
                                "rgb(25,214,50)", "rgb(100,120,200)",
                                "rgb(255,214,200)"};
  QStringList got;
  for (int i = 0; i < 5; ++i)
    got << colours.nextItemColour();
  EXPECT_EQ(expected, got);
}

}  // namespace
