#include "webrtc/base/inet.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "webrtc/base/socket.h"

namespace rtc {

namespace {

// The buffer sizes the Windows headers give the two text forms; callers size
// their buffers by them, so smaller ones are refused even when the text
// would fit.
const size_t kIPv4TextBufferSize = 22;
const size_t kIPv6TextBufferSize = 65;

const char* NtopV4(const void* src, char* dst) {
  const uint8_t* b = static_cast<const uint8_t*>(src);
  snprintf(dst, kIPv4TextBufferSize, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return dst;
}

const char* NtopV6(const void* src, char* dst) {
  const uint8_t* b = static_cast<const uint8_t*>(src);
  uint16_t words[8];
  for (int i = 0; i < 8; ++i) {
    words[i] = static_cast<uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
  }

  // The longest run of zero words is written as "::"; the first run wins a
  // tie, and a single zero word counts as a run.
  int run_start = -1;
  int run_length = 0;
  for (int i = 0; i < 8;) {
    if (words[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && words[j] == 0) {
      ++j;
    }
    if (j - i > run_length) {
      run_start = i;
      run_length = j - i;
    }
    i = j;
  }

  char* out = dst;
  char* const end = dst + kIPv6TextBufferSize;
  if (run_start == 0) {
    const int run_end = run_length - 1;
    // IPv4-compatible and IPv4-mapped addresses keep their dotted tail.
    if (run_end == 5) {
      snprintf(out, end - out, "::%d.%d.%d.%d", b[12], b[13], b[14], b[15]);
      return dst;
    }
    if (run_end == 4 && words[5] == 0xffff) {
      snprintf(out, end - out, "::ffff:%d.%d.%d.%d", b[12], b[13], b[14],
               b[15]);
      return dst;
    }
  }
  for (int i = 0; i < 8; ++i) {
    if (i == run_start) {
      out += snprintf(out, end - out, "::");
      i += run_length - 1;
      continue;
    }
    if (out != dst && out[-1] != ':') {
      out += snprintf(out, end - out, ":");
    }
    out += snprintf(out, end - out, "%x", words[i]);
  }
  *out = '\0';
  return dst;
}

// Four dotted decimal components of at most 255, each starting with a digit;
// one dot may follow the fourth. Writes |dst| only on success.
int PtonV4(const char* src, void* dst) {
  uint8_t result[4];
  int found = 0;
  const char* p = src;
  while (*p != '\0') {
    if (*p < '0' || *p > '9' || found == 4) {
      return 0;
    }
    int value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      if (value > 255) {
        return 0;
      }
      ++p;
    }
    result[found++] = static_cast<uint8_t>(value);
    if (*p == '.') {
      ++p;
    } else if (*p != '\0') {
      return 0;
    }
  }
  if (found != 4) {
    return 0;
  }
  memcpy(dst, result, sizeof(result));
  return 1;
}

// Parses "::a.b.c.d" or "::ffff:a.b.c.d" (|src| starts with "::").
int PtonV6Embedded(const char* src, uint8_t* out) {
  const char* rest = src + 2;
  const char* colon = strchr(rest, ':');
  uint8_t result[16] = {0};
  if (colon != nullptr) {
    // Only the IPv4-mapped prefix is accepted in front of the dotted part.
    if (colon - rest != 4) {
      return 0;
    }
    unsigned int prefix = 0;
    for (const char* p = rest; p < colon; ++p) {
      char c = *p;
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return 0;
      }
      prefix = prefix * 16 + digit;
    }
    if (prefix != 0xffff) {
      return 0;
    }
    result[10] = 0xff;
    result[11] = 0xff;
    rest = colon + 1;
  }
  if (PtonV4(rest, result + 12) != 1) {
    return 0;
  }
  memcpy(out, result, sizeof(result));
  return 1;
}

int PtonV6(const char* src, void* dst) {
  // A hexadecimal prefix ("0x") must never be read as a word.
  if (strchr(src, 'x') != nullptr) {
    return 0;
  }
  if (strncmp(src, "::", 2) == 0 && strchr(src, '.') != nullptr) {
    return PtonV6Embedded(src, static_cast<uint8_t*>(dst));
  }

  uint16_t before[8];
  uint16_t after[8];
  int n_before = 0;
  int n_after = 0;
  bool compressed = false;
  const char* p = src;
  if (p[0] == ':') {
    if (p[1] != ':') {
      return 0;
    }
    compressed = true;
    p += 2;
  }
  while (*p != '\0') {
    if (n_before + n_after == 8) {
      return 0;
    }
    unsigned short word = 0;
    int consumed = 0;
    if (sscanf(p, "%hx%n", &word, &consumed) != 1 || consumed <= 0) {
      return 0;
    }
    p += consumed;
    if (compressed) {
      after[n_after++] = word;
    } else {
      before[n_before++] = word;
    }
    if (*p == ':') {
      if (p[1] == ':') {
        if (compressed) {
          return 0;
        }
        compressed = true;
        p += 2;
      } else {
        ++p;
        if (*p == '\0') {
          return 0;
        }
      }
    } else if (*p != '\0') {
      return 0;
    }
  }
  const int words = n_before + n_after;
  // "::" stands for at least one zero word.
  if (compressed ? words > 7 : words != 8) {
    return 0;
  }
  uint8_t* out = static_cast<uint8_t*>(dst);
  memset(out, 0, 16);
  for (int i = 0; i < n_before; ++i) {
    out[2 * i] = static_cast<uint8_t>(before[i] >> 8);
    out[2 * i + 1] = static_cast<uint8_t>(before[i]);
  }
  const int first_after = 8 - n_after;
  for (int i = 0; i < n_after; ++i) {
    out[2 * (first_after + i)] = static_cast<uint8_t>(after[i] >> 8);
    out[2 * (first_after + i) + 1] = static_cast<uint8_t>(after[i]);
  }
  return 1;
}

}  // namespace

const char* inet_ntop(int af, const void* src, char* dst, size_t size) {
  if (src == nullptr || dst == nullptr) {
    return nullptr;
  }
  switch (af) {
    case kAfInet:
      return size < kIPv4TextBufferSize ? nullptr : NtopV4(src, dst);
    case kAfInet6:
      return size < kIPv6TextBufferSize ? nullptr : NtopV6(src, dst);
  }
  return nullptr;
}

int inet_pton(int af, const char* src, void* dst) {
  if (af != kAfInet && af != kAfInet6) {
    return -1;
  }
  if (src == nullptr || dst == nullptr) {
    return 0;
  }
  return af == kAfInet ? PtonV4(src, dst) : PtonV6(src, dst);
}

}  // namespace rtc
