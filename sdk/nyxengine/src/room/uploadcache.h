#pragma once

// The disk caches of a room's uploads: records that could not leave yet
// wait in a file of the engine's temporary folder until the channel can
// take them. A file holds entries, each a 4-byte little-endian signed
// length followed by that many bytes of one serialized message; it is
// created empty when opened and deleted once read.
//
// The files live in a folder only the own user may enter, are named from
// a hash of the room and user ids (ids are outside text and must not steer
// the path), are opened without following links, readable by the owner
// only, and stay below kMaxBytes (the oldest entries give way).

#include <stddef.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace rtcimp {

// The complete entries of |bytes| in order; reading stops at a length
// below 1, a length beyond the bytes left, or fewer than 4 bytes left.
std::vector<std::string> ParseCacheEntries(const std::string& bytes);
// One entry holding |message|.
std::string FrameCacheEntry(const std::string& message);

// The path of a room's cache file of the given kind ("mediafile.dat",
// "uploadlogfile.dat") below |tempDir|; makes the owner-only folder.
// Empty (with |error| set) when the folder cannot be made safely.
std::string CacheFilePath(const std::string& tempDir,
                          const std::string& roomId,
                          const std::string& userId,
                          const std::string& kind,
                          std::string* error);

class UploadCache {
 public:
  static constexpr size_t kMaxBytes = 4u << 20;

  UploadCache() = default;
  // Closes without deleting.
  ~UploadCache();

  // Closes an open file, then creates |path| empty (or truncates it);
  // 0, or 1000 with the system's reason in |error|.
  int Open(const std::string& path, std::string* error);
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  // Appends one entry; the oldest entries are dropped first when the file
  // would grow beyond kMaxBytes. 1000 without a file, for a failed write
  // (what was written stays) or for a message that alone is too big.
  int Append(const std::string& message);
  // Reads every entry, then closes and deletes the file: 0. An empty file
  // gives 0 and stays open; 1000 without a file or for a short read
  // (the file stays open).
  int TakeAll(std::vector<std::string>* out);
  // Closes without deleting.
  void Close();

 private:
  bool ReadWhole(std::string* bytes);
  bool Rewrite(const std::string& bytes);

  FILE* file_ = nullptr;
  std::string path_;
  size_t size_ = 0;

  UploadCache(const UploadCache&) = delete;
  UploadCache& operator=(const UploadCache&) = delete;
};

}  // namespace rtcimp
