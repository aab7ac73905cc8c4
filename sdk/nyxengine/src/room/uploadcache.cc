/*
 * Holds serialized messages in a size-bounded file on disk until they are taken back in one go. A
 * caller gets a path from CacheFilePath, opens it and appends framed entries; TakeAll then parses
 * them and removes the file. FrameCacheEntry and ParseCacheEntries must agree on the layout, since
 * Append also parses the file and frames it anew to make room. size_ tracks the file's length and
 * decides when that happens, so code that changes the file must keep it in step.
 */
#include "src/room/uploadcache.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

constexpr const char* kCacheFolder = "nyx_upload_cache";

// Starts from the given hash, so calls chain: one result seeds the next. The unsigned char keeps
// bytes above 127 from being sign-extended, and the product wraps modulo 2^64.
uint64_t Fnv1a(const std::string& text, uint64_t hash) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Fills from the last digit backwards and keeps leading zeros for a fixed width: 0x1f gives
// 000000000000001f.
std::string Hex64(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[i] = kDigits[value & 0xf];
    value >>= 4;
  }
  return out;
}

// Must run before another call can change errno. The returned pointer is used because GNU
// strerror_r may leave buf untouched.
std::string SystemError() {
  char buf[256];
  return std::string(strerror_r(errno, buf, sizeof(buf)));
}

}  // namespace

std::vector<std::string> ParseCacheEntries(const std::string& bytes) {
  std::vector<std::string> entries;
  size_t pos = 0;
  // pos never passes the end, so the subtraction cannot wrap. The bytes 02 00 00 00 61 62 give
  // length 2, entry "ab" and pos 6.
  while (bytes.size() - pos >= 4) {
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(bytes.data() + pos);
    const int32_t length = static_cast<int32_t>(
        static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
        (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24));
    pos += 4;
    if (length < 1 || static_cast<size_t>(length) > bytes.size() - pos)
      break;
    entries.emplace_back(bytes, pos, static_cast<size_t>(length));
    pos += static_cast<size_t>(length);
  }
  return entries;
}

std::string FrameCacheEntry(const std::string& message) {
  const uint32_t length = static_cast<uint32_t>(message.size());
  std::string entry;
  entry.reserve(message.size() + 4);
  for (int shift = 0; shift < 32; shift += 8)
    entry.push_back(static_cast<char>((length >> shift) & 0xff));
  entry += message;
  return entry;
}

std::string CacheFilePath(const std::string& tempDir,
                          const std::string& roomId,
                          const std::string& userId,
                          const std::string& kind,
                          std::string* error) {
  std::string folder = tempDir.empty() ? std::string("/tmp") : tempDir;
  if (folder.back() != '/')
    folder += '/';
  folder += kCacheFolder;
  // Only the last level is made, so tempDir must exist. An existing folder passes here and is
  // judged by the lstat below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error)
      *error = SystemError();
    return std::string();
  }
  // The folder must be ours and a real folder (not a link another user
  // planted); its mode is narrowed to the owner.
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != geteuid()) {
    if (error)
      *error = "cache folder is not an own folder: " + folder;
    return std::string();
  }
  if ((info.st_mode & 0777) != 0700)
    chmod(folder.c_str(), 0700);
  // Room and user are separated by a byte neither hash input can forge as
  // part of the other's text boundary.
  const uint64_t hash =
      Fnv1a(userId, Fnv1a(std::string(1, '\0'),
                          Fnv1a(roomId, 14695981039346656037ull)));
  return folder + "/" + Hex64(hash) + "_" + kind;
}

UploadCache::~UploadCache() {
  Close();
}

int UploadCache::Open(const std::string& path, std::string* error) {
  Close();
  const int fd = open(path.c_str(),
                      O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      0600);
  if (fd < 0) {
    if (error)
      *error = SystemError();
    return 1000;
  }
  // The mode passed to open applies only to a new file; one that already existed would keep its
  // old bits.
  fchmod(fd, 0600);
  // On success the stream owns fd and fclose closes it; on failure fd must be closed here.
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    if (error)
      *error = SystemError();
    ::close(fd);
    return 1000;
  }
  path_ = path;
  size_ = 0;
  return 0;
}

