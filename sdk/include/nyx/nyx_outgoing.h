#pragma once

// The outgoing-device service, which calls outside devices into rooms.
// The engine releases it when it is released itself.

#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXENGINE_API INYXOutgoing {
 public:
  // Deletes the process-wide object, cancelling what it has pending; does
  // nothing while there is none.
  static void release();

 protected:
  INYXOutgoing() {}
  virtual ~INYXOutgoing() {}

 private:
  INYXOutgoing(const INYXOutgoing&) = delete;
  INYXOutgoing& operator=(const INYXOutgoing&) = delete;
};

}  // namespace nyx
}  // namespace vexo
