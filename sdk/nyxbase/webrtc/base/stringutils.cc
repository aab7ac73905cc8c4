#include "webrtc/base/stringutils.h"

#include <ctype.h>
#include <string.h>

namespace rtc {

namespace {

char Upper(char c) {
  return static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

}  // namespace

bool string_match(const char* target, const char* pattern) {
  // Greedy scan that remembers the last '*' and retries from one character
  // further on a mismatch; linear in practice, never exponential.
  const char* star = nullptr;
  const char* star_target = nullptr;
  while (*target) {
    if (*pattern == '*') {
      star = pattern++;
      star_target = target;
    } else if (*pattern == '?' ||
               (*pattern && Upper(*pattern) == Upper(*target))) {
      ++pattern;
      ++target;
    } else if (star) {
      pattern = star + 1;
      target = ++star_target;
    } else {
      return false;
    }
  }
  while (*pattern == '*')
    ++pattern;
  return *pattern == '\0';
}

bool starts_with(const char* s1, const char* s2) {
  return strncmp(s1, s2, strlen(s2)) == 0;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i]))
      return false;
  }
  return true;
}

std::string string_trim(const std::string& s) {
  static const char kWhitespace[] = " \n\r\t";
  const size_t first = s.find_first_not_of(kWhitespace);
  if (first == std::string::npos)
    return std::string();
  const size_t last = s.find_last_not_of(kWhitespace);
  return s.substr(first, last - first + 1);
}

}  // namespace rtc
