#pragma once

// What the panels' tests share: the translations they read, a folder of
// icons they can take files away from, and a picture comparison with a
// tolerance.

#include <ostream>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QTemporaryDir>

#include "panels/panel_icons.h"
#include "shell/app_dir.h"
#include "shell/string_vars.h"

// Texts in failure messages as UTF-8.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

inline QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The icons of the program folder copied into a folder of the test's
// own, which the panels read while it lives.
class ScopedIconFolder {
 public:
  ScopedIconFolder() {
    const QString from = getAppDir() + "custom/images/";
    const QStringList files = {"bt_audio_open.png", "bt_audio_close.png", "bt_video_open.png",
                               "bt_video_close.png", "bt_handup.png", "bt_more.png",
                               "network/n01.png", "network/n02.png", "network/n03.png",
                               "network/n04.png", "network/n05.png"};
    QDir().mkpath(dir_.path() + "/custom/images/network");
    for (const QString& f : files)
      QFile::copy(from + f, path(f));
    setPanelIconRoot(dir_.path());
  }
  ~ScopedIconFolder() { setPanelIconRoot(QString()); }
  QString path(const QString& file) const { return dir_.path() + "/custom/images/" + file; }
  bool remove(const QString& file) const { return QFile::remove(path(file)); }

 private:
  QTemporaryDir dir_;
};

// The panels' translation keys, from a file of the test's data root.
inline void usePanelTexts() {
  const QString relative = "custom/panels_test_texts.json";
  QFile file(getDataPath() + relative);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(R"({"nyx3.meeting.host":"主持人","nyx3.meeting.cancel_mute":"解除静音",)"
               R"("nyx3.meeting.menu.other_rename":"改名"})");
    file.close();
  }
  setStringVarsFile(relative);
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// A picture in one format, for comparing.
inline QImage argb(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32);
}
// The file as a label shows it (through a pixmap, premultiplied).
inline QImage argbFile(const QString& path) {
  return argb(QPixmap(path).toImage());
}

// The count of pixels of |a| and |b| whose channels differ by more than
// |tolerance|; every pixel when the sizes differ.
inline int countDifferentPixels(const QImage& a, const QImage& b, int tolerance) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  if (x.size() != y.size())
    return qMax(1, x.width() * x.height());
  int n = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
          qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance)
        ++n;
    }
  }
  return n;
}
