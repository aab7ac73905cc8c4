#include "nyx_os/hardware_probe.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/fake_hardware_probe.h"

namespace nyx_os {
namespace {

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  return names;
}

std::string MacText(const std::vector<uint8_t>& address) {
  std::string text;
  char part[4];
  for (size_t i = 0; i < address.size(); ++i) {
    snprintf(part, sizeof(part), i ? ":%02x" : "%02x", address[i]);
    text += part;
  }
  return text;
}

uint32_t OffsetAt(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

std::string StringAt(const std::vector<uint8_t>& bytes, size_t field) {
  uint32_t offset = OffsetAt(bytes, field);
  if (offset == 0)
    return "<none>";
  EXPECT_LT(offset, bytes.size());
  std::string text;
  for (size_t i = offset; i < bytes.size() && bytes[i]; ++i)
    text += static_cast<char>(bytes[i]);
  return text;
}

// The adapter list agrees with what sysfs says of each interface, loopback
// left out.
TEST(HardwareProbeTest, AdaptersMatchSysfs) {
  std::vector<NetworkAdapter> adapters;
  ASSERT_TRUE(CurrentHardwareProbe()->ListAdapters(&adapters));
  std::set<std::string> seen;
  for (const NetworkAdapter& adapter : adapters) {
    SCOPED_TRACE(adapter.name);
    const std::string folder = "/sys/class/net/" + adapter.name;
    EXPECT_EQ(ReadFirstLine(folder + "/address"), MacText(adapter.address));
    EXPECT_EQ(ReadFirstLine(folder + "/type"), std::to_string(adapter.type));
    struct stat st;
    EXPECT_EQ(stat((folder + "/device").c_str(), &st) == 0, adapter.physical);
    EXPECT_NE(772u, adapter.type);  // loopback is no adapter
    seen.insert(adapter.name);
  }
  for (const std::string& name : FolderEntries("/sys/class/net")) {
    if (ReadFirstLine("/sys/class/net/" + name + "/type") != "772") {
      EXPECT_EQ(1u, seen.count(name)) << name << " is not listed";
    }
  }
}

// Leaf 0 carries the vendor text that the kernel shows in /proc/cpuinfo.
TEST(HardwareProbeTest, CpuidLeafZeroNamesTheVendor) {
  uint32_t regs[4] = {};
  ASSERT_TRUE(CurrentHardwareProbe()->Cpuid(0, regs));
  EXPECT_GT(regs[0], 0u);  // the highest leaf
  char vendor[13] = {};
  memcpy(vendor, &regs[1], 4);
  memcpy(vendor + 4, &regs[3], 4);
  memcpy(vendor + 8, &regs[2], 4);
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, expected;
  while (std::getline(cpuinfo, line)) {
    if (line.compare(0, 9, "vendor_id") == 0) {
      expected = line.substr(line.find(':') + 2);
      break;
    }
  }
  EXPECT_EQ(expected, vendor);
}

// The volume serial is the root file system's id as `stat -f` shows it.
TEST(HardwareProbeTest, VolumeSerialIsTheRootFileSystemId) {
  uint32_t serial = 0;
  ASSERT_TRUE(CurrentHardwareProbe()->VolumeSerial(&serial));
  FILE* out = popen("stat -f -c %i /", "r");
  ASSERT_TRUE(out);
  char text[64] = {};
  ASSERT_TRUE(fgets(text, sizeof(text), out));
  pclose(out);
  const unsigned long long id = strtoull(text, nullptr, 16);
  // stat prints the id's two 32-bit words in order; the serial is the first.
  EXPECT_EQ(static_cast<uint32_t>(id >> 32), serial) << text;
}

// The serial of every disk, as sysfs or udev's database give it.
std::set<std::string> DiskSerials() {
  std::set<std::string> serials;
  for (const std::string& disk : FolderEntries("/sys/block")) {
    const std::string folder = "/sys/block/" + disk;
    serials.insert(ReadFirstLine(folder + "/serial"));
    serials.insert(ReadFirstLine(folder + "/device/serial"));
    std::ifstream udev("/run/udev/data/b" + ReadFirstLine(folder + "/dev"));
    std::string line;
    while (std::getline(udev, line)) {
      if (line.compare(0, 18, "E:ID_SERIAL_SHORT=") == 0)
        serials.insert(line.substr(18));
    }
  }
  serials.erase("");
  return serials;
}

// The descriptor of drive 0, when the system disk has a serial, is well
// formed and carries one of the disks' serials. Only the first drive is
// known; nothing asks a disk for its IDENTIFY block.
TEST(HardwareProbeTest, DescriptorCarriesADiskSerial) {
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(CurrentHardwareProbe()->StorageDescriptor(1, &bytes));
  std::vector<uint16_t> words;
  EXPECT_FALSE(
      CurrentHardwareProbe()->IdentifyDrive(IdentifyMethod::kAdminSmart, 0, &words));
  if (!CurrentHardwareProbe()->StorageDescriptor(0, &bytes))
    return;  // a machine (or container) whose system disk reports none
  ASSERT_GE(bytes.size(), StorageDescriptorLayout::kHeaderSize);
  EXPECT_EQ(bytes.size(), OffsetAt(bytes, 4));
  const std::string serial = StringAt(bytes, StorageDescriptorLayout::kSerialOffset);
  EXPECT_EQ(1u, DiskSerials().count(serial)) << serial;
}

TEST(HardwareProbeTest, BuildStorageDescriptorLeavesEmptyStringsOut) {
  const struct {
    std::string vendor, product, revision, serial;
  } cases[] = {
      {"ATA", "Disk 1", "1.0", "S3Z9NB0K"},
      {"", "Disk 2", "", "1234"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes =
        BuildStorageDescriptor(c.vendor, c.product, c.revision, c.serial);
    auto shown = [](const std::string& s) { return s.empty() ? "<none>" : s; };
    EXPECT_EQ(shown(c.vendor), StringAt(bytes, StorageDescriptorLayout::kVendorOffset));
    EXPECT_EQ(shown(c.product), StringAt(bytes, StorageDescriptorLayout::kProductOffset));
    EXPECT_EQ(shown(c.revision), StringAt(bytes, StorageDescriptorLayout::kRevisionOffset));
    EXPECT_EQ(shown(c.serial), StringAt(bytes, StorageDescriptorLayout::kSerialOffset));
  }
}

TEST(HardwareProbeTest, InstalledProbeServesUntilRestored) {
  HardwareProbe* real = CurrentHardwareProbe();
  FakeHardwareProbe fake;
  fake.AddAdapter("eth9", {1, 2, 3, 4, 5, 6}, 1, true);
  {
    ScopedHardwareProbe use(&fake);
    std::vector<NetworkAdapter> adapters;
    ASSERT_TRUE(CurrentHardwareProbe()->ListAdapters(&adapters));
    ASSERT_EQ(1u, adapters.size());
    EXPECT_EQ("eth9", adapters[0].name);
    EXPECT_EQ(1, fake.queries());
  }
  EXPECT_EQ(real, CurrentHardwareProbe());
}

}  // namespace
}  // namespace nyx_os
