// Built only with NYX_ENABLE_VOE_TEST_LIBRARY, into a folder of its own
// beside the stand-in library.

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "webrtc/voice/include/voice_engine.h"

namespace webrtc {
namespace {

std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0)
    return std::string();
  std::string p(path, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/') + 1);
}

TEST(VoiceEngineTestLibraryTest, TheLibraryBesideOursBuildsTheEngine) {
  VoiceEngine* engine = VoiceEngine::Create();
  ASSERT_NE(nullptr, engine);
  // Create loaded it from our own folder; the same entry point answers the
  // same object.
  const std::string path = OwnFolder() + "libVoiceEngineTestingDynamic.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, library) << path;
  typedef VoiceEngine* (*Entry)();
  Entry entry = reinterpret_cast<Entry>(dlsym(library, "GetVoiceEngine"));
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(entry(), engine);
  dlclose(library);
}

}  // namespace
}  // namespace webrtc
