#pragma once

#include <string>

namespace webrtc {
namespace field_trial {

// The value of the trial |name| in the installed trial string, or the empty
// text when it is not there or no string is installed.
std::string FindFullName(const std::string& name);

// Installs the process-wide trial string "Name1/Value1/Name2/Value2/"; null
// removes it. The string is not copied: it must outlive its use.
void InitFieldTrialsFromString(const char* trials_string);
const char* GetFieldTrialString();

}  // namespace field_trial
}  // namespace webrtc
