#pragma once

// The identifier by which the engine tells the service which machine it
// runs on: "MAC_" and the first physical adapter's address, else "HDS_" and
// the system disk's serial number, else "CPU_" and three checksums of the
// processor, the system volume and the adapters. Computed once, then kept.

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

namespace nyx_os {
class HardwareProbe;
}

namespace rtcimp {

// What one computation learns of the system disk.
struct DiskIdentity {
  std::string serial;
  std::string model;
};

// The text of IDENTIFY words |first| to |last|: each word's high byte, then
// its low byte, blanks left out, ending at a zero byte; trailing white space
// removed. Words past the end of |words| are not read.
std::string identifyString(const std::vector<uint16_t>& words,
                           size_t first,
                           size_t last);

// Takes serial (words 10 to 19) and model (words 27 to 46) of an IDENTIFY
// block into |disk| when it holds no serial yet and the new serial's first
// or twentieth character is a letter or digit. True when they were taken.
bool storeIdentifyData(const std::vector<uint16_t>& words, DiskIdentity* disk);

// The string at |offset| of a storage device descriptor: hexadecimal digit
// pairs decoded when the whole string is such pairs of printable bytes,
// otherwise the printable text itself; "" for an offset of 0 or less, one
// outside the buffer, or a text with a non-printable character. Leading and
// trailing white space removed.
std::string decodeDescriptorString(const std::vector<uint8_t>& descriptor,
                                   int64_t offset);

// Reads the serial and product of a storage device descriptor into |disk|
// under the same rule as storeIdentifyData. True when they were taken.
bool storeDescriptorData(const std::vector<uint8_t>& descriptor,
                         DiskIdentity* disk);

// The three sources of the identifier, each from |probe|.
std::string macIdentifier(nyx_os::HardwareProbe* probe);
std::string diskIdentifier(nyx_os::HardwareProbe* probe);
std::string systemIdentifier(nyx_os::HardwareProbe* probe);

uint16_t cpuidChecksum(nyx_os::HardwareProbe* probe);
uint16_t volumeChecksum(nyx_os::HardwareProbe* probe);
uint16_t adapterChecksums(nyx_os::HardwareProbe* probe);

// The engine's cached identifier.
class HardwareIdentifier {
 public:
  // The identifier: the one set, or the one computed on the first call from
  // the probe in use (nyx_os::CurrentHardwareProbe).
  std::string get();
  // Replaces the identifier; an empty text lets the next get compute it.
  void set(const std::string& id);

 private:
  std::mutex mutex_;
  std::string hardwareId_;
};

}  // namespace rtcimp
