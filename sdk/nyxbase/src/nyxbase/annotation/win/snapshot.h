#pragma once

// Snapshots of an annotated whiteboard: a file name made from the board's
// title (which another participant may have chosen) and the local time,
// and the 32-bit BMP file of a screen area.

#include <stdint.h>
#include <time.h>

#include <string>

#include "nyx_os/window_system.h"

namespace rtcimp {

// |title| with '/', '\', control characters and leading dots replaced by
// '_', cut to 200 bytes (whole characters), then "_%m_%d_%H%M%S.bmp" of
// |when| in local time.
std::string SnapshotFileName(const std::string& title, time_t when);

// Writes |rect| of the screen as a BMP file at |path| (written over from
// its start, truncated); a part of |rect| off the screen is black. 0 when
// written, 1000 when the file cannot be made or the screen cannot be read.
int ShootScreen(const std::string& path, const nyx_os::Rect& rect);

// The first |count| characters of a UTF-8 text; empty for a count of 0 or
// a byte that cannot start a character where one should.
std::string Utf8Substr(const std::string& text, size_t count);
// A highlight tag's text: at most 7 bytes of whole characters, and "..."
// after a text that was longer.
std::string HighlightTagText(const std::string& text);

}  // namespace rtcimp
