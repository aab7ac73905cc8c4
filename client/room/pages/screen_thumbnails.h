#pragma once

// The pictures of the share selector: a 190 x 140 thumbnail of each local
// screen and window (for a window, with its application's icon in the
// bottom right corner), written as PNG files under the data root's
// "custom/images/tmp/". Screens and windows come from platform/os's window
// system and desktop graphics; monitors are named by their 0-based position
// in the monitor list, as decimal text (the id the capture layer gives a
// screen). Everything runs on the GUI thread.

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include <QString>

#include "nyx/nyx_screen.h"
#include "nyx_os/window_system.h"

namespace thumbs {

constexpr int kOk = 0;
constexpr int kFailed = 1000;
constexpr int kWidth = 190;
constexpr int kHeight = 140;
// The grey picture of a window that shows nothing.
constexpr int kPlaceholderWidth = 190;
constexpr int kPlaceholderHeight = 125;
constexpr unsigned char kPlaceholderByte = 0x78;

// A rectangle as left, top, right, bottom.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect& o) const {
    return left == o.left && top == o.top && right == o.right &&
           bottom == o.bottom;
  }
};

struct MonitorInfo {
  int handle = 0;
  int index = -1;
  QString name;
  bool primary = false;
};

// The folder of the thumbnails (with a trailing slash).
QString thumbnailFolder();
bool ensureDirectory(const QString& path);

// Each listed screen's monitor rectangle, by its device id; the listing
// starts it afresh.
std::map<std::string, ScreenRect>& screenRectMap();

bool enumerateMonitors(std::vector<MonitorInfo>& monitors);
bool getDisplayDeviceKey(int index, QString& key);
ScreenRect getDisplayRect(int index, const QString& key);

// 0 or 1000. A failed capture or save leaves no file at |path|.
int captureScreenImage(vexo::nyx::IMScreen* module,
                       const vexo::nyx::ScreenWindow& item,
                       const QString& path);
int captureWindowImage(vexo::nyx::IMScreen* module,
                       const vexo::nyx::ScreenWindow& item,
                       const QString& path);
// The icon of the window's application: the window's own, else its
// class's theme icon, else the program folder's program picture. 0 or 1000
// (no icon, no file).
int getWindowAppIcon(nyx_os::WindowId window, const QString& path);
// The thumbnail with the icon in its bottom right corner; 1000 (and no
// file) when either is missing or the icon is as wide as the thumbnail.
int composeWindowThumbnail(const QString& iconPath,
                           const QString& thumbnailPath,
                           const QString& outputPath);

// A PNG of stored (uncompressed) deflate blocks, one per line: RGB, or
// RGBA with |alpha|. Returns whether every byte was written.
bool writePlainPng(FILE* file,
                   unsigned width,
                   unsigned height,
                   const unsigned char* pixels,
                   bool alpha);

}  // namespace thumbs
