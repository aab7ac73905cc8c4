/*
 * Turns the bytes of a PNG or JPEG into a cairo image surface. LoadBackgroundImage gathers a file
 * in memory and hands it to DecodeBackgroundImage, which picks the decoder by the leading bytes,
 * not by the file's name. Both decoders check the claimed width and height before the picture's
 * pixels are allocated, and release what they have built when decoding fails.
 */
#include "src/nyxbase/annotation/win/backgroundimage.h"

#include <cairo.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

constexpr size_t kMaxFileBytes = 256u << 20;

struct PngReader {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  PngReader* r = static_cast<PngReader*>(closure);
  // The offset never passes the size, so the subtraction cannot wrap; a request past the end
  // copies nothing and makes cairo give up.
  if (length > r->size - r->offset)
    return CAIRO_STATUS_READ_ERROR;
  memcpy(out, r->data + r->offset, length);
  r->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// The first byte is widened to unsigned before the shift, as 0x80 or more moved up 24 bits does
// not fit an int. The bytes 00 00 20 00 give 8192.
uint32_t BigEndian32(const uint8_t* d) {
  return (uint32_t{d[0]} << 24) | (d[1] << 16) | (d[2] << 8) | d[3];
}

// The PNG reader takes each chunk's length as given and allocates that
// much before it reads the chunk: a length of gigabytes in a file of a few
// hundred bytes would ask for gigabytes. Every chunk up to the end marker
// must lie within the bytes there are.
bool PngChunksFit(const uint8_t* d, size_t size) {
  size_t at = 8;
  while (size - at >= 8) {
    const uint32_t length = BigEndian32(d + at);
    // Around its data a chunk has 8 bytes of length and type and 4 of checksum. Subtracting from
    // what is left, instead of adding to the length, cannot overflow. An IHDR of 13 data bytes at
    // 8 moves on to 8 + 12 + 13 = 33.
    if (length > size - at - 8 || size - at - 8 - length < 4)
      return false;
    if (memcmp(d + at + 4, "IEND", 4) == 0)
      return true;
    at += 12 + static_cast<size_t>(length);
  }
  return true;
}

// PNG keeps its size in the IHDR chunk right after the signature; the
// size is checked before cairo allocates the picture.
bool PngSizeAllowed(const uint8_t* d, size_t size) {
  if (size < 24)
    return false;
  // The 8-byte signature and the chunk's length and type, 4 bytes each, put the width at 16.
  const uint32_t w = BigEndian32(d + 16);
  const uint32_t h = BigEndian32(d + 20);
  return w > 0 && h > 0 && w <= kMaxBackgroundSide && h <= kMaxBackgroundSide &&
         PngChunksFit(d, size);
}

cairo_surface_t* DecodePng(const uint8_t* data, size_t size) {
  if (!PngSizeAllowed(data, size))
    return nullptr;
  PngReader reader{data, size, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so control jumps back to the setjmp in DecodeJpeg.
// The cast holds because manager is the first member of JpegError.
void OnJpegError(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void QuietJpeg(j_common_ptr) {}

cairo_surface_t* DecodeJpeg(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.output_message = QuietJpeg;
  // Kept outside the jump's reach: set only before setjmp or after it.
  cairo_surface_t* volatile surface = nullptr;
  std::vector<uint8_t> row;
  // Entered by the jump, from a libjpeg error or from a surface that could not be made; surface is
  // still null when the error came before it was created.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (surface)
      cairo_surface_destroy(surface);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
      cinfo.image_width > static_cast<unsigned>(kMaxBackgroundSide) ||
      cinfo.image_height > static_cast<unsigned>(kMaxBackgroundSide)) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  // Must stand between reading the header, which sets a default, and starting the decompression,
  // which uses the value.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = cinfo.output_width, h = cinfo.output_height;
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    longjmp(error.jump, 1);
  row.resize(static_cast<size_t>(w) * 3);
  uint8_t* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    uint32_t* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      // Red 255, green 128 and blue 0 become 0xFFFF8000.
      out[x] = 0xFF000000u | (row[3 * x] << 16) | (row[3 * x + 1] << 8) |
               row[3 * x + 2];
    }
  }
  cairo_surface_mark_dirty(surface);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return surface;
}

}  // namespace

cairo_surface_t* DecodeBackgroundImage(const uint8_t* data, size_t size) {
  if (!data || size < 4)
    return nullptr;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && memcmp(data, kPng, 8) == 0)
    return DecodePng(data, size);
  if (data[0] == 0xFF && data[1] == 0xD8)
    return DecodeJpeg(data, size);
  return nullptr;
}

cairo_surface_t* LoadBackgroundImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return nullptr;
  std::vector<uint8_t> bytes;
  char buffer[65536];
  // The last, short piece makes read fail but still has a count, so it is kept; the next turn
  // counts 0 and ends the loop.
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxFileBytes)
      return nullptr;
  }
  cairo_surface_t* s = DecodeBackgroundImage(bytes.data(), bytes.size());
  if (!s)
    RTLOG(LS_WARNING) << "Whiteboard background cannot be read: " << path;
  return s;
}

}  // namespace rtcimp
