#pragma once

// One medium of one participant: the key of capture, stream resources,
// renderers and statistics.

#include <stdint.h>
#include <string.h>

#include <string>

namespace rtcimp {

struct MediaId {
  enum Type : int32_t { kUnknown = 0, kAudio = 1, kVideo = 2, kScreen = 3 };

  MediaId() {}
  MediaId(const std::string& user, const std::string& device, int32_t kind)
      : userId(user), deviceId(device), type(kind) {}

  bool isAudio() const { return type == kAudio; }
  bool isVideo() const { return type == kVideo; }
  bool isScreen() const { return type == kScreen; }
  bool isValid() const { return !userId.empty() && !deviceId.empty(); }
  // The type is not looked at: an id without user and device names nothing.
  bool isEmpty() const { return userId.empty() && deviceId.empty(); }
  bool clear() {
    userId.clear();
    deviceId.clear();
    type = kUnknown;
    return true;
  }

  std::string userId;
  std::string deviceId;
  int32_t type = kUnknown;
};

// By user id, then device id up to its first NUL as unsigned bytes; the
// type takes no part, so a map holds one entry per device of a user.
inline bool operator<(const MediaId& a, const MediaId& b) {
  if (a.userId != b.userId)
    return a.userId < b.userId;
  return strcmp(a.deviceId.c_str(), b.deviceId.c_str()) < 0;
}

// Equal exactly when neither orders before the other, so that a lookup by
// == finds what a map keyed by these ids holds.
inline bool operator==(const MediaId& a, const MediaId& b) {
  return a.userId == b.userId &&
         strcmp(a.deviceId.c_str(), b.deviceId.c_str()) == 0;
}

inline bool operator!=(const MediaId& a, const MediaId& b) {
  return !(a == b);
}

}  // namespace rtcimp
