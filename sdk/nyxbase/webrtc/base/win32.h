#pragma once

#include <stdint.h>

#include <string>

namespace rtc {

// The version of the running system: major, minor and build numbers. Any
// output may be null. False when the version cannot be read.
bool GetOsVersion(int* major, int* minor, int* build);

// Reads "major.minor[.build]" from the start of a kernel release text such as
// "6.1.0-18-amd64" (a missing build number is 0). False when the text does not
// start with two numbers. Any output may be null.
bool ParseKernelRelease(const std::string& release,
                        int* major,
                        int* minor,
                        int* build);

// The integrity level (0x2000 is medium) of this process. False when it
// cannot be read.
bool GetCurrentProcessIntegrityLevel(int* level);

// Seconds since 1970 of a file time (100-ns units since 1601-01-01); stored
// in |unix_time| and returned.
int64_t FileTimeToUnixTime(uint64_t file_time, int64_t* unix_time);

// Converts a UTF-8 path to the extended-length UTF-16 form that lifts the
// length limit of Windows paths: "C:/a/b" becomes "\\?\C:\a\b" and
// "\\server\share\f" becomes "\\?\UNC\server\share\f"; a path already in that
// form stays as it is. False for invalid UTF-8 or a path that cannot be made
// absolute.
bool Utf8ToWindowsFilename(const std::string& utf8, std::u16string* filename);

}  // namespace rtc
