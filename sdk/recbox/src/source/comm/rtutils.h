#pragma once

// recbox's exported time, file, path and text functions. Paths are UTF-8
// with '/' as the folder separator; '\\' is accepted and turned into '/'
// where a function normalises.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx_export.h"

namespace vexo {

// Whole seconds since 1970-01-01 00:00:00 UTC.
RECBOX_API uint64_t utcsec4now();
// Local time of |utc|: "YYYY-MM-DD hh:mm:ss" with |withDate|, else
// "hh:mm:ss".
RECBOX_API std::string time2String(uint64_t utc, bool withDate);
RECBOX_API std::string time2StringJudegSecond(uint64_t utc,
                                              bool withDate,
                                              int& seconds);
// Appends the names of the plain files of |dir| that end with |filter|
// (all when empty); 1008 for an empty |dir|, else 0.
RECBOX_API int getFilesInDir(const std::string& dir,
                             const std::string& filter,
                             std::vector<std::string>& files);
RECBOX_API void normalizePathname(std::string& path, bool endWithSeparator);
// Replaces the extension of |path| by |suffix| and |ext|.
RECBOX_API void normalizeFileNameWithExt(std::string& path,
                                         const std::string& ext,
                                         std::string suffix);
RECBOX_API void moveFile(const std::string& from, const std::string& to);
RECBOX_API void moveFileWithAppend(const std::string& path,
                                   const std::string& text);
// The program's folder, |prefix| and the current UTC seconds.
RECBOX_API std::string getTempFilename(const std::string& prefix);
RECBOX_API std::u16string Utf82Unicode(const std::string& text);
RECBOX_API std::string Unicode2Utf8(const std::u16string& text);

// The folder of the running program with its trailing '/'; empty when it
// cannot be read.
std::string programFolder();

}  // namespace vexo
