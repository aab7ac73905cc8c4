#include "nyx_os/hardware_probe.h"

#include <cpuid.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

namespace nyx_os {

namespace {

// The first line of a small sysfs or udev file, without surrounding blanks;
// "" when it cannot be read.
std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line))
    return std::string();
  const char* blanks = " \t\r\n";
  size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos)
    return std::string();
  size_t last = line.find_last_not_of(blanks);
  return line.substr(first, last - first + 1);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The sysfs block folder (/sys/dev/block/M:m, resolved) of the disk that
// holds the root file system; a partition gives its disk. "" when the root
// is on no block device (a container's overlay) or sysfs is absent.
std::string RootDiskFolder() {
  struct stat st;
  if (stat("/", &st) != 0 || major(st.st_dev) == 0)
    return std::string();
  char link[64];
  snprintf(link, sizeof(link), "/sys/dev/block/%u:%u", major(st.st_dev),
           minor(st.st_dev));
  char resolved[4096];
  if (!realpath(link, resolved))
    return std::string();
  std::string folder = resolved;
  if (Exists(folder + "/partition")) {
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
      return std::string();
    folder.resize(slash);
  }
  return folder;
}

// The first disk with a hardware device behind it, by name, when the root
// file system's disk cannot be found.
std::string FirstDiskFolder() {
  std::vector<std::string> names;
  DIR* dir = opendir("/sys/block");
  if (!dir)
    return std::string();
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.')
      names.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string folder = "/sys/block/" + name;
    if (Exists(folder + "/device"))
      return folder;
  }
  return std::string();
}

// A value of udev's database entry of the block device |dev| ("M:m").
std::string UdevProperty(const std::string& dev, const std::string& key) {
  std::ifstream in("/run/udev/data/b" + dev);
  std::string line;
  const std::string prefix = "E:" + key + "=";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0)
      return line.substr(prefix.size());
  }
  return std::string();
}

std::string FirstOf(std::initializer_list<std::string> values) {
  for (const std::string& value : values) {
    if (!value.empty())
      return value;
  }
  return std::string();
}

// Reads sysfs, udev's database, getifaddrs, statvfs and CPUID. No device
// node is opened: the disk's identity comes from what the kernel and udev
// already publish to every user.
class SystemHardwareProbe : public HardwareProbe {
 public:
  bool ListAdapters(std::vector<NetworkAdapter>* adapters) override {
    adapters->clear();
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
      return false;
    for (struct ifaddrs* it = list; it; it = it->ifa_next) {
      if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET ||
          !it->ifa_name)
        continue;
      const struct sockaddr_ll* link =
          reinterpret_cast<const struct sockaddr_ll*>(it->ifa_addr);
      // The loopback interface is no adapter: system adapter lists leave it
      // out, and its zero address would weigh in the checksums.
      if (link->sll_hatype == ARPHRD_LOOPBACK)
        continue;
      NetworkAdapter adapter;
      adapter.name = it->ifa_name;
      size_t length = std::min<size_t>(link->sll_halen, sizeof(link->sll_addr));
      adapter.address.assign(link->sll_addr, link->sll_addr + length);
      adapter.type = link->sll_hatype;
      adapter.physical =
          Exists("/sys/class/net/" + adapter.name + "/device");
      adapters->push_back(adapter);
    }
    freeifaddrs(list);
    return true;
  }

  bool IdentifyDrive(IdentifyMethod, int, std::vector<uint16_t>* words) override {
    // Asking a disk for its IDENTIFY block needs its device node, which
    // ordinary users may not open; the descriptor below serves instead.
    words->clear();
    return false;
  }

  bool StorageDescriptor(int drive, std::vector<uint8_t>* bytes) override {
    bytes->clear();
    if (drive != 0)
      return false;
    std::string folder = RootDiskFolder();
    if (folder.empty())
      folder = FirstDiskFolder();
    if (folder.empty())
      return false;
    const std::string dev = ReadLine(folder + "/dev");
    const std::string device = folder + "/device";
    std::string serial =
        FirstOf({ReadLine(folder + "/serial"), ReadLine(device + "/serial"),
                 dev.empty() ? std::string() : UdevProperty(dev, "ID_SERIAL_SHORT")});
    if (serial.empty())
      return false;
    std::string product =
        FirstOf({ReadLine(device + "/model"),
                 dev.empty() ? std::string() : UdevProperty(dev, "ID_MODEL")});
    std::string vendor =
        FirstOf({ReadLine(device + "/vendor"),
                 dev.empty() ? std::string() : UdevProperty(dev, "ID_VENDOR")});
    std::string revision = FirstOf(
        {ReadLine(device + "/rev"), ReadLine(device + "/firmware_rev"),
         dev.empty() ? std::string() : UdevProperty(dev, "ID_REVISION")});
    *bytes = BuildStorageDescriptor(vendor, product, revision, serial);
    return true;
  }

  bool VolumeSerial(uint32_t* serial) override {
    struct statvfs info;
    if (statvfs("/", &info) != 0)
      return false;
    // The file system id of the root volume: its lower 32 bits, as a
    // volume serial number has.
    *serial = static_cast<uint32_t>(info.f_fsid);
    return true;
  }

  bool Cpuid(uint32_t leaf, uint32_t registers[4]) override {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(leaf, &a, &b, &c, &d))
      return false;
    registers[0] = a;
    registers[1] = b;
    registers[2] = c;
    registers[3] = d;
    return true;
  }
};

std::atomic<HardwareProbe*> g_installed{nullptr};

HardwareProbe* RealHardwareProbe() {
  static HardwareProbe* real = new SystemHardwareProbe();
  return real;
}

void PutOffset(std::vector<uint8_t>* bytes, size_t at, uint32_t offset) {
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + i] = static_cast<uint8_t>(offset >> (8 * i));
}

}  // namespace

HardwareProbe::~HardwareProbe() = default;

HardwareProbe* CurrentHardwareProbe() {
  HardwareProbe* installed = g_installed.load();
  return installed ? installed : RealHardwareProbe();
}

HardwareProbe* SetHardwareProbe(HardwareProbe* probe) {
  HardwareProbe* previous = g_installed.exchange(probe);
  return previous ? previous : RealHardwareProbe();
}

std::vector<uint8_t> BuildStorageDescriptor(const std::string& vendor,
                                            const std::string& product,
                                            const std::string& revision,
                                            const std::string& serial) {
  std::vector<uint8_t> bytes(StorageDescriptorLayout::kHeaderSize, 0);
  const std::pair<size_t, const std::string*> fields[] = {
      {StorageDescriptorLayout::kVendorOffset, &vendor},
      {StorageDescriptorLayout::kProductOffset, &product},
      {StorageDescriptorLayout::kRevisionOffset, &revision},
      {StorageDescriptorLayout::kSerialOffset, &serial},
  };
  for (const auto& field : fields) {
    if (field.second->empty())
      continue;
    PutOffset(&bytes, field.first, static_cast<uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), field.second->begin(), field.second->end());
    bytes.push_back(0);
  }
  // Version and size, as the header of a real descriptor carries them.
  PutOffset(&bytes, 0, StorageDescriptorLayout::kHeaderSize);
  PutOffset(&bytes, 4, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

}  // namespace nyx_os
