/*
 * Tests the version, file time and path conversions of win32.h, mostly through tables of inputs
 * and expected results. Outputs start out with values that no row expects, so a check can tell a
 * function that wrote its output from one that left it alone. The version test reads the running
 * kernel itself and compares, so it does not depend on the machine.
 */
#include "webrtc/base/win32.h"

#include <sys/utsname.h>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(Win32Test, ParsesKernelReleases) {
  struct Case {
    const char* release;
    bool ok;
    int major;
    int minor;
    int build;
  } cases[] = {
      {"6.1.0-18-amd64", true, 6, 1, 0},
      {"5.15.0-1051-azure", true, 5, 15, 0},
      {"4.19.128-microsoft-standard", true, 4, 19, 128},
      {"3.10.0-1160.el7.x86_64", true, 3, 10, 0},
      {"6.8", true, 6, 8, 0},
      {"6.7-rc1", true, 6, 7, 0},
      {"6.6.0-rc3+", true, 6, 6, 0},
      {"2.6.32.71-generic", true, 2, 6, 32},
      {"10.0.19045", true, 10, 0, 19045},
      {"6.1.x", true, 6, 1, 0},
      {"", false, 0, 0, 0},
      {"linux", false, 0, 0, 0},
      {"6", false, 0, 0, 0},
      {"6.", false, 0, 0, 0},
      {"6-rc1", false, 0, 0, 0},
      {".1.2", false, 0, 0, 0},
      {"99999999999.1.0", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    // A parsed number cannot be negative, so -1 shows that nothing was stored.
    int major = -1;
    int minor = -1;
    int build = -1;
    EXPECT_EQ(c.ok, ParseKernelRelease(c.release, &major, &minor, &build));
    if (c.ok) {
      EXPECT_EQ(c.major, major);
      EXPECT_EQ(c.minor, minor);
      EXPECT_EQ(c.build, build);
    } else {
      // Outputs are left alone on failure.
      EXPECT_EQ(-1, major);
      EXPECT_EQ(-1, minor);
      EXPECT_EQ(-1, build);
    }
  }
}

TEST(Win32Test, OsVersionComesFromTheRunningKernel) {
  utsname info;
  ASSERT_EQ(0, uname(&info));
  int major = -1;
  int minor = -1;
  int build = -1;
  ASSERT_TRUE(ParseKernelRelease(info.release, &major, &minor, &build));
  // Different from the -1 above, so that outputs left unwritten on both sides could not compare
  // equal.
  int os_major = -2;
  int os_minor = -2;
  int os_build = -2;
  ASSERT_TRUE(GetOsVersion(&os_major, &os_minor, &os_build));
  EXPECT_EQ(major, os_major);
  EXPECT_EQ(minor, os_minor);
  EXPECT_EQ(build, os_build);
  // Any output may be left out.
  EXPECT_TRUE(GetOsVersion(nullptr, &os_minor, nullptr));
  EXPECT_TRUE(GetOsVersion(nullptr, nullptr, nullptr));
}

TEST(Win32Test, ThereIsNoIntegrityLevel) {
  int level = 12345;
  EXPECT_FALSE(GetCurrentProcessIntegrityLevel(&level));
  EXPECT_EQ(12345, level);
}

TEST(Win32Test, FileTimeToUnixTime) {
  // Repeated here because the constant in win32.cc is local to that file.
  const uint64_t k1970 = 116444736000000000ull;
  struct Case {
    uint64_t file_time;
    int64_t seconds;
  } cases[] = {
      {k1970, 0},
      {k1970 + 10000000, 1},
      {k1970 + 19999999, 1},  // Whole seconds only.
      {k1970 + 17000000000000000ull, 1700000000},
      {k1970 - 10000000, -1},  // Before 1970.
      {0, -11644473600},       // 1601-01-01.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_time);
    // No row expects 42, so the second check proves that the result is stored as well as returned.
    int64_t seconds = 42;
    EXPECT_EQ(c.seconds, FileTimeToUnixTime(c.file_time, &seconds));
    EXPECT_EQ(c.seconds, seconds);
  }
}

// In C:/a/./b/../c the slashes turn into backslashes, the single dot is skipped and the double dot
// removes b, leaving C:\a\c behind the prefix. For a network path the server and share count as
// root, so surplus double dots cannot remove them.
TEST(Win32Test, Utf8ToWindowsFilename) {
  struct Case {
    const char* utf8;
    bool ok;
    const char16_t* filename;
  } cases[] = {
      {"C:/a/b", true, u"\\\\?\\C:\\a\\b"},
      {"c:\\a\\b", true, u"\\\\?\\c:\\a\\b"},
      {"\\\\server\\share\\f", true, u"\\\\?\\UNC\\server\\share\\f"},
      {"//server/share/f", true, u"\\\\?\\UNC\\server\\share\\f"},
      {"\\\\?\\C:\\x", true, u"\\\\?\\C:\\x"},
      {"\\\\?\\C:\\x\\..\\y", true, u"\\\\?\\C:\\x\\..\\y"},  // Left alone.
      // Made absolute: dots resolve, never above the root.
      {"C:/a/./b/../c", true, u"\\\\?\\C:\\a\\c"},
      {"C:/a//b", true, u"\\\\?\\C:\\a\\b"},
      {"C:/..", true, u"\\\\?\\C:\\"},
      {"C:/", true, u"\\\\?\\C:\\"},
      {"C:/a/", true, u"\\\\?\\C:\\a\\"},
      {"\\\\server\\share\\..\\..\\f", true, u"\\\\?\\UNC\\server\\share\\f"},
      // UTF-16 of letters beyond Latin, and of one beyond the BMP.
      {"C:/\xC3\xBC/\xE6\x97\xA5/\xF0\x9F\x98\x80", true,
       u"\\\\?\\C:\\\u00FC\\\u65E5\\\U0001F600"},
      // Nothing to make these absolute with.
      {"a/b", false, nullptr},
      {"/tmp/x", false, nullptr},
      {"C:x", false, nullptr},
      {"\\\\", false, nullptr},
      {"", false, nullptr},
      // Not UTF-8.
      {"C:/\xFF", false, nullptr},
      {"C:/\xC0\xAF", false, nullptr},          // Overlong "/".
      {"C:/\xED\xA0\x80", false, nullptr},      // A surrogate.
      {"C:/\xF4\x90\x80\x80", false, nullptr},  // Beyond U+10FFFF.
      {"C:/\xE6\x97", false, nullptr},          // Cut short.
      {"C:/\x80", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::u16string filename = u"untouched";
    EXPECT_EQ(c.ok, Utf8ToWindowsFilename(c.utf8, &filename));
    // The conditional builds a string from the expected name only in rows that succeed; in the
    // others it is null.
    EXPECT_EQ(c.ok ? std::u16string(c.filename) : u"untouched", filename);
  }
}

TEST(Win32Test, Utf8ToWindowsFilenameRejectsEmbeddedZero) {
  std::u16string filename;
  // The explicit length of 6 keeps the zero and the b after it. Without it the string would end at
  // the zero and be the valid path C:/a, which is also why this case cannot sit in the table of C
  // strings.
  EXPECT_FALSE(Utf8ToWindowsFilename(std::string("C:/a\0b", 6), &filename));
}

}  // namespace
}  // namespace rtc
