/*
 * Gives the listener's result events empty bodies, so a test class derived from it overrides just
 * the events it checks.
 */
#pragma once

// An engine listener that ignores every event, for tests to derive from
// and keep the events they look at.

#include "nyx/nyx_engine.h"

namespace rtcimp {
namespace testing {

// Keeps no state and takes no lock. A derived class that records events needs its own locking when
// they arrive on another thread than the test's.
class NullEngineListener : public vexo::nyx::INYXEngine::IListener {
 public:
  // Mark the derived versions override too: with a slightly different signature they would only
  // hide this one, and the empty body would still be called.
  void onInitResult(vexo::nyx::Result) override {}
  void onUninitResult(vexo::nyx::Result) override {}
  void onGetRoomResult(vexo::nyx::uint32,
                       vexo::nyx::Result,
                       const vexo::nyx::RoomInfo&) override {}
  void onFindRoomsResult(vexo::nyx::uint32,
                         vexo::nyx::Result,
                         const vexo::nyx::RoomInfosType&) override {}
  void onScheduleRoomResult(vexo::nyx::uint32,
                            vexo::nyx::Result,
                            const vexo::RoomId&) override {}
  void onCancelRoomResult(vexo::nyx::uint32,
                          vexo::nyx::Result,
                          const vexo::RoomId&) override {}
  void onGetUsersCountResult(vexo::nyx::uint32,
                             vexo::nyx::Result,
                             vexo::nyx::uint32,
                             const vexo::RoomId&) override {}
  void onCallOutgoingDeviceResult(vexo::nyx::uint32,
                                  vexo::nyx::Result,
                                  const vexo::UserId&) override {}
};

}  // namespace testing
}  // namespace rtcimp
