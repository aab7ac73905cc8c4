#include "src/nyxengine/sdkversion.h"

#include <stdio.h>

namespace rtcimp {

namespace {

const char kVersion[] = "v3.0.2";

struct Platform {
  const char* name;
  int build;
};

// Servers know the SDK by these rows; this build always announces the first
// one, whatever system it runs on.
const Platform kPlatforms[] = {
    {"win", 10}, {"linux", 9}, {"android", 9}, {"osx", 0}, {"ios", 9},
};
const Platform& kThisPlatform = kPlatforms[0];

}  // namespace

std::string sdkVersion() {
  char rest[64];
  char built[32];
  snprintf(built, sizeof(built), "%s %s", __DATE__, __TIME__);
  snprintf(rest, sizeof(rest), ".%d os:%s build:%s", kThisPlatform.build,
           kThisPlatform.name, built);
  return std::string(kVersion) + rest;
}

std::string clientVersionTag() {
  char tag[64];
  snprintf(tag, sizeof(tag), "%s_%s.%d", kThisPlatform.name, kVersion,
           kThisPlatform.build);
  return tag;
}

std::string platformName() {
  return kThisPlatform.name;
}

}  // namespace rtcimp
