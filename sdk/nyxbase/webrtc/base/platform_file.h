#pragma once

#include <stdio.h>

namespace rtc {

// A file descriptor.
typedef int PlatformFile;
const PlatformFile kInvalidPlatformFileValue = -1;

// Closes |file|; false when the system refused.
bool ClosePlatformFile(PlatformFile file);

// A C stream for writing over |file| (which it then owns: fclose closes the
// descriptor), or null for the invalid descriptor or when that fails.
FILE* FdopenPlatformFileForWriting(PlatformFile file);

}  // namespace rtc
