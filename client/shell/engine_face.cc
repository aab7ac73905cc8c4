#include "shell/engine_face.h"

#include <atomic>

#include "nyx/nyx_engine.h"

namespace {

class SdkEngineFace : public EngineFace {
 public:
  void setOption(int /*code*/, const void* /*value*/) override {
    // The engine object that keeps these options is not part of the SDK
    // build yet; the options the client pushes wait for it.
  }
  int setLogParams(const std::string& params,
                   const std::string& fileName) override {
    return vexo::nyx::INYXEngine::setLogParams(params, fileName);
  }
  std::string getErrorMessage(int code) override {
    return vexo::nyx::INYXEngine::getErrorMessage(code);
  }
};

std::atomic<EngineFace*> g_face{nullptr};

}  // namespace

EngineFace* engineFace() {
  static SdkEngineFace sdk;
  EngineFace* face = g_face.load();
  return face ? face : &sdk;
}

void setEngineFace(EngineFace* face) {
  g_face.store(face);
}
