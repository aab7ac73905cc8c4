#pragma once

// The live service of the server: live streams of rooms.
// The engine releases it when it is released itself.

#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXENGINE_API INYXLive {
 public:
  // Deletes the process-wide object, cancelling what it has pending; does
  // nothing while there is none.
  static void release();

 protected:
  INYXLive() {}
  virtual ~INYXLive() {}

 private:
  INYXLive(const INYXLive&) = delete;
  INYXLive& operator=(const INYXLive&) = delete;
};

}  // namespace nyx
}  // namespace vexo
