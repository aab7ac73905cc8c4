#pragma once

// The engine working for a room test without a service: initialised
// through the partner form, whose name the helper configures, and
// released at the end. The SDK worker is the rooms' worker thread and the
// test's thread, the first to touch the SDK, is their event thread.
//
//   WorkingEngine engine;
//   vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain("r1");

#include "gtest/gtest.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {
namespace testing {

class WorkingEngine {
 public:
  explicit WorkingEngine(const std::string& roomServer = "127.0.0.1:9")
      : engine_(NYXEngineImp::instance()) {
    NYXEngineImp::setOemPartnerName("room-tests");
    EXPECT_EQ(0, engine_->initWithOEM(&listener_, roomServer, "room-tests"));
    ModuleCallLog::Enable(true);
  }
  ~WorkingEngine() {
    ModuleCallLog::Enable(false);
    NYXEngineImp::setOemPartnerName("");
    engine_->release();
  }

  NYXEngineImp* engine() const { return engine_; }

 private:
  NYXEngineImp* engine_;
  NullEngineListener listener_;
};

}  // namespace testing
}  // namespace rtcimp
