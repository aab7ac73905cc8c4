#pragma once

// Splits one Annex-B access unit of H.264 or H.265 into its NAL units and
// tells whether it is a key frame. The bytes come from the application, so
// every read is bounds-checked and anything malformed is refused whole.

#include <stddef.h>
#include <stdint.h>

namespace rtcimp {

struct EncodedFrameLayout {
  // The fragment tables of one frame hold this many NAL units at most.
  static const size_t kMaxUnits = 32;

  struct Unit {
    size_t offset;  // First byte behind the start code.
    size_t length;  // Up to the next start code or the end.
  };

  Unit units[kMaxUnits];
  size_t count = 0;
  bool key = false;
};

enum class EncodedCodec { kH264, kH265 };

// False, leaving |layout| unspecified, for fewer than 4 bytes, data that
// does not begin with a 3- or 4-byte start code, more than kMaxUnits units,
// or an H.264 slice whose header ends before its slice type. Empty units
// (two start codes in a row) are skipped. H.264 is key when it carries an
// IDR slice; H.265 when it carries an IRAP unit (types 16 to 21).
bool ParseEncodedFrame(EncodedCodec codec,
                       const uint8_t* data,
                       size_t size,
                       EncodedFrameLayout* layout);

}  // namespace rtcimp
