#include "src/nyxengine/hardware_identifier.h"

#include <stdio.h>

#include <algorithm>

#include "nyx_os/hardware_probe.h"

namespace rtcimp {

namespace {

// The longest adapter address the identifier carries, as adapter lists
// elsewhere keep them.
const size_t kMaxAdapterAddress = 8;
const uint32_t kEthernet = 1;

bool IsPrintable(unsigned char c) {
  return c >= 0x20 && c < 0x7f;
}

bool IsSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

std::string Trim(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsSpace(text[first]))
    ++first;
  size_t last = text.size();
  while (last > first && IsSpace(text[last - 1]))
    --last;
  return text.substr(first, last - first);
}

// A serial is trusted when its first or twentieth character is a letter or
// digit: drives that do not report one fill the field with blanks or junk.
bool SerialUsable(const std::string& serial) {
  return (!serial.empty() && IsAlnum(serial[0])) ||
         (serial.size() > 19 && IsAlnum(serial[19]));
}

uint32_t ReadOffset(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The checksum of one adapter's address: even bytes as they are, odd bytes
// shifted into the high half.
uint16_t AddressChecksum(const nyx_os::NetworkAdapter& adapter) {
  uint16_t sum = 0;
  const size_t length = std::min(adapter.address.size(), kMaxAdapterAddress);
  for (size_t i = 0; i < length; ++i) {
    const uint16_t byte = adapter.address[i];
    sum = static_cast<uint16_t>(sum + ((i % 2) ? byte << 8 : byte));
  }
  return sum;
}

}  // namespace

std::string identifyString(const std::vector<uint16_t>& words,
                           size_t first,
                           size_t last) {
  std::string text;
  for (size_t i = first; i <= last && i < words.size(); ++i) {
    const char bytes[2] = {static_cast<char>(words[i] >> 8),
                           static_cast<char>(words[i] & 0xff)};
    for (char c : bytes) {
      if (c == '\0')
        return Trim(text);
      if (c != ' ')
        text += c;
    }
  }
  return Trim(text);
}

bool storeIdentifyData(const std::vector<uint16_t>& words, DiskIdentity* disk) {
  if (!disk->serial.empty())
    return false;
  std::string serial = identifyString(words, 10, 19);
  if (!SerialUsable(serial))
    return false;
  disk->serial = serial;
  disk->model = identifyString(words, 27, 46);
  return true;
}

std::string decodeDescriptorString(const std::vector<uint8_t>& descriptor,
                                   int64_t offset) {
  if (offset <= 0 || static_cast<uint64_t>(offset) >= descriptor.size())
    return std::string();
  // The string ends at its zero byte or, in a cut buffer, at the end.
  auto begin = descriptor.begin() + offset;
  auto end = std::find(begin, descriptor.end(), 0);
  const std::string raw(begin, end);

  // Hexadecimal only when the whole string is pairs of digits spelling
  // printable bytes; the decoded text ends at a zero byte.
  std::string decoded;
  bool hex = raw.size() % 2 == 0;
  bool ended = false;
  for (size_t i = 0; hex && i < raw.size(); i += 2) {
    int digits[2];
    for (int j = 0; j < 2; ++j) {
      unsigned char c = static_cast<unsigned char>(raw[i + j]);
      if (c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
      digits[j] = IsSpace(c) ? 0 : HexValue(c);
    }
    if (digits[0] < 0 || digits[1] < 0) {
      hex = false;
      break;
    }
    const unsigned char byte =
        static_cast<unsigned char>(digits[0] << 4 | digits[1]);
    if (byte != 0 && !IsPrintable(byte)) {
      hex = false;
    } else if (byte == 0) {
      ended = true;
    } else if (!ended) {
      decoded += static_cast<char>(byte);
    }
  }
  if (!hex) {
    decoded.clear();
    for (char c : raw) {
      if (!IsPrintable(static_cast<unsigned char>(c)))
        return std::string();
      decoded += c;
    }
  }
  return Trim(decoded);
}

bool storeDescriptorData(const std::vector<uint8_t>& descriptor,
                         DiskIdentity* disk) {
  using Layout = nyx_os::StorageDescriptorLayout;
  if (descriptor.size() < Layout::kHeaderSize || !disk->serial.empty())
    return false;
  const std::string serial = decodeDescriptorString(
      descriptor, ReadOffset(descriptor, Layout::kSerialOffset));
  if (!SerialUsable(serial))
    return false;
  disk->serial = serial;
  disk->model = decodeDescriptorString(
      descriptor, ReadOffset(descriptor, Layout::kProductOffset));
  return true;
}

std::string macIdentifier(nyx_os::HardwareProbe* probe) {
  std::vector<nyx_os::NetworkAdapter> adapters;
  if (!probe->ListAdapters(&adapters))
    return std::string();
  for (const nyx_os::NetworkAdapter& adapter : adapters) {
    if (!adapter.physical || adapter.type != kEthernet ||
        adapter.address.empty())
      continue;
    std::string id = "MAC_";
    char part[4];
    const size_t length = std::min(adapter.address.size(), kMaxAdapterAddress);
    for (size_t i = 0; i < length; ++i) {
      snprintf(part, sizeof(part), "%02x:", adapter.address[i]);
      id += part;
    }
    return id;
  }
  return std::string();
}

std::string diskIdentifier(nyx_os::HardwareProbe* probe) {
  using nyx_os::IdentifyMethod;
  DiskIdentity disk;
  std::vector<uint16_t> words;
  // Each way of asking the first drive is tried until one answers.
  bool done = probe->IdentifyDrive(IdentifyMethod::kAdminSmart, 0, &words);
  if (done)
    storeIdentifyData(words, &disk);
  // Two ports with two targets each.
  for (int drive = 0; !done && drive < 4; ++drive) {
    if (probe->IdentifyDrive(IdentifyMethod::kScsiMiniport, drive, &words) &&
        !identifyString(words, 27, 46).empty()) {
      storeIdentifyData(words, &disk);
      done = true;
    }
  }
  if (!done) {
    std::vector<uint8_t> descriptor;
    done = probe->StorageDescriptor(0, &descriptor) &&
           storeDescriptorData(descriptor, &disk);
  }
  if (!done && probe->IdentifyDrive(IdentifyMethod::kSmart, 0, &words))
    storeIdentifyData(words, &disk);
  return disk.serial.empty() ? std::string() : "HDS_" + disk.serial;
}

uint16_t cpuidChecksum(nyx_os::HardwareProbe* probe) {
  uint32_t regs[4] = {};
  if (!probe->Cpuid(0, regs))
    return 0;
  uint16_t sum = 0;
  for (uint32_t reg : regs)
    sum = static_cast<uint16_t>(sum + (reg & 0xffff) + (reg >> 16));
  return sum;
}

uint16_t volumeChecksum(nyx_os::HardwareProbe* probe) {
  uint32_t serial = 0;
  if (!probe->VolumeSerial(&serial))
    return 0;
  return static_cast<uint16_t>(serial + (serial >> 16));
}

uint16_t adapterChecksums(nyx_os::HardwareProbe* probe) {
  std::vector<nyx_os::NetworkAdapter> adapters;
  if (!probe->ListAdapters(&adapters) || adapters.empty())
    return 0;
  const uint16_t first = AddressChecksum(adapters[0]);
  const uint16_t second = adapters.size() > 1 ? AddressChecksum(adapters[1]) : 0;
  return std::min(first, second);
}

std::string systemIdentifier(nyx_os::HardwareProbe* probe) {
  char id[32];
  snprintf(id, sizeof(id), "CPU_%d:%d:%d", cpuidChecksum(probe),
           volumeChecksum(probe), adapterChecksums(probe));
  return id;
}

std::string HardwareIdentifier::get() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hardwareId_.empty())
    return hardwareId_;
  nyx_os::HardwareProbe* probe = nyx_os::CurrentHardwareProbe();
  std::string id = macIdentifier(probe);
  if (id.empty())
    id = diskIdentifier(probe);
  if (id.empty())
    id = systemIdentifier(probe);
  hardwareId_ = id;
  return hardwareId_;
}

void HardwareIdentifier::set(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  hardwareId_ = id;
}

}  // namespace rtcimp
