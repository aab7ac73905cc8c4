/*
 * Rewrites a path in place, purely as text, into forward-slash form without empty, "." or
 * resolvable ".." parts; anything containing "://" is left untouched.
 */
#include <string>
#include <vector>

#include "mediacrate/kvf.h"

namespace vexo {

void normalizePathname(std::string& path, bool folder) {
  if (path.find("://") != std::string::npos)
    return;
  for (char& c : path) {
    if (c == '\\')
      c = '/';
  }
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound is inclusive, so an empty path yields one empty part, which is skipped; after the
  // last part start is size() + 1 and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      // "a/b/../c" drops b and gives "a/c", while "../../x" keeps both, since a kept ".." is not
      // popped.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      // Above the root there is nothing to go to; a relative path keeps
      // the ".." it cannot resolve.
      if (absolute)
        continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i)
      out += '/';
    out += parts[i];
  }
  if (out.empty() && !absolute)
    out = folder ? "./" : "";
  else if (folder && out.back() != '/')
    out += '/';
  path = out;
}

}  // namespace vexo
