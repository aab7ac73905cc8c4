#pragma once

// What the SDK may learn about this machine's hardware to tell it apart from
// others: network adapters, the system disk's identity, the root volume's
// id and the processor's CPUID leaves. Every query only reads: nothing here
// opens a device or file for writing.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx_os_export.h"

namespace nyx_os {

struct NetworkAdapter {
  std::string name;               // the interface name ("eth0")
  std::vector<uint8_t> address;   // the link-layer address
  uint32_t type = 0;              // link type: 1 Ethernet
  bool physical = false;          // backed by a hardware device
};

// The ways a disk's 256 IDENTIFY words can be asked for, in the order the
// identifier tries them.
enum class IdentifyMethod {
  kAdminSmart,
  kScsiMiniport,
  kSmart,
};

// The layout of a storage device descriptor: a header of little-endian
// 32-bit offsets to zero-terminated strings that follow in the same buffer.
// An offset of 0 means the string is absent.
struct StorageDescriptorLayout {
  static constexpr size_t kVendorOffset = 12;
  static constexpr size_t kProductOffset = 16;
  static constexpr size_t kRevisionOffset = 20;
  static constexpr size_t kSerialOffset = 24;
  static constexpr size_t kHeaderSize = 36;
};

class NYX_OS_API HardwareProbe {
 public:
  virtual ~HardwareProbe();

  // The adapters in the system's order, loopback left out; false when the
  // list cannot be read.
  virtual bool ListAdapters(std::vector<NetworkAdapter>* adapters) = 0;
  // The 256 IDENTIFY words of |drive| (for kScsiMiniport: port * 2 +
  // target); false when that drive cannot be asked that way.
  virtual bool IdentifyDrive(IdentifyMethod method,
                             int drive,
                             std::vector<uint16_t>* words) = 0;
  // The storage device descriptor of |drive| (see StorageDescriptorLayout);
  // false when there is none.
  virtual bool StorageDescriptor(int drive, std::vector<uint8_t>* bytes) = 0;
  // The serial number of the system volume; false when it has none.
  virtual bool VolumeSerial(uint32_t* serial) = 0;
  // EAX, EBX, ECX and EDX of CPUID |leaf|; false without CPUID.
  virtual bool Cpuid(uint32_t leaf, uint32_t registers[4]) = 0;
};

// The probe in use; never null.
NYX_OS_API HardwareProbe* CurrentHardwareProbe();
// Makes |probe| the one in use (null restores the real one) and returns the
// previous one. The caller keeps ownership; meant for tests.
NYX_OS_API HardwareProbe* SetHardwareProbe(HardwareProbe* probe);

// Builds a storage device descriptor from its four strings (empty ones are
// left out with offset 0).
NYX_OS_API std::vector<uint8_t> BuildStorageDescriptor(
    const std::string& vendor,
    const std::string& product,
    const std::string& revision,
    const std::string& serial);

}  // namespace nyx_os
