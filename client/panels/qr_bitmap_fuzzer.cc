// Any text: either a well-formed picture whose header sizes agree with
// its length and whose pixels are black or white, or no file at all.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "panels/qr_code_bitmap.h"

namespace {

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

std::string readFile(const std::string& path, bool* exists) {
  FILE* f = fopen(path.c_str(), "rb");
  *exists = f != nullptr;
  std::string out;
  if (!f)
    return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The encoder reads a C string: the text ends at its first NUL.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  static const std::string path = "/tmp/qr_bitmap_fuzzer." + std::to_string(getpid()) + ".bmp";
  unlink(path.c_str());
  writeQrCodeBitmap(text, path);
  bool exists = false;
  const std::string b = readFile(path, &exists);
  unlink(path.c_str());
  if (!exists) {
    if (!qrCodeBitmapBytes(text).empty())
      abort();
    return 0;
  }
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || le32(b, 2) != b.size() ||
      le32(b, 10) != 54 || le32(b, 14) != 40)
    abort();
  const uint32_t side = le32(b, 18);
  const int32_t height = int32_t(le32(b, 22));
  if (side % 4 != 0 || side < 4 * 21 || side > 4 * 177 || height != -int32_t(side) ||
      b.size() != 54 + size_t(side) * side * 3)
    abort();
  for (size_t i = 54; i < b.size(); ++i)
    if (b[i] != '\0' && uint8_t(b[i]) != 255)
      abort();
  return 0;
}
