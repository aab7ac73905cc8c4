/*
 * Helpers for time text, directory listing, path editing, file moves and conversion between UTF-8
 * and UTF-16. The normalizing functions change the caller's string in place, and the listing uses
 * one of them to build each entry's full path. moveFileWithAppend derives a new name and leaves
 * the work to moveFile. The two converters replace malformed input with U+FFFD and go on.
 */
#include "comm/rtutils.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "comm/argcheck.h"
#include "comm/rtlogmessage.h"
#include "webrtc/base/pathutils.h"

namespace vexo {

namespace {

void ToForwardSlashes(std::string& path) {
  for (char& c : path) {
    if (c == '\\')
      c = '/';
  }
}

// Appends the UTF-8 form of |cp|.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

const char16_t kReplacement = 0xFFFD;

}  // namespace

uint64_t utcsec4now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec);
}

std::string time2StringJudegSecond(uint64_t utc, bool withDate, int& seconds) {
  time_t t = static_cast<time_t>(utc);
  struct tm local;
  // On failure |seconds| keeps the caller's value and the text is empty.
  if (!localtime_r(&t, &local))
    return std::string();
  char buf[64];
  if (withDate) {
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d",
             local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
             local.tm_hour, local.tm_min, local.tm_sec);
  } else {
    snprintf(buf, sizeof(buf), "%02d:%02d:%02d", local.tm_hour, local.tm_min,
             local.tm_sec);
  }
  seconds = local.tm_sec;
  return buf;
}

std::string time2String(uint64_t utc, bool withDate) {
  int seconds = 0;
  return time2StringJudegSecond(utc, withDate, seconds);
}

int getFilesInDir(const std::string& dir,
                  const std::string& filter,
                  std::vector<std::string>& files) {
  int rv = InputStringArgValid(dir);
  if (rv != 0) {
    RBLOG_CHECK_FAILED("(RT_FAILED(rv))");
    return rv;
  }
  std::string folder = dir;
  normalizePathname(folder, true);
  DIR* d = opendir(folder.c_str());
  // A directory that cannot be opened reads as an empty one: 0 is returned and |files| is
  // unchanged.
  if (!d)
    return 0;
  while (struct dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat st;
    // stat() follows symbolic links, so a link to a regular file is listed and one to a directory
    // is not.
    if (stat((folder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    RBLOG_F(LS_VERBOSE) << "item: " << name;
    // |filter| is a plain suffix, not a pattern. The size test comes first because size() is
    // unsigned and the subtraction would wrap for a shorter name.
    if (filter.empty() ||
        (name.size() >= filter.size() &&
         name.compare(name.size() - filter.size(), filter.size(), filter) ==
             0)) {
      files.push_back(name);
    }
  }
  closedir(d);
  return 0;
}

void normalizePathname(std::string& path, bool endWithSeparator) {
  // An empty path must not turn into "/", the root.
  if (path.empty())
    return;
  ToForwardSlashes(path);
  if (endWithSeparator && path.back() != '/')
    path.push_back('/');
}

void normalizeFileNameWithExt(std::string& path,
                              const std::string& ext,
                              std::string suffix) {
  rtc::Pathname split(path);
  // Drops the last extension: "dir/a.wav" with suffix "_1" and ext ".mp3" becomes "dir/a_1.mp3".
  // |ext| must bring its own dot.
  if (!split.extension().empty())
    path = split.folder() + split.basename();
  if (!suffix.empty())
    path += suffix;
  if (!ext.empty())
    path += ext;
  ToForwardSlashes(path);
}

void moveFile(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return;
  RBLOG(LS_INFO) << "Moving " << from << " to " << to;
  // rename() replaces an existing file at |to| and does not work across file systems.
  rename(from.c_str(), to.c_str());
}

void moveFileWithAppend(const std::string& path, const std::string& text) {
  rtc::Pathname moved(path);
  // The text goes before the extension: "a.log" with "_old" moves to "a_old.log".
  moved.SetBasename(moved.basename() + text);
  moveFile(path, moved.pathname());
}

std::string programFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0)
    return std::string();
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string getTempFilename(const std::string& prefix) {
  return programFolder() + prefix + std::to_string(utcsec4now());
}

std::u16string Utf82Unicode(const std::string& text) {
  std::u16string out;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    uint32_t c = s[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3
                                               : (c >> 3) == 30 ? 4 : 0;
    // Covers stray continuation bytes and a sequence cut off by the end of the text. Stepping one
    // byte re-examines the rest, so a trailing E2 82 gives two replacements.
    if (len == 0 || i + len > n) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Clears the length bits of the lead byte: for three bytes 0x7F >> 3 leaves the mask 0x0F.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Smallest code point per length; an overlong form such as C0 80 decodes to 0, below 0x80, and
    // is rejected.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Unicode2Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A high surrogate combines with the low one after it: D83D DE00 gives 0x1F600. Half a pair
    // becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace vexo
