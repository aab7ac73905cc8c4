#include "src/nyxengine/hardware_identifier.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/hardware_probe.h"
#include "nyx_os/testing/fake_hardware_probe.h"

namespace rtcimp {
namespace {

using nyx_os::FakeHardwareProbe;
using nyx_os::IdentifyMethod;

// Puts |text| into IDENTIFY words |first| to |last| as a drive stores it:
// two characters a word, the first in the high byte, padded with blanks.
void PutAtaString(std::vector<uint16_t>* words,
                  size_t first,
                  size_t last,
                  const std::string& text) {
  std::string padded = text;
  padded.resize((last - first + 1) * 2, ' ');
  for (size_t i = first; i <= last; ++i) {
    const size_t at = (i - first) * 2;
    (*words)[i] = static_cast<uint16_t>(
        static_cast<uint8_t>(padded[at]) << 8 | static_cast<uint8_t>(padded[at + 1]));
  }
}

std::vector<uint16_t> IdentifyBlock(const std::string& serial,
                                    const std::string& model) {
  std::vector<uint16_t> words(256, 0);
  PutAtaString(&words, 10, 19, serial);
  PutAtaString(&words, 27, 46, model);
  return words;
}

struct IdentifyCase {
  const char* name;
  std::string serial_field;  // as the drive pads it
  bool stored;
  std::string serial;
};

TEST(HardwareIdentifierTest, StoresUsableIdentifySerials) {
  const IdentifyCase cases[] = {
      {"padded in front", "      WD-WCC4N1234", true, "WD-WCC4N1234"},
      {"blanks inside dropped", "S3Z9 NB0K 12", true, "S3Z9NB0K12"},
      {"all blanks", "", false, ""},
      {"junk first, letter twentieth", std::string("-------------------Z"),
       true, "-------------------Z"},
      {"junk first, short", "--12", false, ""},
      {"ends at a zero byte", std::string("AB\0CD", 5), true, "AB"},
  };
  for (const IdentifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    DiskIdentity disk;
    EXPECT_EQ(c.stored,
              storeIdentifyData(IdentifyBlock(c.serial_field, "Samsung SSD 860"), &disk));
    EXPECT_EQ(c.serial, disk.serial);
    EXPECT_EQ(c.stored ? "SamsungSSD860" : "", disk.model);
  }
}

TEST(HardwareIdentifierTest, KeepsTheFirstSerialAndReadsNoFurtherThanTheWords) {
  DiskIdentity disk;
  ASSERT_TRUE(storeIdentifyData(IdentifyBlock("FIRST1", "M"), &disk));
  EXPECT_FALSE(storeIdentifyData(IdentifyBlock("SECOND2", "N"), &disk));
  EXPECT_EQ("FIRST1", disk.serial);

  // A cut block gives what it holds, no more.
  std::vector<uint16_t> cut = IdentifyBlock("SER123", "MODEL");
  cut.resize(28);
  DiskIdentity partial;
  EXPECT_TRUE(storeIdentifyData(cut, &partial));
  EXPECT_EQ("SER123", partial.serial);
  EXPECT_EQ("MO", partial.model);
  EXPECT_EQ("", identifyString({}, 10, 19));
}

// A descriptor whose serial field holds |serial| as given (no terminator
// when |terminated| is false: the buffer ends with the text).
std::vector<uint8_t> DescriptorWithSerial(const std::string& serial,
                                          bool terminated = true) {
  std::vector<uint8_t> bytes =
      nyx_os::BuildStorageDescriptor("ATA", "Disk Model", "1.0", "X");
  const size_t at = bytes.size();
  bytes[nyx_os::StorageDescriptorLayout::kSerialOffset] =
      static_cast<uint8_t>(at);
  bytes.insert(bytes.end(), serial.begin(), serial.end());
  if (terminated)
    bytes.push_back(0);
  return bytes;
}

struct DescriptorCase {
  const char* name;
  std::string field;
  std::string decoded;
};

TEST(HardwareIdentifierTest, DecodesDescriptorStrings) {
  const DescriptorCase cases[] = {
      {"hexadecimal pairs", "5a4e4131", "ZNA1"},
      {"upper-case hexadecimal", "5A4E4131", "ZNA1"},
      {"blank counts as digit 0", "2 41", "A"},
      {"hexadecimal ends at a zero byte", "41004242", "A"},
      {"pairs of non-printable bytes: text", "0102", "0102"},
      {"plain text", "S3Z9NB0K", "S3Z9NB0K"},
      {"odd length: text", "414", "414"},
      {"trimmed", "   WD-123   ", "WD-123"},
      {"non-printable character", std::string("AB\x01" "CD"), ""},
      {"empty", "", ""},
  };
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = DescriptorWithSerial(c.field);
    EXPECT_EQ(c.decoded,
              decodeDescriptorString(
                  bytes, bytes[nyx_os::StorageDescriptorLayout::kSerialOffset]));
  }
}

TEST(HardwareIdentifierTest, DescriptorOffsetsStayInsideTheBuffer) {
  std::vector<uint8_t> bytes = DescriptorWithSerial("SERIAL9", false);
  const int64_t size = static_cast<int64_t>(bytes.size());
  EXPECT_EQ("", decodeDescriptorString(bytes, 0));
  EXPECT_EQ("", decodeDescriptorString(bytes, -5));
  EXPECT_EQ("", decodeDescriptorString(bytes, size));
  EXPECT_EQ("", decodeDescriptorString(bytes, 0xFFFFFFFFll));
  // Unterminated at the end of the buffer: read up to the end.
  EXPECT_EQ("SERIAL9", decodeDescriptorString(bytes, size - 7));
  EXPECT_EQ("", decodeDescriptorString({}, 1));

  // An offset in the header that points past the end reads as absent.
  bytes[nyx_os::StorageDescriptorLayout::kSerialOffset + 3] = 0x7f;
  DiskIdentity disk;
  EXPECT_FALSE(storeDescriptorData(bytes, &disk));
  bytes.resize(20);
  EXPECT_FALSE(storeDescriptorData(bytes, &disk));
}

class IdentifierProbeTest : public ::testing::Test {
 protected:
  IdentifierProbeTest() : use_(&probe_) {}

