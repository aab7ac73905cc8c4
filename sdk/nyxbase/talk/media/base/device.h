#pragma once

// A capture or audio device: its name and identifier (both UTF-8).

#include <string>

namespace cricket {

struct Device {
  Device() {}
  Device(const std::string& name, const std::string& id) : name(name), id(id) {}

  std::string name;
  std::string id;
};

}  // namespace cricket
