#pragma once

#include <string>

#include "webrtc/base/pathutils.h"

namespace rtc {

class FileStream;

// The file questions the system asks. Paths are UTF-8.
class FilesystemInterface {
 public:
  virtual ~FilesystemInterface() {}

  // Creates the folder of |pathname| together with its missing parents.
  // False when |pathname| names a file (has a base name or extension), when
  // the folder exists as something else than a folder, or when creating
  // fails. True when the folder exists already.
  virtual bool CreateFolder(const Pathname& pathname) = 0;

  // True when |pathname| exists and is not a folder.
  virtual bool IsFile(const Pathname& pathname) = 0;

  // A new stream over the file, opened with the stdio |mode| ("r", "wb"
  // ...), which the caller deletes; null when the file cannot be opened.
  virtual FileStream* OpenFile(const Pathname& filename,
                               const std::string& mode) = 0;
};

class Filesystem {
 public:
  // The process-wide file system, created on the first call and never
  // destroyed.
  static FilesystemInterface* EnsureDefaultFilesystem();
};

// A process-wide folder for temporary and dump files, empty until set. The
// options layer sets it after creating the folder; readers may run on other
// threads, so both calls are safe to use concurrently.
void SetGlobalTempFolder(const std::string& folder);
std::string GetGlobalTempFolder();

}  // namespace rtc
