#pragma once

// Export macros of the deliverables. Everything is built with hidden
// visibility; only declarations marked here leave a shared library.
#define NYX_VISIBLE __attribute__((visibility("default")))

// recbox compiles its own copy of the runtime base; there nothing of it may
// be visible, or the two copies would bind to each other at load time.
#if defined(RECBOX_IMPLEMENTATION)
#define NYXBASE_API
#else
#define NYXBASE_API NYX_VISIBLE
#endif

#define NYXENGINE_API NYX_VISIBLE
#define RECBOX_API NYX_VISIBLE
