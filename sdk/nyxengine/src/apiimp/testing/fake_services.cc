#include "src/apiimp/testing/fake_services.h"

#include "nyx/nyx_engine.h"

namespace rtcimp {
namespace testing {

FakeRecord* FakeRecord::Get() {
  static FakeRecord* record = new FakeRecord;
  return record;
}

FakeOutgoing* FakeOutgoing::Get() {
  static FakeOutgoing* outgoing = new FakeOutgoing;
  return outgoing;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

INYXRecord* INYXRecord::getRecord(INYXEngine* engine) {
  return engine && engine->isWorking() ? rtcimp::testing::FakeRecord::Get()
                                       : nullptr;
}

INYXOutgoing* INYXOutgoing::getOutgoing(INYXEngine* engine) {
  return engine && engine->isWorking() ? rtcimp::testing::FakeOutgoing::Get()
                                       : nullptr;
}

}  // namespace nyx
}  // namespace vexo
