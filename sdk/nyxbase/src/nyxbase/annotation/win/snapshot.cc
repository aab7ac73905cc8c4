/*
 * Makes snapshot file names and highlight tag texts out of UTF-8 text, and saves a screen area as
 * a BMP file. The text functions step by whole characters, with the length taken from the lead
 * byte, so that their byte limits do not split one. ShootScreen collects the area in memory with
 * its top row first, then writes a 54-byte header and the rows in reverse. The file is opened
 * after the screen copy has succeeded, so a failed copy leaves an earlier file at that path as it
 * was.
 */
#include "src/nyxbase/annotation/win/snapshot.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "nyx_os/desktop_graphics.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// With the 17 bytes of a suffix such as "_03_03_140509.bmp" a name stays at 217 bytes or less,
// under the usual 255-byte limit of Linux file systems.
constexpr size_t kMaxTitleBytes = 200;
constexpr int kCannotWrite = 1000;

// Bytes of the UTF-8 character whose lead byte is |c|; 0 for none.
size_t CharLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 0;
}

// Both writers store the low byte first whatever the host's byte order, and overwrite in place, so
// the vector must already reach past the field.
void Put16(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  (*out)[at] = v & 0xFF;
  (*out)[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*out)[at + i] = (v >> (8 * i)) & 0xFF;
}

// write may take fewer bytes than asked, so the rest is offered again from where it stopped. A
// result of 0 counts as failure, or the loop might not end.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// A text shorter than |count| characters comes back whole. A bad lead byte discards the characters
// already passed, too.
std::string Utf8Substr(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; n < count; ++n) {
    if (at >= text.size())
      break;
    const size_t len = CharLength(static_cast<unsigned char>(text[at]));
    if (len == 0)
      return std::string();
    at += len;
  }
  return count == 0 ? std::string() : text.substr(0, std::min(at, text.size()));
}

// Seven characters hold at least seven bytes here, so the first cut may be too long and is then
// shortened: four 3-byte characters go from 12 bytes to 9 to 6 before the dots are added.
std::string HighlightTagText(const std::string& text) {
  if (text.size() <= 7)
    return text;
  std::string cut = Utf8Substr(text, 7);
  while (cut.size() > 7) {
    // Drop the last whole character.
    size_t at = cut.size() - 1;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, so the character goes as a
    // whole.
    while (at > 0 && (static_cast<unsigned char>(cut[at]) & 0xC0) == 0x80)
      --at;
    cut.resize(at);
  }
  return cut + "...";
}

std::string SnapshotFileName(const std::string& title, time_t when) {
  std::string name;
  bool leading = true;
  for (size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    size_t len = CharLength(c);
    if (len == 0 || i + len > title.size())
      len = 1;  // a stray byte stands alone
    // Tested before anything is added: after 66 characters of 3 bytes the name has 198, and a 67th
    // would make 201.
    if (name.size() + len > kMaxTitleBytes)
      break;
    const bool unsafe = c == '/' || c == '\\' || c < 0x20 || c == 0x7F ||
                        (leading && c == '.');
    if (unsafe)
      name += '_';
    else
      name.append(title, i, len);
    // Stays true through an unbroken run of dots at the start. So ".." becomes "__", while the dot
    // in "a.b" is kept.
    leading = leading && c == '.';
    i += len;
  }
  struct tm local;
  localtime_r(&when, &local);
  char suffix[100];
  strftime(suffix, sizeof(suffix), "_%m_%d_%H%M%S", &local);
  return name + suffix + ".bmp";
}

int ShootScreen(const std::string& path, const nyx_os::Rect& rect) {
  const int w = rect.width(), h = rect.height();
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768)
    return kCannotWrite;
  const uint32_t row = static_cast<uint32_t>(w) * 4;
  const uint32_t image = row * static_cast<uint32_t>(h);
  std::vector<uint8_t> pixels(image);
  // What lies off the screen stays black; the screen copies only its own
  // part, into its place in the picture.
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  const nyx_os::Rect screen = graphics->GetVirtualScreenRect();
  // The part of the area that is on the screen. For (1900, 1070, 1940, 1090) on a 1920 x 1080
  // screen it is 20 x 10; with no overlap a side is zero or negative and nothing is copied.
  nyx_os::Rect on{std::max(rect.left, screen.left), std::max(rect.top, screen.top),
                  std::min(rect.right, screen.right),
                  std::min(rect.bottom, screen.bottom)};
  if (on.width() > 0 && on.height() > 0) {
    nyx_os::DrawingTarget target;
    // The copy starts at the visible part's place in the picture and steps by the picture's full
    // row, so the margins around it are left alone.
    target.data = pixels.data() +
                  static_cast<size_t>(on.top - rect.top) * row +
                  static_cast<size_t>(on.left - rect.left) * 4;
    target.width = on.width();
    target.height = on.height();
    target.stride = static_cast<int32_t>(row);
    // Layered windows are part of the picture: the overlay is what is saved.
    if (!graphics->CopyScreen(on, true, {}, target)) {
      RTLOG(LS_WARNING) << "rtcimp::ShootScreen, screen copy failed";
      return kCannotWrite;
    }
  }
  std::vector<uint8_t> header(54, 0);
  header[0] = 'B';
  header[1] = 'M';
  Put32(&header, 2, image + 54);
  Put32(&header, 10, 54);
  Put32(&header, 14, 40);
  Put32(&header, 18, static_cast<uint32_t>(w));
  // A positive height tells BMP readers that the bottom row comes first, which the write loop
  // below must match.
  Put32(&header, 22, static_cast<uint32_t>(h));
  Put16(&header, 26, 1);
  Put16(&header, 28, 32);
  Put32(&header, 34, image);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    RTLOG(LS_INFO) << "rtcimp::ShootScreen,create failed filename=" << path;
    return kCannotWrite;
  }
  bool ok = WriteAll(fd, header.data(), header.size());
  // Bottom row first.
  for (int y = h - 1; ok && y >= 0; --y)
    ok = WriteAll(fd, pixels.data() + static_cast<size_t>(y) * row, row);
  // close comes first in the expression so that it runs after a failed write as well; its own
  // failure counts too.
  ok = (close(fd) == 0) && ok;
  return ok ? 0 : kCannotWrite;
}

}  // namespace rtcimp
