#include "webrtc/base/win32.h"

#include <sys/utsname.h>

#include <limits>
#include <vector>

#include "webrtc/base/checks.h"

namespace rtc {

namespace {

// File time of 1970-01-01 00:00:00, in 100-ns units since 1601-01-01.
const uint64_t kFileTimeOf1970 = 116444736000000000ull;
const int64_t kFileTimeUnitsPerSecond = 10000000;

// Reads a decimal number at |*pos| and moves past it. False when there is no
// digit there or the number does not fit an int.
bool ReadNumber(const std::string& text, size_t* pos, int* value) {
  size_t i = *pos;
  int64_t result = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    result = result * 10 + (text[i] - '0');
    if (result > std::numeric_limits<int>::max())
      return false;
    ++i;
  }
  if (i == *pos)
    return false;
  *pos = i;
  *value = static_cast<int>(result);
  return true;
}

// Strict UTF-8 to UTF-16: overlong forms, surrogates, values beyond U+10FFFF
// and truncated sequences fail rather than turning into U+FFFD, so that a
// bad name never opens some other file.
bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    const uint8_t lead = static_cast<uint8_t>(in[i]);
    uint32_t cp;
    size_t extra;
    uint32_t min;
    if (lead < 0x80) {
      cp = lead;
      extra = 0;
      min = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
      min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
      min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      extra = 3;
      min = 0x10000;
    } else {
      return false;
    }
    if (in.size() - i - 1 < extra)
      return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t c = static_cast<uint8_t>(in[i + k]);
      if ((c & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

// Makes a Windows path absolute the way the system's full-path call does for
// the forms that carry their own root: "X:\..." and "\\server\share\...".
// "." and ".." are resolved (never above the root) and repeated separators
// collapse; a trailing separator stays. Relative and drive-relative paths
// fail: there is no current drive or per-drive directory here to resolve
// them against.
bool FullPathName(const std::u16string& path, std::u16string* full) {
  std::u16string root;
  size_t rest;
  size_t fixed_components = 0;
  if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\' &&
      ((path[0] >= u'A' && path[0] <= u'Z') ||
       (path[0] >= u'a' && path[0] <= u'z'))) {
    root = path.substr(0, 3);
    rest = 3;
  } else if (path.size() > 2 && path[0] == u'\\' && path[1] == u'\\' &&
             path[2] != u'\\') {
    // The server and share names belong to the root.
    root = u"\\\\";
    rest = 2;
    fixed_components = 2;
  } else {
    return false;
  }

  std::vector<std::u16string> components;
  size_t pos = rest;
  while (pos <= path.size()) {
    size_t end = path.find(u'\\', pos);
    if (end == std::u16string::npos)
      end = path.size();
    std::u16string component = path.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty() || component == u".")
      continue;
    if (component == u"..") {
      if (components.size() > fixed_components)
        components.pop_back();
      continue;
    }
    components.push_back(component);
  }
  // A network path names at least its server.
  if (fixed_components > 0 && components.empty())
    return false;

  std::u16string result = root;
  for (size_t k = 0; k < components.size(); ++k) {
    if (k > 0)
      result += u'\\';
    result += components[k];
  }
  if (path.back() == u'\\' && !components.empty() && result.back() != u'\\')
    result += u'\\';
  *full = result;
  return true;
}

}  // namespace

bool GetOsVersion(int* major, int* minor, int* build) {
  utsname info;
  if (uname(&info) != 0)
    return false;
  return ParseKernelRelease(info.release, major, minor, build);
}

bool ParseKernelRelease(const std::string& release,
                        int* major,
                        int* minor,
                        int* build) {
  size_t pos = 0;
  int v_major = 0;
  int v_minor = 0;
  int v_build = 0;
  if (!ReadNumber(release, &pos, &v_major))
    return false;
  if (pos >= release.size() || release[pos] != '.')
    return false;
  ++pos;
  if (!ReadNumber(release, &pos, &v_minor))
    return false;
  if (pos < release.size() && release[pos] == '.') {
    ++pos;
    size_t build_pos = pos;
    if (!ReadNumber(release, &build_pos, &v_build))
      v_build = 0;
  }
  if (major)
    *major = v_major;
  if (minor)
    *minor = v_minor;
  if (build)
    *build = v_build;
  return true;
}

bool GetCurrentProcessIntegrityLevel(int* level) {
  // Linux has no integrity levels: there is none to report.
  (void)level;
  return false;
}

int64_t FileTimeToUnixTime(uint64_t file_time, int64_t* unix_time) {
  RTC_DCHECK(unix_time);
  // Signed, so that a time before 1970 gives negative seconds.
  *unix_time = static_cast<int64_t>(file_time - kFileTimeOf1970) /
               kFileTimeUnitsPerSecond;
  return *unix_time;
}

bool Utf8ToWindowsFilename(const std::string& utf8, std::u16string* filename) {
  RTC_DCHECK(filename);
  // The system's wide-string calls end a name at its first zero; one inside
  // the text would name another file.
  if (utf8.find('\0') != std::string::npos)
    return false;
  std::u16string path;
  if (!Utf8ToUtf16(utf8, &path))
    return false;
  for (char16_t& c : path) {
    if (c == u'/')
      c = u'\\';
  }

  // Already extended-length: taken as it stands.
  if (path.compare(0, 3, u"\\\\?") == 0) {
    *filename = path;
    return true;
  }

  std::u16string full;
  if (!FullPathName(path, &full))
    return false;
  if (full.compare(0, 2, u"\\\\") == 0) {
    // A network path: \\server\share -> \\?\UNC\server\share.
    *filename = u"\\\\?\\UNC" + full.substr(1);
  } else {
    *filename = u"\\\\?\\" + full;
  }
  return true;
}

}  // namespace rtc
