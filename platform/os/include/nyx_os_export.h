#pragma once

// Export macro of the nyx_os library. It is built with hidden visibility like
// every deliverable; only declarations marked here leave the shared library.
// nyx_os is always used as a shared library (its window and process state is
// one per process), so users and the library itself see the same macro.
#define NYX_OS_API __attribute__((visibility("default")))
