#pragma once

#include <string>

#include "webrtc/base/fileutils.h"

namespace rtc {

// The file system over POSIX calls; names are UTF-8 and go to the system
// unchanged.
class UnixFilesystem : public FilesystemInterface {
 public:
  // Creates the parent folder first, through this virtual call again.
  bool CreateFolder(const Pathname& pathname) override;
  bool IsFile(const Pathname& pathname) override;
  FileStream* OpenFile(const Pathname& filename,
                       const std::string& mode) override;
};

}  // namespace rtc
