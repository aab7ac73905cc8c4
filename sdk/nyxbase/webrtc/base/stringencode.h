#pragma once

#include <stddef.h>

#include <sstream>
#include <string>
#include <vector>

#include "webrtc/base/checks.h"

namespace rtc {

// Characters that may not appear in a file name: \ / : * ? " < > |
extern const char kIllegalFilenameChars[];

// Copies |source| into |buffer|, writing every character that is |escape| or
// in |illegal| as |escape| followed by two lowercase hexadecimal digits.
// Stops where the next output would not fit with its terminating zero; the
// output is always zero-terminated. Returns the characters written.
size_t escape(char* buffer,
              size_t buflen,
              const char* source,
              size_t srclen,
              const char* illegal,
              char escape);

// Decodes '+' to a blank and "%XY" to the byte 0xXY; everything else,
// including a '%' without two hexadecimal digits after it, is copied. With a
// null |buffer| returns the size a buffer needs (srclen + 1). The output is
// zero-terminated and cut to buflen - 1 characters.
size_t url_decode(char* buffer,
                  size_t buflen,
                  const char* source,
                  size_t srclen);
std::string url_decode(const std::string& source);

// One hexadecimal digit, lowercase, for the low four bits of |val|.
char hex_encode(unsigned char val);
// False when |ch| is not a hexadecimal digit (either case).
bool hex_decode(char ch, unsigned char* val);

// Writes two lowercase hexadecimal digits per byte, |delimiter| between bytes
// when it is not zero, and a terminating zero. Returns the characters written
// without the zero, or 0 when the buffer is empty or too small (srclen * 3
// with a delimiter, srclen * 2 + 1 without).
size_t hex_encode_with_delimiter(char* buffer,
                                 size_t buflen,
                                 const char* source,
                                 size_t srclen,
                                 char delimiter);
std::string hex_encode(const char* source, size_t srclen);
std::string hex_encode(const std::string& str);
std::string hex_encode_with_delimiter(const char* source,
                                      size_t srclen,
                                      char delimiter);

// The reverse of hex_encode_with_delimiter: returns the bytes written, or 0
// for a buffer that is empty or too small, a character that is not a
// hexadecimal digit, an odd digit count or a missing delimiter.
size_t hex_decode_with_delimiter(char* buffer,
                                 size_t buflen,
                                 const char* source,
                                 size_t srclen,
                                 char delimiter);
size_t hex_decode(char* buffer,
                  size_t buflen,
                  const char* source,
                  size_t srclen);
size_t hex_decode(char* buffer, size_t buflen, const std::string& source);
size_t hex_decode_with_delimiter(char* buffer,
                                 size_t buflen,
                                 const std::string& source,
                                 char delimiter);

// Applies a transform of the url_decode kind to a whole text: asks it for the
// size it needs, then runs it into a buffer of that size.
typedef size_t (*Transform)(char* buffer,
                            size_t buflen,
                            const char* source,
                            size_t srclen);
std::string s_transform(const std::string& source, Transform t);

// Cuts |source| at every |delimiter|, keeping empty fields; there is always
// at least one field. Returns the count.
size_t split(const std::string& source,
             char delimiter,
             std::vector<std::string>* fields);

// The non-empty pieces of |source| between delimiters. Returns the count.
size_t tokenize(const std::string& source,
                char delimiter,
                std::vector<std::string>* fields);

// Tokenizes and appends to |fields|; returns the new total.
size_t tokenize_append(const std::string& source,
                       char delimiter,
                       std::vector<std::string>* fields);

// Like tokenize, but text between |start_mark| and the next |end_mark| is one
// field whatever it contains, e.g. with blanks and quotes:
//   a "b c" d  ->  a | b c | d
// The character just before a start mark is taken to be a delimiter and is
// dropped.
size_t tokenize(const std::string& source,
                char delimiter,
                char start_mark,
                char end_mark,
                std::vector<std::string>* fields);

// Splits at the first |delimiter|: |token| gets what is before it, |rest|
// what follows it and any delimiters directly after it. False when the
// delimiter does not occur (the outputs are left alone then).
bool tokenize_first(const std::string& source,
                    char delimiter,
                    std::string* token,
                    std::string* rest);

// UTF-16 to UTF-8. A surrogate that is not part of a pair becomes U+FFFD.
std::string ToUtf8(const char16_t* str, size_t len);
// |str| is zero-terminated; null gives the empty text.
std::string ToUtf8(const char16_t* str);
std::string ToUtf8(const std::u16string& str);

// Decimal (or stream) text of a value; false only when formatting failed.
// bool is written as "true" / "false".
template <class T>
bool ToString(const T& t, std::string* s) {
  RTC_DCHECK(s);
  std::ostringstream oss;
  oss << std::boolalpha << t;
  *s = oss.str();
  return !oss.fail();
}

// Reads a value from the start of |s| the way a stream does; false when no
// value could be read (|t| is then unspecified).
template <class T>
bool FromString(const std::string& s, T* t) {
  RTC_DCHECK(t);
  std::istringstream iss(s);
  iss >> std::boolalpha >> *t;
  return !iss.fail();
}

template <class T>
std::string ToString(const T& t) {
  std::string s;
  ToString(t, &s);
  return s;
}

// The value read from |s|, or a value-initialised T when none could be read.
template <class T>
T FromString(const std::string& s) {
  T t{};
  if (!FromString(s, &t))
    return T{};
  return t;
}

}  // namespace rtc
