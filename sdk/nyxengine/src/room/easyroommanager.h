#pragma once

// The process-wide holder of the simplified rooms. The engine releases it,
// and every easy room with it, when it is uninitialised.

namespace rtcimp {

class EasyRoomManager {
 public:
  // Drops the manager's pending calls, releases the rooms it holds and
  // deletes it; does nothing while there is none.
  static void release();
};

}  // namespace rtcimp
