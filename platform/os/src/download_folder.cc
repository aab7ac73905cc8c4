/*
 * Chooses the folder for fetched files: the mutex-guarded setting first, then an absolute
 * XDG_CACHE_HOME, then .cache under HOME, else an empty string.
 */
#include "nyx_os/download_folder.h"

#include <stdlib.h>

#include <mutex>

namespace nyx_os {

namespace {

std::mutex g_mutex;
std::string g_folder;

std::string WithoutTrailingSlash(std::string folder) {
  // A lone "/" is kept, since stripping it would leave an empty string.
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

}  // namespace

std::string DownloadFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_folder.empty())
      return g_folder;
  }
  const char* cache = getenv("XDG_CACHE_HOME");
  if (cache && *cache == '/')
    return WithoutTrailingSlash(cache);
  const char* home = getenv("HOME");
  if (!home || !*home)
    return std::string();
  return WithoutTrailingSlash(std::string(home) + "/.cache");
}

void SetDownloadFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An empty string clears the setting.
  g_folder = WithoutTrailingSlash(folder);
}

}  // namespace nyx_os
