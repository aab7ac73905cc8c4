#pragma once

// The small outside programs the client starts (the crash reporter, the
// maintenance tool) keep a record of how they were called: one line per
// call, the arguments separated by tabs, appended to custom/NAME.calls of
// the client's data root ($CORVALA_HOME, else $XDG_DATA_HOME/Corvala, else
// ~/.local/share/Corvala).

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace programs {

inline std::string dataRoot() {
  const char* home = getenv("CORVALA_HOME");
  if (home && *home)
    return std::string(home) + "/";
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && *xdg)
    return std::string(xdg) + "/Corvala/";
  const char* user = getenv("HOME");
  return std::string(user ? user : "") + "/.local/share/Corvala/";
}

// Appends the call's arguments; false when the record cannot be written.
inline bool recordCall(const char* name, int argc, char** argv) {
  const std::string folder = dataRoot() + "custom";
  mkdir(dataRoot().c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1)
      line += '\t';
    for (const char* c = argv[i]; *c; ++c)
      line += (*c == '\n' || *c == '\t') ? ' ' : *c;
  }
  line += '\n';
  const std::string path = folder + "/" + name + ".calls";
  const int fd = open(path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return false;
  const bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size());
  close(fd);
  return ok;
}

}  // namespace programs
