#pragma once

#include <stdarg.h>
#include <stddef.h>

#include <string>

#include "nyx_export.h"

namespace rtcbase {

// Encoders share one length protocol: with a null |buffer| nothing is
// written and the size a caller must provide to be sure nothing is cut is
// returned; otherwise the count of characters written, without the NUL that
// always ends them (nothing at all with a |bufferLength| of 0).
typedef size_t (*Transform)(char* buffer,
                            size_t bufferLength,
                            const char* source,
                            size_t sourceLength);

// Percent-escapes control bytes, blanks and the URL delimiters ("%2f", lower
// case); letters, digits, !'()*-._~ and bytes from 0x80 stay. An escape is
// never cut: a byte that does not fit whole ends the output. Sizing:
// sourceLength * 3 + 1.
NYXBASE_API size_t url_encode(char* buffer,
                              size_t bufferLength,
                              const char* source,
                              size_t sourceLength);
// "+" becomes a blank and "%" with two hexadecimal digits the byte they
// spell; anything else, a stray "%" included, is copied. Sizing:
// sourceLength + 1.
NYXBASE_API size_t url_decode(char* buffer,
                              size_t bufferLength,
                              const char* source,
                              size_t sourceLength);

// Runs |t| into a buffer of |maxLength| + 1 bytes and assigns what it wrote
// to |result|; returns the count.
NYXBASE_API size_t transform(std::string& result,
                             size_t maxLength,
                             const std::string& source,
                             Transform t);
// Runs |t| into a buffer of the size it asks for and returns the output.
NYXBASE_API std::string s_transform(const std::string& source, Transform t);

// Copies a 7-bit ASCII text into a wide buffer (each byte widened as a
// signed char). A |sourceLength| of -1 takes the NUL-terminated length.
// Cut to |bufferLength| - 1 characters and always terminated; returns the
// count copied.
NYXBASE_API size_t asccpyn(wchar_t* buffer,
                           size_t bufferLength,
                           const char* source,
                           size_t sourceLength);

// Replaces every occurrence of |search| in |text|; text produced by a
// replacement is not searched again. An empty |search| changes nothing.
NYXBASE_API void replace_substrs(const char* search,
                                 size_t searchLength,
                                 const char* replacement,
                                 size_t replacementLength,
                                 std::string* text);

// An empty prefix or suffix always matches.
NYXBASE_API bool starts_with(const char* text, const char* prefix);
NYXBASE_API bool ends_with(const char* text, const char* suffix);

// |text| without leading and trailing blanks, tabs, CRs and LFs.
NYXBASE_API std::string string_trim(const std::string& text);

// |text| without leading and trailing spaces (code 32 only), in place. A
// text made only of spaces is left as it is.
NYXBASE_API std::string& TrimString(std::string& text);

// printf into |buffer| of |size| bytes. Returns the count of characters
// written; output that did not fit is cut and terminated at |size| - 1.
NYXBASE_API size_t formatToBuffer(char* buffer,
                                  size_t size,
                                  const char* format,
                                  ...) __attribute__((format(printf, 3, 4)));
NYXBASE_API size_t
vformatToBuffer(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // namespace rtcbase
