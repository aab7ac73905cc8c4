#pragma once

// The two log settings of recbox that the RTSP client calls, as recbox
// exports them (nyxbase links recbox).

#include <string>

namespace vexo {

int setLogParams(const std::string& params, const std::string& filename);
void enableLogicLog(bool on);

}  // namespace vexo
