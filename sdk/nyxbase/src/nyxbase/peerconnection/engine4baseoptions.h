#pragma once

// The base engine options that the engine hands down to nyxbase (12 and 25
// to 28). nyxengine builds a block of its own and passes it to
// rtcimp::initEngineOption, so both deliverables share this layout.

#include <stdint.h>

#include <string>

namespace rtcimp {

// One option: whether it was set, and its value, which readers use even
// when it was not (it then holds the zero value).
template <typename T>
struct BaseOptionSlot {
  bool set = false;
  T value = T();
};

struct Engine4BaseOptions {
  BaseOptionSlot<bool> swapWhByRotation;         // 12
  BaseOptionSlot<bool> reservedFlag1;            // 27
  BaseOptionSlot<bool> reservedFlag2;            // 28
  BaseOptionSlot<std::string> mediaServerHost;   // 25
  BaseOptionSlot<int32_t> mediaServerPort;       // 26
  // The SDES key of the sessions started from now on, when DTLS is off:
  // 40 Base64 characters. Unset: the library's own key.
  BaseOptionSlot<std::string> sdesKey;
};

}  // namespace rtcimp
