#pragma once

// A HardwareProbe that answers from tables a test fills: adapters, IDENTIFY
// blocks per method and drive, storage descriptors per drive, the volume
// serial and CPUID leaves. Whatever is not in a table fails, as do the
// queries a test marks failing. It counts every query, so that a test can
// tell that a cached answer asked nothing.
//
//   nyx_os::FakeHardwareProbe probe;
//   probe.AddAdapter("eth0", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, 1, true);
//   nyx_os::ScopedHardwareProbe use(&probe);

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nyx_os/hardware_probe.h"

namespace nyx_os {

class FakeHardwareProbe : public HardwareProbe {
 public:
  void AddAdapter(const std::string& name,
                  const std::vector<uint8_t>& address,
                  uint32_t type,
                  bool physical) {
    std::lock_guard<std::mutex> lock(mutex_);
    NetworkAdapter adapter;
    adapter.name = name;
    adapter.address = address;
    adapter.type = type;
    adapter.physical = physical;
    adapters_.push_back(adapter);
  }
  void FailAdapters() {
    std::lock_guard<std::mutex> lock(mutex_);
    adapters_fail_ = true;
  }
  void SetIdentify(IdentifyMethod method,
                   int drive,
                   const std::vector<uint16_t>& words) {
    std::lock_guard<std::mutex> lock(mutex_);
    identify_[{method, drive}] = words;
  }
  void SetDescriptor(int drive, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    descriptors_[drive] = bytes;
  }
  void SetVolumeSerial(uint32_t serial) {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_serial_ = serial;
    has_volume_serial_ = true;
  }
  void SetCpuid(uint32_t leaf, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    std::lock_guard<std::mutex> lock(mutex_);
    cpuid_[leaf] = {a, b, c, d};
  }

  // Queries of every kind made so far.
  int queries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
  }
  // The IDENTIFY requests made so far, in order.
  std::vector<std::pair<IdentifyMethod, int>> identify_requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return identify_requests_;
  }

  // HardwareProbe.
  bool ListAdapters(std::vector<NetworkAdapter>* adapters) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++queries_;
    adapters->clear();
    if (adapters_fail_)
      return false;
    *adapters = adapters_;
    return true;
  }
  bool IdentifyDrive(IdentifyMethod method,
                     int drive,
                     std::vector<uint16_t>* words) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++queries_;
    identify_requests_.push_back({method, drive});
    words->clear();
    auto it = identify_.find({method, drive});
    if (it == identify_.end())
      return false;
    *words = it->second;
    return true;
  }
  bool StorageDescriptor(int drive, std::vector<uint8_t>* bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++queries_;
    bytes->clear();
    auto it = descriptors_.find(drive);
    if (it == descriptors_.end())
      return false;
    *bytes = it->second;
    return true;
  }
  bool VolumeSerial(uint32_t* serial) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++queries_;
    if (!has_volume_serial_)
      return false;
    *serial = volume_serial_;
    return true;
  }
  bool Cpuid(uint32_t leaf, uint32_t registers[4]) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++queries_;
    auto it = cpuid_.find(leaf);
    if (it == cpuid_.end())
      return false;
    for (int i = 0; i < 4; ++i)
      registers[i] = it->second[i];
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<NetworkAdapter> adapters_;
  bool adapters_fail_ = false;
  std::map<std::pair<IdentifyMethod, int>, std::vector<uint16_t>> identify_;
  std::map<int, std::vector<uint8_t>> descriptors_;
  uint32_t volume_serial_ = 0;
  bool has_volume_serial_ = false;
  std::map<uint32_t, std::vector<uint32_t>> cpuid_;
  int queries_ = 0;
  std::vector<std::pair<IdentifyMethod, int>> identify_requests_;
};

// Installs a probe for the lifetime of the object.
class ScopedHardwareProbe {
 public:
  explicit ScopedHardwareProbe(HardwareProbe* probe)
      : previous_(SetHardwareProbe(probe)) {}
  ~ScopedHardwareProbe() { SetHardwareProbe(previous_); }

 private:
  HardwareProbe* previous_;

  ScopedHardwareProbe(const ScopedHardwareProbe&) = delete;
  ScopedHardwareProbe& operator=(const ScopedHardwareProbe&) = delete;
};

}  // namespace nyx_os
