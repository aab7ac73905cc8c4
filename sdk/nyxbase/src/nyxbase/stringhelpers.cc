/*
 * Implements bounded text helpers: URL escaping and the wrappers that size and run it,
 * narrow-to-wide copying, replacement, trimming and formatting. url_encode and url_decode both fit
 * the Transform signature, so s_transform can call either one twice, first with a null buffer for
 * the size and then to write. No state is kept between calls.
 */
#include "src/nyxbase/stringhelpers.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "webrtc/base/stringencode.h"

namespace rtcbase {

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Bytes below 0x80 that url_encode escapes: controls, blank, the URL and
// HTML delimiters and DEL.
bool NeedsEscape(unsigned char c) {
  // Bytes of multi-byte UTF-8 characters pass unchanged.
  if (c >= 0x80)
    return false;
  if (c <= 0x20 || c == 0x7F)
    return true;
  // Covers the double quote and # $ % &. Escaping the percent sign itself is what lets url_decode
  // restore the source.
  if (c >= 0x22 && c <= 0x26)
    return true;
  // The plus must be escaped because url_decode turns a bare one into a blank.
  if (c == 0x2B || c == 0x2C || c == 0x2F || c == 0x60)
    return true;
  if (c >= 0x3A && c <= 0x40)
    return true;
  // Stops at 0x5E, so the underscore at 0x5F stays.
  if (c >= 0x5B && c <= 0x5E)
    return true;
  return c >= 0x7B && c <= 0x7D;
}

bool IsTrimmed(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

size_t url_encode(char* buffer,
                  size_t bufferLength,
                  const char* source,
                  size_t sourceLength) {
  // The worst case is three characters for each byte, plus the NUL: 5 bytes ask for 16.
  if (!buffer)
    return sourceLength * 3 + 1;
  if (bufferLength == 0)
    return 0;
  size_t pos = 0;
  for (size_t i = 0; i < sourceLength; ++i) {
    // One place is kept for the NUL throughout, so the final write stays in bounds.
    if (pos + 1 >= bufferLength)
      break;
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (NeedsEscape(c)) {
      // An escape needs three places besides the NUL. For "a b" and a length of 4, pos is 1 at the
      // blank and 1 + 3 >= 4 ends the output at "a"; a length of 5 gives "a%20".
      if (pos + 3 >= bufferLength)
        break;
      buffer[pos++] = '%';
      buffer[pos++] = kHexDigits[c >> 4];
      buffer[pos++] = kHexDigits[c & 0x0F];
    } else {
      buffer[pos++] = static_cast<char>(c);
    }
  }
  buffer[pos] = '\0';
  return pos;
}

size_t url_decode(char* buffer,
                  size_t bufferLength,
                  const char* source,
                  size_t sourceLength) {
  // The same decoding as the runtime base's.
  return rtc::url_decode(buffer, bufferLength, source, sourceLength);
}

size_t transform(std::string& result,
                 size_t maxLength,
                 const std::string& source,
                 Transform t) {
  // The extra byte holds the NUL, so |maxLength| counts characters alone.
  std::vector<char> buffer(maxLength + 1);
  const size_t n =
      t(buffer.data(), buffer.size(), source.data(), source.size());
  // Assigned by count, so zero bytes decoded from "%00" survive. |source| is no longer needed
  // here, so it may be the same string as |result|.
  result.assign(buffer.data(), n);
  return n;
}

std::string s_transform(const std::string& source, Transform t) {
  // |t| must ask for at least 1: an empty vector may have a null data(), which the second call
  // would take as another size query.
  const size_t size = t(nullptr, 0, source.data(), source.size());
  std::vector<char> buffer(size);
  const size_t n =
      t(buffer.data(), buffer.size(), source.data(), source.size());
  return std::string(buffer.data(), n);
}

size_t asccpyn(wchar_t* buffer,
               size_t bufferLength,
               const char* source,
               size_t sourceLength) {
  if (bufferLength == 0)
    return 0;
  size_t count = sourceLength;
  if (sourceLength == static_cast<size_t>(-1)) {
    // The search for the NUL is bounded, so no more of |source| is read than can be copied.
    count = strnlen(source, bufferLength - 1);
  } else if (sourceLength >= bufferLength) {
    count = bufferLength - 1;
  }
  // Going through signed char gives the same result whether or not plain char is signed: 0x80
  // becomes -128.
  for (size_t i = 0; i < count; ++i)
    buffer[i] = static_cast<wchar_t>(static_cast<signed char>(source[i]));
  buffer[count] = 0;
  return count;
}

void replace_substrs(const char* search,
                     size_t searchLength,
                     const char* replacement,
                     size_t replacementLength,
                     std::string* text) {
  // An empty search text matches everywhere: it would never end.
  if (searchLength == 0)
    return;
  size_t pos = text->find(search, 0, searchLength);
  while (pos != std::string::npos) {
    text->replace(pos, searchLength, replacement, replacementLength);
    // Goes on behind the inserted text; otherwise replacing "a" by "aa" would find its own output
    // forever.
    pos = text->find(search, pos + replacementLength, searchLength);
  }
}

bool starts_with(const char* text, const char* prefix) {
  // The comparison stops at the NUL of a |text| shorter than the prefix, so nothing behind it is
  // read.
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool ends_with(const char* text, const char* suffix) {
  const size_t text_length = strlen(text);
  const size_t suffix_length = strlen(suffix);
  // Without this check the subtraction below would point before the start of |text|.
  if (suffix_length > text_length)
    return false;
  return memcmp(text + text_length - suffix_length, suffix, suffix_length) == 0;
}

std::string string_trim(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsTrimmed(text[first]))
    ++first;
  // Past this point text[first] is a character to keep, so the backward loop stops there at the
  // latest and |last| cannot wrap below 0.
  if (first == text.size())
    return std::string();
  size_t last = text.size() - 1;
  while (IsTrimmed(text[last]))
    --last;
  return text.substr(first, last - first + 1);
}

std::string& TrimString(std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return text;
  const size_t last = text.find_last_not_of(' ');
  text = text.substr(first, last - first + 1);
  return text;
}

size_t formatToBuffer(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t n = vformatToBuffer(buffer, size, format, args);
  va_end(args);
  return n;
}

size_t vformatToBuffer(char* buffer,
                       size_t size,
                       const char* format,
                       va_list args) {
  if (size == 0)
    return 0;
  const int n = vsnprintf(buffer, size, format, args);
  // vsnprintf returns the length the whole output would need. For 12345 and a size of 4 that is 5,
  // so the buffer holds "123" and 3 is returned.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    buffer[size - 1] = '\0';
    return size - 1;
  }
  return static_cast<size_t>(n);
}

}  // namespace rtcbase
