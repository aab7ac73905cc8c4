#pragma once

// The pictures of the annotation toolbar and pointer windows, by integer
// id: <id>.png in the "toolskin" folder that lies beside this library
// (found by the library's own absolute path, never by a search).

#include <string>

typedef struct _cairo_surface cairo_surface_t;

#if defined(NYX_TOOLSKIN_IMPLEMENTATION)
#define NYX_TOOLSKIN_API __attribute__((visibility("default")))
#else
#define NYX_TOOLSKIN_API
#endif

namespace toolskin {

// A new image surface of picture |id| (the caller destroys it), or null
// when the picture is missing or cannot be read.
NYX_TOOLSKIN_API cairo_surface_t* loadToolskinPng(int id);

// The folder the pictures come from: the library's folder + "/toolskin",
// unless a test has set another (empty: back to that).
NYX_TOOLSKIN_API std::string PictureFolder();
NYX_TOOLSKIN_API void SetPictureFolderForTesting(const std::string& folder);

}  // namespace toolskin
