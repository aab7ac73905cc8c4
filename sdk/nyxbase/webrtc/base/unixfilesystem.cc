#include "webrtc/base/unixfilesystem.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <memory>

#include "webrtc/base/stream.h"

namespace rtc {

namespace {

// The text the system gets for |pathname|. False when it cannot name a file
// at all: a system path ends at its first NUL, so a name holding one would
// silently refer to another file.
bool ToSystemPath(const Pathname& pathname, std::string* path) {
  *path = pathname.pathname();
  return path->find('\0') == std::string::npos;
}

}  // namespace

bool UnixFilesystem::CreateFolder(const Pathname& pathname) {
  // A path with a file name names a file, not a folder; the empty path is
  // the current folder.
  if (!pathname.basename().empty() || !pathname.extension().empty())
    return false;
  std::string path;
  if (!ToSystemPath(pathname, &path))
    return false;

  struct stat st;
  if (stat(path.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode);
  if (errno != ENOENT)
    return false;

  const std::string parent = pathname.parent_folder();
  if (!parent.empty()) {
    Pathname parent_path(pathname);
    parent_path.SetFolder(parent);
    if (!CreateFolder(parent_path))
      return false;
  }
  // The umask narrows the mode, as for any folder the user creates.
  return mkdir(path.c_str(), 0777) == 0;
}

bool UnixFilesystem::IsFile(const Pathname& pathname) {
  std::string path;
  if (!ToSystemPath(pathname, &path))
    return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

FileStream* UnixFilesystem::OpenFile(const Pathname& filename,
                                     const std::string& mode) {
  std::string path;
  if (!ToSystemPath(filename, &path))
    return nullptr;
  std::unique_ptr<FileStream> stream(new FileStream);
  if (!stream->Open(path, mode.c_str(), nullptr))
    return nullptr;
  return stream.release();
}

}  // namespace rtc
