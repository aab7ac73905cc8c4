#pragma once

#include <string>

#include "nyx_export.h"

namespace rtcbase {

// Splits |source| at the first |delimiter|: the text before it goes to
// |left|, the text after it to |right|. Without a delimiter both outputs
// keep what they held and the answer is false.
NYXBASE_API bool SplitByDelimiter(const std::string& source,
                                  char delimiter,
                                  std::string* left,
                                  std::string* right);

}  // namespace rtcbase

namespace rtcimp {
// The media code names it here as well; it is one function.
using rtcbase::SplitByDelimiter;
}  // namespace rtcimp
