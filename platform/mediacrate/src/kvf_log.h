#pragma once

// The library's log: each line goes to the sink set by vexo::setLogParams
// when its level is at or above the one set there.

#include <string>

namespace mediacrate {

enum class LogLevel { kSensitive = 0, kVerbose, kInfo, kWarning, kError, kNone };

void Log(LogLevel level, const std::string& line);
inline void LogInfo(const std::string& line) { Log(LogLevel::kInfo, line); }
inline void LogWarning(const std::string& line) {
  Log(LogLevel::kWarning, line);
}
inline void LogError(const std::string& line) { Log(LogLevel::kError, line); }

}  // namespace mediacrate
