#pragma once

// Remote ICE candidates signalled by the room, handed on once they are
// ready to be applied.

#include <stdint.h>

#include <string>

namespace rtcimp {

class RemoteICEManager {
 public:
  // Told each candidate that is ready, on the SDK worker thread.
  class Listener {
   public:
    virtual void onRemoteICEReady(const std::string& mid,
                                  int32_t mlineIndex,
                                  const std::string& candidate) = 0;

   protected:
    virtual ~Listener() {}
  };
};

}  // namespace rtcimp
