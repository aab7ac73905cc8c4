/*
 * Holds the process-wide state for file access: the default file system object, and the temporary
 * folder text, which is read and written under one mutex.
 */
#include "webrtc/base/fileutils.h"

#include <mutex>

#include "webrtc/base/unixfilesystem.h"

namespace rtc {

namespace {

std::mutex& TempFolderLock() {
  // Allocated and not deleted, like the folder text below, so both stay usable during static
  // destruction.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string& TempFolder() {
  static std::string* folder = new std::string;
  return *folder;
}

}  // namespace

FilesystemInterface* Filesystem::EnsureDefaultFilesystem() {
  // Never destroyed: it may be asked for during static destruction.
  static FilesystemInterface* const filesystem = new UnixFilesystem;
  return filesystem;
}

void SetGlobalTempFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(TempFolderLock());
  std::string& stored = TempFolder();
  if (&folder != &stored)
    stored = folder;
}

std::string GetGlobalTempFolder() {
  std::lock_guard<std::mutex> hold(TempFolderLock());
  // Copied while the lock is held, so a later set cannot change the caller's text.
  return TempFolder();
}

}  // namespace rtc
