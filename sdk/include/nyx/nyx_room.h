#pragma once

// The room as the SDK's media objects see it: where they send notable
// events for the room's log server.

#include <stdint.h>

#include <string>

namespace vexo {
namespace nyx {

class IRoom {
 public:
  // |level|: 2 progress and soft failures, 3 refusals and errors; |time| in
  // seconds, 0 for now. Does nothing while the room does not upload logs.
  virtual void createLogPduMsg(std::string text, int32_t level, int64_t time) = 0;

 protected:
  virtual ~IRoom() {}
};

}  // namespace nyx
}  // namespace vexo
