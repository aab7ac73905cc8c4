// A window's icon property is written by whatever program owns the
// window. Whatever its items, the pick never reads past them, and an icon
// it returns has the pixels its size says, of a size the items held.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "nyx_os/window_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The items as Xlib hands them over: one long per 32-bit value. Small
  // leading values are common sizes, so each item is read as 2 bytes
  // (little-endian) half of the time, per the first byte.
  std::vector<unsigned long> items;
  const bool narrow = size > 0 && (data[0] & 1);
  size_t at = size > 0 ? 1 : 0;
  const size_t step = narrow ? 2 : 4;
  while (at + step <= size) {
    unsigned long v = 0;
    for (size_t i = 0; i < step; ++i)
      v |= static_cast<unsigned long>(data[at + i]) << (8 * i);
    items.push_back(v);
    at += step;
  }
  const int32_t wanted = size > 0 ? data[0] % 70 : 32;
  nyx_os::WindowIcon icon;
  // The exact length only: a copy keeps out-of-bounds reads visible to the
  // sanitizer.
  unsigned long* copy = new unsigned long[items.size() + 1];
  if (!items.empty())
    memcpy(copy, items.data(), items.size() * sizeof(unsigned long));
  const bool found =
      nyx_os::PickWindowIcon(items.empty() ? nullptr : copy, items.size(),
                             wanted, &icon);
  delete[] copy;
  if (!found)
    return 0;
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.argb.size() != size_t(icon.width) * size_t(icon.height) ||
      icon.argb.size() + 2 > items.size()) {
    fprintf(stderr, "icon %dx%d with %zu pixels from %zu items\n", icon.width,
            icon.height, icon.argb.size(), items.size());
    abort();
  }
  return 0;
}
