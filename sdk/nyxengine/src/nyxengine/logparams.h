#pragma once

// The SDK's logging set up from the application's parameter text and log
// file name.

#include <string>

namespace rtcimp {

// Sets the log's index line (log id, version, start time) and the log file,
// logs the parameters, takes the log file's folder as the temp folder
// ("/" or "\" ends a folder) and switches statistics logging with the word
// "stats". 0, or 1001 when the log file cannot be set (then nothing else
// changes). |tempDir| receives the new temp folder, or "" when the file name
// names none.
int applyLogParams(const std::string& params,
                   const std::string& fileName,
                   std::string* tempDir);

}  // namespace rtcimp
