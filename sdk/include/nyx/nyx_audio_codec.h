#pragma once

// The audio codec record passed from the engine to nyxbase and from
// nyxbase to recbox.

#include <stdint.h>
#include <string.h>

namespace vexo {
namespace nyx {

struct AudioCodecInst {
  int32_t pltype;
  char plname[32];
  int32_t plfreq;
  int32_t pacsize;
  int32_t channels;
  int32_t rate;

  AudioCodecInst() : pltype(0), plfreq(0), pacsize(0), channels(0), rate(0) {
    memset(plname, 0, sizeof(plname));
  }
  AudioCodecInst(int32_t type,
                 const char* name,
                 int32_t freq,
                 int32_t pac,
                 int32_t ch,
                 int32_t bitrate)
      : pltype(type), plfreq(freq), pacsize(pac), channels(ch), rate(bitrate) {
    memset(plname, 0, sizeof(plname));
    if (name)
      strncpy(plname, name, sizeof(plname) - 1);
  }
  AudioCodecInst(const AudioCodecInst& other) = default;

  // The payload name takes no part.
  bool operator==(const AudioCodecInst& other) const {
    return pltype == other.pltype && plfreq == other.plfreq &&
           pacsize == other.pacsize && channels == other.channels &&
           rate == other.rate;
  }
  bool operator!=(const AudioCodecInst& other) const {
    return !(*this == other);
  }
  // Copies every field, the name included, unless the two compare equal.
  AudioCodecInst& operator=(const AudioCodecInst& other) {
    if (*this == other)
      return *this;
    pltype = other.pltype;
    memcpy(plname, other.plname, sizeof(plname));
    plname[sizeof(plname) - 1] = '\0';
    plfreq = other.plfreq;
    pacsize = other.pacsize;
    channels = other.channels;
    rate = other.rate;
    return *this;
  }
};

}  // namespace nyx
}  // namespace vexo
