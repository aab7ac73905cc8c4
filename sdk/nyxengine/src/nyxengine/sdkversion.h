#pragma once

// The SDK's version texts: the one applications read and the tag each
// signal session announces to the room server.

#include <string>

namespace rtcimp {

// "v3.0.2.10 os:win build:" and the library's build date and time
// ("Dec 19 2026 09:04:20").
std::string sdkVersion();
// "win_v3.0.2.10": the platform row servers expect, the version and its
// build number.
std::string clientVersionTag();
// "win": the platform name of the row above, which a join also announces as
// its user agent when the application set none.
std::string platformName();

}  // namespace rtcimp
