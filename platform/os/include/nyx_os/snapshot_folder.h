#pragma once

// Where pictures the user asks for (snapshots of a whiteboard) are written:
// a setting, by default the user's pictures folder, else the home folder.

#include <string>

#include "nyx_os_export.h"

namespace nyx_os {

// The folder, without a trailing '/'; empty when none is known.
NYX_OS_API std::string SnapshotFolder();
// Sets the folder (empty: back to the default).
NYX_OS_API void SetSnapshotFolder(const std::string& folder);

}  // namespace nyx_os
