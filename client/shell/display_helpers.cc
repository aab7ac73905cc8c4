/*
 * Builds avatars, rounded pictures and scaled fonts, and turns times and type numbers into short
 * texts. An avatar goes from its key to a palette index, then to a filled pixmap with a label, and
 * through the rounding step if asked. A font size starts from the first screen's DPI, which is
 * snapped to a step before the size grows. A LabelColours object keeps its own place in the colour
 * cycle.
 */
#include "shell/display_helpers.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

const char kAvatarFamily[] = "Microsoft Yahei";

}  // namespace

const QStringList& avatarColorList() {
  static const QStringList list = {"#f6b565", "#f07363", "#af8b7c", "#578bab",
                                   "#369bec", "#6072a5", "#28c196", "#56ccb5",
                                   "#ecba41", "#51bfe4"};
  return list;
}

int avatarColorIndex(const QString& colourKey) {
  int sum = 0;
  for (const QChar c : colourKey) {
    const char latin1 = c.toLatin1();  // 0 outside Latin-1
    // Plain char is unsigned on some platforms; the cast makes U+00FF add -1 everywhere, not 255,
    // so a key keeps its colour.
    sum += static_cast<signed char>(latin1);
  }
  const int n = avatarColorList().size();
  // The remainder takes the sum's sign: -3 stays -3, and adding 10 brings it to 7. The second %
  // returns 195's 5 + 10 to 5.
  return ((sum % n) + n) % n;
}

int avatarFontPixelSize(int width) {
  // The division drops its remainder before the multiplication, so sizes jump by 6: width 31 gives
  // 6, 32 to 47 give 12.
  return width > 16 ? (width / 16) * 6 : 6;
}

QPixmap makeAvatarPixmap(const QString& colourKey,
                         const QString& text,
                         int width,
                         int height,
                         bool rounded) {
  const QString label = text.size() > 2 ? text.right(2) : text;
  QPixmap picture(width, height);
  picture.fill(QColor(avatarColorList().at(avatarColorIndex(colourKey))));
  {
    // The inner block ends the painter before the pixmap is rounded or returned.
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QFont font(kAvatarFamily);
    font.setPixelSize(avatarFontPixelSize(width));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, label);
  }
  return rounded ? makeRoundPixmap(picture, width, height) : picture;
}

QPixmap makeRoundPixmap(const QPixmap& source, int width, int height) {
  // A texture brush repeats its picture from the origin, so the source must first have the full
  // target size.
  const QPixmap scaled = source.scaled(width, height, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
  QPixmap out(width, height);
  // A new pixmap's contents are undefined; the margin and corners stay as this fill leaves them.
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  p.setPen(Qt::NoPen);
  p.setBrush(QBrush(scaled));
  p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 4, 4,
                    Qt::AbsoluteSize);
  return out;
}

qreal dpiScaleForDpi(qreal logicalDpi) {
  const qreal r = logicalDpi / 96.0;
  if (r < 1.1)
    return 1.0;
  if (r < 1.4)
    return 1.25;
  if (r < 1.6)
    return 1.5;
  if (r < 1.8)
    return 1.75;
  return 2.0;
}

qreal dpiScale() {
  const auto screens = QGuiApplication::screens();
  if (screens.isEmpty())
    return 1.0;
  return dpiScaleForDpi(screens.first()->logicalDotsPerInch());
}

int scaledPixelSize(int pixelSize, qreal scale) {
  // Three quarters of the growth counts and the fraction is dropped: 13 at 1.5 is 13 * 1.375 =
  // 17.875, so 17.
  return int(pixelSize * ((scale - 1) * 3 / 4 + 1));
}

QFont makeScaledFont(int pixelSize, bool bold) {
  QFont font(kAvatarFamily);
  font.setPixelSize(scaledPixelSize(pixelSize, dpiScale()));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setBold(bold);
  return font;
}

QString formatMessageTime(qint64 time, bool inSeconds, const QDateTime& now) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(
      inSeconds ? time * 1000 : time, now.timeSpec());
  const QDate today = now.date();
  const QDate day = t.date();
  // The year is tested before the near days: on 1 January, the evening before shows its full date.
  if (day.year() != today.year())
    return t.toString("yyyy-MM-dd hh:mm");
  // Calendar days, not spans of 24 hours: 23:59 seen at 00:30 is already -1.
  const qint64 days = today.daysTo(day);
  const QString clock = t.toString("hh:mm");
  if (days == 0)
    return QString::fromUtf8("今天 ") + clock;
  if (days == -1)
    return QString::fromUtf8("昨天 ") + clock;
  if (days == 1)
    return QString::fromUtf8("明天 ") + clock;
  return t.toString("MM-dd hh:mm");
}

QString formatMessageTime(qint64 time, bool inSeconds) {
  return formatMessageTime(time, inSeconds, QDateTime::currentDateTime());
}

QString outsideDeviceProtocol(int type) {
  static const char* const names[] = {"",     "rtsp", "sip",
                                      "pstn", "h323", "rtmp"};
  if (type < 0 || type > 5)
    return QString();
  return names[type];
}

QString LabelColours::nextItemColour() {
  static const char* const colours[] = {"rgb(255,214,200)", "rgb(15,214,200)",
                                        "rgb(25,214,50)", "rgb(100,120,200)"};
  const QString c = colours[next_];
  // The 4 is the table's length; the two must change together.
  next_ = (next_ + 1) % 4;
  return c;
}
