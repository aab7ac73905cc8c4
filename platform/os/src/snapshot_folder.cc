/*
 * Chooses the folder for snapshots: the one set by SetSnapshotFolder, else the user's listed
 * pictures folder, else Pictures under HOME, else HOME itself. Without HOME and a set folder the
 * result is empty. The mutex covers only the set folder; the search runs unlocked.
 */
#include "nyx_os/snapshot_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>

namespace nyx_os {

namespace {

std::mutex g_mutex;
std::string g_folder;

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_PICTURES_DIR of the user's folder list ("$HOME/Pictures" style).
std::string PicturesFromUserDirs(const std::string& home) {
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string file =
      (config && *config ? std::string(config) : home + "/.config") +
      "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    // The key is compared first, so back() is not reached for an empty line.
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
      continue;
    // With home /home/u, the line XDG_PICTURES_DIR="$HOME/Pics" yields /home/u/Pics.
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0)
      value = home + value.substr(5);
    return value;
  }
  return std::string();
}

}  // namespace

std::string SnapshotFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_folder.empty())
      return g_folder;
  }
  const char* home_env = getenv("HOME");
  const std::string home = home_env ? home_env : "";
  if (home.empty())
    return std::string();
  const std::string listed = PicturesFromUserDirs(home);
  if (IsFolder(listed))
    return listed;
  if (IsFolder(home + "/Pictures"))
    return home + "/Pictures";
  return home;
}

void SetSnapshotFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_folder = folder;
  // Stops at one character so that "/" stays the root. An empty folder returns SnapshotFolder to
  // searching.
  while (g_folder.size() > 1 && g_folder.back() == '/')
    g_folder.pop_back();
}

}  // namespace nyx_os
