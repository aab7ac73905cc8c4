#pragma once

// The participants of a room as the application sees them.

#include "nyx/nyx_common.h"

namespace vexo {
namespace nyx {

class IMUserManager {
 public:
  // The own participant's record; an invalid record before the join.
  virtual User getSelf() = 0;
  // A copy of the participant's record; an invalid record when unknown.
  virtual User getUser(const UserId& userId) = 0;

 protected:
  virtual ~IMUserManager() {}
};

}  // namespace nyx
}  // namespace vexo
