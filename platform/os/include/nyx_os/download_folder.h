#pragma once

// Where files the program fetches for the user (whiteboard backgrounds)
// are kept: a setting, by default the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), never the program's folder.

#include <string>

#include "nyx_os_export.h"

namespace nyx_os {

// The folder, without a trailing '/'; empty when none is known.
NYX_OS_API std::string DownloadFolder();
// Sets the folder (empty: back to the default).
NYX_OS_API void SetDownloadFolder(const std::string& folder);

}  // namespace nyx_os
