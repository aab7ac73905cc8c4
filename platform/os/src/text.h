#pragma once

#include <stddef.h>

#include <string>

namespace nyx_os {

// UTF-8 to UTF-16, as the desktop hands texts to the SDK. A byte that does
// not start a well-formed sequence (overlong, surrogate, beyond U+10FFFF or
// cut short) becomes one U+FFFD and decoding resumes after it.
std::u16string Utf8ToUtf16(const char* text, size_t length);
std::u16string Utf8ToUtf16(const std::string& text);

// UTF-8 with each byte that does not start a well-formed sequence replaced
// by U+FFFD, as Utf8ToUtf16 reads it.
std::string WellFormedUtf8(const std::string& text);

// ISO 8859-1 (the X11 STRING type) to UTF-16.
std::u16string Latin1ToUtf16(const char* text, size_t length);

}  // namespace nyx_os
