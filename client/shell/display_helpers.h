#pragma once

// Drawing and formatting helpers of the lists, delegates and pages: the
// generated avatar, rounded pictures, the screen-density scale and its
// font, the short display of a message time, and the small tables of
// outside-device protocols and label colours. GUI thread only.

#include <QDateTime>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The ten avatar colours, index 0 first.
const QStringList& avatarColorList();
// The palette index of a colour key: the sum of its characters' Latin-1
// codes as signed bytes (0 for characters outside Latin-1), mod 10, kept
// within the palette for a negative sum.
int avatarColorIndex(const QString& colourKey);
// The label font's pixel size for an avatar |width| wide.
int avatarFontPixelSize(int width);

// The last two characters of |text| in white on the key's colour, centred;
// rounded like makeRoundPixmap when |rounded|.
QPixmap makeAvatarPixmap(const QString& colourKey,
                         const QString& text,
                         int width,
                         int height,
                         bool rounded);
// |source| scaled to width x height in a rounded rectangle (radius 4) with
// a one-pixel transparent margin.
QPixmap makeRoundPixmap(const QPixmap& source, int width, int height);

// The density step of the first screen: 1.0, 1.25, 1.5, 1.75 or 2.0.
qreal dpiScale();
qreal dpiScaleForDpi(qreal logicalDpi);
// "Microsoft Yahei" at |pixelSize| grown for the screen's density.
QFont makeScaledFont(int pixelSize, bool bold);
int scaledPixelSize(int pixelSize, qreal scale);

// A message time (seconds or milliseconds since the epoch) against |now|:
// "今天 hh:mm", "昨天 hh:mm", "明天 hh:mm", "MM-dd hh:mm" in the year, else
// "yyyy-MM-dd hh:mm".
QString formatMessageTime(qint64 time, bool inSeconds, const QDateTime& now);
QString formatMessageTime(qint64 time, bool inSeconds);

// The protocol name of an outside-device type (0 to 5), empty otherwise.
QString outsideDeviceProtocol(int type);
// The participants page's label colours, in turn from the first.
class LabelColours {
 public:
  QString nextItemColour();

 private:
  int next_ = 0;
};
