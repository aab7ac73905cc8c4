#include "src/nyxbase/peerconnection/splitbydelimiter.h"

#include <utility>

namespace rtcbase {

bool SplitByDelimiter(const std::string& source,
                      char delimiter,
                      std::string* left,
                      std::string* right) {
  const size_t at = source.find(delimiter);
  if (at == std::string::npos)
    return false;
  // |left| may alias |source|: take the right part first.
  std::string after = source.substr(at + 1);
  *left = source.substr(0, at);
  *right = std::move(after);
  return true;
}

}  // namespace rtcbase
