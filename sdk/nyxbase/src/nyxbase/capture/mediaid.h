#pragma once

// One medium of one participant: the key of capture, stream resources,
// renderers and statistics.

#include <string.h>

#include <string>

namespace rtcimp {

struct MediaId {
  enum Type : int { kUnknown = 0, kAudio = 1, kVideo = 2, kScreen = 3 };

  MediaId() {}
  MediaId(const std::string& user, const std::string& device, int kind)
      : userId(user), deviceId(device), type(kind) {}

  std::string userId;
  std::string deviceId;
  int type = kUnknown;
};

// By user id, then device id up to its first NUL as unsigned bytes; the
// type takes no part, so a map holds one entry per device of a user.
inline bool operator<(const MediaId& a, const MediaId& b) {
  if (a.userId != b.userId)
    return a.userId < b.userId;
  return strcmp(a.deviceId.c_str(), b.deviceId.c_str()) < 0;
}

}  // namespace rtcimp
