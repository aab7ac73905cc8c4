/*
 * Turns the screens and windows a capture module names into small PNG files. A capture resolves
 * the item's real id through the module, has the desktop layer copy pixels into a QImage and
 * leaves scaling and saving to saveThumbnail. A window's icon is saved on its own;
 * composeWindowThumbnail then loads icon and thumbnail from disk and joins them, so both files
 * have to be written first. The int results are kOk or kFailed, and a failed save removes its
 * file.
 */
#include "room/pages/screen_thumbnails.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "nyx_os/desktop_graphics.h"
#include "shell/app_dir.h"

namespace thumbs {

namespace {

// CRC-32 (polynomial 0xEDB88320) by half-bytes.
uint32_t crc32Update(uint32_t crc, const unsigned char* data, size_t size) {
  static const uint32_t kTable[16] = {
      0x00000000, 0x1db71064, 0x3b6e20c8, 0x26d930ac, 0x76dc4190, 0x6b6b51f4,
      0x4db26158, 0x5005713c, 0xedb88320, 0xf00f9344, 0xd6d6a3e8, 0xcb61b38c,
      0x9b64c2b0, 0x86d3d2d4, 0xa00ae278, 0xbdbdf21c};
  for (size_t i = 0; i < size; ++i) {
    // The byte is mixed in once and used up by two half-byte steps, low half first. From crc 0,
    // byte 1 gives 0x1db71064 after the first step and 0x77073096 after the second. The start
    // value and the final inversion are left to the caller.
    crc ^= data[i];
    crc = (crc >> 4) ^ kTable[crc & 15];
    crc = (crc >> 4) ^ kTable[crc & 15];
  }
  return crc;
}

// High byte first, as PNG wants its numbers: 320 is written as 00 00 01 40.
void put32(std::string& out, uint32_t v) {
  out.push_back(char(v >> 24));
  out.push_back(char(v >> 16));
  out.push_back(char(v >> 8));
  out.push_back(char(v));
}

// The length counts the data alone, while the checksum covers the type and the data. |type| must
// have four characters; empty data still gives a full chunk of 12 bytes.
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, uint32_t(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  put32(out, ~crc32Update(0xffffffffu,
                          reinterpret_cast<const unsigned char*>(body.data()),
                          body.size()));
}

// A copy of the image's rows as RGB (3 bytes a pixel, no padding).
std::vector<unsigned char> rgbBytes(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::vector<unsigned char> out(size_t(rgb.width()) * rgb.height() * 3);
  for (int y = 0; y < rgb.height(); ++y)
    memcpy(out.data() + size_t(y) * rgb.width() * 3, rgb.constScanLine(y),
           size_t(rgb.width()) * 3);
  return out;
}

// Scales a copied picture into the thumbnail and saves it; no file unless
// the save succeeded.
int saveThumbnail(const QImage& picture, const QString& path) {
  if (picture.isNull())
    return kFailed;
  // The aspect ratio is given up so that each thumbnail has exactly the same size.
  const QImage thumb = picture.convertToFormat(QImage::Format_RGB888)
                           .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
  if (!thumb.save(path, "PNG")) {
    qDebug() << "thumbnail save failed, filename" << path;
    QFile::remove(path);
    return kFailed;
  }
  return kOk;
}

// Returns kFailed even when the picture was written: the caller learns that there is no real
// capture, while |path| still holds something to show.
int writePlaceholder(const QString& path) {
  std::vector<unsigned char> grey(
      size_t(kPlaceholderWidth) * kPlaceholderHeight * 3, kPlaceholderByte);
  FILE* file = fopen(QFile::encodeName(path).constData(), "wb");
  if (!file) {
    qDebug() << " carete failed " << path;
    return kFailed;
  }
  const bool ok = writePlainPng(file, kPlaceholderWidth, kPlaceholderHeight,
                                grey.data(), false);
  // Buffered bytes may fail only when the file is closed, so fclose counts as part of the write.
  if (fclose(file) != 0 || !ok)
    QFile::remove(path);
  return kFailed;
}

// The window handle in a capture-layer id ("" or not a number: 0).
nyx_os::WindowId windowOf(vexo::nyx::IMScreen* module,
                          const vexo::nyx::ScreenWindow& item) {
  if (!module)
    return 0;
  const std::string id = module->getRealScreenId(item);
  bool ok = false;
  // Only decimal digits are read; an id written with a 0x prefix gives 0 too.
  const qulonglong value = QString::fromStdString(id).toULongLong(&ok);
  return ok ? value : 0;
}

}  // namespace

QString thumbnailFolder() {
  return getDataPath() + "custom/images/tmp/";
}

bool ensureDirectory(const QString& path) {
  return QDir().mkpath(path);
}

// One map for the whole program, made at the first call. captureScreenImage fills it under the
// item's id.
std::map<std::string, ScreenRect>& screenRectMap() {
  static std::map<std::string, ScreenRect> map;
  return map;
}

// Appends to |monitors| without clearing it. A monitor whose details cannot be read is still
// listed, as not primary, so that the positions stay in step with the system's list.
bool enumerateMonitors(std::vector<MonitorInfo>& monitors) {
  nyx_os::WindowSystem* ws = nyx_os::CurrentWindowSystem();
  std::vector<nyx_os::MonitorId> ids;
  if (!ws->EnumerateMonitors(&ids))
    return false;
  for (size_t i = 0; i < ids.size(); ++i) {
    MonitorInfo m;
    // A monitor is named by its position in the list.
    m.handle = int(i);
    m.index = int(i);
    nyx_os::MonitorInfo info;
    m.primary = ws->GetMonitorInfo(ids[i], &info) && info.primary;
    monitors.push_back(m);
  }
  return true;
}

bool getDisplayDeviceKey(int index, QString& key) {
  // -1 stands for the whole virtual screen, which has no device and so an empty key.
  if (index == -1) {
    key.clear();
    return true;
  }
  nyx_os::DisplayDevice device;
  if (!nyx_os::CurrentDesktopGraphics()->GetDisplayDevice(index, &device))
    return false;
  key = QString::fromStdString(device.key);
  return true;
}

// The key ties the index to the device it was read from: if the index names another display by
// now, the result is a default ScreenRect and not the wrong screen's area.
ScreenRect getDisplayRect(int index, const QString& key) {
  nyx_os::DesktopGraphics* g = nyx_os::CurrentDesktopGraphics();
  nyx_os::Rect r;
  if (index == -1) {
    r = g->GetVirtualScreenRect();
  } else {
    nyx_os::DisplayDevice device;
    if (!g->GetDisplayDevice(index, &device) ||
        QString::fromStdString(device.key) != key || !device.has_settings)
      return ScreenRect();
    r = device.rect;
  }
  return ScreenRect{r.left, r.top, r.right, r.bottom};
}

int captureScreenImage(vexo::nyx::IMScreen* module,
                       const vexo::nyx::ScreenWindow& item,
                       const QString& path) {
  if (!module)
    return kFailed;
  const std::string real = module->getRealScreenId(item);
  if (real.empty())
    return kFailed;
  bool numeric = false;
  const int wanted = QString::fromStdString(real).toInt(&numeric);
  std::vector<MonitorInfo> monitors;
  enumerateMonitors(monitors);
  MonitorInfo monitor;
  bool found = false;
  for (const MonitorInfo& m : monitors) {
    if (numeric && m.handle == wanted) {
      monitor = m;
      found = true;
      break;
    }
  }
  // An id that matches no monitor falls back to the last one: with monitors 0 and 1, "5" captures
  // monitor 1. With an empty list the default MonitorInfo is used.
  if (!found && !monitors.empty())
    monitor = monitors.back();
  qDebug() << "desk id = " << monitor.handle;
  QString key;
  getDisplayDeviceKey(monitor.index, key);
  const ScreenRect rect = getDisplayRect(monitor.index, key);
  // Stored before the size is checked, so a screen whose capture fails has an entry too.
  screenRectMap()[item.id] = rect;
  if (rect.width() <= 0 || rect.height() <= 0)
    return kFailed;
  QImage picture(rect.width(), rect.height(), QImage::Format_ARGB32);
  // The copy is written straight into |picture|, so the target takes that image's stride and must
  // not be used after it is gone.
  nyx_os::DrawingTarget target;
  target.data = picture.bits();
  target.width = picture.width();
  target.height = picture.height();
  target.stride = picture.bytesPerLine();
  nyx_os::Rect area{rect.left, rect.top, rect.right, rect.bottom};
  if (!nyx_os::CurrentDesktopGraphics()->CopyScreen(area, true, {}, target))
    return kFailed;
  return saveThumbnail(picture, path);
}

int captureWindowImage(vexo::nyx::IMScreen* module,
                       const vexo::nyx::ScreenWindow& item,
                       const QString& path) {
  const nyx_os::WindowId window = windowOf(module, item);
  // windowOf gives 0 for a null module as well as for an unusable id; nothing is written to |path|
  // then.
  if (!window)
    return kFailed;
  nyx_os::WindowSystem* ws = nyx_os::CurrentWindowSystem();
  nyx_os::Rect r;
  // The size is the window's own; a window that shows nothing (no size,
  // unmapped, minimised) gets the grey placeholder.
  if (!ws->GetWindowRect(window, &r) || r.width() <= 0 || r.height() <= 0 ||
      !ws->IsWindowVisible(window) || ws->IsIconic(window))
    return writePlaceholder(path);
  QImage picture(r.width(), r.height(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so what the copy leaves out would otherwise be random.
  picture.fill(Qt::black);
  nyx_os::DrawingTarget target;
  target.window = window;
  target.data = picture.bits();
  target.width = picture.width();
  target.height = picture.height();
  target.stride = picture.bytesPerLine();
  // The window's own image; where the system cannot hand it over whole
  // (a frame the window manager added around it), its area of the screen.
  nyx_os::DesktopGraphics* g = nyx_os::CurrentDesktopGraphics();
  if (!g->CopyWindow(window, 0, 0, true, target) &&
      !g->CopyWindow(window, 0, 0, false, target))
    return kFailed;
  return saveThumbnail(picture, path);
}

// Tries the window's own icon, then the theme's, then the bundled picture, and goes on only while
// there is no usable image.
int getWindowAppIcon(nyx_os::WindowId window, const QString& path) {
  nyx_os::WindowSystem* ws = nyx_os::CurrentWindowSystem();
  QImage image;
  nyx_os::WindowIcon icon;
  // The pixel count has to match the size exactly, or the row copies would read past the end of
  // icon.argb.
  if (ws->GetWindowIcon(window, &icon) && icon.width > 0 && icon.height > 0 &&
      icon.argb.size() == size_t(icon.width) * size_t(icon.height)) {
    image = QImage(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y)
      memcpy(image.scanLine(y), icon.argb.data() + size_t(y) * icon.width,
             size_t(icon.width) * 4);
  } else {
    // The theme's icon of the window's class, where the theme has one.
    const QString cls =
        QString::fromStdU16String(ws->GetWindowClass(window)).toLower();
    if (!cls.isEmpty() && QIcon::hasThemeIcon(cls))
      image = QIcon::fromTheme(cls).pixmap(32, 32).toImage();
  }
  // A program that names no icon (xclock, xlogo without a window manager)
  // still offers its window: with the program picture, as a program file
  // without an icon of its own shows the system's.
  if (image.isNull())
    image.load(getAppDir() + "custom/images/window_app.png", "PNG");
  if (image.isNull())
    return kFailed;
  if (!image.save(path, "PNG")) {
    QFile::remove(path);
    return kFailed;
  }
  return kOk;
}

int composeWindowThumbnail(const QString& iconPath,
                           const QString& thumbnailPath,
                           const QString& outputPath) {
  QImage icon, thumb;
  const bool ret1 = icon.load(iconPath, "PNG");
  const bool ret2 = thumb.load(thumbnailPath, "PNG");
  if (!ret1 || !ret2)
    qDebug() << "ret1=" << ret1 << ",ret2=" << ret2;
  // The icon must be narrower than the thumbnail, which keeps the x position below above zero.
  if (icon.isNull() || thumb.isNull() || icon.width() >= thumb.width())
    return kFailed;
  QImage out = thumb.convertToFormat(QImage::Format_ARGB32);
  {
    // The painter has to be finished before |out| is converted and saved, hence the block.
    QPainter painter(&out);
    // Bottom right corner: a 32 pixel icon on a thumbnail 160 wide starts at x 128. An icon taller
    // than the thumbnail starts at the top and loses its lower part.
    painter.drawImage(out.width() - icon.width(),
                      qMax(0, out.height() - icon.height()), icon);
  }
  if (!out.convertToFormat(QImage::Format_RGB888).save(outputPath, "PNG")) {
    QFile::remove(outputPath);
    return kFailed;
  }
  return kOk;
}

// Writes the pixels uncompressed, one stored zlib block a row, so no compressor is needed.
// |pixels| holds rows without padding, and the caller keeps |file| and closes it. The row limit
// allows widths up to 21844 without alpha and 16383 with it; rejected arguments leave the file
// untouched.
bool writePlainPng(FILE* file,
                   unsigned width,
                   unsigned height,
                   const unsigned char* pixels,
                   bool alpha) {
  const unsigned channels = alpha ? 4 : 3;
  const size_t line = size_t(width) * channels;
  // One stored block holds a line: at most 65535 bytes with its filter.
  if (!file || !pixels || width == 0 || height == 0 || line + 1 > 65535)
    return false;
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put32(header, width);
  put32(header, height);
  header.push_back(8);
  // Colour type 6 has alpha, 2 has none; the zeros after it are the compression method, the filter
  // method and no interlacing.
  header.push_back(alpha ? 6 : 2);
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);
  chunk(png, "IHDR", header);

  std::string z;
  // The two-byte zlib header; read as one number, 0x7801 is a multiple of 31, as zlib demands.
  z.push_back(0x78);
  z.push_back(0x01);
  // The two sums of Adler-32, taken over the uncompressed bytes, filter bytes included.
  uint32_t a = 1, b = 0;
  for (unsigned y = 0; y < height; ++y) {
    const uint16_t len = uint16_t(line + 1);
    // The block header is the last-block flag, the length low byte first, and the length's
    // complement. A row of two RGB pixels has length 7: 07 00 F8 FF.
    z.push_back(y + 1 == height ? 1 : 0);
    z.push_back(char(len & 0xff));
    z.push_back(char(len >> 8));
    z.push_back(char(~len & 0xff));
    z.push_back(char((~len >> 8) & 0xff));
    z.push_back(0);  // filter: none
    // The filter byte is zero and leaves |a| as it is, but |b| must still add |a| once for it, or
    // the checksum would not match the stream.
    a = (a + 0) % 65521;
    b = (b + a) % 65521;
    const unsigned char* row = pixels + y * line;
    z.append(reinterpret_cast<const char*>(row), line);
    for (size_t i = 0; i < line; ++i) {
      a = (a + row[i]) % 65521;
      b = (b + a) % 65521;
    }
  }
  put32(z, (b << 16) | a);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", std::string());
  return fwrite(png.data(), 1, png.size(), file) == png.size();
}

}  // namespace thumbs