  FakeHardwareProbe probe_;
  nyx_os::ScopedHardwareProbe use_;
};

TEST_F(IdentifierProbeTest, TakesTheFirstPhysicalEthernetAdapter) {
  probe_.AddAdapter("ifb0", {0x16, 0xb7, 0xb3, 0xd6, 0x3d, 0x4e}, 1, false);
  probe_.AddAdapter("tun0", {0x02, 0, 0, 0, 0, 1}, 65534, true);
  probe_.AddAdapter("eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 1, true);
  probe_.AddAdapter("eth1", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 1, true);
  HardwareIdentifier id;
  EXPECT_EQ("MAC_00:1a:2b:3c:4d:5e:", id.get());
}

TEST_F(IdentifierProbeTest, WithoutPhysicalAdapterTheDiskSerialServes) {
  probe_.AddAdapter("ifb0", {1, 2, 3, 4, 5, 6}, 1, false);
  probe_.SetIdentify(IdentifyMethod::kSmart, 0, IdentifyBlock("SMART01", "M"));
  HardwareIdentifier id;
  EXPECT_EQ("HDS_SMART01", id.get());
}

TEST_F(IdentifierProbeTest, TriesTheDiskMethodsInOrder) {
  // The miniport's first target reports no model and is passed over.
  probe_.SetIdentify(IdentifyMethod::kScsiMiniport, 0, IdentifyBlock("NOMODEL", ""));
  probe_.SetIdentify(IdentifyMethod::kScsiMiniport, 2, IdentifyBlock("PORT1T0", "Disk"));
  probe_.SetIdentify(IdentifyMethod::kSmart, 0, IdentifyBlock("SMART01", "M"));
  EXPECT_EQ("HDS_PORT1T0", diskIdentifier(&probe_));
  const std::vector<std::pair<IdentifyMethod, int>> asked = {
      {IdentifyMethod::kAdminSmart, 0},
      {IdentifyMethod::kScsiMiniport, 0},
      {IdentifyMethod::kScsiMiniport, 1},
      {IdentifyMethod::kScsiMiniport, 2},
  };
  EXPECT_EQ(asked, probe_.identify_requests());
}

TEST_F(IdentifierProbeTest, DescriptorServesBeforeSmart) {
  probe_.SetDescriptor(0, nyx_os::BuildStorageDescriptor(
                              "ATA", "Disk", "1.0", "5a4e4131"));
  probe_.SetIdentify(IdentifyMethod::kSmart, 0, IdentifyBlock("SMART01", "M"));
  EXPECT_EQ("HDS_ZNA1", diskIdentifier(&probe_));
}

TEST_F(IdentifierProbeTest, AnUnusableDescriptorSerialFallsThrough) {
  probe_.SetDescriptor(0, nyx_os::BuildStorageDescriptor("ATA", "Disk", "1.0", "--"));
  probe_.SetIdentify(IdentifyMethod::kSmart, 0, IdentifyBlock("SMART01", "M"));
  EXPECT_EQ("HDS_SMART01", diskIdentifier(&probe_));
}

TEST_F(IdentifierProbeTest, WithoutAdapterAndDiskTheChecksumsServe) {
  probe_.SetCpuid(0, 0x00010002, 0x00030004, 0xffff0001, 0);
  probe_.SetVolumeSerial(0x12345678);
  probe_.AddAdapter("ifb0", {0x01, 0x02, 0x03}, 1, false);
  probe_.AddAdapter("ifb1", {0x10, 0x00}, 1, false);
  HardwareIdentifier id;
  // 1+2+3+4+0xffff+1 kept to 16 bits; 0x5678+0x1234; min(0x0204, 0x0010).
  EXPECT_EQ("CPU_10:26796:16", id.get());
}

TEST_F(IdentifierProbeTest, ChecksumEdges) {
  probe_.SetVolumeSerial(0xffff0002);
  probe_.AddAdapter("ifb0", {0xff, 0xff, 0xff, 0xff}, 1, false);
  // The sum of the halves wraps; one adapter counts against 0.
  EXPECT_EQ(1, volumeChecksum(&probe_));
  EXPECT_EQ(0, adapterChecksums(&probe_));
  EXPECT_EQ(0, cpuidChecksum(&probe_));  // no CPUID
  EXPECT_EQ("CPU_0:1:0", systemIdentifier(&probe_));
}

TEST_F(IdentifierProbeTest, FailingQueriesGiveZeros) {
  probe_.FailAdapters();
  HardwareIdentifier id;
  EXPECT_EQ("CPU_0:0:0", id.get());
}

TEST_F(IdentifierProbeTest, ComputesOnceAndKeepsASetIdentifier) {
  probe_.AddAdapter("eth0", {0, 1, 2, 3, 4, 5}, 1, true);
  HardwareIdentifier id;
  EXPECT_EQ("MAC_00:01:02:03:04:05:", id.get());
  const int asked = probe_.queries();
  EXPECT_EQ("MAC_00:01:02:03:04:05:", id.get());
  EXPECT_EQ(asked, probe_.queries());

  HardwareIdentifier preset;
  preset.set("device-42");
  EXPECT_EQ("device-42", preset.get());
  EXPECT_EQ(asked, probe_.queries());
}

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// On this machine: the address of a physical Ethernet adapter as sysfs
// shows it, when it has one.
TEST(HardwareIdentifierMachineTest, NamesThisMachinesAdapter) {
  std::set<std::string> physical;
  if (DIR* dir = opendir("/sys/class/net")) {
    while (struct dirent* entry = readdir(dir)) {
      const std::string folder = std::string("/sys/class/net/") + entry->d_name;
      struct stat st;
      if (entry->d_name[0] != '.' && stat((folder + "/device").c_str(), &st) == 0 &&
          ReadLine(folder + "/type") == "1") {
        physical.insert("MAC_" + ReadLine(folder + "/address") + ":");
      }
    }
    closedir(dir);
  }
  HardwareIdentifier id;
  const std::string text = id.get();
  if (physical.empty()) {
    EXPECT_NE("MAC_", text.substr(0, 4)) << text;
  } else {
    EXPECT_EQ(1u, physical.count(text)) << text;
  }
}

}  // namespace
}  // namespace rtcimp
