/*
 * Takes a private copy of the caller's bytes and frees it with the object; the remaining values
 * start at zero.
 */
#include "recbox/mediadata.h"

#include <string.h>

MediaData::MediaData(const uint8_t* bytes, uint32_t len)
    : data(new uint8_t[len]),
      length(len),
      sampleRate(0),
      channels(0),
      width(0),
      height(0),
      keyFrame(0),
      stamp(0) {
  memcpy(data, bytes, len);
}

MediaData::~MediaData() {
  delete[] data;
}
