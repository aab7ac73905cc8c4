// Feeds outside bytes to the decoders of a disk's identity: the first byte
// chooses IDENTIFY words or a storage device descriptor, the rest is the
// block. Nothing may crash or read outside the block.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "src/nyxengine/hardware_identifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  rtcimp::DiskIdentity disk;
  if (mode & 1) {
    std::vector<uint16_t> words(size / 2);
    for (size_t i = 0; i < words.size(); ++i)
      words[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    rtcimp::storeIdentifyData(words, &disk);
    rtcimp::identifyString(words, 27, 46);
  } else {
    const std::vector<uint8_t> descriptor(data, data + size);
    rtcimp::storeDescriptorData(descriptor, &disk);
    // The offsets of the header's reach and those around the buffer's end.
    const int64_t end = static_cast<int64_t>(size);
    for (int64_t offset = -1; offset <= 80 && offset <= end + 1; ++offset)
      rtcimp::decodeDescriptorString(descriptor, offset);
    for (int64_t offset = end - 2; offset <= end + 1; ++offset)
      rtcimp::decodeDescriptorString(descriptor, offset);
  }
  return 0;
}
