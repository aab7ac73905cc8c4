// Decodes outside bytes as a whiteboard background: none may crash, a
// picture that decodes stays within the size limit, and (where a sanitizer
// shows the allocations) decoding asks for no block larger than the
// largest picture allowed, whatever sizes the bytes claim.

#include <cairo.h>
#include <stddef.h>
#include <stdint.h>

#include "src/nyxbase/annotation/win/backgroundimage.h"

extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t),
    void (*free_hook)(const volatile void*));

namespace {

// A picture of the largest size, and a little for the decoders' own.
constexpr size_t kMaxBlock =
    size_t{rtcimp::kMaxBackgroundSide} * rtcimp::kMaxBackgroundSide * 4 +
    (1u << 20);

size_t largest = 0;

void OnMalloc(const volatile void*, size_t size) {
  if (size > largest)
    largest = size;
}

void OnFree(const volatile void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool watched =
      __sanitizer_install_malloc_and_free_hooks &&
      __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  largest = 0;
  cairo_surface_t* s = rtcimp::DecodeBackgroundImage(data, size);
  if (watched && largest > kMaxBlock)
    __builtin_trap();
  if (!s)
    return 0;
  if (cairo_image_surface_get_width(s) > rtcimp::kMaxBackgroundSide ||
      cairo_image_surface_get_height(s) > rtcimp::kMaxBackgroundSide)
    __builtin_trap();
  cairo_surface_destroy(s);
  return 0;
}
