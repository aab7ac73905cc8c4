/*
 * Turns a picture id into a newly decoded cairo surface, working out the folder afresh on each
 * load: the test override if set, else the place this library was loaded from.
 */
#include "toolskin/toolskin.h"

#include <cairo.h>
#include <dlfcn.h>

#include <mutex>

namespace toolskin {

namespace {

std::mutex g_mutex;
std::string g_folder_for_testing;

std::string LibraryFolder() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&loadToolskinPng), &info) ||
      !info.dli_fname)
    return std::string();
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  // Only an absolute path names a place we trust to hold our pictures.
  if (path.empty() || path[0] != '/' || slash == std::string::npos)
    return std::string();
  return path.substr(0, slash);
}

}  // namespace

std::string PictureFolder() {
  {
    // The string is copied out under the lock, so a concurrent SetPictureFolderForTesting cannot
    // change it midway.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_folder_for_testing.empty())
      return g_folder_for_testing;
  }
  const std::string folder = LibraryFolder();
  // An unknown folder stays empty; appending regardless would give "/toolskin" at the filesystem
  // root.
  return folder.empty() ? folder : folder + "/toolskin";
}

void SetPictureFolderForTesting(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_folder_for_testing = folder;
}

cairo_surface_t* loadToolskinPng(int id) {
  if (id < 0)
    return nullptr;
  const std::string folder = PictureFolder();
  if (folder.empty())
    return nullptr;
  const std::string file = folder + "/" + std::to_string(id) + ".png";
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  // Cairo reports failure through an error surface, never null, so the status must be checked.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

}  // namespace toolskin
