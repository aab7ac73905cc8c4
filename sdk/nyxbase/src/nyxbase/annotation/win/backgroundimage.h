#pragma once

// Whiteboard background pictures: PNG through cairo, JPEG through
// libjpeg-turbo. A picture wider or higher than 8192 pixels, or one that
// does not decode, gives null (the board keeps its plain colour).

#include <stddef.h>
#include <stdint.h>

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace rtcimp {

constexpr int kMaxBackgroundSide = 8192;

// A new image surface (the caller destroys it) or null.
cairo_surface_t* DecodeBackgroundImage(const uint8_t* data, size_t size);
// Reads and decodes |path|; null when it cannot be read or decoded.
cairo_surface_t* LoadBackgroundImage(const std::string& path);

}  // namespace rtcimp
