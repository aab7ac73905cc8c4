#pragma once

#include <stddef.h>

namespace rtc {

// Text conversions of IP addresses, written here rather than taken from the
// C library so that every platform prints and accepts exactly the same
// forms. Families are the runtime's numbers (kAfInet 2, kAfInet6 23).

// Writes the text of the 4- or 16-byte address |src| into |dst| and returns
// |dst|; null for another family, a null pointer, or a buffer smaller than
// 22 (IPv4) or 65 (IPv6) characters.
const char* inet_ntop(int af, const void* src, char* dst, size_t size);

// Parses |src| into the 4- or 16-byte address |dst|: 1 on success, 0 for
// text that does not parse (|dst| untouched) or a null pointer, -1 for
// another family.
int inet_pton(int af, const char* src, void* dst);

}  // namespace rtc
