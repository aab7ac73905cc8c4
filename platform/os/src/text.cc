/*
 * Converts between UTF-8, UTF-16 and Latin-1 without ever failing: bad UTF-8 bytes turn into
 * replacement characters. WellFormedUtf8 decodes to UTF-16 and encodes again, so both agree on
 * what is malformed.
 */
#include "text.h"

#include <stdint.h>

namespace nyx_os {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(uint32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
    return;
  }
  // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair D83D DE00.
  cp -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  std::u16string out;
  // Enough for any input, as no sequence yields more units than it has bytes.
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    unsigned char lead = s[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    uint32_t min;
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
      min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
      min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
      min = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // For E2 80 at the end, two bytes remain and extra is 2, so the sequence is cut short and s[i
    // + k] is not read.
    bool ok = length - i > extra;
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char c = s[i + k];
      if ((c & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (c & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below the 0x800 minimum, so it is refused as overlong. Only the
    // lead byte is skipped; the others are judged afresh.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    AppendCodePoint(cp, &out);
    i += extra + 1;
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  return Utf8ToUtf16(text.data(), text.size());
}

std::string WellFormedUtf8(const std::string& text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = wide[i];
    // The decoder only makes whole surrogate pairs.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Latin1ToUtf16(const char* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  // Without the unsigned cast, E9 could be sign-extended to FFE9 where char is signed.
  for (size_t i = 0; i < length; ++i)
    out.push_back(static_cast<unsigned char>(text[i]));
  return out;
}

}  // namespace nyx_os