void UploadCache::Close() {
  if (file_)
    fclose(file_);
  // path_ is kept, because TakeAll still needs it for unlink after closing.
  file_ = nullptr;
  size_ = 0;
}

bool UploadCache::ReadWhole(std::string* bytes) {
  // Buffered bytes must reach the file first, or fstat would report too small a size.
  fflush(file_);
  struct stat info;
  if (fstat(fileno(file_), &info) != 0)
    return false;
  bytes->assign(static_cast<size_t>(info.st_size), '\0');
  if (fseek(file_, 0, SEEK_SET) != 0)
    return false;
  const size_t got = bytes->empty() ? 0 : fread(&(*bytes)[0], 1, bytes->size(), file_);
  // Returns to the end so that the next Append adds there; stdio also requires a seek between
  // reading and writing.
  fseek(file_, 0, SEEK_END);
  return got == bytes->size();
}

bool UploadCache::Rewrite(const std::string& bytes) {
  if (fflush(file_) != 0 || ftruncate(fileno(file_), 0) != 0 ||
      fseek(file_, 0, SEEK_SET) != 0)
    return false;
  const size_t written = fwrite(bytes.data(), 1, bytes.size(), file_);
  fflush(file_);
  size_ = written;
  return written == bytes.size();
}

int UploadCache::Append(const std::string& message) {
  if (!file_) {
    RTLOG_F(LS_INFO) << "writedata failed,fp =0";
    return 1000;
  }
  const std::string entry = FrameCacheEntry(message);
  if (entry.size() > kMaxBytes) {
    RTLOG_F(LS_WARNING) << "entry larger than the cache, dropped. len="
                        << entry.size();
    return 1000;
  }
  // A file of exactly kMaxBytes is allowed. With three entries of 1048581 bytes, a fourth makes
  // 4194324, above 4194304, so the first one goes.
  if (size_ + entry.size() > kMaxBytes) {
    std::string bytes;
    if (!ReadWhole(&bytes))
      return 1000;
    std::vector<std::string> kept = ParseCacheEntries(bytes);
    size_t total = 0;
    for (const std::string& e : kept)
      total += e.size() + 4;
    size_t first = 0;
    // Ends with room for the entry at the latest when nothing is kept, since the entry alone was
    // checked to fit.
    while (first < kept.size() && total + entry.size() > kMaxBytes)
      total -= kept[first++].size() + 4;
    RTLOG_F(LS_INFO) << "cache full, oldest entries dropped: " << first;
    std::string rest;
    rest.reserve(total);
    for (size_t i = first; i < kept.size(); ++i)
      rest += FrameCacheEntry(kept[i]);
    if (!Rewrite(rest))
      return 1000;
  }
  const size_t written = fwrite(entry.data(), 1, entry.size(), file_);
  fflush(file_);
  size_ += written;
  if (written != entry.size()) {
    RTLOG_F(LS_INFO) << "write erro wlen" << written << ",len=" << entry.size();
    return 1000;
  }
  return 0;
}

int UploadCache::TakeAll(std::vector<std::string>* out) {
  if (!file_)
    return 1000;
  std::string bytes;
  if (!ReadWhole(&bytes))
    return 1000;
  if (bytes.empty()) {
    RTLOG_F(LS_INFO) << "fsize <1";
    return 0;
  }
  std::vector<std::string> entries = ParseCacheEntries(bytes);
  if (!entries.empty())
    RTLOG_F(LS_INFO) << "read log size = " << entries.front().size();
  // Adds to what the caller's vector already holds.
  for (std::string& e : entries)
    out->push_back(std::move(e));
  Close();
  unlink(path_.c_str());
  return 0;
}

}  // namespace rtcimp
