#pragma once

#include <stdint.h>

#include <string>

namespace rtc {

// Case-insensitive wildcard match: '*' matches any run of characters,
// including none, '?' any one character; every other pattern character
// matches itself.
bool string_match(const char* target, const char* pattern);

// True when |s1| begins with |s2|.
bool starts_with(const char* s1, const char* s2);

// Whether |a| and |b| are equal when ASCII letters compare ignoring case.
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

// |s| without leading and trailing " \n\r\t".
std::string string_trim(const std::string& s);

// Parity by bit 0 alone, so negative values are classed the same way
// (-1 is odd, -2 even). Stream identifiers are handed out even on one side of
// a data-channel association and odd on the other.
inline bool is_even(int32_t n) {
  return (n & 1) == 0;
}
inline bool is_odd(int32_t n) {
  return (n & 1) != 0;
}

}  // namespace rtc
