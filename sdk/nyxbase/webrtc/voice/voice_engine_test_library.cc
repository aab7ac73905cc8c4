#include "webrtc/voice/voice_engine_test_library.h"

#if defined(NYX_ENABLE_VOE_TEST_LIBRARY)
#include <dlfcn.h>

#include <string>

#include "webrtc/base/logging.h"
#endif

namespace webrtc {
namespace voe {

#if defined(NYX_ENABLE_VOE_TEST_LIBRARY)

namespace {

// The folder of the object that holds this code (our shared library, or the
// program it is linked into), never the current folder or the search path.
std::string OwnFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&LoadReplacementVoiceEngine), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  std::string path(info.dli_fname);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return std::string();
  return path.substr(0, slash + 1);
}

}  // namespace

VoiceEngine* LoadReplacementVoiceEngine() {
  const std::string folder = OwnFolder();
  if (folder.empty())
    return nullptr;
  const std::string path = folder + "libVoiceEngineTestingDynamic.so";
  // Stays loaded: the engine it builds lives in it.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    return nullptr;
  typedef VoiceEngine* (*GetVoiceEngineFunction)();
  GetVoiceEngineFunction get_engine =
      reinterpret_cast<GetVoiceEngineFunction>(dlsym(library, "GetVoiceEngine"));
  if (get_engine == nullptr)
    return nullptr;
  LOG(LS_WARNING) << "Voice engine taken from " << path;
  return get_engine();
}

#else

VoiceEngine* LoadReplacementVoiceEngine() {
  return nullptr;
}

#endif

}  // namespace voe
}  // namespace webrtc
