#pragma once

// The livecast, which encodes a room's mixed picture and pushes it live.
// The engine releases it when it is released itself.

#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXENGINE_API ILivecast {
 public:
  // Deletes the process-wide object, cancelling what it has pending; does
  // nothing while there is none.
  static void release();

 protected:
  ILivecast() {}
  virtual ~ILivecast() {}

 private:
  ILivecast(const ILivecast&) = delete;
  ILivecast& operator=(const ILivecast&) = delete;
};

}  // namespace nyx
}  // namespace vexo
