#include "panels/qr_code_bitmap.h"

#include <errno.h>
#include <fcntl.h>
#include <qrencode.h>
#include <sys/stat.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPixelsPerModule = 4;
constexpr int kHeadersSize = 14 + 40;

void put16(std::string* out, size_t at, uint16_t v) {
  (*out)[at] = char(v & 0xff);
  (*out)[at + 1] = char(v >> 8);
}

void put32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*out)[at + i] = char((v >> (8 * i)) & 0xff);
}

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};


// The BMP file of |text| into |out| (whose room it reuses), or false with
// |out| empty.
bool buildQrCodeBitmap(const std::string& text, std::string* out_) {
  std::string& out = *out_;
  out.clear();
  if (text.empty())
    return false;
  std::unique_ptr<QRcode, QrFree> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
  if (!code || code->width <= 0)
    return false;
  const int w = code->width;
  const int side = kPixelsPerModule * w;
  // 12 bytes a module: every row is already a multiple of 4.
  const size_t rowSize = (size_t(3) * side + 3) / 4 * 4;
  const size_t pixelSize = rowSize * side;

  out.assign(kHeadersSize + pixelSize, char(0xff));
  out[0] = 'B';
  out[1] = 'M';
  put32(&out, 2, uint32_t(pixelSize + kHeadersSize));
  put32(&out, 6, 0);
  put32(&out, 10, kHeadersSize);
  put32(&out, 14, 40);
  put32(&out, 18, uint32_t(side));
  put32(&out, 22, uint32_t(-side));
  put16(&out, 26, 1);
  put16(&out, 28, 24);
  for (size_t at = 30; at < kHeadersSize; at += 4)
    put32(&out, at, 0);

  // One pixel row a module row, then copied to the three rows under it.
  const unsigned char* module = code->data;
  for (int i = 0; i < w; ++i) {
    char* row = &out[kHeadersSize + rowSize * size_t(kPixelsPerModule * i)];
    for (int j = 0; j < w; ++j, ++module) {
      if (*module & 1)
        memset(row + 3 * kPixelsPerModule * j, 0, 3 * kPixelsPerModule);
    }
    for (int y = 1; y < kPixelsPerModule; ++y)
      memcpy(row + rowSize * size_t(y), row, rowSize);
  }
  return true;
}

// Whether |path| is a file holding exactly |bytes|: its size first, then
// its contents a piece at a time.
bool fileHolds(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == bytes.size();
  char piece[16384];
  for (size_t at = 0; same && at < bytes.size();) {
    const ssize_t n = read(fd, piece, std::min(sizeof(piece), bytes.size() - at));
    same = n > 0 && memcmp(piece, bytes.data() + at, size_t(n)) == 0;
    at += n > 0 ? size_t(n) : 0;
  }
  close(fd);
  return same;
}


// Whole: false when the file could not be written.
bool writeAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    at += size_t(n);
  }
  return true;
}

// The picture this thread wrote last: its text, its file and how the file
// stood right after.
struct LastWrite {
  bool valid = false;
  std::string text, fileName;
  struct stat st;
};

bool sameStat(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

std::string qrCodeBitmapBytes(const std::string& text) {
  std::string out;
  buildQrCodeBitmap(text, &out);
  return out;
}

void writeQrCodeBitmap(const std::string& text, const std::string& fileName) {
  // A picture is some 150 KB: a buffer made for each would come from and
  // go back to the system each time (and be filled twice, the system's
  // zeros first). This thread's stays.
  thread_local std::string bytes;
  thread_local LastWrite last;
  if (!buildQrCodeBitmap(text, &bytes) || fileName.empty())
    return;
  // Replacing a file costs the file system far more than encoding the
  // symbol (a new file, its blocks, the old one's release): a file that
  // already holds these bytes is left as it is. The file this thread wrote
  // last for another text, standing as it did, is not read to tell: it is
  // written. (Whether it still holds a picture is always read: a change
  // within the file system's clock step leaves its times as they were.)
  struct stat now;
  const bool holdsAnother = last.valid && last.fileName == fileName && last.text != text &&
                            stat(fileName.c_str(), &now) == 0 && sameStat(now, last.st);
  if (!holdsAnother && fileHolds(fileName, bytes))
    return;
  last.valid = false;
  // A half-written picture would replace a good one: write beside it and
  // move it over only once it is whole.
  const std::string temp = fileName + ".part";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return;
  const bool whole = writeAll(fd, bytes);
  const bool closed = close(fd) == 0;
  if (!whole || !closed) {
    unlink(temp.c_str());
    return;
  }
  // A rename over an older picture makes ext4 start writing the new one's
  // blocks out at once, and it waits for the queue: swapping the two names
  // is as atomic and leaves the old picture under the temporary name,
  // removed after. (A crash soon after may leave an empty picture, which
  // the next show writes again: it is made from the link each time.) A
  // file system without the swap, or no older picture, takes the plain
  // rename.
  bool placed =
      renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, fileName.c_str(), RENAME_EXCHANGE) == 0;
  if (placed) {
    unlink(temp.c_str());  // the old picture
  } else {
    placed = rename(temp.c_str(), fileName.c_str()) == 0;
    if (!placed)
      unlink(temp.c_str());
  }
  if (placed && stat(fileName.c_str(), &last.st) == 0) {
    last.text = text;
    last.fileName = fileName;
    last.valid = true;
  }
}
